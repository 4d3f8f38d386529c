// Generators of the bit-packing and select-string blocks.
#pragma once
#include "core/model.h"

void gen_b32_to_i(ust_block* b);
void gen_b16_to_a(ust_block* b);
void gen_a_to_16b(ust_block* b);
void gen_i_to_32b(ust_block* b);
void gen_b_to_str(ust_block* b);
void gen_i_to_str(ust_block* b);
