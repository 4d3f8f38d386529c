// The EGD exchange blocks and their run-wide port counters, which the
// service end pass reads after code generation.
#pragma once
#include "blocks/blocks.h"
#include "core/model.h"

// Forgets the counts of a previous run (tests and in-process runs).
void reset_egd_counts();

void egd_con(ust_block* b);
void egd_prod(ust_block* b);
