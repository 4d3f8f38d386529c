// The alarm-and-event latch (LATCH_AE) and its block numbers, which the
// service interface export reads after code generation.
#pragma once
#include "core/model.h"

// The last number given to a LATCH_AE block in this run (0: none yet).
extern int last_latch_ae_number;
// Gives the block the next number (1 for the first enabled block coded).
void next_latch_ae_number(ust_block* b);
// The block's number; 0 for a block that was never numbered.
int latch_ae_number(ust_block* b);
// Forgets the numbering of a previous run (tests and in-process runs).
void reset_latch_ae_numbers();

void gen_latch_ae(ust_block* b);
