// The pieces of a node that the networks and the free-running process
// write: the SDO and NMT sections for each real-time network, the output
// PDO of the output nodes, and the free-running SDO processing and string
// synchronisation.
#include "canopen/devices_fixture.h"
#include "core/declarations.h"
#include "core/rategroups.h"
#include "remote_io/node_frame.h"
#include "remote_io/remote_io.h"

using namespace co_test;

namespace {

// Adds NODE_ID 5 to the caller's values before the block is built, so generated lines can be
// matched against `_NODE_ID` names. The rate group defaults to "10".
std::string node_block(const std::string& type, const std::string& name, values v = {}, const std::string& rg = "10") {
  v.emplace("NODE_ID", "5");
  return block(type, name, input_constants(type, v), {}, rg);
}
// Builds a real-time network block with CAN_BAUD 3 whose repeated RT_DEV_ records list the given
// nodes in order. That order decides which network counts as the node's first or second listing in
// `ports()`.
std::string rt_network(const std::string& name, const std::vector<std::string>& nodes) {
  return block("RT_CAN_NTW", name, {{"CAN_BAUD", "3"}}, {{"RPT_RT_DEV", "RT_DEV_", nodes}});
}

// Fixture whose `piece` file receives the generator's output for one section. The file is reopened
// with "w+" between calls, so each read of `text()` holds only the latest section.
struct pieces_app : co_test::app {
  out_file piece;
  pieces_app() {
    // The piece lives in the same directory as the header output `f_hdr`, so it shares that file's
    // temporary location.
    const auto dir = std::filesystem::path(f_hdr.path()).parent_path();
    piece.open((dir / "piece").string(), "w+");
  }
  ~pieces_app() { piece.close(); }
  // Reads the blocks and numbers each port by its position in `ports` (the first gets 0). It then
  // gives every block a rate group and a run of slots, marks group 3 as the slowest used, and
  // finally initialises the CAN protocols. That last step must come after rate groups and slots
  // are assigned, because it works from the finished block tree.
  void go(const std::string& blocks, const std::vector<std::string>& ports) {
    read(blocks);
    for (size_t i = 0; i < ports.size(); ++i) number(ports[i], static_cast<int>(i));
    int first = 100;
    walk_blocks(block_tree, [&](ust_block* b) {
      ust_fld* rg = find_block_field(b, "RATEGRP");
      // A block without a RATEGRP field, such as a port or a network, is put in group 7.
      b->rg = rg ? rate_group_index(rg->value) : 7;
      // Slot runs start 200 apart in walk order: the first block at 100, the second at 300, the
      // third at 500.
      gen_test::give_slots(b, first, gen_test::owns_storage);
      first += 200;
    });
    // Tests compare a node's `rg` against this value (see the nmt test) to select the
    // slowest-group case.
    slowest_used_group = 3;
    gen_init_can_protocols(block_tree);
  }
  std::string text() {
    // Flushes first so that output still held in the stream buffer is in the file before it is
    // read back.
    std::fflush(piece.fp());
    return e2e::read_file(piece.path());
  }
  // Returns the value of field `f` of block `b` after `go()`, which is the slot name the generator
  // writes into its lines.
  std::string slot(const std::string& b, const std::string& f) { return gen_test::rec(block(b), f).value; }
  // The port letter of the network listing the node first, then second.
  std::pair<char, char> ports(const std::string& node) {
    const node_ports p = find_node_ports(block(node));
    return {p.first, p.second};
  }
};

// A node on two real-time networks, ports A and B.
std::string redundant(const std::string& type) {
  // N.X is listed by both R1 (port A) and R2 (port B), so its first listing is on A and its second
  // on B.
  return port("CAN.PA", "CAN.R1") + port("CAN.PB", "CAN.R2") + rt_network("CAN.R1", {"N.X"}) +
         rt_network("CAN.R2", {"N.X"}) + node_block(type, "N.X");
}

// Generates the SDO section for each listing in turn and checks how the node hands over from one
// port to the other.
TEST(RemoteNodeSdo, RedundantPortSwitch) {
  pieces_app a;
  a.go(redundant("JV_RTD_8C"), {"CAN.PA", "CAN.PB"});
  ust_block* n = a.block("N.X");
  const std::string cn = n->cname;
  const auto [p1, p2] = a.ports("N.X");
  // Bits 24 to 30 of each net table index, plus one, give the network suffix in the `cSdo` and
  // `NmtErrCntrlSt` names. For example, an index with 2 in those bits gives 3, so the names become
  // `cSdo3A`.
  const int s1 = ((n->net_table_index() >> 24) & 0x7F) + 1, s2 = ((second_net_table_index(n) >> 24) & 0x7F) + 1;
  const std::string alm1 = a.slot("N.X", "COMM_ALM_1"), alm2 = a.slot("N.X", "COMM_ALM_2");
  // The first port's section runs while comm alarm 1 is false or `Redun_Port` is 0. It clears
  // alarm 2 once the SDO has reached NODE_FUNC while alarm 1 is set. It counts slips only on the
  // `_1_1` counter.
  gen_remote_node_rtcan_sdo_rtd(n, a.piece, p1);
  std::string t = a.text();
  EXPECT_TRUE(has(t, "         if ((" + alm1 + " == FALSE) || (((CO_J_PLUS_Status*)CO_J_PLUS_" + cn +
                         ".Status_)->Redun_Port == 0)) //comm alm 1 false\n"));
  EXPECT_TRUE(has(t, "            (CO_J_PLUS_" + cn + ".SdoStruct_) = &cSdo" + std::to_string(s1) + p1 + ";\n"));
  EXPECT_TRUE(has(t, "                  Process_CO_J_PLUS_Sdo(CO_J_PLUS_" + cn + ", &"));
  EXPECT_TRUE(has(t, "                     " + alm1 + " |= ((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Comm_Error;\n"
                     "                     if (*(uint8*)CO_J_PLUS_" + cn + ".Current_SDO_ >= CO_J_PLUS_NODE_FUNC)\n"
                     "                     {\n                        if (" + alm1 + " == TRUE)\n                           " +
                         alm2 + " = FALSE;\n"));
  EXPECT_TRUE(has(t, "            CoJPlusSDOSlipCount" + cn + "_1_1+= SDO_SLIP_INCREMENT;\n"));
  EXPECT_FALSE(has(t, "_1_2"));
  // Reopening with "w+" empties the piece, so the next text holds only the second port's section.
  a.piece.open(a.piece.path(), "w+");
  gen_remote_node_rtcan_sdo_rtd(n, a.piece, p2);
  t = a.text();
  // The second port takes over only while alarm 2 is false and alarm 1 is true. It points CanPort
  // and the NMT state at its own network, and raises alarm 2 once its `_1_2` slip count passes the
  // threshold.
  EXPECT_TRUE(has(t, "         if ((" + alm2 + " == FALSE) && (" + alm1 + " == TRUE))//comm alm 2 false, comm alm 1 true\n"));
  EXPECT_TRUE(has(t, "            ((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->CanPort = CANPORT_" + p2 + ";\n"));
  EXPECT_TRUE(has(t, "            (CO_J_PLUS_" + cn + ".NmtErrCntrlSt_) = &NmtErrCntrlSt" + std::to_string(s2) + p2 + ";\n"));
  EXPECT_TRUE(has(t, "         if (CoJPlusSDOSlipCount" + cn + "_1_2 > MSG_SLIP_THRESH)\n         {\n            " + alm2 +
                         " = TRUE;\n"));
  // `pf_vme_master` is still 0 in this test.
  EXPECT_FALSE(has(t, "{ /*IOMaster*/"));  // no guard without the VME master
}

// The state lists differ by model. A TC node waits on the DIAG, CJ and TEMP states and ends on
// CJ_COMPLETE. An AIO node ends on DIAG_COMPLETE or TEMP_COMPLETE and closes three nested braces.
TEST(RemoteNodeSdo, ModelDifferences) {
  {
    pieces_app a;
    a.go(redundant("JV_TC_8C"), {"CAN.PA", "CAN.PB"});
    gen_remote_node_rtcan_sdo_tc(a.block("N.X"), a.piece, a.ports("N.X").first);
    const std::string cn = a.block("N.X")->cname, t = a.text();
    EXPECT_TRUE(has(t, "          (*(uint8*)CO_J_PLUS_" + cn + ".Current_SDO_  == CO_J_PLUS_NODE_DIAG) ||\n"
                       "          (*(uint8*)CO_J_PLUS_" + cn + ".Current_SDO_  == CO_J_PLUS_NODE_CJ) ||\n"
                       "          (*(uint8*)CO_J_PLUS_" + cn + ".Current_SDO_  == CO_J_PLUS_NODE_TEMP) ||\n"));
    EXPECT_TRUE(has(t, "       (*(uint8*)CO_J_PLUS_" + cn + ".Current_SDO_ == CO_J_PLUS_NODE_CJ_COMPLETE  ))\n   {\n"));
  }
  {
    pieces_app a;
    a.go(redundant("JV_AIO_10C"), {"CAN.PA", "CAN.PB"});
    gen_remote_node_rtcan_sdo_aio(a.block("N.X"), a.piece, a.ports("N.X").first);
    const std::string cn = a.block("N.X")->cname, t = a.text();
    EXPECT_TRUE(has(t, "    if ((*(uint8*)CO_J_PLUS_" + cn + ".Current_SDO_ == CO_J_PLUS_NODE_DIAG_COMPLETE) || \n"
                       "        (*(uint8*)CO_J_PLUS_" + cn + ".Current_SDO_ == CO_J_PLUS_NODE_TEMP_COMPLETE))\n    {\n"));
    EXPECT_TRUE(has(t, "         }\n      }\n      }\n"));
  }
}

TEST(RemoteNodeSdo, CanOpenListingFirstAndNoListing) {
  pieces_app a;
  a.go(port("CAN.PA", "CAN.CO") + port("CAN.PB", "CAN.R1") + network("CAN.CO", {"N.X"}) +
           rt_network("CAN.R1", {"N.X"}) + node_block("JV_BI_16C", "N.X") + node_block("JV_BI_16C", "N.Y"),
       {"CAN.PA", "CAN.PB"});
  ust_block* n = a.block("N.X");
  // N.X is listed by the CANopen network CO and the real-time network R1. The test does not rely
  // on their order; the check below runs only when CO comes first.
  const std::vector<ust_block*> nets = node_listing_networks(n);
  ASSERT_EQ(nets.size(), 2u);
  if (nets[0]->type() == "COPEN_NTW") {
    // The CANopen listing comes first: the slip counter, no SDO step.
    gen_remote_node_rtcan_sdo_bi(n, a.piece, a.ports("N.X").second);
    const std::string t = a.text();
    EXPECT_FALSE(has(t, "Process_CO_J_PLUS_Sdo"));
    EXPECT_TRUE(has(t, "CoJPlusSDOSlipCount" + n->cname + "_1_"));
    // Into the node's scratch file: nothing.
    out_file scratch;
    scratch.open(a.piece.path() + ".node", "w+");
    // `node_scratch_file` is global state. Setting it to the scratch file makes both generators
    // write nothing there, and it is cleared again at once so later calls write normally.
    node_scratch_file = &scratch;
    gen_remote_node_rtcan_sdo_bi(n, scratch, 'B');
    gen_remote_node_rtcan_nmt_bi(n, scratch, 'B');
    node_scratch_file = nullptr;
    std::fflush(scratch.fp());
    EXPECT_EQ(e2e::read_file(scratch.path()), "");
    scratch.close();
  }
  // N.Y is listed by no network, so the generator exits with code 2. `expect_exit_of` captures the
  // exit code together with the console text. Using `rfind(..., 0) == 0` tests that the error text
  // is a prefix of that output.
  auto [code, out] = can_test::expect_exit_of([&] { gen_remote_node_rtcan_sdo_bi(a.block("N.Y"), a.piece, 'A'); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(out.rfind("\n\n\n\n\n\n\nERROR 3:N.Y Not found in Parent.\naa Make sure Image is defined in CHASSIS\n"
                      "\n\n\n\n\n\n\n", 0),
            0u)
      << out;
}

TEST(RemoteNodeNmt, OnePortRedundantAndSlowest) {
  {
    // With one port, the reset step sends 0x83 with the node id as a two-byte NMT message on port
    // A. It only does so while the network's SDO_IN_USE is below SDO_AVAIL. The node goes
    // operational while COMM_FLT_1 is false, and pre-operational when ENABLE is false or
    // COMM_FLT_1 is set.
    pieces_app a;
    a.go(port("CAN.PA", "CAN.R1") + rt_network("CAN.R1", {"N.X"}) + node_block("JV_RTD_8C", "N.X"), {"CAN.PA"});
    ust_block* n = a.block("N.X");
    const std::string cn = n->cname;
    gen_remote_node_rtcan_nmt_rtd(n, a.piece, 'A');
    const std::string t = a.text();
    EXPECT_TRUE(has(t, "   if ((" + a.slot("N.X", "COMM_RST") + " == TRUE) && (" + cn + "_Comm_Rst_1 == FALSE))\n   {\n"
                       "      if (" + a.slot("CAN.R1", "SDO_IN_USE") + " < " + a.slot("CAN.R1", "SDO_AVAIL") +
                           ") //sdo available\n"));
    EXPECT_TRUE(has(t, "            NmtCanMessageBufferA.DataByte[0] = 0x83;\n"
                       "            NmtCanMessageBufferA.DataByte[1] = (uint8)" + cn + "_NODE_ID;\n"
                       "            CanOpenSendNmtNow(CANPORT_A,0x0,&NmtCanMessageBufferA,2);\n"));
    EXPECT_TRUE(has(t, "               if (" + a.slot("N.X", "COMM_FLT_1") + " == FALSE) //comm flt \n"));
    EXPECT_TRUE(has(t, "                  CanOpenNodeGoOperational(CANPORT_A, (uint8)" + cn + "_NODE_ID);//RTD\n"));
    EXPECT_TRUE(has(t, "   if ((" + a.slot("N.X", "ENABLE") + " == FALSE) || (" + a.slot("N.X", "COMM_FLT_1") +
                           " == TRUE))\n"));
    EXPECT_TRUE(has(t, "            CanOpenNodeGoPreOperational(CANPORT_A, (uint8)" + cn + "_NODE_ID);//RTD\n"));
  }
  {
    // The second port's section, with the guards of a redundant pair.
    pieces_app a;
    a.go(redundant("JV_BO_16C"), {"CAN.PA", "CAN.PB"});
    // These two globals are set only around the generator call and then restored to 0, because
    // later tests expect them at 0. With both set, the section opens with the IOMaster guard, and
    // the guard is opened and closed twice.
    pf_vme_master = pf_redundant_cpus = 1;
    ust_block* n = a.block("N.X");
    n->rg = slowest_used_group;  // in the slowest group: no SDO budget test
    gen_remote_node_rtcan_nmt_bo(n, a.piece, a.ports("N.X").second);
    pf_vme_master = pf_redundant_cpus = 0;
    const std::string cn = n->cname, t = a.text();
    EXPECT_TRUE(has(t, "(" + cn + "_Comm_Rst_2 == FALSE))\n"));
    EXPECT_TRUE(has(t, "   if ((" + a.slot("N.X", "ENABLE") + " == TRUE) && (" + a.slot("N.X", "OP_TMP_2") +
                           " == FALSE))\n   {\n      " + a.slot("N.X", "PRE_TMP_2") + " = TRUE;\n      {\n"));
    // In a redundant pair, the pre-operational step needs both comm faults, not just one.
    EXPECT_TRUE(has(t, "((" + a.slot("N.X", "COMM_FLT_1") + " == TRUE) && (" + a.slot("N.X", "COMM_FLT_2") +
                           " == TRUE)))\n"));
    EXPECT_TRUE(has(t, "//comm flt\n"));
    EXPECT_TRUE(has(t, "_NODE_ID);//BO\n"));
    EXPECT_FALSE(has(t, "sdo avail"));
    EXPECT_EQ(t.rfind("   if(VmeMasterController == TRUE)  { /*IOMaster*/\n", 0), 0u);
    EXPECT_EQ(count_of(t, "{ /*IOMaster*/\n"), 2);
    EXPECT_EQ(count_of(t, "} /*IOMasterClose*/\n"), 2);
  }
}

TEST(RemoteNodeTx, WatchdogAndSend) {
  {
    pieces_app a;
    a.go(port("CAN.PA", "CAN.R1") + rt_network("CAN.R1", {"N.X"}) +
             node_block("JV_BO_16C", "N.X", {{"CH_1", "C.Q"}}, "20") + block("JV_BOUT", "C.Q", {}, {}, "20"),
         {"CAN.PA"});
    ust_block* n = a.block("N.X");
    // Sets the node to group 6 so its watchdog is the 20 ms one (`jv_R20_watchdog`), matching its
    // output.
    n->rg = 6;  // the 20 ms group of its outputs
    // Bits 12 to 23 of the net table index give the node's transmit row. Byte 2 of `COAFifoTx[r]`
    // takes the watchdog, and PDO number r + 1 is sent; a row of 0 would send PDO 1.
    const int r = (n->net_table_index() >> 12) & 0xFFF;
    gen_remote_node_rtcan_tx_bo(n, a.piece, 'A');
    const std::string t = a.text();
    EXPECT_TRUE(has(t, "            if (" + a.slot("N.X", "COMM_ALM_1") + " == FALSE) //comm alm 1\n"));
    EXPECT_TRUE(has(t, "               if((" + a.slot("CAN.R1", "ACTIVE") + " == TRUE) && ("));
    EXPECT_TRUE(has(t, "                  COAFifoTx[" + std::to_string(r) + "][2] =  jv_R20_watchdog;\n"
                       "                  CanOpenSendPdoNow(CANPORT_A," + std::to_string(r + 1) + ",0x3);//BO N.X\n"));
    // Without redundant CPUs, the section writes no TransmissionType line.
    EXPECT_FALSE(has(t, "TransmissionType"));
  }
  {
    pieces_app a;
    a.go(port("CAN.PA", "CAN.R1") + rt_network("CAN.R1", {"N.X"}) +
             node_block("JV_AIO_10C", "N.X", {{"AO_1", "C.O"}, {"AO_2", "C.P"}}) +
             block("JV_AO_420", "C.O", {}, {}, "40") + block("JV_AO_420", "C.P", {}, {}, "10"),
         {"CAN.PA"});
    // The AIO outputs run at 40 and 10 ms. Setting `pf_redundant_cpus` adds a VmeMasterController
    // block that sets TransmissionType to 0. The flag is reset afterwards so later tests see 0.
    pf_redundant_cpus = 1;
    gen_remote_node_rtcan_tx_aio(a.block("N.X"), a.piece, 'A');
    pf_redundant_cpus = 0;
    const std::string t = a.text();
    EXPECT_TRUE(has(t, "][4] =  jv_R10_watchdog;\n"));  // the faster output channel
    EXPECT_TRUE(has(t, ",0x5);//AIO N.X\n"));
    EXPECT_TRUE(has(t, "                  if (VmeMasterController == TRUE)  { \n"));
    EXPECT_TRUE(has(t, ".TransmissionType = 0;\n                  }\n"));
  }
}

TEST(RemoteNodeFreerun, CanOpenNodeAndStringSync) {
  pieces_app a;
  a.go(port("CAN.PA", "CAN.CO") + port("CAN.PB", "CAN.R1") + network("CAN.CO", {"N.X"}) +
           rt_network("CAN.R1", {"N.Y"}) + node_block("JV_RTD_8C", "N.X") + node_block("JV_RTD_8C", "N.Y"),
       {"CAN.PA", "CAN.PB"});
  ust_block* x = a.block("N.X");
  const std::string cn = x->cname;
  // N.X sits on the CANopen network, so its free-running code processes its SDO once INIT_DONE is
  // set. It moves the node between operational and pre-operational depending on NMT_STATUS, and
  // sends no system message.
  gen_remote_node_freerun_rtd("JV_RTD_8C", x, &a.piece);
  std::string t = a.text();
  EXPECT_TRUE(has(t, "   if (" + a.slot("CAN.CO", "INIT_DONE") + " == TRUE)\n   {\n      Process_CO_J_PLUS_Sdo(CO_J_PLUS_" +
                         cn + ", NULL);\n"));
  EXPECT_TRUE(has(t, "   if (" + a.slot("CAN.CO", "NMT_STATUS") + " == 0x5)\n"));
  EXPECT_TRUE(has(t, "                  CanOpenNodeGoOperational(CANPORT_A, (uint8)" + cn + "_NODE_ID);\n"));
  EXPECT_TRUE(has(t, "            CanOpenNodeGoPreOperational(CANPORT_A, (uint8)" + cn + "_NODE_ID);\n"));
  EXPECT_FALSE(has(t, "SendSysMessage"));
  // A node on a real-time network gets only the string synchronisation.
  a.piece.open(a.piece.path(), "w+");
  pf_redundant_cpus = 1;
  // For N.Y on R1, the software version string is copied into `pString` with a forced terminator
  // and written back only when SendSysMessage succeeds. With redundant CPUs set, the text holds
  // ten SendSysMessage calls.
  gen_remote_node_freerun_rtd("JV_RTD_8C", a.block("N.Y"), &a.piece);
  pf_redundant_cpus = 0;
  t = a.text();
  const std::string sw = a.slot("N.Y", "SW_VER");
  EXPECT_FALSE(has(t, "Process_CO_J_PLUS_Sdo"));
  EXPECT_TRUE(has(t, "            strncpy(pString, " + sw + ", sizeof(pString) - 1);\n"
                     "            pString[sizeof(pString) - 1] = 0;\n"));
  EXPECT_TRUE(has(t, "            if (SendSysMessage(RED_MR_C5_UPDATE, (Uint32)i, (int)vPtr[8], (int)vPtr[9]) == TRUE)\n"
                     "            {\n               strncpy(" + sw + ", pString, sizeof(STRNG));\n"));
  EXPECT_EQ(count_of(t, "SendSysMessage("), 10);
}

}  // namespace
