// The J1939 diagnostic messages: the DM pre-pass (slots, rows, sizes and
// its refusals), the DM_MANGR lamp bytes run on the host, the DTC-list,
// count, readiness and clear handlers run on the host over a stub event
// memory, and DM19's checks and record.
#include <string>
#include <vector>

#include "can/can.h"
#include "can/can_members.h"
#include "event_fixture.h"

using evt::count_of;
using evt::has;
using evt::rec;

namespace {

// A ZEPH application with one J1939 network NET on port A (image 2), its
// manager MGR of event manager EM, and the DM blocks X1, X2, ... of the
// given types in MGR's list.
struct dm_app : evt::app {
  ust_block *net = nullptr, *mgr = nullptr, *em = nullptr;
  std::vector<ust_block*> dm;
  int tx = 0, rx = 0;

  dm_app(int events, const std::string& max_events, const std::vector<std::string>& types,
         const std::vector<evt::values>& dm_values = {}, evt::values mgr_values = {}) {
    evt::values list{{"RATEGRP", "\"10\""}, {"EVENT_MGR", "EM"}};
    for (const auto& [k, v] : mgr_values) list[k] = v;
    std::string blocks = evt::event_mgr("EM", events, {{"MAX_EVENTS", max_events}}) +
                         gen_test::template_block("J1939_NTW", "NET", {{"RATEGRP", "\"10\""}, {"DM_MANGR", "MGR"}});
    std::vector<std::string> names = {"EM", "NET"};
    for (size_t i = 0; i < types.size(); ++i) {
      const std::string name = "X" + std::to_string(i + 1);
      list["DM_MSG_" + std::to_string(i + 1)] = name;
      evt::values v = i < dm_values.size() ? dm_values[i] : evt::values{};
      v.emplace("RATEGRP", "\"10\"");
      blocks += gen_test::template_block(types[i], name, v);
      names.push_back(name);
    }
    blocks += gen_test::template_block("DM_MANGR", "MGR", list, {{"RPTmsg", static_cast<int>(types.size())}});
    names.push_back("MGR");
    read(blocks, names);
    net = block("NET");
    mgr = block("MGR");
    em = block("EM");
    for (size_t i = 0; i < types.size(); ++i) dm.push_back(block("X" + std::to_string(i + 1)));
    can_network_table[0] = net;
    net->can_port_index() = 0;
    net->net_table_index() = 2;
    mgr->can_port_index() = 0;
    dm_mangr_by_port[0] = mgr;
    j1939_reset_piece.open(file_path("reset"), "w+");
  }
  ~dm_app() { j1939_reset_piece.close(); }

