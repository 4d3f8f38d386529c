/*
 * Records each block's name in ignition_sim_standin_calls, in call order, and generates no code.
 */
#include "simulation/ignition_sim_standin.h"

std::vector<std::string> ignition_sim_standin_calls;

void gen_co_ignition_sim(ust_block* b) { ignition_sim_standin_calls.push_back(b->name); }
