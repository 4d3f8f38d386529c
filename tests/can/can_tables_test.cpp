// Per-port CAN tables: message counts and limits, CANopen storage and
// object dictionary, J1939 PGN and custom identifier tables, size defines
// and the port's callbacks.
#include "can/can_fixture.h"
#include "core/platform.h"

using namespace can_test;

namespace {

std::string copen(const std::string& name, values v, const std::vector<std::string>& pdo = {},
                  const std::vector<std::string>& nmt = {}) {
  v.emplace("CAN_NTW_EN", "TRUE");
  // Turns the network on and adds the RPTpdo (PDO_) and RPTnmt (MSG_) member lists.
  return block("COPEN_NTW", name, v, {{"RPTpdo", "PDO_", pdo}, {"RPTnmt", "MSG_", nmt}});
}

// One port A with the network and the blocks after it.
std::string on_port_a(const std::string& network, const std::string& rest = "") {
  // The network text passed in must be the block named S.N, which the port refers to.
  return port("S.PA", "S.N") + network + rest;
}

TEST(CanTables, EmptyCanOpenNetworkReservesFourPdosEachWay) {
  app a;
  a.start(on_port_a(copen("S.N", {}, {"S.NONE"})), {"S.PA"});
  EXPECT_EQ(count_of(a.ram(), "PdoCommunicationStruct RxPdoCommunicationTableA"), 4);
  EXPECT_EQ(count_of(a.ram(), "PdoCommunicationStruct TxPdoCommunicationTableA"), 4);
  // 4 receive and 4 transmit PDOs of 8 bytes give 2 × 4 × 8 = 64 UNSIGNED8 entries. The last, at
  // 0x203F, is COAFifoTx[3][7], just before the 0xFFFF end row.
  EXPECT_EQ(count_of(a.init(), "CO_UNSIGNED8,               CO_ATTR_READWRITE"), 64);
  EXPECT_TRUE(has(a.init(), " { 0x203F, CO_VAR,       CO_UNSIGNED8,               CO_ATTR_READWRITE, &COAFifoTx[3][7]},\n"
                            " { 0xFFFF, 0xFF,      0xFF,                        0xFF,     (void *)0xFFFFFFFF          }};\n"));
  EXPECT_TRUE(has(a.hdr(), "#define IDTABLEASIZE               11\n"));
  EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_IN              (  15\\\n                                  )\n"
                           "#define CANA_MAX_RX                4\n"
                           "#define CANA_MAX_TX              ( 4\\\n                                  )\n"
                           "#define CANA_MAX_MESSAGES          CANA_MAX_RX + CANA_MAX_TX\n"));
  EXPECT_TRUE(has(a.init(), "      RxPdoBufferA[CallBackEvent->EventInfo-1].PdoReceived = TRUE;\n"));
}

TEST(CanTables, DisabledCanOpenNetworkKeepsDefinesAndCallbacksOnly) {
  app a;
  a.start(on_port_a(block("COPEN_NTW", "S.N", {{"CAN_NTW_EN", "FALSE"}})), {"S.PA"});
  const std::string hdr = a.hdr(), init = a.init();
  // The size defines are still written, with 0 receive messages.
  EXPECT_TRUE(has(hdr, "#define CANA_MAX_IN              (  0\\\n"));
  EXPECT_TRUE(has(hdr, "#define CANA_MAX_RX                0\n"));
  EXPECT_TRUE(has(hdr, "extern SdoCommunicationStruct Sdo1A;\n"));
  EXPECT_TRUE(has(init, "void CallBackAHandler(CallbackEventType* CallBackEvent){\n"));
  EXPECT_TRUE(has(init, "uint8 CallbackAltHandlerRxA(uint8 *can_msg)\n{\n   uint8 MessageConsumed = FALSE;\n"
                        "   return MessageConsumed;\n}\n"));
  // No storage, so no buffer for the callback to mark.
  EXPECT_FALSE(has(init, "RxPdoBuffer"));
  EXPECT_FALSE(has(a.ram(), "Sdo1A"));
  EXPECT_FALSE(has(hdr, "IDTABLEASIZE"));
}

