// The rate rules of remote I/O nodes and real-time CAN networks: a node
// runs with its fastest channel (never slower than 160 ms), at 20 ms when a
// CANopen network lists it; a real-time network runs with its fastest node,
// never slower than 20 ms.
#include <string>
#include <unordered_set>
#include <vector>

#include "can/can_rt.h"
#include "core/model.h"
#include "core/rategroups.h"
#include "remote_io/channels.h"
#include "remote_io/node_sim.h"
#include "remote_io/remote_io.h"

namespace {

// The blocks the CANopen networks list, collected once per run on the
// first node instead of walking every network for every node.
struct copen_members {
  bool built = false;
  std::unordered_set<const ust_block*> blocks;
};
copen_members& members() {
  static copen_members m;
  return m;
}

void collect_members(const std::string&, ust_block* network, void* arg) {
  auto* set = static_cast<std::unordered_set<const ust_block*>*>(arg);
  for (ust_fld& g : network->flds) {
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != "RPTpdo") continue;
    for (ust_fld& s : g.sub)
      if (s.tpl && s.tpl->name == "PDO_")
        if (ust_block* m = find_block(block_tree, s.value)) set->insert(m);
  }
}

// Whether a CANopen network lists the node; marks it when one does.
void mark_copen_ntw_member(ust_block* node) {
  copen_members& m = members();
  if (!m.built) {
    for_each_block_of_type(block_tree, "COPEN_NTW", collect_members, &m.blocks);
    m.built = true;
  }
  if (m.blocks.count(node)) on_copen(node) = 1;
}

void set_node_rate(ust_block* node, const std::vector<std::string>& pins) {
  mark_copen_ntw_member(node);
  if (on_copen(node) == 1) {
    node->rg = 6;
    return;
  }
  int rg = 3;
  for (const std::string& pin : pins) {
    ust_fld* f = find_block_field(node, pin);
    if (!f) continue;
    if (ust_block* channel = find_block(block_tree, f->value))
      if (channel->rg > rg) rg = channel->rg;
  }
  node->rg = rg;
}

std::vector<std::string> pins(const char* prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

}  // namespace

void set_remote_node_rate_rtd(const std::string&, ust_block* b, void*) { set_node_rate(b, pins("CH_", 8)); }
void set_remote_node_rate_tc(const std::string&, ust_block* b, void*) { set_node_rate(b, pins("CH_", 8)); }
void set_remote_node_rate_bi(const std::string&, ust_block* b, void*) { set_node_rate(b, pins("CH_", 16)); }
void set_remote_node_rate_bo(const std::string&, ust_block* b, void*) { set_node_rate(b, pins("CH_", 16)); }
void set_remote_node_rate_aio(const std::string&, ust_block* b, void*) {
  std::vector<std::string> p = pins("AI_", 8);
  p.push_back("AO_1");
  p.push_back("AO_2");
  set_node_rate(b, p);
}

void set_rtcan_ntw_rate(const std::string&, ust_block* network, void*) {
  int rg = 6;
  for (ust_fld& g : network->flds) {
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != "RPT_RT_DEV") continue;
    for (ust_fld& s : g.sub)
      if (s.tpl && s.tpl->name == "RT_DEV_")
        if (ust_block* node = find_block(block_tree, s.value))
          if (node->rg > rg) rg = node->rg;
  }
  network->rg = rg;
  ++rate_group_table[rg].n_gather;
}

void reset_remote_io_state() {
  reset_rt_supervision(nullptr);
  members().built = false;
  members().blocks.clear();
  reset_node_sim_state();
  reset_channel_links();
}
