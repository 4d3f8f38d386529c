// Generators of the naming, conversion, switch and compare blocks.
#pragma once
#include "core/model.h"

void gen_a_name(ust_block* b);
void gen_b_name(ust_block* b);
void gen_i_name(ust_block* b);
void gen_s_name(ust_block* b);
void gen_t_name(ust_block* b);
void gen_a_to_int(ust_block* b);
void gen_b_to_int(ust_block* b);
void gen_i_to_an(ust_block* b);
void gen_f_to_c(ust_block* b);
void gen_c_to_f(ust_block* b);
void gen_ip_address(ust_block* b);
void gen_i_to_nan(ust_block* b);
void gen_a_sw(ust_block* b);
void gen_b_sw(ust_block* b);
void gen_i_sw(ust_block* b);
void gen_s_sw(ust_block* b);
void gen_t_sw(ust_block* b);
void gen_a_sw_rev(ust_block* b);
void gen_b_sw_rev(ust_block* b);
void gen_i_compare(ust_block* b);
void gen_s_compare(ust_block* b);
void gen_a_compare(ust_block* b);
void gen_a_monitor(ust_block* b);
void gen_a_deadband(ust_block* b);
void gen_b_function(ust_block* b);

// The I_TO_NAN password is asked once per run; a fresh run asks again.
void reset_i_to_nan_prompt();