// Devices and SDO clients take one SDO record and one NMT error entry each;
// the identifier table adds the devices of the whole run.
TEST(CanTables, NodesSizeTheSdoRecordsAndIdentifierTable) {
  app a;
  a.start(on_port_a(copen("S.N", {}, {"S.K1", "S.K2", "S.R1"}, {"S.SDO"}),
                    blocks("CO_KVQ", {"S.K1", "S.K2"}) + block("CAN_READ", "S.R1") + block("CO_SDO", "S.SDO")),
          {"S.PA"});
  // The two CO_KVQ and the SDO client make 3 nodes; the CAN_READ is not one.
  EXPECT_EQ(port_node_count[0], 3);
  EXPECT_EQ(co_device_count[0][CO_DEV_KVQ], 2);
  EXPECT_EQ(co_devices_left[0][CO_DEV_KVQ], 2);
  EXPECT_EQ(port_device_total[0], 2);
  // Rx 2 x 6 + 1 = 13; Tx 3 + 2 x 3 + 3 nodes = 12; 13 + 12 + 3 + 2 + 3.
  EXPECT_TRUE(has(a.hdr(), "#define IDTABLEASIZE               33\n"));
  // Three nodes give SDO client records up to cSdo3A, at dictionary index 0x1282, and none beyond.
  EXPECT_TRUE(has(a.hdr(), "extern SdoCommunicationStruct cSdo3A;\n"));
  EXPECT_FALSE(has(a.hdr(), "cSdo4A"));
  EXPECT_TRUE(has(a.ram(), "\n// OD entry 0x1282\n// ---------------\nSdoCommunicationStruct cSdo3A = { 0x3,"));
  EXPECT_TRUE(has(a.init(), " { 0x1282, CO_RECORD,    SDO_COMMUNICATION_PARAMETER, CO_ATTR_READWRITE, &cSdo3A          "
                            "         },\n"));
  EXPECT_TRUE(has(a.init(), " { 0x2,  &NmtErrCntrlSt3A },\n { 0xFFFF, (void *)0xFFFFFFFF }\n};\n"));
  EXPECT_TRUE(has(a.ram(), "                           { 0x2067, 0, CO_UNSIGNED8 }};\n"));  // Rx 12, k 7
}

TEST(CanTables, NmtBufferRule) {
  struct row {
    const char* nmt_mstr;
    std::vector<std::string> nmt;
    bool buffer;
  } rows[] = {
      {"1", {"S.SDO"}, false},
      {"1", {"S.SDO", "S.MSG"}, true},
      {"2", {"S.SDO"}, true},
  };
  // The buffer is kept when NMT_MSTR is not 1 or when the NMT list holds more than the SDO client.
  for (const row& r : rows) {
    SCOPED_TRACE(r.nmt_mstr + std::to_string(r.nmt.size()));
    app a;
    a.start(on_port_a(copen("S.N", {{"NMT_MSTR", r.nmt_mstr}}, {}, r.nmt),
                      block("CO_SDO", "S.SDO") + block("CAN_MSG", "S.MSG")),
            {"S.PA"});
    // The definition and its header extern come and go together.
    EXPECT_EQ(has(a.init(), "CanOpenMessageSt NmtCanMessageBufferA;\n"), r.buffer);
    EXPECT_EQ(has(a.hdr(), "extern CanOpenMessageSt NmtCanMessageBufferA;\n"), r.buffer);
  }
}