  void setup() { setup_dm_messages(mgr, &tx, &rx); }
  std::string reset_rows() {
    std::fflush(j1939_reset_piece.fp());
    return e2e::read_file(j1939_reset_piece.path());
  }
  // Set-up, then every DM block and the manager through the dispatcher entry.
  void generate() {
    setup();
    ASSERT_TRUE(dm_block_codegen("DM_MANGR", mgr));
    for (ust_block* b : dm) ASSERT_TRUE(dm_block_codegen(b->type(), b)) << b->type();
  }
  // What the network set-up and the event manager would declare: the
  // port's transmit table, the images and the event manager's DM requests.
  static std::string tables() {
    return "typedef struct { uint32 Pgn, MessageInterval, MessageIntervalDec; uint16 DataLength;\n"
           " uint8 MessagePriority, MessageEnable, DestinationAddress, Acknowledgement; } tx_row;\n"
           "tx_row J1939APgnTxTable[32];\n"
           "struct { uint8 *TpTxBuffRTS, *TpTxBuffBAM; uint8 TpDM1; } J1939ImagesApp[4];\n";
  }
  // With the event manager's own tables, which the start-up lines name.
  std::string compile_check() {
    gen_event_mgr(em);
    return evt::app::compile_check(tables());
  }
  // A C program of everything generated (task code as task()) with the
  // stand-ins of the J1939 tables, and main's text.
  std::string host(const std::string& main_body) {
    return "#include \"coder_runtime.h\"\n#include <stdio.h>\n#include <string.h>\n"
           "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000]; VLTIMER mr_t[1000]; STRNG mr_c[1000];\n" +
           tables() + "struct EM_DM_rst EMDMReset;\n" +
           "int J1939TxPgnNow(int port, uint32 pgn) { return STATUS_OK; }\n"
           "#define RC_0_0 0.0f\n" +
           text("tmp_hdr.h") + text("tmp_ram.c") + text("tmp_vlsp.c") + "void task(void) {\n" + text("code") +
           "}\n"
           "static uint8 buffer[2000];\n"
           "static struct EventMgr mem[255];\n"
           "static int ids[255];\n"
           "static VLBOOLEAN yes = TRUE, no = FALSE; static int zero = 0;\n"
           "static struct EventMgrrpt rows[255];\n"
           "static struct EventrptStat stats[255];\n"
           "static uint8 src = J1939_ADDR_GLOBAL;\n"
           "static uint8* out;\n"
           "static void start(int size) {\n"
           " int i;\n"
           " memset(mem, 0, sizeof mem); memset(stats, 0, sizeof stats); memset(buffer, 0xAA, sizeof buffer);\n"
           " for (i = 0; i < 255; i++) { ids[i] = i; rows[i].emiss_ = rows[i].prot_ = rows[i].derate_ = &no;\n"
           "   rows[i].pend_ = rows[i].group_ = rows[i].trst_ = rows[i].erst_ = &zero; rows[i].in_ = rows[i].over_ = &no; }\n"
           " J1939DmMgrMGR.pEventMgrRam = mem; J1939DmMgrMGR.pEventMgrID = ids; J1939DmMgrMGR.pEventRpt = rows;\n"
           " J1939DmMgrMGR.pEventInStat = stats; J1939DmMgrMGR.EventMgrRamSize = size;\n"
           " J1939ImagesApp[2].TpTxBuffBAM = J1939ImagesApp[2].TpTxBuffRTS = buffer;\n"
           "}\n"
           "static void bytes(int slot, int n) {\n"
           " int i; printf(\"%d:\", J1939APgnTxTable[slot].DataLength);\n"
           " for (i = 0; i < n; i++) printf(\" %d\", buffer[i]);\n"
           " printf(\"\\n\");\n"
           "}\n"
           "int main(void) {\n" +
           main_body + " return 0;\n}\n";
  }
};

TEST(DmSetup, SlotsRowsAndSizes) {
  dm_app a(3, "25", {"DM1_MSG", "DM7_30_MSG", "DM2_MSG", "DM3_MSG", "DM11_MSG"});
  a.setup();
  const std::string rows = a.reset_rows();
  for (const char* line :
       {" J1939APgnTxTable[0].MessageInterval = 1000;\n J1939APgnTxTable[0].Pgn = 0xFECA;\n"
        " J1939APgnTxTable[0].DataLength = 14;\n J1939APgnTxTable[0].MessagePriority = 6;\n"
        " J1939APgnTxTable[0].MessageEnable = FALSE;\n J1939APgnTxTable[0].DestinationAddress = 255;\n"
        " J1939APgnTxTable[0].Acknowledgement = PGN_ACK_NON;\n",
        " J1939APgnTxTable[1].Pgn = 0xA400;\n", " J1939APgnTxTable[2].Pgn = 0xFECB;\n",
        " J1939APgnRxTable[0].Pgn = 0xE300;\n J1939APgnRxTable[0].DataLength = 8;\n",
        " J1939APgnTxTable[3].MessageInterval = 0;\n J1939APgnTxTable[3].Pgn = 65228;\n"
        " J1939APgnTxTable[3].MessagePriority = 6;\n J1939APgnTxTable[3].MessageEnable = FALSE;\n"
        " J1939APgnTxTable[3].DataLength = 0;\n J1939APgnTxTable[3].Acknowledgement = PGN_ACK_NON;\n",
        " J1939APgnTxTable[4].Pgn = 65235;\n J1939APgnTxTable[4].MessagePriority = 6;\n"
        " J1939APgnTxTable[4].MessageEnable = TRUE;\n J1939APgnTxTable[4].DataLength = 0;\n"})
    EXPECT_TRUE(has(rows, line)) << line << "\n--- in ---\n" << rows;
  EXPECT_EQ(a.tx, 5);
  EXPECT_EQ(a.rx, 1);
  ASSERT_GE(pgn_handler_rows.size(), 5u);
  EXPECT_EQ(pgn_handler_rows[0], "{/* DM1 */0,0,DM1Handler" + a.dm[0]->cname + "},\n");
  EXPECT_EQ(pgn_handler_rows[1], "");  // DM7_30's handler comes with its own generator
  EXPECT_EQ(pgn_handler_rows[2], "{/* DM2 */0, 0,DM2Handler" + a.dm[2]->cname + "},\n");
  EXPECT_EQ(j1939_tp_sizes[static_cast<unsigned char>('A')][0], 8);
  EXPECT_EQ(a.dm[1]->net_table_index(), (1 << 12) | 0);
  EXPECT_EQ(rate_group_table[7].n_gather, 5);
}

TEST(DmSetup, DisabledBlocksTakeNoSlotAndListSizesFollowTheMemory) {
  struct {
    int events;
    const char* max;
    const char* dm1_enable;
    int first_slot_of_dm2;
    const char* dm2_length;
    int tp_size;
  } cases[] = {{40, "25", "TRUE", 1, "DataLength = 102;", 102},
               {3, "25", "TRUE", 1, "DataLength = 14;", 14},
               {1, "25", "TRUE", 1, "DataLength = 6;", 8},
               {3, "25", "FALSE", 0, "DataLength = 14;", 14}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.events) + k.dm1_enable);
    dm_app a(k.events, k.max, {"DM1_MSG", "DM2_MSG"}, {{{"ENABLE", k.dm1_enable}}});
    a.setup();
    const std::string slot = std::to_string(k.first_slot_of_dm2);
    EXPECT_TRUE(has(a.reset_rows(), " J1939APgnTxTable[" + slot + "].Pgn = 0xFECB;\n J1939APgnTxTable[" + slot +
                                        "]." + k.dm2_length + "\n"))
        << a.reset_rows();
    EXPECT_EQ(j1939_tp_sizes[static_cast<unsigned char>('A')][1], k.tp_size);
    EXPECT_EQ(a.tx, k.first_slot_of_dm2 + 1);
  }
}

