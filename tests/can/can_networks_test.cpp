// The network set-ups (CANopen, J1939, custom), the network blocks, the
// network checks of the free-running process and the CAN port status block.
#include "can/can_fixture.h"
#include "can/can_members.h"
#include "can/can_network_blocks.h"
#include "core/codegen.h"
#include "core/platform.h"
#include "core/rategroups.h"

using namespace can_test;

namespace {

// The application with the I/O gather piece open, as the frame has it while
// a group is coded.
struct net_app : app {
  // Names the gather file after the process id in the system temp directory, so test processes
  // running at the same time each get their own file. It is opened "w+" so that gather() can read
  // back what the code generator wrote.
  net_app() {
    gather_path_ = (std::filesystem::temp_directory_path() / ("can-gather-" + std::to_string(::getpid()))).string();
    f_iogather.open(gather_path_, "w+");
  }
  // Closes the stream before the file is removed, so the remove does not act on a file that is
  // still open.
  ~net_app() {
    f_iogather.close();
    std::remove(gather_path_.c_str());
  }
  // Flushes the open stream first; without this, text the generator has buffered would be missing
  // from the file read back.
  std::string gather() {
    std::fflush(f_iogather.fp());
    return e2e::read_file(gather_path_);
  }
  std::string vlsp() { return file("tmp_vlsp.c"); }
  std::string gather_path_;
};

// Builds a COPEN_NTW block whose PDO list goes under RPTpdo with prefix PDO_ and whose NMT list
// goes under RPTnmt with prefix MSG_. emplace leaves any key the caller already put in v, so
// CAN_NTW_EN "TRUE" and NODE_ID "5" are only defaults. The rate group defaults to "10".
std::string copen(const std::string& name, values v, const std::vector<std::string>& pdo = {},
                  const std::vector<std::string>& nmt = {}, const std::string& rg = "10") {
  v.emplace("CAN_NTW_EN", "TRUE");
  v.emplace("NODE_ID", "5");
  return block("COPEN_NTW", name, v, {{"RPTpdo", "PDO_", pdo}, {"RPTnmt", "MSG_", nmt}}, rg);
}

TEST(CanOpenSetup, RowsChannelsAndReferenceTable) {
  {
    net_app a;
    // The valve S.K1 is listed before the read S.R1 in the network's PDO list.
    a.start(port("S.PA", "S.N") + copen("S.N", {}, {"S.K1", "S.R1"}) + block("CO_KVQ", "S.K1", {{"NODE_ID", "3"}}) +
                block("CAN_READ", "S.R1"),
            {"S.PA"});
    // List order fixes the table indices: the first PDO block gets 0 and the second gets 6.
    EXPECT_EQ(a.block("S.K1")->net_table_index(), 0);
    EXPECT_EQ(a.block("S.R1")->net_table_index(), 6);
    const std::string init = a.init();
    // The valve's NODE_ID 3 is masked with 0x7F into the low bits of cSdo1A's COB-ID, and the bits
    // under 0x780 are kept.
    EXPECT_TRUE(has(init, "      cSdo1A.cCobId = ((cSdo1A.cCobId & 0x780) | (3 & 0x7F));\n"));
    EXPECT_TRUE(has(init, "\n//    S.K1 CO_KVQ WRITEs\n"));
    // The read at index 6 rewrites receive row 6. The network's NODE_ID 5 appears in the change
    // call.
    EXPECT_TRUE(has(init, "      RxPdoCommunicationTableA6.CobId = ti1;\n"
                          "      RxPdoCommunicationTableA6.ChangeCobId = TRUE;\n"
                          "      CanOpenChangeCobId(CANPORT_A,(uint16)5,(uint16)7,CAN_MSG_FLAG_RX,ti1);\n"));
    EXPECT_TRUE(has(init, "      IdTableA[2].CobId = cSdo1A.sCobId;\n"));
    EXPECT_TRUE(has(init, "      IdTableA[3].CobId = RxPdoCommunicationTableA0.CobId;\n      IdTableA[3].Index = 13;\n"));
    // Transmit rows index the dictionary after 7 receive and 7 mapping rows.
    EXPECT_TRUE(has(init, "      IdTableA[10].CobId = TxPdoCommunicationTableA0.CobId;\n      IdTableA[10].Index = 27;\n"));
    // The last reference row ends the table with an all-ones COB-ID. With these two PDO blocks it
    // sits at row 14 and 15 rows are sorted. With no PDO blocks (below) it sits at row 10 and 11
    // rows are sorted, so the two blocks add four rows.
    EXPECT_TRUE(has(init, "      IdTableA[14].CobId = 0xFFFFFFFF;\n"));
    EXPECT_TRUE(has(init, "      can_sort(15, IdTableA);\n      COImagesApp[0].NumElementsInIdRefTable = 15;\n"));
    EXPECT_TRUE(has(init, "      COImagesApp[0].PortType = 0;\n"));
    // The resolution comes from the default rate group "10": 10 * 1000.
    EXPECT_TRUE(has(init, "      COImagesApp[0].Resolution              = (10 * 1000); // SYNC_RATE is in Millsec\n"));
  }
  {
    net_app a;
    a.start(port("S.PA", "S.N") + copen("S.N", {}), {"S.PA"});
    EXPECT_TRUE(has(a.init(), "      IdTableA[10].CobId = 0xFFFFFFFF;\n"));
    EXPECT_TRUE(has(a.init(), "      can_sort(11, IdTableA);\n"));
  }
  {
    // S.SDO is placed in the NMT list, not the PDO list.
    net_app a;
    a.start(port("S.PA", "S.N") + copen("S.N", {}, {"S.K1", "S.Z1"}, {"S.SDO"}) + block("CO_KVQ", "S.K1") +
                block("CO_ZMR", "S.Z1") + block("CO_SDO", "S.SDO", {{"NODE_ID", "9"}}),
            {"S.PA"});
    // The top byte of a table index carries a separate field. Here it is 2 for the SDO block and 1
    // for S.Z1.
    EXPECT_EQ(a.block("S.SDO")->net_table_index() >> 24, 2);
    // S.Z1's index packs 6 in bits 0-11, 3 in bits 12-23 and 1 from bit 24 up.
    EXPECT_EQ(a.block("S.Z1")->net_table_index(), 6 | (3 << 12) | (1 << 24));
    // The SDO's NODE_ID 9 is added to 0x0600 and is also stored as cSdo3A's NodeID.
    EXPECT_TRUE(has(a.init(), "        ti1 = 0x0600 + 9;\n"));
    EXPECT_TRUE(has(a.init(), "      cSdo3A.NodeID = 9;\n"));
  }
}

TEST(CanOpenSetup, NodeIdRegistry) {
  app a;
  std::string earlier;
  // A node id is a duplicate only on the same port. 5 on port 0 and then 5 on port 1 both return
  // 0. A second 5 on port 0 returns 1 and reports the first registrant "A".
  EXPECT_EQ(register_node_id(5, 0, "A", earlier), 0);
  EXPECT_EQ(register_node_id(5, 1, "B", earlier), 0);
  EXPECT_EQ(register_node_id(5, 0, "C", earlier), 1);
  EXPECT_EQ(earlier, "A");
  // Three calls give a count of 3, so the duplicate call was recorded as well.
  EXPECT_EQ(node_id_count, 3);
  // Adds 124 more entries, reaching 127.
  for (int i = 3; i < 127; ++i) register_node_id(100 + i, 9, "X", earlier);
  // Once 127 entries are held, a call returns 0 and adds nothing, even for a pair already
  // registered.
  EXPECT_EQ(register_node_id(5, 0, "D", earlier), 0);  // full: nothing recorded
  EXPECT_EQ(node_id_count, 127);
}

// Remote I/O nodes need a network of 20 ms or faster.
TEST(CanOpenSetup, NodesNeedTwentyMilliseconds) {
  // Group "20" is accepted and "40" ends the run with the JorbVen HT node error.
  for (const char* rg : {"20", "40"}) {
    SCOPED_TRACE(rg);
    net_app a;
    // Only reads the blocks, so the set-up can be run inside expect_exit_of to catch an exit.
    a.read(port("S.PA", "S.N") + copen("S.N", {}, {"S.T1"}, {}, rg) + block("JV_TC_8C", "S.T1"));
    a.number("S.PA", 0);
    // code is -1 when the call returned without exiting; otherwise it is the exit code, and out is
    // the console text.
    auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
    if (std::string(rg) == "20") {
      EXPECT_EQ(code, -1) << out;
    } else {
      EXPECT_EQ(code, 2);
      EXPECT_TRUE(has(out, "\n\n\n\n\nERROR:  CANOPEN_NTW block S.N should be in rate group \n"
                           "        20 or faster when using JorbVen HT nodes.\n\n\n\n\n\n"))
          << out;
    }
  }
}

// The NODE_ID check of the valve devices: a tunable whose tune
// block's HI_LIM is above 31 ends the run, a wired input is only warned
// about, a constant is not checked.
TEST(CanOpenSetup, ValveNodeIdChecks) {
  struct row {
    std::string type;
    std::string node_id;  // "*..." a tunable, "link" wired to another block
    std::string hi_lim;   // of the tunable's I_TUNE block; "" none
    int code;             // -1: the set-up goes on
    std::string out;      // the console text; of a refusal, its start
  };
  const std::string refused = "\n\n\nWARNING:  Your Tunable Limit in S.K1\nWARNING:  for NODE_ID is above the 31 limit \n";
  const row rows[] = {
      {"CO_KVQ", "*3", "32", 2, refused},
      {"CO_ZMR", "*3", "32", 2, refused},
      {"CO_WXJ", "*3", "32", 2, refused},
      {"CO_MORVIX", "*3", "32", 2, refused},
      {"CO_KVQ", "*3", "31", -1, ""},
      {"CO_MORVIX", "*3", "31", -1, ""},
      // A tunable without its tune block has no limit to read.
      {"CO_KVQ", "*3", "", -1, ""},
      {"CO_KVQ", "3", "", -1, ""},
      {"CO_KVQ", "link", "", -1,
       "\n\n\nWARNING:  Your Limit in S.K1 for NODE_ID may be above the 31 limit\n"
       "WARNING:  The input comes from another block and should be limited to 31\n\n\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type + " " + r.node_id + " " + r.hi_lim);
    net_app a;
    gen_test::feeds feeds;
    // A "link" row leaves NODE_ID empty so that it can be fed from mr_i[4] below.
    std::string blocks = port("S.PA", "S.N") + copen("S.N", {}, {"S.K1"}) +
                         block(r.type, "S.K1", {{"NODE_ID", r.node_id == "link" ? "" : r.node_id}});
    // The tune block is named after the valve's NODE_ID parameter. Its HI_LIM is the limit the
    // check reads, so 32 is refused and 31 is accepted.
    if (!r.hi_lim.empty()) blocks += block("I_TUNE", "S.K1.NODE_ID", {{"LO_LIM", "1"}, {"HI_LIM", r.hi_lim}});
    a.read(blocks);
    if (r.node_id == "link") feeds.link(gen_test::rec(a.block("S.K1"), "NODE_ID"), "mr_i[4]");
    a.number("S.PA", 0);
    auto [code, out] = expect_exit_of([] { gen_init_can_protocols(block_tree); });
    EXPECT_EQ(code, r.code) << out;
    // For a refusal only the start of the output is compared. For an accepted set-up the whole
    // output must match, which is either empty or the wiring warning.
    EXPECT_EQ(out.substr(0, r.code == -1 ? std::string::npos : r.out.size()), r.out);
    if (r.code == -1) {
      // Each accepted set-up writes the valve's READs section, headed with its type.
      EXPECT_TRUE(has(a.init(), "\n//    S.K1 " + r.type + " READs\n"));
    }
    if (r.node_id == "link") {
      // A wired NODE_ID is written as the feeding variable.
      EXPECT_TRUE(has(a.init(), "      cSdo1A.NodeID = mr_i[4];\n"));
    }
  }
}

TEST(J1939Setup, TransportBuffersAndHandlerTables) {
  net_app a;
  a.start(port("S.PA", "S.N") +
              block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}, {"RX_BAM_BUF", "3"}, {"RX_RTS_BUF", "5"}}),
          {"S.PA"});
  // net is the network's C name, which is appended to each per-network buffer and function name.
  const std::string init = a.init(), ram = a.ram(), net = a.block("S.N")->cname;
  EXPECT_TRUE(has(init, "      J1939ImagesApp[ti2].TpTxBuffSize=8;\n"));
  // The loop counts follow RX_BAM_BUF 3 and RX_RTS_BUF 5. The same counts size the BAM and RTS
  // receive arrays below as [3][9] and [5][9].
  EXPECT_TRUE(has(init, "      for(ti2=0;ti2<3;ti2++){\n         j1939tp_rxBAMbuf" + net));
  EXPECT_TRUE(has(init, "      for(ti2=0;ti2<5;ti2++){\n         j1939tp_rxRTSbuf" + net));
  EXPECT_TRUE(has(init, "      " + net + "_InitFor1939Reset();\n"));
  EXPECT_TRUE(has(ram, " uint8 j1939app_buff_tx" + net + "[2][8];\n"));
  EXPECT_TRUE(has(ram, " uint8 j1939app_buffBam_rx" + net + "[3][9];\n"));
  EXPECT_TRUE(has(ram, " uint8 j1939app_buffRts_rx" + net + "[5][9];\n"));
  // With no PGN rows, each handler table holds only its null row.
  EXPECT_TRUE(has(ram, "const J1939PgnTxFlashHandlers_t J1939APgnTxFlashHandlers[] = {\n{/* null */0,0,0},\n};\n"));
  EXPECT_TRUE(has(ram, "const J1939PgnRxFlashHandlers_t J1939APgnRxFlashHandlers[] = {\n{/* null */0,0},\n};\n"));
}