TEST(CanTables, DeviceLimits) {
  {
    app a;
    // 17 CO_KVQ on one network are one over the limit of 16.
    a.read(on_port_a(copen("S.N", {}, names("S.K", 17)), blocks("CO_KVQ", names("S.K", 17))));
    a.number("S.PA", 0);
    auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "\n\n\n\n\n\n\nERROR: CO_KVQ: More than 16 CO_KVQ blocks.\n\n\n\n\n\n\n\n")) << out;
  }
  {
    // Ignition controllers count over the whole run: 9 on each of two ports.
    app a;
    a.read(port("S.PA", "S.N1") + copen("S.N1", {}, names("S.I", 9)) + port("S.PB", "S.N2") +
           copen("S.N2", {}, names("S.J", 9)) + blocks("CO_IC4730", names("S.I", 9)) +
           blocks("CO_IC4730", names("S.J", 9)));
    a.number("S.PA", 0);
    a.number("S.PB", 1);
    auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "ERROR: CO_IC4730: More than 16 CO_IC4730 blocks.\n")) << out;
  }
}

TEST(CanTables, Refusals) {
  struct row {
    std::string blocks;
    const char* message;
  } rows[] = {
      {on_port_a(copen("S.N", {}, {"S.X"}), gen_test::template_block("ADD", "S.X", {{"RATEGRP", "\"10\""}})),
       "\n\n\n\n\n\n\nERROR:  ADD: undefined channel type.\n\n\n\n\n\n\n\n"},
      {on_port_a(copen("S.N", {}, names("S.W", 253)), blocks("CAN_WRITE", names("S.W", 253))),
       "Too many CAN write messages (256) for this network: S.N\nThe maximum number of messages is 255.\n"},
      {on_port_a(block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}}, {{"RPTtx", "Tx_PGN_", {"S.R1"}}}),
                 block("CAN_READ", "S.R1")),
       "\n\n\n\n\n\n\nERROR:  CAN_READ: undefined channel type.\n\n\n\n\n\n\n\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    app a;
    a.read(r.blocks);
    a.number("S.PA", 0);
    auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
    EXPECT_EQ(code, 2);
    // Each refusal message opens the output.
    EXPECT_EQ(out.rfind(r.message, 0), 0u) << out;
  }
}

// Too many receive messages on a J1939 network: 200 CAN_READ and a memory
// access block with long keys and 16 gas valves.
TEST(CanTables, ReadLimitNamesTheReadCount) {
  app a;
  std::vector<std::string> reads = names("S.R", 200), valves = names("S.V", 16);
  a.read(on_port_a(block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}},
                         {{"RPTrcv", "Rcv_PGN_", reads}, {"RPT_VZ_DEV", "VZ_DEV_", valves}}),
                   blocks("CAN_READ", reads) + blocks("J1939_MVIX", valves)));
  a.number("S.PA", 0);
  auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
  EXPECT_EQ(code, 2);
  // 200 reads alone stay under 255; the 16 valves on the same network bring the count to 264.
  EXPECT_TRUE(has(out, "Too many CAN read messages (264) for this network: S.N\n"
                       "The maximum number of messages is 255.\n"))
      << out;
}

TEST(CanTables, J1939WithoutTransmitMessages) {
  app a;
  a.start(on_port_a(block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}})), {"S.PA"});
  const std::string hdr = a.hdr();
  // With no members each table still gets one row, and each message count is 2.
  EXPECT_TRUE(has(hdr, "#define CANA_MAX_RX_TABLE                 1\n"
                       "#define CANA_MAX_RX                2\n"
                       "#define CANA_MAX_GEN_RX_TABLE                 1\n"
                       "#define CANA_MAX_GEN_RX                2\n"
                       "#define CANA_MAX_TX_TABLE               1\n"
                       "#define CANA_MAX_TX               ( 2\\\n"
                       "                                  )\n"
                       "#define CANA_MAX_MESSAGES          CANA_MAX_RX + CANA_MAX_GEN_RX + CANA_MAX_TX\n"
                       "#define CANA_MAX_IN              (  15\\\n"));
  const std::string ram = a.ram();
  EXPECT_EQ(count_of(ram, "J1939_ACK_PENDING_STATUS"), 1);
  EXPECT_EQ(count_of(ram, "\t{0, 0, 255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n"), 2);
  EXPECT_TRUE(has(a.init(), "\nFifoParams_t J1939AFifoParamsRx;\nuint8 J1939AFifoRx[CANA_MAX_IN][MAX_RX_FIFO_BYTES];\n"));
}