TEST(DmSetup, Refusals) {
  const std::string seven = "\n\n\n\n\n\n\n";
  struct {
    const char* name;
    std::vector<std::string> types;
    evt::values mgr;
    int events;
    const char* max;
    std::string message;
  } cases[] = {
      {"two DM1", {"DM1_MSG", "DM1_MSG"}, {}, 3, "25", "ERROR:  DM1_MSG: already defined in MGR block.\n"},
      {"other type", {"DM1_MSG", "CAN_READ"}, {}, 3, "25", "ERROR:  CAN_READ:  undefined channel type.\n"},
      {"no event manager", {"DM1_MSG"}, {{"EVENT_MGR", "NOPE"}}, 3, "25", "ERROR: Event manager is not connected.\n"},
      {"memory above 255", {"DM1_MSG"}, {}, 300, "256",
       "ERROR:  DM_MANGR MGR: event manager EM has 256 memory slots; the diagnostic messages serve at most 255.\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    dm_app a(k.events, k.max, k.types, {}, k.mgr);
    auto o = evt::run([&] { a.setup(); });
    EXPECT_EQ(o.code, 2);
    std::string out = o.out;
    for (const auto& [cname, name] : std::vector<std::pair<std::string, std::string>>{{a.mgr->cname, "MGR"}})
      if (size_t at = out.find(cname); at != std::string::npos) out.replace(at, cname.size(), name);
    EXPECT_EQ(out, seven + k.message + seven);
  }
}

TEST(DmSetup, OneTypeUnderManagersOfTwoPortsPasses) {
  dm_app a(3, "25", {"DM1_MSG"});
  a.setup();
  // A second manager on port B lists a DM1 of its own.
  ust_block* other = a.dm[0];
  a.mgr->can_port_index() = 1;
  other->net_table_index() = 0;
  a.tx = 0;
  auto o = evt::run([&] { a.setup(); });
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(other->can_port_index(), 1);
}

TEST(DmMangr, LampBytesOnTheHost) {
  dm_app a(3, "25", {"DM1_MSG"});
  const char* const inputs[][2] = {{"MIL_STATUS", "mr_b[20]"}, {"MIL_FLASH", "mr_i[21]"},  {"RED_STATUS", "mr_b[22]"},
                                   {"RED_FLASH", "mr_i[23]"},  {"AMBR_STAT", "mr_b[24]"},  {"AMBR_FLASH", "mr_i[25]"},
                                   {"PROT_STAT", "mr_b[26]"},  {"PROT_FLASH", "mr_i[27]"}, {"ENABLE", "mr_b[28]"}};
  for (const auto& in : inputs) a.feeds.link(rec(a.mgr, in[0]), in[1]);
  a.generate();
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), " #define  FLASH_SOLIDMGR 0 \n #define  FLASH_SLOWMGR  1 \n"));
  EXPECT_TRUE(has(a.text("code"), "      pLampStatus->MilLampStatus      = mr_b[20]; //MIL_STATUS \n"));
  EXPECT_TRUE(has(a.text("tmp_init.c"), "J1939DmMgrMGR.EventMgrRamSize = 3;\n"));
  const std::string enable = "mr_b[28] = TRUE; " + rec(a.net, "ACTIVE").value + " = TRUE; " +
                             rec(a.em, "INITDONE").value + " = TRUE; start(3);\n";
  const std::string host = a.host(
      enable +
      " mr_b[20] = TRUE; mr_i[21] = 2; task(); printf(\"%04X\\n\", J1939DmMgrMGR.J1939DmLampBytes);\n"
      " memset(mr_b + 20, 0, 8); mr_i[21] = mr_i[23] = mr_i[25] = mr_i[27] = 1; mr_b[28] = TRUE;\n"
      " task(); printf(\"%04X\\n\", J1939DmMgrMGR.J1939DmLampBytes);\n"
      " mr_b[26] = TRUE; mr_i[27] = 0; mr_b[22] = TRUE; mr_i[23] = 3;\n"
      " task(); printf(\"%04X\\n\", J1939DmMgrMGR.J1939DmLampBytes);\n"
      " mr_b[28] = FALSE; mr_b[20] = TRUE; task(); printf(\"%04X\\n\", J1939DmMgrMGR.J1939DmLampBytes);\n");
  // Solid controls give 11, fast 01, slow 00; a control of 3 sets nothing.
  EXPECT_EQ(a.run_c(host), "7F40\n0000\n0311\n0311\n");

  dm_app off(3, "25", {"DM1_MSG"}, {}, {{"ENABLE", "FALSE"}});
  off.generate();
  EXPECT_EQ(off.text("code") + off.text("tmp_ram.c") + off.text("tmp_vlsp.c"), "");
}

