// The rate rules of remote I/O nodes and real-time CAN networks.
#include "can/can_fixture.h"
#include "core/rategroups.h"
#include "remote_io/remote_io.h"

using can_test::block;

namespace {

// The rules in the order the driver runs them.
void run_rules() {
  // The node rules run before the network rule, so set_rtcan_ntw_rate sees the groups the nodes
  // were just given; each call visits every block of the named type in block_tree.
  for_each_block_of_type(block_tree, "JV_RTD_8C", set_remote_node_rate_rtd, nullptr);
  for_each_block_of_type(block_tree, "JV_TC_8C", set_remote_node_rate_tc, nullptr);
  for_each_block_of_type(block_tree, "JV_BI_16C", set_remote_node_rate_bi, nullptr);
  for_each_block_of_type(block_tree, "JV_BO_16C", set_remote_node_rate_bo, nullptr);
  for_each_block_of_type(block_tree, "JV_AIO_10C", set_remote_node_rate_aio, nullptr);
  for_each_block_of_type(block_tree, "RT_CAN_NTW", set_rtcan_ntw_rate, nullptr);
}

// Builds a node block's text from its template, with pins naming the channels wired to it.
std::string node(const std::string& type, const std::string& name, gen_test::values pins = {}) {
  return gen_test::template_block(type, name, pins);
}

TEST(RemoteRateRules, NodesRunWithTheirFastestChannel) {
  gen_fixture g;
  g.read(node("JV_RTD_8C", "R.FAST", {{"CH_1", "R.C40"}, {"CH_5", "R.C10"}, {"CH_2", "R.NONE"}}) +
         node("JV_RTD_8C", "R.EMPTY") + node("JV_AIO_10C", "R.AIO", {{"AO_2", "R.C5"}}) +
         node("JV_TC_8C", "R.SLOW", {{"CH_1", "R.C160"}}) +
         node("JV_BI_16C", "R.ON", {{"CH_16", "R.C1"}}) +
         node("JV_BO_16C", "R.TWICE") +
         block("JV_RTD", "R.C40", {}, {}, "40") + block("JV_RTD", "R.C10", {}, {}, "10") +
         block("JV_AI", "R.C5", {}, {}, "5") + block("JV_TC", "R.C160", {}, {}, "160") +
         block("JV_BIN", "R.C1", {}, {}, "5") +
         block("COPEN_NTW", "R.N1", {}, {{"RPTpdo", "PDO_", {"R.ON"}}}) +
         block("COPEN_NTW", "R.N2", {}, {{"RPTpdo", "PDO_", {"R.TWICE", "R.GONE"}}}) +
         block("COPEN_NTW", "R.N3", {}, {{"RPTpdo", "PDO_", {"R.TWICE"}}}));
  g.block("R.C1")->rg = 9;  // a channel in the 1 ms group
  run_rules();
  // R.FAST has channels at 40 and 10 and a pin naming the missing R.NONE; it takes the group of
  // its 10 channel, so the faster channel wins and the dangling name is passed over.
  EXPECT_EQ(g.block("R.FAST")->rg, 7);
  // A node with no channels and a node whose one channel runs at 160 both end in group 3.
  EXPECT_EQ(g.block("R.EMPTY")->rg, 3);
  // The analog node takes group 8 from its output pin AO_2, so output pins count as channels too.
  EXPECT_EQ(g.block("R.AIO")->rg, 8);
  EXPECT_EQ(g.block("R.SLOW")->rg, 3);
  // Listed by a CANopen network: 20 ms whatever its channels run at.
  EXPECT_EQ(g.block("R.ON")->rg, 6);
  EXPECT_EQ(on_copen(g.block("R.ON")), 1);
  // R.TWICE is listed by two networks, one of which also names the missing R.GONE, and still gets
  // the one CANopen group 6.
  EXPECT_EQ(g.block("R.TWICE")->rg, 6);
  EXPECT_EQ(on_copen(g.block("R.FAST")), 0);
}

TEST(RemoteRateRules, RealTimeNetworksRunWithTheirFastestNode) {
  gen_fixture g;
  g.read(node("JV_RTD_8C", "R.A", {{"CH_1", "R.C10"}}) + node("JV_RTD_8C", "R.B", {{"CH_1", "R.C40"}}) +
         node("JV_TC_8C", "R.C") + block("JV_RTD", "R.C10", {}, {}, "10") + block("JV_RTD", "R.C40", {}, {}, "40") +
         block("RT_CAN_NTW", "R.T1", {}, {{"RPT_RT_DEV", "RT_DEV_", {"R.B", "R.A"}}}) +
         block("RT_CAN_NTW", "R.T2", {}, {{"RPT_RT_DEV", "RT_DEV_", {"R.GONE"}}}) +
         block("RT_CAN_NTW", "R.T3", {}, {{"RPT_RT_DEV", "RT_DEV_", {"R.C", "R.B"}}}));
  // The gather counts live in a global table that other tests also change, so only their growth
  // across run_rules is checked.
  const int g7 = rate_group_table[7].n_gather, g6 = rate_group_table[6].n_gather;
  run_rules();
  // T1 takes group 7 from its fastest node R.A; T2, naming only a missing block, and T3, whose
  // nodes are empty or at 40, end in 6.
  EXPECT_EQ(g.block("R.T1")->rg, 7);
  EXPECT_EQ(g.block("R.T2")->rg, 6);
  EXPECT_EQ(g.block("R.T3")->rg, 6);
  EXPECT_EQ(rate_group_table[7].n_gather - g7, 1);
  EXPECT_EQ(rate_group_table[6].n_gather - g6, 2);
}

}  // namespace
