// Stand-in: the remote I/O nodes' simulation mapping, until the node
// generators map their channels and status values. It records the calls.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

// Map a node of each model for the simulation.
void gen_remote_node_sim_rtd(ust_block* node);
void gen_remote_node_sim_tc(ust_block* node);
void gen_remote_node_sim_aio(ust_block* node);
void gen_remote_node_sim_bi(ust_block* node);
void gen_remote_node_sim_bo(ust_block* node);
// "<function> <node name>" of every call so far.
extern std::vector<std::string> node_sim_standin_calls;
