// Analog processing blocks.
#pragma once
#include "core/model.h"

// Each appends one block's C statements to f_code; add_analog_blocks registers them by block type
// name.
void gen_a_limiter(ust_block* b);
void gen_a_min(ust_block* b);
void gen_a_max(ust_block* b);
void gen_prop(ust_block* b);
void gen_deadband(ust_block* b);
void gen_range_lim(ust_block* b);
void gen_cmd_trim(ust_block* b);
void gen_dither(ust_block* b);
