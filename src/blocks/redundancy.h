// Redundancy managers.
#pragma once
#include "core/model.h"

// Five generators share the ust_block* signature used for the entries of a block dispatch table.
void gen_b_3_rm(ust_block* b);
void gen_b_2_rm(ust_block* b);
void gen_a_2_rm(ust_block* b);
void gen_a_3_rm(ust_block* b);
void gen_t_3_rm(ust_block* b);
