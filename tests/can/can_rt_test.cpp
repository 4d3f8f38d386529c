// The real-time CAN network: its start-up, the message map laid out in
// time slots with the checks of the map, and the refusal of its block.
#include "can/can_fixture.h"
#include "can/can_rt.h"
#include "can/can_network_blocks.h"
#include "core/glue.h"
#include "core/rategroups.h"

using namespace can_test;

namespace {

std::string rt_net(const std::vector<std::string>& nodes, const std::string& baud = "3") {
  return block("RT_CAN_NTW", "S.RT", {{"CAN_BAUD", baud}, {"NODE_ID", "1"}}, {{"RPT_RT_DEV", "RT_DEV_", nodes}});
}

// The network and its nodes read, the tables cleared for it.
struct map_app : app {
  ust_block* net = nullptr;
  void network(const std::string& baud, const std::string& nodes) {
    read(rt_net({}, baud) + nodes);
    net = block("S.RT");
    reset_rt_supervision(net);
  }
};

TEST(RtMessageMap, SlotsOffsetsAndGap) {
  struct row {
    std::string baud;
    int period, kind;
    int offset;  // of the message, in us
    int gap_half;
  };
  const row rows[] = {
      // 1 Mbit/s: start (1000 - 300) / 125 = 5, slot 4, compacted to 0;
      // 125 + 300 = 425 raised to 500. Gap in 20 ms: (10000 - 125) / 125 / 2.
      {"3", 10, 6, 500, 39},
      // 500 kbit/s, response 250 in slot 0: 250 + 250 = 500 stays.
      {"2", 10, 8, 500, 19},
  };
  for (const row& r : rows) {
    map_app a;
    a.network(r.baud, block("JV_BI_16C", "S.B1"));
    add_node_msg_supervision(r.period, r.kind, 1, a.block("S.B1"));
    EXPECT_EQ(msg_supervision_count, 1);
    const std::string out = gen_test::console_of([&] { EXPECT_FALSE(layout_rt_message_map(a.net)); });
    EXPECT_EQ(out, "");
    const std::string cn = a.block("S.B1")->cname;
    EXPECT_TRUE(has(a.hdr(), "#define " + cn + "_MSG_OFFSET_1  " + std::to_string(r.offset) + "\n")) << a.hdr();
    EXPECT_TRUE(has(a.hdr(), "#define " + a.net->cname + "_MSG_GAP_DIV_2  " + std::to_string(r.gap_half) + "\n"));
  }
}

TEST(RtMessageMap, ViolationsAreAllReported) {
  {
    // A kind-1 message of a 1 ms node at 125 kbit/s: (100 - 450) / 1000
    // leaves no slot.
    map_app a;
    a.network("0", block("JV_AIO_10C", "S.A1"));
    add_node_msg_supervision(1, 1, 1, a.block("S.A1"));
    std::string out;
    out = gen_test::console_of([&] { EXPECT_TRUE(layout_rt_message_map(a.net)); });
    EXPECT_TRUE(has(out, "ERROR: Real Time Network Violation.\n       Block S.A1 could not be allocated on the network.\n"
                         "       Network: KestaVin CPU 0, Port 1, (S.RT)\n"))
        << out;
  }
  {
    // Eight output nodes in the 1 ms group fill its period and exceed the
    // 5 ms group's limit.
    map_app a;
    a.network("3", block("JV_BI_16C", "S.B1"));
    output_node_count[9] = 8;
    const std::string out = gen_test::console_of([&] { EXPECT_TRUE(layout_rt_message_map(a.net)); });
    EXPECT_TRUE(has(out, "ERROR: Rate Group 5 Real Time Network Violation.\n       On Network: KestaVin CPU 1, (S.RT)\n"
                         "       Output messages exceed 10% + processing time limit.\n"))
        << out;
    EXPECT_TRUE(has(out, "ERROR: Network: KestaVin CPU 1, (S.RT)\n       Output / Output Message Collision.\n"
                         "       There must be at least 4 empty message slots\n       between messages.\n\n"
                         "       There are 0 empty message slots.\n"));
  }
  {
    // Two messages of one RTD node at 500 kbit/s in 20 ms: slots 0 and 1
    // give 250 + 1200 -> 1500 and 500 + 1200 -> 2000; 500 us apart is too
    // close for the node's processing, so the first moves up to 2000.
    map_app a;
    a.network("2", block("JV_RTD_8C", "S.R1"));
    add_node_msg_supervision(20, 2, 1, a.block("S.R1"));
    add_node_msg_supervision(20, 2, 2, a.block("S.R1"));
    EXPECT_FALSE(layout_rt_message_map(a.net));
    const std::string cn = a.block("S.R1")->cname;
    EXPECT_TRUE(has(a.hdr(), "#define " + cn + "_MSG_OFFSET_2  2000\n#define " + cn + "_MSG_OFFSET_1  2000\n")) << a.hdr();
  }
}

TEST(RtMessageMap, FullTableIsRefused) {
  map_app a;
  a.network("3", block("JV_BI_16C", "S.B1"));
  for (int i = 0; i < max_msg_supervision; ++i) add_node_msg_supervision(10, 6, 1, a.block("S.B1"));
  auto [code, out] = expect_exit_of([&] { add_node_msg_supervision(10, 6, 1, a.block("S.B1")); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(out.rfind("\n\n\nERROR:  RT_CAN_NTW S.RT: more than 127 supervised messages.\n\n\n", 0), 0u) << out;
  add_node_msg_supervision(0, 6, 1, a.block("S.B1"));
  EXPECT_EQ(msg_supervision_count, max_msg_supervision);
}

// The network's start-up with the network in the 10 ms group, as the rate
// rules would place it.
void start_timed(app& a, const std::string& blocks) {
  a.read(blocks);
  a.number("S.PA", 0);
  a.block("S.RT")->rg = rate_group_index_ms(10);
  gen_init_can_protocols(block_tree);
}

TEST(RtCanNetwork, StartUpAndRefusal) {
  for (bool simulate : {false, true}) {
    app a;
    simulate_mode = simulate;
    start_timed(a, port("S.PA", "S.RT") + rt_net({"S.B1", "S.B2"}) + block("JV_BI_16C", "S.B1", {{"NODE_ID", "3"}}) +
                       block("JV_BO_16C", "S.B2", {{"NODE_ID", "4"}}));
    const std::string init = a.init(), hdr = a.hdr(), cn = a.block("S.RT")->cname;
    EXPECT_TRUE(has(hdr, "#define MSGTSIDOUT_ID_" + cn + " (0x200) \n"));
    EXPECT_TRUE(has(hdr, "extern MSCANControllerSt CANControllerMemory[];\n"));
    EXPECT_TRUE(has(init, "         TxPdoCommunicationTableA0.CobId = MSGTSIDOUT_ID_" + cn + ";\n"
                          "         TxPdoCommunicationTableA0.ChangeCobId = TRUE;\n"
                          "         CanOpenChangeCobId(CANPORT_A,(uint16)1,(uint16)2,CAN_MSG_FLAG_TX,MSGTSIDOUT_ID_" + cn + ");//TS\n"
                          "         TxPdoMappingParmsA0.SubIndex = 4;//TS\n"
                          "          TxPdoCommunicationTableA0.TransmissionType = 0xFE;//TS\n"))
        << init;
    EXPECT_FALSE(has(init, "AppAltHandlerRx = &CallbackAltHandlerRxA"));
    EXPECT_TRUE(has(init, "      COisused[0] = TRUE;\n"));
    // The first node's transmit rows start after the time-stamp PDO.
    EXPECT_EQ((a.block("S.B1")->net_table_index() >> 12) & 0xFFF, 1);
    EXPECT_EQ(a.block("S.B2")->net_table_index() >> 24, 1);
    EXPECT_EQ(rt_can_network_present, 1);
    auto [code, out] = expect_exit_of([&] { network_block_codegen("RT_CAN_NTW", a.block("S.RT")); });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(out.rfind("\n\n\nRT_CAN_NTW is only allowed with the Zolta CPU (CPU_MC7140) or VASK_740 chassis.\n", 0), 0u);
    EXPECT_EQ(sim_status_reg_count, simulate ? 5 : 0);
    simulate_mode = false;
  }
}

// The network period is the nominal period of the network block's rate
// group, 1 ms in the 1 ms group, not the group's ticks times
// the base tick.
TEST(RtCanNetwork, ResolutionIsTheGroupPeriod) {
  for (int ms : {1, 5, 10, 20}) {
    SCOPED_TRACE(ms);
    app a;
    a.read(port("S.PA", "S.RT") + rt_net({}));
    a.number("S.PA", 0);
    a.block("S.RT")->rg = rate_group_index_ms(ms);
    auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
    EXPECT_EQ(code, -1) << out;
    EXPECT_TRUE(has(a.init(), "      COImagesApp[0].Resolution              = (" + std::to_string(ms) +
                                  " * 1000); // SYNC_RATE is in Millsec\n"))
        << a.init();
  }
}

// A node on a network of the 1 ms group is set up with a 1 ms period, for
// which no scan-rate piece takes its PDO reception.
TEST(RtCanNetwork, NodeInTheOneMillisecondGroupIsRefused) {
  app a;
  a.read(port("S.PA", "S.RT") + rt_net({"S.R1"}) + block("JV_RTD_8C", "S.R1", {{"NODE_ID", "3"}, {"CH_1", "S.C1"}}) +
         block("JV_RTD", "S.C1"));
  a.number("S.PA", 0);
  for (const char* b : {"S.RT", "S.R1", "S.C1"}) a.block(b)->rg = rate_group_index_ms(1);
  auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(out.rfind("\n\nERROR:  S.R1: no PDO reception for a network period of 1 ms.\n\n\n", 0), 0u) << out;
  // The run stopped inside the network's reset piece.
  std::fflush(copen_reset_piece.fp());
  const std::string reset = e2e::read_file(copen_reset_piece.path());
  EXPECT_TRUE(has(reset, "      COImagesApp[0].Resolution              = (1 * 1000); // SYNC_RATE is in Millsec\n")) << reset;
}

TEST(RtCanNetwork, NodeRefusals) {
  struct row {
    std::vector<std::string> nodes;
    std::string blocks, message;
  };
  const row rows[] = {
      {{"S.B1", "S.B1"}, block("JV_BI_16C", "S.B1", {{"NODE_ID", "3"}}),
       "\n\n\n\n\n\n\nERROR:  S.B1 defined multiple times in S.RT.\n\n\n\n\n"},
      {{"S.B1", "S.B2"}, block("JV_BI_16C", "S.B1", {{"NODE_ID", "3"}}) + block("JV_TC_8C", "S.B2", {{"NODE_ID", "3"}}),
       "\n\n\nERROR:  Duplicate Node ID's on the same network will cause a conflict.\n        Node ID 3 used in block \n"
       "        S.B2 and \n        S.B1.\n\n"},
  };
  for (const row& r : rows) {
    app a;
    auto [code, out] = expect_exit_of([&] { start_timed(a, port("S.PA", "S.RT") + rt_net(r.nodes) + r.blocks); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, r.message)) << out;
  }
}

}  // namespace