// Each message takes the next row of its table in list order; the handler
// tables have a row per PGN row.
TEST(J1939Setup, RowsInListOrder) {
  net_app a;
  a.start(port("S.PA", "S.N") +
              block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}, {"J1939_DMA", "S.DMA"}},
                    {{"RPTtx", "Tx_PGN_", {"S.W1", "S.W2"}},
                     {"RPTrcv", "Rcv_PGN_", {"S.R1", "S.G1", "S.R2"}},
                     {"RPT_VZ_DEV", "VZ_DEV_", {"S.V1", "S.V2"}}}) +
              block("J1939_DMA", "S.DMA") + blocks("CAN_WRITE", {"S.W1", "S.W2"}) +
              blocks("CAN_READ", {"S.R1", "S.R2"}) + block("J1939_MSG", "S.G1") + blocks("J1939_MVIX", {"S.V1", "S.V2"}),
          {"S.PA"});
  // Writes and reads number their rows separately, each starting at 2 here.
  EXPECT_EQ(a.block("S.W1")->net_table_index(), 2);
  EXPECT_EQ(a.block("S.W2")->net_table_index(), 3);
  EXPECT_EQ(a.block("S.R1")->net_table_index(), 2);
  EXPECT_EQ(a.block("S.R2")->net_table_index(), 3);
  // S.G1 sits between the two reads in the receive list but takes 0, and the reads still get 2 and
  // 3.
  EXPECT_EQ(a.block("S.G1")->net_table_index(), 0);
  // Each VZ device moves the low field on by 4 and the field at bit 12 by 1: (4,4) and then (8,5).
  EXPECT_EQ(a.block("S.V1")->net_table_index(), 4 | (4 << 12));
  EXPECT_EQ(a.block("S.V2")->net_table_index(), 8 | (5 << 12));
  EXPECT_EQ(a.block("S.V2")->can_port_index(), 0);
  const std::string ram = a.ram();
  // Counts the rows of each handler table by its "},\n" endings. The transmit table is the text
  // between the two table starts, and the receive table runs from its start to the end.
  const size_t tx = ram.find("J1939APgnTxFlashHandlers[] = {\n"), rx = ram.find("J1939APgnRxFlashHandlers[] = {\n");
  ASSERT_NE(tx, std::string::npos);
  EXPECT_EQ(count_of(ram.substr(tx, rx - tx), "},\n"), 6);
  EXPECT_EQ(count_of(ram.substr(rx), "},\n"), 12);
  // The table sizes in the header match those row counts, 6 and 12.
  EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_TX_TABLE                6\n"));
  EXPECT_TRUE(has(a.hdr(), "#define CANA_MAX_RX_TABLE            12\n"));
}

