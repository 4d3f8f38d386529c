// The generators of the math family: arithmetic, logic gates, exponential,
// logarithm, power, running average and the user expressions. Each writes
// the per-cycle code of one block into f_code (RUNNING_AVG also declares its
// window).
#pragma once
#include "core/model.h"

void gen_absolute(ust_block* b);
void gen_add(ust_block* b);
void gen_i_add(ust_block* b);
void gen_subtract(ust_block* b);
void gen_i_subtract(ust_block* b);
void gen_multiply(ust_block* b);
void gen_i_multiply(ust_block* b);
void gen_divide(ust_block* b);
void gen_i_divide(ust_block* b);
void gen_negate(ust_block* b);
void gen_sqrt(ust_block* b);

void gen_and(ust_block* b);
void gen_or(ust_block* b);
void gen_nand(ust_block* b);
void gen_nor(ust_block* b);
void gen_not(ust_block* b);
void gen_xor(ust_block* b);
void gen_xnor(ust_block* b);

void gen_log(ust_block* b);
void gen_e_to_x(ust_block* b);
void gen_x_to_y(ust_block* b);
void gen_running_avg(ust_block* b);

void gen_calculate(ust_block* b);
void gen_calc_plus(ust_block* b);
