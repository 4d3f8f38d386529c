// Generators of the multiplexers, lists and signal-select buses.
#pragma once
#include "core/model.h"

void gen_a_mux_n_1(ust_block* b);
void gen_i_mux_n_1(ust_block* b);
void gen_b_mux_n_1(ust_block* b);
void gen_s_mux_n_1(ust_block* b);
void gen_t_mux_n_1(ust_block* b);
void gen_a_mux_s_n(ust_block* b);
void gen_i_mux_s_n(ust_block* b);
void gen_b_mux_s_n(ust_block* b);
void gen_s_mux_s_n(ust_block* b);
void gen_t_mux_s_n(ust_block* b);
void gen_a_mux_hss(ust_block* b);
void gen_i_mux_hss(ust_block* b);
void gen_b_mux_hss(ust_block* b);
void gen_a_list(ust_block* b);
void gen_b_list(ust_block* b);
void gen_i_list(ust_block* b);
void gen_s_list(ust_block* b);
void gen_hss_bus(ust_block* b);
void gen_lss_bus(ust_block* b);