TEST(DmLists, HandlersOnTheHost) {
  dm_app a(255, "255", {"DM1_MSG", "DM2_MSG", "DM6_MSG", "DM12_MSG", "DM23_MSG", "DM27_MSG", "DM28_MSG", "DM29_MSG"});
  a.generate();
  EXPECT_TRUE(has(a.text("code"), "         if((TimerX1++)>=(1000/10))\n"));
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "uint8  TimerX1;\n"));
  const std::string lamp = "J1939DmMgrMGR.J1939DmLampBytes = 0x7F40;\n";
  const std::string host = a.host(
      // No event: the lamp bytes, four zeros and two 255, TpDM1 clear.
      " start(255); " + lamp + " DM1HandlerX1(&src, &out); bytes(0, 8); printf(\"tp %d\\n\", J1939ImagesApp[2].TpDM1);\n"
      // One active event, SPN 520192 and FMI 31, seen 3 times.
      " start(255); " + lamp + " mem[0].inputNum = 1; mem[0].status.active = TRUE; mem[0].numEvents = 3;\n"
      " ids[0] = (31 << 24) + 520192; DM1HandlerX1(&src, &out); bytes(0, 8);\n"
      " printf(\"tp %d\\n\", J1939ImagesApp[2].TpDM1);\n"
      // Seen 200 times, each list with the record it selects: the count byte.
      " {\n"
      "  uint8 (*h[7])(uint8*, uint8**) = {DM1HandlerX1, DM2HandlerX2, DM6HandlerX3, DM12HandlerX4, DM23HandlerX5,\n"
      "                                    DM27HandlerX6, DM28HandlerX7};\n"
      "  int k;\n"
      "  for (k = 0; k < 7; k++) {\n"
      "   start(255); mem[0].inputNum = 1; mem[0].numEvents = 200;\n"
      "   mem[0].status.active = k == 0; mem[0].status.logged = k == 1 || k == 4;\n"
      "   mem[0].status.pending = k == 2 || k == 5; mem[0].status.mil = k == 3 || k == 6;\n"
      "   rows[0].emiss_ = (k == 2 || k == 4) ? &yes : &no; rows[0].prot_ = k == 6 ? &yes : &no;\n"
      "   h[k](&src, &out); printf(\"%d/%d \", buffer[5], J1939APgnTxTable[k].DataLength);\n"
      "  }\n"
      "  printf(\"\\n\");\n"
      " }\n"
      // 100 active events of 255: 402 bytes, every DTC in place.
      " {\n"
      "  int i, bad = 0;\n"
      "  start(255);\n"
      "  for (i = 0; i < 100; i++) { mem[2 * i].inputNum = i + 1; mem[2 * i].status.active = TRUE;\n"
      "   mem[2 * i].numEvents = 1; ids[i] = 1000 + i; }\n"
      "  DM1HandlerX1(&src, &out);\n"
      "  for (i = 0; i < 100; i++) if (buffer[2 + 4 * i] + 256 * buffer[3 + 4 * i] != 1000 + i) bad++;\n"
      "  printf(\"%d %d tp %d\\n\", J1939APgnTxTable[0].DataLength, bad, J1939ImagesApp[2].TpDM1);\n"
      " }\n"
      // DM29 counts stop at 250.
      " {\n"
      "  int i;\n"
      "  start(255);\n"
      "  for (i = 0; i < 255; i++) { mem[i].inputNum = i + 1; mem[i].status.pending = TRUE; }\n"
      "  for (i = 0; i < 255; i++) rows[i].emiss_ = &yes;\n"
      "  DM29HandlerX8(&src, &out); bytes(7, 8);\n"
      " }\n");
  EXPECT_EQ(a.run_c(host),
            "8: 64 127 0 0 0 0 255 255\ntp 0\n"
            "8: 64 127 0 240 255 3 255 255\ntp 0\n"
            "126/8 126/8 127/8 126/8 126/8 127/8 126/8 \n"
            "402 0 tp 1\n"
            "8: 250 250 0 0 0 255 255 255\n");
  EXPECT_EQ(a.compile_check(), "");
}