// A memory-access block owns two rows of each PGN table, three with the
// long seed and key, and its table sizes count exactly those rows.
TEST(CanTables, MemoryAccessRows) {
  for (const char* sec : {"0", "1"}) {
    SCOPED_TRACE(sec);
    // SEC_TYPE "1" selects the long seed and key and a third row.
    const int rows = sec[0] == '1' ? 3 : 2;
    app a;
    a.start(on_port_a(block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}, {"J1939_DMA", "S.DMA"}}),
                      block("J1939_DMA", "S.DMA", {{"SEC_TYPE", sec}})),
            {"S.PA"});
    EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_TX_TABLE                " + std::to_string(rows) + "\n"));
    EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_RX_TABLE            " + std::to_string(rows) + "\n"));
    const std::string ram = a.ram();
    EXPECT_TRUE(has(ram, "\t{ /* DM15 */   0, 0, 0, 0, 0,FALSE,J1939_GLOBAL_ADDRESS,PGN_ACK_NON, {0,0,0,0,0,0,0,0},0},\n"
                         "\t{ /* DM16 */   0,"));
    EXPECT_EQ(has(ram, "/* DM18 */"), rows == 3);
    EXPECT_EQ(has(ram, "\t{/*DM18 */    0, 0,255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n"), rows == 3);
    // Each transmit row carries J1939_GLOBAL_ADDRESS once, so its count equals the row count.
    EXPECT_EQ(count_of(ram, "J1939_GLOBAL_ADDRESS"), rows);
  }
}

// DM rows of the enabled messages in entry order; a message general receive
// goes to its own table.
TEST(CanTables, J1939RowsByMemberKind) {
  app a;
  a.start(on_port_a(block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}, {"DM_MANGR", "S.DM"}},
                          {{"RPTtx", "Tx_PGN_", {"S.W1", "S.BAM"}}, {"RPTrcv", "Rcv_PGN_", {"S.G1", "S.R1"}}}),
                    block("DM_MANGR", "S.DM", {{"EVENT_MGR", "S.EM"}}, {{"RPTmsg", "DM_MSG_", {"S.D7", "S.D1", "S.D2"}}}) +
                        block("EVENT_MGR", "S.EM") + block("DM7_30_MSG", "S.D7") + block("DM1_MSG", "S.D1") +
                        block("DM2_MSG", "S.D2", {{"ENABLE", "FALSE"}}) + block("CAN_WRITE", "S.W1") +
                        block("J1939_BAM", "S.BAM") + block("J1939_MSG", "S.G1") + block("CAN_READ", "S.R1")),
          {"S.PA"});
  const std::string ram = a.ram();
  const size_t d7 = ram.find("{ /* DM7_30 */"), d1 = ram.find("{ /* DM1 */"), bam = ram.find("{ /* BAM */");
  ASSERT_NE(d7, std::string::npos);
  ASSERT_NE(d1, std::string::npos);
  EXPECT_LT(d7, d1);
  EXPECT_LT(d1, bam);
  EXPECT_FALSE(has(ram, "/* DM2 */"));
  EXPECT_TRUE(has(ram, "\t{/*DM7 */    0, 0,255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n"));
  // The 4 transmit rows match DM7_30, DM1, S.W1 and the BAM; the 2 receive rows are DM7's and
  // S.R1's; the J1939_MSG alone fills the general receive table.
  EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_TX_TABLE                4\n"));
  EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_RX_TABLE            2\n"));
  EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_GEN_RX_TABLE                1\n"));
}

