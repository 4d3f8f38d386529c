#include "control/control.h"

int init_blk_call = 0;
std::vector<matlab_model> matlab_models;

// No math or control type is coded yet.
bool math_block_codegen(const std::string&, ust_block*) { return false; }
bool control_block_codegen(const std::string&, ust_block*) { return false; }
void gen_c_function(ust_block*) {}
void gen_matlab(ust_block*) {}