TEST(DmLists, Dm1TimerInTheFastestGroupIs16Bit) {
  dm_app a(3, "25", {"DM1_MSG"}, {{{"RATEGRP", "\"1\""}}});
  a.generate();
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "uint16 TimerX1;\n"));
  EXPECT_TRUE(has(a.text("code"), "(1000/1))\n"));
}

TEST(DmClear, Dm3Dm11AndDm5OnTheHost) {
  dm_app a(8, "25", {"DM3_MSG", "DM11_MSG", "DM5_MSG"},
           {{{"INHIBIT", "FALSE"}}, {{"INHIBIT", "FALSE"}}, {{"OBD_LVL", "19"}, {"CAT_SUP", "TRUE"}, {"EGR_STAT", "TRUE"}}});
  a.feeds.link(rec(a.dm[0], "INHIBIT"), "mr_b[30]");
  a.generate();
  const std::string state = rec(a.em, "STATE_CNT").value;
  const std::string received = rec(a.dm[0], "RECEIVED").value;
  // Records: 0 pending with 2 occurrences, 1 active, 2 logged only, 3
  // emission related, 4 protected, 5 input changed since latched, 6 pending
  // with no occurrence.
  const std::string setup =
      " start(8);\n"
      " for (i = 0; i < 7; i++) { mem[i].inputNum = i + 1; mem[i].numEvents = 2; mem[i].ActiveTime = 9;\n"
      "  mem[i].status.logged = TRUE; }\n"
      " mem[0].status.pending = TRUE; mem[1].status.active = TRUE; rows[3].emiss_ = &yes; rows[4].prot_ = &yes;\n"
      " stats[5].latchtemp_ = TRUE; mem[6].status.pending = TRUE; mem[6].numEvents = 0;\n"
      " EMDMReset.DM_3 = EMDMReset.DM_11 = 0;\n";
  const std::string show =
      " for (i = 0; i < 7; i++) printf(\"%d,%d,%d,%d \", mem[i].inputNum, mem[i].numEvents, mem[i].ActiveTime,\n"
      "  mem[i].status.logged);\n"
      " printf(\"| %d " +
      std::string("%d %d %d\\n\", r, ") + state + ", EMDMReset.DM_3, EMDMReset.DM_11);\n";
  const std::string enable = rec(a.net, "ACTIVE").value + " = TRUE; " + rec(a.em, "INITDONE").value + " = TRUE;\n";
  const std::string host = a.host(
      " int i, r;\n" + enable + setup + " task(); r = DM3HandlerX1(&src, &out);\n" + show + setup +
      " task(); r = DM11HandlerX2(&src, &out);\n" + show +
      // DM3 denied: nothing cleared, RECEIVED for one task run.
      setup + " mr_b[30] = TRUE; task(); r = DM3HandlerX1(&src, &out);\n" + show + " task(); printf(\"%d \", " +
      received + "); task(); printf(\"%d\\n\", " + received +
      ");\n"
      // DM5: an entry active and logged counts in byte 0 only.
      " start(8); mem[0].inputNum = 1; mem[0].status.active = mem[0].status.logged = TRUE;\n"
      " mem[1].inputNum = 2; mem[1].status.logged = TRUE; mem[2].status.active = TRUE;\n"
      " DM5HandlerX3(&src, &out); bytes(2, 8);\n");
  EXPECT_EQ(a.run_c(host),
            "1,0,0,0 2,2,9,1 0,2,9,1 4,2,9,1 5,2,9,1 6,2,9,1 7,0,9,1 | 1 1 1 0\n"
            "1,0,0,0 2,1,0,1 0,2,9,1 0,2,9,1 5,2,9,1 6,2,9,1 7,0,0,0 | 2 2 0 1\n"
            "1,2,9,1 2,2,9,1 3,2,9,1 4,2,9,1 5,2,9,1 6,2,9,1 7,0,9,1 | 2 2 0 0\n"
            "1 0\n"
            "8: 1 1 19 0 1 0 128 0\n");
  EXPECT_EQ(a.compile_check(), "");
}

