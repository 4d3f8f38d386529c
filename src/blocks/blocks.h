// The function-block family: what the run calls of it.
#pragma once
#include <string>

#include "core/model.h"

// First dispatcher of the chain: true when the type is a function block.
bool function_block_codegen(const std::string& type, ust_block* b, int ft);
// True when the type is in the dispatcher's table.
bool function_block_claims(const std::string& type);

// The end half of a unit delay or step block, written after the group's last
// block and chosen by exact type name ("ZMINUS1", "ZMINUS1_B", "ZMINUS1_I",
// "SFC_STEP"); false, writing nothing, for every other type.
bool unit_delay_task_end(ust_block* b);
// Save counters: the next free slot of _zblock (ZMINUS1), _zblockb
// (ZMINUS1_B) and _zblocki (ZMINUS1_I). Run-wide, never reset between groups;
// after the last group each is the size of its array (no array when 0).
extern int zblock_count_r, zblock_count_b, zblock_count_i;

// EGD consumer ports coded so far; each port's CreateConsumer and kill entry
// take the count before it.
extern int egd_consumer_count;
// EGD producer ports coded so far; a producer block's semaphore and counter
// take the count before its first port.
extern int egd_producer_count;

// Rows written into the persistence list AdaptCurPer of the adaptive curves.
extern int adapt_curve_count;

// Forgets the family's state of a previous run.
void reset_blocks_state();
