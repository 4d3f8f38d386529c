// Generators of the timer-value blocks.
#pragma once
#include "core/model.h"

void gen_t_max(ust_block* b);
void gen_t_to_an(ust_block* b);
void gen_t_to_hms(ust_block* b);
void gen_a_to_t(ust_block* b);
void gen_i_to_t(ust_block* b);