TEST(Dm19, CalibrationIdChecksAndRecord) {
  struct {
    const char* name;
    const char* cal_id;
    const char* enable;
    std::string message;
  } refusals[] = {
      {"17 characters", "\"ABCDEFGHIJKLMNOPQ\"", "TRUE", "ERROR:X1 CAL_ID string is too long."},
      {"Latin-1 letter", "\"ABC\xE9\"", "TRUE", "ERROR:X1 CAL_ID char \xE9 is not a ASCI char."},
      {"Latin-1 letter, disabled", "\"ABC\xE9\"", "FALSE", "ERROR:X1 CAL_ID char \xE9 is not a ASCI char."},
  };
  for (const auto& k : refusals) {
    SCOPED_TRACE(k.name);
    dm_app a(3, "25", {"DM19_MSG"}, {{{"CAL_ID", k.cal_id}, {"ENABLE", k.enable}, {"CVN", "1"}}});
    a.setup();
    auto o = evt::run([&] { gen_dm19_msg(a.dm[0]); });
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, "\n\n\n\n\n\n\n" + k.message + "\n\n\n\n\n\n\n\n");
  }
  dm_app a(3, "25", {"DM19_MSG"}, {{{"CAL_ID", "\"ABCDEFGHIJKLMNOP\""}, {"CVN", "1234"}}});
  a.generate();
  const std::string vlsp = a.text("tmp_vlsp.c");
  EXPECT_TRUE(has(vlsp, "      if( (1234UL) == 0)\n"));
  EXPECT_TRUE(has(vlsp, "DMTempBuffMGR[0] = (uint8) (1234UL & 0x0FF);\n"));
  const std::string host = a.host(
      " int i; start(3); DM19HandlerX1(&src, &out); printf(\"%d:\", J1939APgnTxTable[0].DataLength);\n"
      " for (i = 0; i < 22; i++) printf(\" %d\", buffer[i]); printf(\"\\n\");\n");
  EXPECT_EQ(a.run_c(host), "20: 210 4 0 0 65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 80 170 170\n");
  EXPECT_EQ(a.compile_check(), "");
}

}  // namespace
