// The remote I/O node frame on the RTD node: parent networks and their
// errors, message periods, declarations and the node structure, channel
// tables, start-up lines and the run-time sections, at generator level and
// through whole runs.
#include "can/can_rt.h"
#include "canopen/devices_fixture.h"
#include "core/app_builder.h"
#include "core/rategroups.h"
#include "remote_io/node_frame.h"
#include "remote_io/remote_io.h"

using namespace co_test;

namespace {

// Builds a JV_RTD_8C block in the 10 ms group unless rg says otherwise, with its values passed
// through input_constants; NODE_ID 5 is added only when v has none, so a caller such as the
// tunable-limit test can pass "*5" instead.
std::string rtd_node(const std::string& name, values v = {}, const std::string& rg = "10") {
  v.emplace("NODE_ID", "5");
  return block("JV_RTD_8C", name, input_constants("JV_RTD_8C", v), {}, rg);
}
// Unlike rtd_node, the channel's values go to block as given, without input_constants.
std::string rtd_channel(const std::string& name, values v = {}, const std::string& rg = "10") {
  return block("JV_RTD", name, v, {}, rg);
}
// Real-time network with CAN_BAUD 3 unless v sets it; the listed nodes fill the RPT_RT_DEV repeat
// group under the RT_DEV_ prefix.
std::string rt_network(const std::string& name, const std::vector<std::string>& nodes, values v = {}) {
  v.emplace("CAN_BAUD", "3");
  return block("RT_CAN_NTW", name, v, {{"RPT_RT_DEV", "RT_DEV_", nodes}});
}

// Generator-level harness: go must run before gen, block, since, slot or check, since it reads the
// blocks and prepares their storage.
struct frame_app : co_test::app {
  // Reads the blocks, numbers the ports, gives the node and channels their
  // storage and runs the CAN start-up.
  void go(const std::string& blocks, const std::vector<std::string>& ports, const std::vector<std::string>& slotted) {
    read(blocks);
    // Ports are numbered by their place in the list: the first is 0 and the second 1.
    for (size_t i = 0; i < ports.size(); ++i) number(ports[i], static_cast<int>(i));
    // Every block in its group; a node in the 10 ms group (the rate rules
    // are not run here).
    walk_blocks(block_tree, [](ust_block* b) {
      ust_fld* rg = find_block_field(b, "RATEGRP");
      b->rg = rg ? rate_group_index(rg->value) : 7;
    });
    // Each slotted block gets its storage from its own start, 200 apart: the first from 100, the
    // second from 300, and so on, so the slot names of different blocks stay distinct.
    int first = 100;
    for (const auto& n : slotted) {
      gen_test::give_slots(block(n), first, gen_test::owns_storage);
      first += 200;
    }
    gen_init_can_protocols(block_tree);
    mark();
  }
  // The storage text given to field f of block b, used to build the expected generated lines.
  std::string slot(const std::string& b, const std::string& f) { return gen_test::rec(block(b), f).value; }
};

// A CANopen port A listing the node N.R.
std::string copen_app(const std::string& nodes_and_channels, const std::vector<std::string>& listed = {"N.R"}) {
  // The network lists only the blocks named in listed, N.R by default; the node and channel blocks
  // follow as given.
  return port("CAN.PA", "CAN.CO") + network("CAN.CO", listed) + nodes_and_channels;
}

// CANopen node N.R with channels on pins 5 and 7 only: checks the node's declarations, message
// periods, device tables, channel table, start-up lines and run-time section.
TEST(RemoteNodeFrame, CanOpenNodeDeclarationsAndTables) {
  frame_app a;
  a.go(copen_app(rtd_node("N.R", {{"CH_5", "C.A"}, {"CH_7", "C.B"}}) +
                 rtd_channel("C.A", {{"OHM_VAL", "\"1000\""}, {"CURVE", "\"a\""}, {"UNITS", "\"ohms\""}}) +
                 rtd_channel("C.B")),
       {"CAN.PA"}, {"N.R", "C.A", "C.B", "CAN.CO"});
  a.gen("N.R");
  ust_block* n = a.block("N.R");
  const std::string cn = n->cname;
  const std::string ram = a.since("tmp_ram.c"), hdr = a.since("tmp_hdr.h"), init = a.since("tmp_init.c");
  // On a CANopen network the node is not real-time.
  EXPECT_TRUE(has(hdr, "#define " + cn + "_REAL_TIME 0\n"));
  // Channels only on pins 5 to 8: message 2 has none.
  EXPECT_TRUE(has(ram, "int *CO_J_PLUS_" + cn + "_Node_Msg_Info[3] = \n{\n(int*)&" + cn + "_scan_rate_0, (int*)&" + cn +
                           "_scan_rate_0, (int*)&" + cn + "_scan_rate\n};\n"));
  EXPECT_TRUE(has(ram, "uint32 CO_J_PLUS_" + cn + "_Sync_Rate = "));
  EXPECT_TRUE(has(ram, "CO_J_PLUS_Block CO_J_PLUS_" + cn + " = \n{\n   (SdoCommunicationStruct*)&cSdo1A,\n"));
  // Node type word: the real-time flag shifted to bit 31, model code 1 at bit 12, plus 1.
  EXPECT_TRUE(has(ram, "   (" + cn + "_REAL_TIME << 31) + (1 << 12) + 1, // set Node Type\n"
                       "   JV_RTD_8C_NUM_CHAN, //set Num_Channels_\n"));
  EXPECT_TRUE(has(ram, "   (uint8*)&" + cn + "_Node_Temp,\n};\n"));
  // One row per pin 1 to 8: pin 5 (C.A with its own OHM_VAL, CURVE and UNITS) and pin 7 (C.B with
  // defaults) get non-zero rows, and every other pin stays at zero.
  EXPECT_TRUE(has(ram, "/* {DeviceType, Units} */\n   {0,0},\n   {0,0},\n   {0,0},\n   {0,0},\n"
                       "   {0x2,0x280000},\n   {0,0},\n   {0x1,0x2D0000},\n   {0,0},\n};\n"));
  EXPECT_TRUE(has(ram, "   {(int*)&" + a.slot("C.A", "JV_RTD") + ", (int*)&" + a.slot("C.A", "SDO_STAT") +
                           ", (VLBOOLEAN*)&" + a.slot("C.A", "FAULT") + ", },\n"));
  // Eight pins less the two used channels leave 6 empty rows.
  EXPECT_EQ(count_of(ram, "   {(int*)NULL, (int*)NULL, (VLBOOLEAN*)NULL},\n"), 6);
  // One port: no port-2 slip counters.
  EXPECT_TRUE(has(hdr, "extern int16 CoJPlusPDOSlipCount" + cn + "_3_1;\n"));
  EXPECT_FALSE(has(hdr, "_2_2;"));
  // The channel number is the node pin it sits on, CH_7.
  EXPECT_EQ(chan_num(a.block("C.B")), 7);
  EXPECT_TRUE(has(init, "   ((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->CanPort = CANPORT_A;\n"));
  EXPECT_TRUE(has(init, "      ((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Redun_Port = 0;\n"));
  // Ntw_Init is set only for the redundant real-time node below.
  EXPECT_FALSE(has(init, "Ntw_Init = TRUE"));
  const std::string code = a.code();
  EXPECT_TRUE(has(code, "if((" + a.slot("CAN.CO", "ACTIVE") + " == TRUE) && ("));
  // The scan rate is HT_SCAN_RT rounded down to a multiple of 100 and held between 100 and 1000:
  // 50 gives 100 and 5000 gives 1000.
  EXPECT_TRUE(has(code, "            " + cn + "_scan_rate = min((max(((" + a.slot("N.R", "HT_SCAN_RT") +
                            " / 100) * 100), 100)), 1000);\n"));
  EXPECT_TRUE(has(code, "   " + a.slot("N.R", "NEW_MSG_2") + " = " + a.slot("N.R", "NEW_MSG32") + " | " +
                            a.slot("N.R", "NEW_MSG31") + ";\n"));
  // An empty result means the generated text passed the compile check.
  EXPECT_EQ(a.check(), "");
}

// Node N.R listed on two real-time networks, on ports A and B, with channels in the 20, 40 and 160
// ms groups.
TEST(RemoteNodeFrame, RedundantRealTimeNode) {
  frame_app a;
  a.go(port("CAN.PA", "CAN.R1") + port("CAN.PB", "CAN.R2") + rt_network("CAN.R1", {"N.R"}) +
           rt_network("CAN.R2", {"N.R"}) +
           rtd_node("N.R", {{"CH_1", "C.A"}, {"CH_2", "C.B"}, {"CH_8", "C.C"}}) + rtd_channel("C.A", {}, "20") +
           rtd_channel("C.B", {}, "40") + rtd_channel("C.C", {}, "160"),
       {"CAN.PA", "CAN.PB"}, {"N.R", "C.A", "C.B", "C.C", "CAN.R1", "CAN.R2"});
  a.gen("N.R");
  ust_block* n = a.block("N.R");
  const std::string cn = n->cname;
  const std::string ram = a.since("tmp_ram.c"), hdr = a.since("tmp_hdr.h"), init = a.since("tmp_init.c");
  EXPECT_EQ(net_count(n), 2);
  // Listed on real-time networks, the node is real-time.
  EXPECT_TRUE(has(hdr, "#define " + cn + "_REAL_TIME 1\n"));
  // 20 and 40 ms among pins 1-4 give 20; 160 ms alone on pins 5-8.
  EXPECT_TRUE(has(ram, "const uint32 CO_J_PLUS_" + cn + "_Node_Msg_Info[2][4] = \n{\n{0x14,0xA0,0x0,0},\n{max(" + cn +
                           "_MSG_OFFSET_1, " + cn + "_MSG_OFFSET_1_R),max(" + cn + "_MSG_OFFSET_2, " + cn +
                           "_MSG_OFFSET_2_R),0,0}\n};\n"));
  // With two ports the port-2 slip counters are declared as well.
  for (const char* s : {"_2_2;\n", "_3_2;\n"}) EXPECT_TRUE(has(hdr, "extern int16 CoJPlusPDOSlipCount" + cn + s));
  EXPECT_TRUE(has(hdr, "extern int16 CoJPlusSDOSlipCount" + cn + "_1_2;\n"));
  EXPECT_TRUE(has(init, "      ((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Redun_Port = 1;\n"));
  // The redundant real-time node marks its network start-up, which the CANopen node omits.
  EXPECT_TRUE(has(init, "  ((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Ntw_Init = TRUE;\n"));
  const std::string code = a.code();
  // Networks 1 and 2 in the table's order.
  const std::vector<ust_block*> nets = node_listing_networks(n);
  ASSERT_EQ(nets.size(), 2u);
  // Sync counters from both networks are tested together, in the order node_listing_networks
  // returns them.
  EXPECT_TRUE(has(code, "      if ((Num_Rt_Sync_Sent_" + nets[0]->cname + " > 2) || (Num_Rt_Sync_Sent_" +
                            nets[1]->cname + " > 2))\n"));
  EXPECT_TRUE(has(code, "               " + std::string(fv(nets[0], "SDO_IN_USE")) + "--;\n               " +
                            fv(nets[1], "SDO_IN_USE") + "--;\n"));
  EXPECT_TRUE(has(code, "         }\n         }\n      }\n   }\n   if ("));
  // A real-time node has no scan rate of its own.
  EXPECT_FALSE(has(code, "_scan_rate"));
}

// With no channels every message period in the table is zero.
TEST(RemoteNodeFrame, EmptyRealTimeNodeHasZeroPeriods) {
  frame_app a;
  a.go(port("CAN.PA", "CAN.R1") + rt_network("CAN.R1", {"N.R"}) + rtd_node("N.R"), {"CAN.PA"}, {"N.R", "CAN.R1"});
  a.gen("N.R");
  const std::string cn = a.block("N.R")->cname;
  EXPECT_TRUE(has(a.since("tmp_ram.c"), "{\n{0x0,0x0,0x0,0},\n{0,0,0,0}\n};\n"));
  EXPECT_TRUE(has(a.code(), "      if (Num_Rt_Sync_Sent_" + a.block("CAN.R1")->cname + " > 2)\n"));
  // At start-up MSG2DRATE2 is set to MAX_REAL_VALUE.
  EXPECT_TRUE(has(a.since("tmp_init.c"), "      " + a.slot("N.R", "MSG2DRATE2") + " = MAX_REAL_VALUE;\n"));
}

// Each row gives the blocks, the ports, the simulate setting, the expected exit code and the
// expected output text for generating N.R.
TEST(RemoteNodeFrame, NetworkErrors) {
  struct row {
    std::string blocks;
    std::vector<std::string> ports;
    bool simulate;
    int code;
    std::string text;
  };
  const std::string node = rtd_node("N.R");
  // Rows in turn: a network that does not list N.R, three real-time networks listing it, two
  // networks on different chassis, and the same two in a simulation build, where the run is
  // expected to end with code -1 and no message.
  const std::vector<row> rows = {
      {port("CAN.PA", "CAN.CO") + network("CAN.CO", {}) + node, {"CAN.PA"}, false, 2,
       "\n\n\n\n\n\n\nERROR:N.R Not found in Parent.\nMake sure Image is defined in CAN_PORT\n"
       "and CAN_PORT is defined in CHASSIS\n\n\n\n\n\n\n\n"},
      {port("CAN.PA", "CAN.R1") + port("CAN.PB", "CAN.R2") + port("CAN.PC", "CAN.R3") + rt_network("CAN.R1", {"N.R"}) +
           rt_network("CAN.R2", {"N.R"}) + rt_network("CAN.R3", {"N.R"}) + node,
       {"CAN.PA", "CAN.PB", "CAN.PC"}, false, 2, "\n\nERROR: N.R Found in more than two RT_CAN_NTW blocks.\n\n\n\n"},
      {port("CAN.PA", "CAN.R1") + port("CAN.PB", "CAN.R2") + rt_network("CAN.R1", {"N.R"}) +
           rt_network("CAN.R2", {"N.R"}) + node,
       {"CAN.PA", "CAN.PB"}, false, 2,
       "\n\nERROR: Illegal redundant KVDRos configuration.\n       N.R found on multiple chassis.\n\n\n\n"},
      // In a simulation build the chassis may differ.
      {port("CAN.PA", "CAN.R1") + port("CAN.PB", "CAN.R2") + rt_network("CAN.R1", {"N.R"}) +
           rt_network("CAN.R2", {"N.R"}) + node,
       {"CAN.PA", "CAN.PB"}, true, -1, ""},
  };
  for (const row& r : rows) {
    frame_app a;
    a.go(r.blocks, r.ports, {"N.R"});
    // With more than one port CAN.PB moves to chassis 1, and each port's network then takes its
    // port's chassis, so CAN.R1 and CAN.R2 end up on different chassis.
    if (r.ports.size() > 1) a.block("CAN.PB")->chassis_number() = 1;
    for (const auto& p : r.ports)
      if (ust_block* net = can_port_network(a.block(p))) net->chassis_number() = a.block(p)->chassis_number();
    // simulate_mode is a global: it is set only around this row's generation and put back to false
    // so later rows and tests start from the default.
    simulate_mode = r.simulate;
    // Runs the generation and gives back the exit code and output.
    auto [code, out] = can_test::expect_exit_of([&] { a.gen("N.R"); });
    simulate_mode = false;
    EXPECT_EQ(code, r.code) << out;
    EXPECT_TRUE(has(out, r.text)) << out;
  }
}

TEST(RemoteNodeFrame, LinkedScanRateOnARealTimeNetworkWarns) {
  frame_app a;
  a.go(port("CAN.PA", "CAN.R1") + rt_network("CAN.R1", {"N.R"}) + rtd_node("N.R"), {"CAN.PA"}, {"N.R", "CAN.R1"});
  gen_test::feeds feed;
  // Linking HT_SCAN_RT to mr_i[7] makes it a linked value rather than a constant, which triggers
  // the warning.
  feed.link(*find_block_field(a.block("N.R"), "HT_SCAN_RT"), "mr_i[7]");
  testing::internal::CaptureStdout();
  a.gen("N.R");
  EXPECT_TRUE(has(testing::internal::GetCapturedStdout(),
                  "\n\nWARNING: N.R.HT_SCAN_RT not used when used with RT_CAN_NTW.\n\n"));
}

TEST(RemoteNodeFrame, RedundantCpuSections) {
  frame_app a;
  a.go(copen_app(rtd_node("N.R", {{"CH_1", "C.A"}}) + rtd_channel("C.A")), {"CAN.PA"}, {"N.R", "C.A", "CAN.CO"});
  // Both globals hold only for this generation and are reset right after it, so other tests are
  // unaffected.
  pf_vme_master = 1;
  pf_redundant_cpus = 1;
  a.gen("N.R");
  pf_vme_master = 0;
  pf_redundant_cpus = 0;
  const std::string cn = a.block("N.R")->cname;
  const std::string code = a.code();
  EXPECT_TRUE(has(code, "   if(VmeMasterController == FALSE)  { /*IOBackup*/\n   *CO_J_PLUS_" + cn +
                            ".Current_SDO_ = CO_J_PLUS_IDLE;\n"));
  EXPECT_TRUE(has(code, "   if(VmeMasterController == FALSE)  { /*IOBackup*/\n   " + cn + "_scan_rate = " +
                            a.slot("N.R", "SCAN_TMP") + ";\n   } /*IOMasterClose*/\n"));
  EXPECT_TRUE(has(code, "   NmtErrCntrlSt1A.InitFlag = 0;\n   } /*IOMasterClose*/\n"));
  // Each IOMaster opening is closed with the IOMasterClose mark; the three extra closing marks end
  // sections opened with another mark, such as the IOBackup sections checked above.
  EXPECT_EQ(count_of(code, "{ /*IOMaster*/\n"), count_of(code, "} /*IOMasterClose*/\n") - 3);
}

// A ZEPH application with a CANopen port listing an RTD node with three
// channels.
std::string rtd_app() {
  // C.B runs in the 40 ms group and has its UNITS set; C.A and C.C use the defaults in the 10 ms
  // group.
  return std::string(::app::zeph) + gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
         port("CAN.PA", "CAN.CO") + network("CAN.CO", {"N.R"}) +
         rtd_node("N.R", {{"CH_1", "C.A"}, {"CH_2", "C.B"}, {"CH_6", "C.C"}}) +
         rtd_channel("C.A", {{"LO_SP", "0.0"}, {"HI_SP", "100.0"}}) +
         rtd_channel("C.B", {{"LO_SP", "0.0"}, {"HI_SP", "100.0"}, {"UNITS", "\"ohms\""}}, "40") +
         rtd_channel("C.C", {{"LO_SP", "0.0"}, {"HI_SP", "100.0"}}) + ::app::add_1;
}

TEST(RemoteNodeFrame, WholeRunsCompile) {
  // The same application is run as a normal build and as a simulation build.
  for (bool sim : {false, true}) {
    e2e::workdir w;
    w.write("app.CDR", ::app::file(rtd_app()));
    std::vector<std::string> args = {"app", "AUTORUN"};
    if (sim) args.push_back("SIMULATE");
    e2e::result r = w.run(args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(has(r.out, "Unrecognized Block")) << r.out;
    EXPECT_TRUE(has(w.read("tmp_ram.c"), "CO_J_PLUS_Block CO_J_PLUS_"));
    // The free-running process carries the node's SDO processing; a
    // simulation build has no such process.
    EXPECT_EQ(has(w.read("tmp_vlsp.c"), "      Process_CO_J_PLUS_Sdo(CO_J_PLUS_N_R"), !sim);
  }
}

// A tunable NODE_ID is held to 127 by the tune block its reference names.
TEST(RemoteNodeFrame, TunableNodeIdAboveTheLimitEndsTheRun) {
  // 128 is one past the limit and must fail; 127 is the limit itself and must pass without the
  // warning.
  for (const char* hi : {"128", "127"}) {
    SCOPED_TRACE(hi);
    e2e::workdir w;
    w.write("app.CDR",
            ::app::file(std::string(::app::zeph) + gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
                      port("CAN.PA", "CAN.CO") + network("CAN.CO", {"RN"}) + rtd_node("RN", {{"NODE_ID", "*5"}}) +
                      block("I_TUNE", "RN.NODE_ID", {{"LO_LIM", "1"}, {"HI_LIM", hi}}) + ::app::add_1));
    e2e::result r = w.run({"app", "AUTORUN"});
    if (std::string(hi) == "128") {
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(has(r.out, "\n\n\nWARNING:  Your Tunable Limit in RN\nWARNING:  for NODE_ID is above the 127 limit \n"))
          << r.out;
    } else {
      EXPECT_EQ(r.code, 0) << r.out;
      EXPECT_FALSE(has(r.out, "WARNING:  Your")) << r.out;
    }
  }
}

// A real-time network runs in the group of its fastest node; in the 1 ms
// group its period is 1 ms, and the node set-up refuses it.
TEST(RemoteNodeFrame, RealTimeNetworkInTheOneMillisecondGroup) {
  // Only the channel C.A is in the 1 ms group, so it is the fastest and puts the network there.
  e2e::workdir w;
  w.write("app.CDR",
          ::app::file(std::string(::app::zeph) + gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
                    port("CAN.PA", "CAN.RT") + rt_network("CAN.RT", {"RN"}) + rtd_node("RN", {{"CH_1", "C.A"}}) +
                    rtd_channel("C.A", {{"LO_SP", "0.0"}, {"HI_SP", "100.0"}}, "1") + ::app::add_1));
  e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(has(r.out, "\n\nERROR:  RN: no PDO reception for a network period of 1 ms.\n\n")) << r.out;
  // The node set-up refusal ends the run before any network violation is reported.
  EXPECT_FALSE(has(r.out, "Real Time Network Violation")) << r.out;
}

}  // namespace