TEST(J1939Block, CheckFunctionAndTaskCode) {
  struct row {
    const char* baud;
    int baud_lines;
    bool zeph;
    int port;
  } rows[] = {{"2", 2, false, 0}, {"7", 0, true, 3}, {"2", 2, true, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.baud + std::to_string(r.port));
    net_app a;
    // pf_zeph is global and picks the platform's code path for the J1939 node name and the LED
    // status.
    pf_zeph = r.zeph;
    a.read(port("S.PA", "S.N") +
           block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "true"}, {"CAN_BAUD", r.baud}, {"MNFCTR_ID", "153"}}));
    ust_block* n = a.block("S.N");
    // Sets the port index directly, skipping port numbering.
    n->can_port_index() = r.port;
    // Gives the block storage slots so that its records, such as G_LED_CNT, have values to print.
    gen_test::give_slots(n, 600, gen_test::owns_storage);
    gen_j1939_ntw(n);
    const std::string v = a.vlsp(), code = a.code();
    EXPECT_EQ(count_of(v, "J1939ImagesApp[ti2].BaudRate = 500;\n"), r.baud_lines);
    // Baud code "7" writes no BaudRate line at all.
    EXPECT_EQ(count_of(v, "BaudRate"), r.baud_lines);
    const std::string port_letter(1, can_port_letter(r.port));
    if (r.zeph) {
      // On zeph the name's identity part is drawn from the serial number and the port. Otherwise
      // it is VLGetJ1939IdentityNumber() plus ti2.
      EXPECT_TRUE(has(v, "      J1939ImagesApp[ti2].Name[1] = (153<<21) + J1939Bit21RandomNumberZEPH((char *)ee_serial_num," +
                             std::to_string(r.port) + ");\n"));
    } else {
      EXPECT_TRUE(has(v, "         J1939ImagesApp[ti2].Name[1] = (153<<21) + VLGetJ1939IdentityNumber() + ti2;\n"));
    }
    EXPECT_TRUE(has(code, "      else if((" + gen_test::rec(n, "G_LED_CNT").value + " * 10) > 200)\n"));
    EXPECT_TRUE(has(code, "   if((" + gen_test::rec(n, "G_LED_CNT").value + " * 10) > 1200)\n"));
    EXPECT_TRUE(has(code, "   tr2 = REAL_DIV(RC_10_0, RC_1000_0); /* RateGroupSec */\n"));
    // The LIMP status line appears only on zeph with port 1.
    EXPECT_EQ(has(code, "Can_Led_Status2 = LIMP;"), r.zeph && r.port == 1);
    EXPECT_FALSE(has(code, "Can_Led_Status = "));
  }
}

