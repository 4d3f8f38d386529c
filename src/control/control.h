// The math, dynamics and user-code family: its dispatchers (math first,
// then dynamics and control) and what the run and the other families call.
#pragma once
#include <string>
#include <vector>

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
// The files of the C_FUNCTION blocks, upper-cased, one entry per block coded
// (repeats included); the build compiles each source once.
extern std::vector<std::string> user_c_files;
// The NV_LOG blocks coded in the run.
extern int nv_log_blocks;
// The NV_LOG block's part of the serial and data family's declaration pass.
void do_nv_log_dcl(ust_block* b);
// Clears the family's run state: the start-up call count, the model list,
// the user-file list and the NV_LOG count.
void reset_control_state();
