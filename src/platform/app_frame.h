// The application-system frame of the generated program: the start-up
// routine, the rate-group processes, the RAM and EE routines and the
// master-clock scheduler.
#pragma once
#include "core/model.h"

// x rounded to the nearest int, halves away from zero for x >= 0.
int round_to_int(double x);

// RAM routines, then the EE update and start-up routines (in full only on
// the generic target; elsewhere the platform code brings them).
void gen_zero_mem();
void gen_update_ee();
void gen_init_eeram();

// The system-information block's pins and MasterClockSched around them.
void gen_master_sys_info(ust_block* sys_info);

// The fastest rate-group index that holds a MATLAB block, 0 when none.
int matlab_max_rg();
// A timed group that gets a process: it has blocks, or a MATLAB model
// runs at its rate or faster.
bool group_has_process(int group);