TEST(CanOpenBlock, GoOperationalSyncAndRegisters) {
  struct row {
    const char* rg;
    const char* nmt;
    const char* want_go;
    bool sync;
  } rows[] = {{"10", "2", "   if (++%s >= 100) {\n", true}, {"160", "1", "   if (++%s >= 6) {\n", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.rg);
    net_app a;
    a.read(copen("S.N", {{"AUTOGO2OP", "TRUE"}, {"NMT_MSTR", r.nmt}}, {}, {}, r.rg));
    ust_block* n = a.block("S.N");
    n->can_port_index() = 0;
    gen_test::give_slots(n, 600, gen_test::owns_storage);
    // Records the group's gather count so the test can tell how many gather entries the block
    // adds.
    const int before = rate_group_table[n->rg].n_gather;
    gen_copen_ntw(n);
    const std::string cnt = gen_test::rec(n, "R_LED_CNT").value;
    char want[80];
    // Puts the name of the R_LED_CNT record in place of %s.
    std::snprintf(want, sizeof want, r.want_go, cnt.c_str());
    EXPECT_TRUE(has(a.code(), want));
    // The NMT send line goes into the gather piece, not the task code, and adds one gather entry
    // to the group.
    EXPECT_EQ(has(a.gather(), "      CanOpenSendNmtNow(CANPORT_A,0x80,&NmtCanMessageBufferA,0);\n"), r.sync);
    EXPECT_EQ(rate_group_table[n->rg].n_gather - before, r.sync ? 1 : 0);
  }
  // Nine simulated registers per block, in coding order.
  net_app a;
  // In simulate mode each network takes status registers in the order the networks are coded.
  simulate_mode = true;
  a.read(copen("S.N1", {}) + copen("S.N2", {}));
  for (const char* name : {"S.N1", "S.N2"}) {
    a.block(name)->can_port_index() = 0;
    gen_copen_ntw(a.block(name));
  }
  EXPECT_EQ(static_cast<unsigned>(a.block("S.N1")->sim_status_base()), 0xE0000000u);
  // The second base is 0x90 above the first: nine registers 0x10 apart.
  EXPECT_EQ(static_cast<unsigned>(a.block("S.N2")->sim_status_base()), 0xE0000090u);
  // 0xE0000110 is S.N2's base plus 0x80, the last of its nine registers.
  EXPECT_TRUE(has(a.code(), "   COImagesApp[ti2].NmtState = VURE_vmeRdUint16(0xE0000110);\n"));
  // Two blocks of nine registers each give 18.
  EXPECT_EQ(sim_status_reg_count, 18);
}

