/*
 * Defines the start-up call count and model list, and clears the family's run state.
 */
#include "control/control.h"

int init_blk_call = 0;
std::vector<matlab_model> matlab_models;

void reset_control_state() {
  init_blk_call = 0;
  matlab_models.clear();
  user_c_files.clear();
  nv_log_blocks = 0;
}
