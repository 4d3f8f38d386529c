// The thermocouple monitor and the artificial load.
#pragma once
#include "core/model.h"

void gen_tc_mon(ust_block* b);
void gen_load_var(ust_block* b);