TEST(CustomNetwork, SetUpAndBlock) {
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked);
    net_app a;
    gen_test::feeds feeds;
    a.read(port("S.PA", "S.N") +
           block("CUSTOM_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}, {"ID_SIZE", "0"}},
                 {{"RPTtx", "Tx_", {"S.W1", "S.W2"}}, {"RPTrcv", "Rcv_", {"S.R1"}}}) +
           block("CAN_WRITE", "S.W1", {{"CAN_ID_EN", "TRUE"}}) + block("CAN_WRITE", "S.W2", {{"CAN_ID_EN", "TRUE"}}) +
           block("CAN_READ", "S.R1", {{"CAN_ID_EN", "TRUE"}}));
    ust_block* n = a.block("S.N");
    // In the linked run CAN_NTW_EN is fed from mr_b[3] instead of being the constant TRUE.
    if (linked) feeds.link(gen_test::rec(n, "CAN_NTW_EN"), "mr_b[3]");
    a.number("S.PA", 0);
    gen_init_can_protocols(block_tree);
    // Transmit and receive rows are numbered separately from 0.
    EXPECT_EQ(a.block("S.W1")->net_table_index(), 0);
    EXPECT_EQ(a.block("S.W2")->net_table_index(), 1);
    EXPECT_EQ(a.block("S.R1")->net_table_index(), 0);
    EXPECT_TRUE(has(a.init(), "      CUSTOMImagesApp[ti2].IdType = 0; // ID_SIZE 0=11 bit, 1=29 bit\n"));
    gen_custom_ntw(n);
    // The LED branch tests the feeding variable only when CAN_NTW_EN is linked.
    EXPECT_EQ(has(a.code(), "   if(mr_b[3] == FALSE){ // Set up LEDs\n"), linked);
    EXPECT_TRUE(has(a.vlsp(), "      CustomClose(CANPORT_A);\n"));
  }
}

