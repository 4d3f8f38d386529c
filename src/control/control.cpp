#include "control/control.h"

int init_blk_call = 0;
std::vector<matlab_model> matlab_models;
