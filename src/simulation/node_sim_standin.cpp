/*
 * Each of the five entry points passes its own name and the node to record, which appends one text
 * to node_sim_standin_calls per call, in call order; nothing is written to generated files.
 */
#include "simulation/node_sim_standin.h"

std::vector<std::string> node_sim_standin_calls;

namespace {
void record(const char* function, const ust_block* node) {
  node_sim_standin_calls.push_back(std::string(function) + " " + node->name);
}
}  // namespace

void gen_remote_node_sim_rtd(ust_block* node) { record("gen_remote_node_sim_rtd", node); }
void gen_remote_node_sim_tc(ust_block* node) { record("gen_remote_node_sim_tc", node); }
void gen_remote_node_sim_aio(ust_block* node) { record("gen_remote_node_sim_aio", node); }
void gen_remote_node_sim_bi(ust_block* node) { record("gen_remote_node_sim_bi", node); }
void gen_remote_node_sim_bo(ust_block* node) { record("gen_remote_node_sim_bo", node); }