TEST(NetworkChecks, CallsAndRefusals) {
  net_app a;
  a.read(copen("S.C", {}) + block("J1939_NTW", "S.J", {{"CAN_NTW_EN", "true"}}) +
         block("CUSTOM_NTW", "S.U", {{"CAN_NTW_EN", "FALSE"}}) + block("J1939_NTW", "S.X"));
  // S.X is left without a port index.
  for (const char* n : {"S.C", "S.J", "S.U"}) a.block(n)->can_port_index() = 1;
  // Declaring the CANopen and J1939 networks writes their check calls into the vlsp piece in call
  // order.
  COpenNtwDcl("COPEN_NTW", a.block("S.C"), nullptr);
  J1939NtwDcl("J1939_NTW", a.block("S.J"), nullptr);
  EXPECT_TRUE(has(a.vlsp(), "      COpenNtwCheck" + a.block("S.C")->cname + "();\n      J1939NtwCheck" +
                                a.block("S.J")->cname + "();\n"));
  // A custom network whose CAN_NTW_EN is the constant FALSE ends the run.
  auto [code, out] = expect_exit_of([&] { CustomNtwDcl("CUSTOM_NTW", a.block("S.U"), nullptr); });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "\nERROR: CUSTOM_NTW   S.U CAN_NTW_EN constant false is not allowed.\n\n"));
  // The J1939 network without a port index is refused as an invalid channel.
  auto [code2, out2] = expect_exit_of([&] { J1939NtwDcl("J1939_NTW", a.block("S.X"), nullptr); });
  EXPECT_EQ(code2, 2);
  EXPECT_TRUE(has(out2, "\n\n\n\n\nERROR:  Invalid channel number in CAN_PORT.\n\n"));
}

