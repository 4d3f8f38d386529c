// The CAN start-up: port walks, image rows, the controller start, network
// registration with the reset functions, and the parent lookup.
#include "can/can_fixture.h"

using namespace can_test;

namespace {

std::string copen(const std::string& name, const std::string& en = "TRUE", const std::vector<std::string>& pdo = {}) {
  // Builds a COPEN_NTW whose CAN_NTW_EN is given and whose RPTpdo lists the members under the PDO_
  // field prefix.
  return block("COPEN_NTW", name, {{"CAN_NTW_EN", en}}, {{"RPTpdo", "PDO_", pdo}});
}

TEST(CanStartup, NoPortWritesNothing) {
  app a;
  // The second argument of start numbers ports by list position. It is empty here and there is no
  // port block, so can_used stays 0 and no init or header code appears.
  a.start(copen("S.NET1") + block("CAN_READ", "S.R1"), {});
  EXPECT_EQ(can_used, 0);
  EXPECT_EQ(can_init_written, 0);
  EXPECT_FALSE(has(a.init(), "init_can_protocols"));
  EXPECT_FALSE(has(a.hdr(), "MAX_NTW_DEFINED"));
}

TEST(CanStartup, HighestPortSizesTheControllerMemory) {
  app a;
  // S.P1 gets number 0 and S.P3 number 2, and the empty entry leaves 1 unused. The highest number
  // plus one, 3, sizes the controller memory.
  a.start(port("S.P1", "S.NET1") + copen("S.NET1") + port("S.P3", "S.NET3") + copen("S.NET3"),
          {"S.P1", "", "S.P3"});
  EXPECT_EQ(can_network_counts.highest_port, 2);
  EXPECT_EQ(can_network_counts.copen_count, 2);
  EXPECT_TRUE(has(a.init(), "FlexCANControllerSt CANControllerMemory[3];\n"));
  EXPECT_TRUE(has(a.init(), "   FlexCANInit(3, &CANControllerMemory[0]);\n\n"));
  // CanOpenInit takes the count of CANopen networks, 2.
  EXPECT_TRUE(has(a.init(), "   CanOpenInit(&COImagesApp[0], 2);\n"));
  EXPECT_EQ(can_init_written, 1);
}

// Image rows follow the walker's visiting order, not the port numbers; a
// disabled CANopen network shares the row of the next one.
TEST(CanStartup, ImageRowsInVisitingOrder) {
  for (bool first_disabled : {false, true}) {
    SCOPED_TRACE(first_disabled);
    app a;
    a.read(port("S.PA", "S.NA") + copen("S.NA", first_disabled ? "FALSE" : "TRUE") + port("S.PB", "S.NB") +
           copen("S.NB"));
    std::vector<ust_block*> order = ports_in_walk_order();
    ASSERT_EQ(order.size(), 2u);
    // The first-visited port gets number 2 and the second 0, so port numbers run against visiting
    // order.
    a.number(order[0]->name, 2);
    a.number(order[1]->name, 0);
    gen_init_can_protocols(block_tree);
    ust_block* first = can_port_network(order[0]);
    ust_block* second = can_port_network(order[1]);
    // Rows follow visiting order: the first network gets row 0 although its port is 2.
    EXPECT_EQ(first->net_table_index(), 0);
    EXPECT_EQ(second->net_table_index(), first_disabled ? 0 : 1);
    EXPECT_EQ(co_image_count, first_disabled ? 1 : 2);
    // Only enabled networks are registered and get a reset function.
    EXPECT_EQ(can_network_count, first_disabled ? 1 : 2);
    EXPECT_EQ(has(a.init(), "void " + first->cname + "_InitForCopenReset()\n"), !first_disabled);
    // COisused is indexed by port number. Entry [2], the first network's port, appears only when
    // that network is enabled; [0] appears in both cases.
    EXPECT_EQ(has(a.init(), "   COisused[2] = FALSE;\n"), !first_disabled);
    EXPECT_TRUE(has(a.init(), "   COisused[0] = FALSE;\n"));
  }
}

// The PDO shares of the image lines differ from the table counts: a
// CO_KVQ takes 6 and 3, a JV_BO_16C 1 and 2; both raised to 4.
TEST(CanStartup, CanOpenImageLinesSumTheMembers) {
  app a;
  a.start(port("S.P1", "S.N") + copen("S.N", "TRUE", {"S.K1", "S.K2", "S.W1"}) + block("CO_KVQ", "S.K1") +
              block("CO_KVQ", "S.K2") + block("CAN_WRITE", "S.W1"),
          {"S.P1"});
  const std::string init = a.init();
  // The receive share of the two CO_KVQ is 2 × 6 = 12.
  EXPECT_TRUE(has(init, "   RxPdoBufferArrayA.SubIndex = 12;\n"));
  EXPECT_TRUE(has(init, "   TxPdoTimerArrayA.SubIndex = 7;\n"));
  EXPECT_TRUE(has(init, "   ConsumerHeartbeatTimerArrayA.SubIndex = 12;\n"));
  EXPECT_TRUE(has(init, "   SyncCobIdA   = 0x0080;\n"));
}

TEST(CanStartup, J1939AndCustomImageLines) {
  app a;
  // Port number 1 maps to letter B and 2 to C. Each network kind counts its own image rows from 0,
  // and "true" enables as "TRUE" does.
  a.start(port("S.P1", "S.J") + block("J1939_NTW", "S.J", {{"CAN_NTW_EN", "true"}}) + port("S.P2", "S.C") +
              block("CUSTOM_NTW", "S.C", {{"CAN_NTW_EN", "TRUE"}}),
          {"", "S.P1", "S.P2"});
  const std::string init = a.init();
  EXPECT_TRUE(has(init, "   J1939isused[1] = FALSE;\n"
                        "   J1939ImagesApp[0].ControllerId             = CANPORT_B;\n"
                        "   CANControllerMemory[1].ControllerId = 1;\n"
                        "   J1939ImagesApp[0].CANController            = &CANControllerMemory[1];\n"));
  EXPECT_TRUE(has(init, "   J1939ImagesApp[0].AddressClaimedStatus     = 0; // AddressClaimedStatus\n"));
  EXPECT_TRUE(has(init, "   J1939ImagesApp[0].FifoParamsRx.ElementSize = MAX_RX_FIFO_BYTES;\n"));
  EXPECT_TRUE(has(init, "   J1939ImagesApp[0].TpNumPackets             = 0;\n\n"));
  EXPECT_TRUE(has(init, "   Customisused[2] = FALSE;\n"
                        "   CUSTOMImagesApp[0].ControllerId             = CANPORT_C;\n"
                        "   CANControllerMemory[2].ControllerId =  CANPORT_C;\n"));
  EXPECT_TRUE(has(init, "   CUSTOMImagesApp[0].IdRxTableSize            = CANC_MAX_RX;\n"));
  EXPECT_TRUE(has(init, "   CUSTOMImagesApp[0].FifoParamsTx.ppFifo      = &pCustomCFifoTx[0];\n"));
  // Reset functions: the 1939 piece before the custom piece, each network
  // registered with its kind's rate table.
  const size_t j = init.find("void S_J_"), c = init.find("void S_C_");
  ASSERT_NE(j, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(j, c);
  // j1939_port_used and custom_network_rate_group are indexed by port number, not by image row.
  EXPECT_EQ(j1939_port_used[1], 1);
  EXPECT_EQ(custom_network_rate_group[2], 7);
  EXPECT_TRUE(has(a.hdr(), "#define J1939_PORTS                1\n"));
  EXPECT_TRUE(has(a.hdr(), "#define CUSTOM_PORTS                1\n"));
}

TEST(CanStartup, CustomBaudLines) {
  struct row {
    const char* baud;
    bool linked;
    const char* want;  // nullptr: no baud line
  } rows[] = {
      {"0", false, "         CUSTOMImagesApp[0].BaudRate = 125;\n"},
      {"1", false, "         CUSTOMImagesApp[0].BaudRate = 250;//Fixed 1\n"},
      {"2", false, "         CUSTOMImagesApp[0].BaudRate = 500;\n"},
      {"3", false, "         CUSTOMImagesApp[0].BaudRate = 1000;\n"},
      {"4", false, nullptr},
      {"", true,
       "      if(mr_i[7] == 0)\n         CUSTOMImagesApp[0].BaudRate = 125;\n"
       "      else if(mr_i[7] == 1)\n         CUSTOMImagesApp[0].BaudRate = 250;\n"
       "      else if(mr_i[7] == 2)\n         CUSTOMImagesApp[0].BaudRate = 500;\n"
       "      else if(mr_i[7] == 3)\n         CUSTOMImagesApp[0].BaudRate = 1000;\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.baud);
    app a;
    // Each row gets its own links, so a link from one row cannot reach the next.
    gen_test::feeds feeds;
    a.read(port("S.P1", "S.C") + block("CUSTOM_NTW", "S.C", {{"CAN_NTW_EN", "TRUE"}, {"CAN_BAUD", r.baud}}));
    if (r.linked) feeds.link(gen_test::rec(a.block("S.C"), "CAN_BAUD"), "mr_i[7]");
    a.number("S.P1", 0);
    gen_init_can_protocols(block_tree);
    const std::string init = a.init();
    // Constant codes 0 to 3 give one BaudRate line each, 125, 250, 500 or 1000, and code 4 gives
    // none. A linked CAN_BAUD tests mr_i[7] against all four codes.
    EXPECT_EQ(count_of(init, "BaudRate"), r.want ? (r.linked ? 4 : 1) : 0);
    if (r.want) {
      // The baud line or chain is the last statement of its braced block.
      EXPECT_TRUE(has(init, std::string(r.want) + "}\n"));
    }
  }
}

TEST(CanStartup, RealTimeNetworkAlwaysCounts) {
  app a;
  a.read(port("S.P1", "S.RT") + block("RT_CAN_NTW", "S.RT"));
  // The rate group set on the block is what co_network_rate_group records for port 0.
  a.block("S.RT")->rg = 8;
  a.number("S.P1", 0);
  gen_init_can_protocols(block_tree);
  EXPECT_EQ(can_network_counts.copen_count, 1);
  EXPECT_EQ(rt_can_network_present, 1);
  EXPECT_EQ(co_network_rate_group[0], 8);
  EXPECT_TRUE(has(a.init(), "   TxPdoTimerArrayA.SubIndex = 4;\n"));
  // 80 in the 5 ms group, doubled at 1 Mbit/s (CAN_BAUD 3 by default).
  EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_IN               ( 160\\\n                                   )\n"));
}

TEST(CanStartup, UnnumberedPortIsSkipped) {
  app a;
  a.start(port("S.P1", "S.N") + copen("S.N"), {});
  // The port is counted, and one controller is initialised, but without a number its network is
  // neither registered nor sized.
  EXPECT_EQ(can_used, 1);
  EXPECT_EQ(can_network_count, 0);
  EXPECT_FALSE(has(a.hdr(), "CANA_MAX_IN"));
  EXPECT_TRUE(has(a.init(), "   FlexCANInit(1, &CANControllerMemory[0]);\n"));
}

TEST(CanStartup, NetworkOfAnotherTypeIsRefused) {
  app a;
  a.read(port("S.P1", "S.X") + gen_test::template_block("ADD", "S.X", {{"RATEGRP", "\"10\""}}));
  a.number("S.P1", 0);
  auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
  EXPECT_EQ(code, 2);
  // rfind with position 0 checks that the message opens the output.
  EXPECT_EQ(out.rfind("\n\n\n\n\n\n\nERROR:  CAN Network ADD: undefined channel type.\n\n\n\n\n\n\n\n", 0), 0u) << out;
}

// The parent lookup finds the first registered network that lists the
// member; a member of a disabled network is refused.
TEST(CanStartup, ParentLookup) {
  app a;
  a.start(port("S.P1", "S.N1") + copen("S.N1", "TRUE", {"S.R1", "S.R2"}) + port("S.P2", "S.N2") +
              copen("S.N2", "FALSE", {"S.R3"}) + blocks("CAN_READ", {"S.R1", "S.R2", "S.R3"}),
          {"S.P1", "S.P2"});
  // The second argument names the member list fields to search; S.R2 is found under RPTpdo of
  // S.N1.
  EXPECT_EQ(find_parent_network(a.block("S.R2"), {"RPTpdo"}), a.block("S.N1"));
  // S.R1 is listed only under RPTpdo, so a search of RPTnmt finds no parent and exits.
  auto [code, out] = expect_exit_of([&] { find_parent_network(a.block("S.R1"), {"RPTnmt"}); });
  EXPECT_EQ(code, 2);
  // S.R3 is listed by S.N2, but that network is disabled and so never registered.
  auto [code3, out3] = expect_exit_of([&] { find_parent_network(a.block("S.R3"), {"RPTpdo"}); });
  EXPECT_EQ(code3, 2);
  EXPECT_EQ(out3.rfind("\n\n\n\n\n\n\nERROR:S.R3 Not found in Parent.\nMake sure Image is defined in CAN_PORT\n"
                       "and CAN_PORT is defined in CHASSIS\n\n\n\n\n\n\n\n",
                       0),
            0u)
      << out3;
}

}  // namespace
