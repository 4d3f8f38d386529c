// The math, dynamics and user-code families.
#pragma once
#include <string>

#include "core/model.h"

bool math_block_codegen(const std::string& type, ust_block* b);
bool control_block_codegen(const std::string& type, ust_block* b);
void gen_c_function(ust_block* b);
void gen_matlab(ust_block* b);

// Tune and initialisation calls written into the current init_blks function.
extern int init_blk_call;
// The MATLAB model list.
struct matlab_model {
  std::string name;
  int rg;
};
extern std::vector<matlab_model> matlab_models;
