// The EGD exchange blocks and their run-wide port counters, which the
// service end pass reads after code generation.
#pragma once
#include "core/model.h"

// Consumer ports coded so far; each port's CreateConsumer and kill entry
// take the count before it.
extern int egd_consumer_count;
// Producer ports coded so far; a producer block's semaphore and counter take
// the count before its first port.
extern int egd_producer_count;
// Forgets the counts of a previous run (tests and in-process runs).
void reset_egd_counts();

void egd_con(ust_block* b);
void egd_prod(ust_block* b);
