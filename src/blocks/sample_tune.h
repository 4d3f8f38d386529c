// Sample-and-tune generators, reached through the control dispatcher.
#pragma once
#include "core/model.h"

void gen_samp_tune(ust_block* b);
void gen_samp_itune(ust_block* b);
void gen_samp_btune(ust_block* b);
void gen_samp_ctune(ust_block* b);
// Writes the free-running processes; called once by the service end pass.
void gen_freerun_processes();