TEST(CanTables, CustomTablesAndDisabledNetworks) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    app a;
    a.start(on_port_a(block("CUSTOM_NTW", "S.N", {{"CAN_NTW_EN", enabled ? "TRUE" : "FALSE"}},
                            {{"RPTtx", "Tx_", {"S.W1", "S.W2"}}, {"RPTmsg", "MSG_", {"S.M"}}}),
                      block("CAN_WRITE", "S.W1", {{"CAN_ID_EN", "TRUE"}}) +
                          block("CAN_WRITE", "S.W2", {{"CAN_ID_EN", "TRUE"}}) + block("CAN_MSG", "S.M")),
            {"S.PA"});
    const std::string ram = a.ram(), hdr = a.hdr();
    // Enabled, each of the three members gets an empty transmit row. Disabled, none is written,
    // though the size defines below still count 3.
    EXPECT_EQ(count_of(ram, "\t{0, 0,  0, 0, FALSE, 0, {0,0,0,0,0,0,0,0}},\n"), enabled ? 3 : 0);
    EXPECT_EQ(has(ram, "CustomIdRxTable_t CUSTOMAIdRxTable[] = {\n\t// {Id, DataLength, NewData, Data[]}\n};\n"),
              enabled);
    EXPECT_EQ(has(a.init(), "CustomMessage_t NmtCanMessageBufferA;\n"), enabled);
    // Size defines, FIFO storage and receive callback in either case.
    EXPECT_TRUE(has(hdr, "#define CANA_MAX_RX                0\n#define CANA_MAX_TX_TABLE          3\n"
                         "#define CANA_MAX_TX             (  3\\\n"));
    EXPECT_TRUE(has(a.init(), "uint8 *pCustomAFifoTx[CANA_MAX_TX];\n\nuint8 CallbackAltHandlerRxA(uint8 *can_msg)\n"));
  }
}

// Outside SIMULATE the port's XCP, UDS and shared-memory users add to its
// FIFO sizes.
TEST(CanTables, AdditionLines) {
  for (bool simulate : {false, true}) {
    SCOPED_TRACE(simulate);
    app a;
    simulate_mode = simulate;
    a.read(port("S.PA", "S.N", {{"XCP_DEF_1", "S.X"}, {"UDS_DEF_1", "S.U"}, {"SH_MEM_1", "S.SP"}}) +
           block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}}) +
           gen_test::template_block("XCP_CAN", "S.X", {{"DAQ_COUNT", "2"}, {"ODT_COUNT", "3"}}) +
           block("UDS_CAN", "S.U", {{"TX_BF_SZ", "300"}}) + block("SH_MEM_PROD", "S.SP"));
    // The pf_ flags are set after the blocks are read and before the generator runs.
    pf_xcp = pf_uds = pf_shmem = 1;
    a.number("S.PA", 0);
    gen_init_can_protocols(block_tree);
    const std::string hdr = a.hdr();
    const std::string x = a.block("S.X")->cname, sp = a.block("S.SP")->ucname;
    // Outside SIMULATE, CANA_MAX_TX adds the XCP queue plus 4, the UDS buffer size 300 and the
    // shared-memory page count, while CANA_MAX_IN adds only the XCP queue.
    EXPECT_EQ(has(hdr, "#define CANA_MAX_TX               ( 2\\\n"
                       "                                    + XCP" + x + "_CAN_QUEUEALL_NUMBUF + 4\\\n"
                       "                                    + 300\\\n"
                       "                                    + UVK_SHAREDMEMORYREGION_" + sp + "_NUMBER_OF_PAGES \\\n"
                       "                                  )\n"),
              !simulate);
    EXPECT_EQ(has(hdr, "#define CANA_MAX_IN              (  15\\\n"
                       "                                    + XCP" + x + "_CAN_QUEUEALL_NUMBUF \\\n"
                       "                                  )\n"),
              !simulate);
    // The PGN transmit table appears only in the SIMULATE pass.
    EXPECT_EQ(has(a.ram(), "J1939PgnTxTable_t J1939APgnTxTable[] = {\n"), simulate);
  }
}

}  // namespace
