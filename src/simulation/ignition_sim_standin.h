// Stand-in: the ignition controller's simulation mapping, until the
// controller's own generator maps its registers. It records the calls.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

// Maps a CO_IC4730 ignition controller for the simulation.
void gen_co_ignition_sim(ust_block* b);
// The names of the controllers handed over so far.
extern std::vector<std::string> ignition_sim_standin_calls;