// The link timers of a 10 ms status block, run on the host: a receive
// counter that never changes raises the link error in the tenth cycle.
TEST(CanPortStatus, LinkTimersOnTheHost) {
  for (bool zeph : {false, true}) {
    SCOPED_TRACE(zeph);
    net_app a;
    pf_zeph = zeph;
    // The port names S.ST as its status block, which gets timeouts of 100 for the error and 50 for
    // the alarm.
    a.read(port("S.PA", "S.N", {{"CAN_P_STAT", "S.ST"}}) + copen("S.N", {}) +
           block("CAN_P_STAT", "S.ST", {{"E_TIMEOUT", "100"}, {"A_TIMEOUT", "50"}, {"RST", "FALSE"}}));
    a.number("S.PA", 0);
    ust_block* st = a.block("S.ST");
    const char* names[] = {"LNK_ERR", "LNK_ALM", "BKUP_ERR", "LNK_TEMP", "ALM_DLY_T", "ERR_DLY_T"};
    // Names the status block's outputs after the globals that the harness below declares, so the
    // generated code compiles.
    for (const char* n : names) gen_test::rec(st, n).value = std::string("v_") + n;
    st->chassis_number() = 1;
    gen_can_p_stat(st);
    const std::string code = a.code();
    // The alarm delay timer grows by 10 each pass, one pass per 10 ms cycle.
    EXPECT_TRUE(has(code, "         v_ALM_DLY_T = v_ALM_DLY_T + 10;\n"));
    // Only zeph code sets the backup error.
    EXPECT_EQ(has(code, "   v_BKUP_ERR = TRUE;\n"), zeph);
    // The harness keeps RxCounter fixed at 7 so the counter never changes. It runs the generated
    // code up to 12 times and prints the first cycle with LNK_ERR set, together with BKUP_ERR, or
    // "none".
    std::string c = "#include <stdio.h>\ntypedef struct { int ControllerId; int RxCounter; } img;\n"
                    "img COImagesApp[1] = {{0, 7}};\n#define CO_PORTS 1\n#define CANPORT_A 0\n#define TRUE 1\n"
                    "#define FALSE 0\n#define OK 0\nint VmeMasterController = TRUE, BackupCpuStatus = OK;\n"
                    "int v_LNK_ERR, v_LNK_ALM, v_BKUP_ERR, v_LNK_TEMP, v_ALM_DLY_T, v_ERR_DLY_T;\n"
                    "void cycle(void) { int ti1 = 0, ti2;\n" +
                    code +
                    "}\nint main(void) {\n  v_LNK_TEMP = 0; /* the start-up value */\n"
                    "  for (int i = 1; i <= 12; ++i) { cycle(); if (v_LNK_ERR) { printf(\"%d %d\", i, v_BKUP_ERR); return 0; } }\n"
                    "  printf(\"none\");\n  return 0;\n}\n";
    e2e::workdir w;
    w.write("stat.c", c);
    const std::string cmd = "cd " + e2e::quote(w.path().string()) + " && cc -std=gnu99 stat.c -o stat > cc.out 2>&1 && ./stat > run.out";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << w.read("cc.out") << c;
    // The error comes in cycle 10 on both platforms; BKUP_ERR is 1 only on zeph.
    EXPECT_EQ(w.read("run.out"), zeph ? "10 1" : "10 0");
  }
}

TEST(CanPortStatus, PortWithoutStatusBlockIsRefused) {
  net_app a;
  // S.PB is a second port that names no status block.
  a.read(port("S.PA", "S.N", {{"CAN_P_STAT", "S.ST"}}) + port("S.PB", "S.N2") + copen("S.N", {}) + copen("S.N2", {}) +
         block("CAN_P_STAT", "S.ST"));
  // Generating the one status block checks every port and refuses S.PB, which lacks one.
  auto [code, out] = expect_exit_of([&] { gen_can_p_stat(a.block("S.ST")); });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "Error on block: S.PB.  CAN_P_STAT block must be defined in the CAN_PORT block.\n")) << out;
}

}  // namespace
