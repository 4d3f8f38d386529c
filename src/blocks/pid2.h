// PID_2, PID_OPTI and PID_HYD.
#pragma once
#include "core/model.h"

void gen_pid_2(ust_block* b);
void gen_pid_opti(ust_block* b);
void gen_pid_hyd(ust_block* b);
