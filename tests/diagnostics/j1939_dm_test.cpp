// The J1939 diagnostic messages: the DM pre-pass (slots, rows, sizes and
// its refusals), the DM_MANGR lamp bytes run on the host, the DTC-list,
// count, readiness and clear handlers run on the host over a stub event
// memory, and DM19's checks and record.
#include <string>
#include <vector>

#include "can/can.h"
#include "can/can_members.h"
#include "diagnostics/j1939_dm.h"
#include "event_fixture.h"

using evt::count_of;
using evt::has;
using evt::rec;

namespace {

// A ZEPH application with one J1939 network NET on port A (image 2), its
// manager MGR of event manager EM, and the DM blocks X1, X2, ... of the
// given types in MGR's list.
struct dm_app : evt::app {
  // The constructor fills net, mgr and em from the read blocks. setup_dm_messages gets tx and rx
  // by address and leaves the number of transmit and receive table rows used. SlotsRowsAndSizes
  // reads back 5 and 1 for five DM blocks, of which only DM7_30 takes a receive row.
  ust_block *net = nullptr, *mgr = nullptr, *em = nullptr;
  std::vector<ust_block*> dm;
  int tx = 0, rx = 0;

  // extra: further blocks (WRITE_I values); em: value lines of the events.
  dm_app(int events, const std::string& max_events, const std::vector<std::string>& types,
         const std::vector<evt::values>& dm_values = {}, evt::values mgr_values = {}, const std::string& extra = "",
         evt::values em_values = {}) {
    // The manager defaults to rate group 10 and event manager EM. Caller values then replace keys
    // one by one, which is how the refusal test points EVENT_MGR at a block that does not exist.
    evt::values list{{"RATEGRP", "\"10\""}, {"EVENT_MGR", "EM"}};
    for (const auto& [k, v] : mgr_values) list[k] = v;
    // emplace keeps a MAX_EVENTS the caller already put in em_values, so the max_events argument
    // only fills a gap.
    em_values.emplace("MAX_EVENTS", max_events);
    std::string blocks = extra + evt::event_mgr("EM", events, em_values) +
                         gen_test::template_block("J1939_NTW", "NET", {{"RATEGRP", "\"10\""}, {"DM_MANGR", "MGR"}});
    std::vector<std::string> names = {"EM", "NET"};
    // The i-th type becomes block X(i+1) and entry DM_MSG_(i+1) of the manager. This keeps dm[i],
    // types[i] and dm_values[i] aligned.
    for (size_t i = 0; i < types.size(); ++i) {
      const std::string name = "X" + std::to_string(i + 1);
      list["DM_MSG_" + std::to_string(i + 1)] = name;
      // Types beyond the end of dm_values get no values. Emplacing RATEGRP only supplies rate
      // group 10 where the caller named none, as the test with rate group 1 does.
      evt::values v = i < dm_values.size() ? dm_values[i] : evt::values{};
      v.emplace("RATEGRP", "\"10\"");
      // "#GROUP" gives the instance count of a repeat group.
      evt::counts n;
      // Keys starting with '#' are moved into the repeat counts and removed from the values. For
      // example, {"#RPTtest", "3"} becomes n["RPTtest"] = 3. erase already returns the next
      // element, so only the other branch advances; std::stoi throws on a count that is not a
      // number.
      for (auto it = v.begin(); it != v.end();)
        if (it->first[0] == '#') {
          n[it->first.substr(1)] = std::stoi(it->second);
          it = v.erase(it);
        } else {
          ++it;
        }
      blocks += gen_test::template_block(types[i], name, v, n);
      names.push_back(name);
    }
    // The manager's RPTmsg repeat group is sized to the number of DM types, one instance per
    // DM_MSG_n entry.
    blocks += gen_test::template_block("DM_MANGR", "MGR", list, {{"RPTmsg", static_cast<int>(types.size())}});
    names.push_back("MGR");
    // The names list the blocks in the order EM, NET, X1..Xn, MGR.
    read(blocks, names);
    net = block("NET");
    mgr = block("MGR");
    em = block("EM");
    for (size_t i = 0; i < types.size(); ++i) dm.push_back(block("X" + std::to_string(i + 1)));
    // The network and manager sit on port index 0 with image index 2. host() points
    // J1939ImagesApp[2]'s transport buffers at its byte buffer to match, so the handlers write
    // where bytes() reads.
    can_network_table[0] = net;
    net->can_port_index() = 0;
    net->net_table_index() = 2;
    mgr->can_port_index() = 0;
    dm_mangr_by_port[0] = mgr;
    // The pre-pass writes its table rows into this stream. It stays open for the life of the app
    // and is closed by the destructor.
    j1939_reset_piece.open(file_path("reset"), "w+");
  }
  ~dm_app() { j1939_reset_piece.close(); }

  // Runs only the DM pre-pass (slots, rows, sizes and refusals); generate() adds the code
  // generation of each block.
  void setup() { setup_dm_messages(mgr, &tx, &rx); }
  std::string reset_rows() {
    // The stream is still open, so without the flush rows still held in its buffer would be
    // missing from the file read back.
    std::fflush(j1939_reset_piece.fp());
    return e2e::read_file(j1939_reset_piece.path());
  }
  // Set-up, then every DM block and the manager through the dispatcher entry.
  void generate() {
    setup();
    // A failed ASSERT here returns only from generate, not from the calling test, which then goes
    // on with whatever was generated.
    ASSERT_TRUE(dm_block_codegen("DM_MANGR", mgr));
    for (ust_block* b : dm) ASSERT_TRUE(dm_block_codegen(b->type(), b)) << b->type();
  }
  // What the network set-up and the event manager would declare: the
  // port's transmit table, the images and the event manager's DM requests.
  static std::string tables() {
    // Each table has 32 rows, enough for every slot these tests use. The image array has 4
    // entries, so index 2 is in range.
    return "J1939PgnTxTable_t J1939APgnTxTable[32];\nJ1939PgnRxTable_t J1939APgnRxTable[32];\n"
           "J1939Image_t J1939ImagesApp[4];\nVLOS_SEMAPHORE ee_update_sem;\n";
  }
  // With the event manager's own tables, which the start-up lines name.
  std::string compile_check() {
    // The event manager's code is generated first so the tables named by the start-up lines exist
    // when the output is compiled.
    gen_event_mgr(em);
    return evt::app::compile_check(tables());
  }
  // A C program of everything generated (task code as task()) with the
  // stand-ins of the J1939 tables, and main's text.
  std::string host(const std::string& main_body) {
    // The generated header, RAM and VLSP text is wrapped with the task code as task().
    // J1939TxPgnNow always returns STATUS_OK, and the semaphore and Update functions have empty
    // bodies. mr_r..mr_c give linked inputs cells to write. start(size) clears the event memory,
    // sets ids[i] = i and points every row's flags at FALSE or 0. It also fills the buffer with
    // 0xAA, so bytes a handler leaves untouched print as 170. bytes(slot, n) prints the slot's
    // DataLength and the first n buffer bytes.
    return "#include \"coder_runtime.h\"\n#include <stdio.h>\n#include <string.h>\n"
           "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000]; VLTIMER mr_t[1000]; STRNG mr_c[1000];\n" +
           tables() + "struct EM_DM_rst EMDMReset;\n" +
           "int J1939TxPgnNow(int port, uint32 pgn) { return STATUS_OK; }\n"
           "void VLOS_WaitSemaphore(VLOS_SEMAPHORE s, int t) {}\nvoid VLOS_SignalSemaphore(VLOS_SEMAPHORE s) {}\n"
           "void UpdateDM30Block(struct J1939DM30 *e, struct J1939DM30 *v, uint8 n, uint8 i) {}\n"
           "void UpdateDM25Block(struct J1939DM25 *a, struct J1939DM25 *b, struct J1939DM_SM25 *c, struct J1939DM_SM25 *d,\n"
           " uint8 e, uint8 f, VLBOOLEAN g, uint8 *h, uint8 *i, uint16 j, uint8 *k, uint8 *l) {}\n"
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

// Five blocks take transmit slots 0 to 4 in list order. DM7_30 also takes receive slot 0, for its
// request PGN 0xE300. With 3 events, DM1's length of 14 is 2 lamp bytes plus 4 bytes per event.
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
  EXPECT_EQ(pgn_handler_rows[1], "{/* DM7_30 */0,(uint8*)&TempBuff" + a.dm[1]->cname + ",0},\n");
  EXPECT_EQ(pgn_rx_handler_rows[0], "{/* DM7_30 */ DM7Handler" + a.dm[1]->cname + ",0},\n");
  EXPECT_EQ(pgn_handler_rows[2], "{/* DM2 */0, 0,DM2Handler" + a.dm[2]->cname + "},\n");
  // The test expects 8 for port A, index 0, of the transport sizes.
  EXPECT_EQ(j1939_tp_sizes[static_cast<unsigned char>('A')][0], 8);
  // The DM7_30 block's table index is expected to equal (1 << 12) | 0, that is 4096.
  EXPECT_EQ(a.dm[1]->net_table_index(), (1 << 12) | 0);
  EXPECT_EQ(rate_group_table[7].n_gather, 5);
}

TEST(DmSetup, DisabledBlocksTakeNoSlotAndListSizesFollowTheMemory) {
  // The DM2 length follows 2 + 4 × min(events, MAX_EVENTS): 40 events capped at 25 give 102, 3
  // give 14 and 1 gives 6. The transport size is the same except for 6, which rises to 8. A
  // disabled DM1 takes no slot, so DM2 moves to slot 0.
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
    // A single inner set of values goes to X1, the DM1 block; DM2 gets none.
    dm_app a(k.events, k.max, {"DM1_MSG", "DM2_MSG"}, {{{"ENABLE", k.dm1_enable}}});
    a.setup();
    const std::string slot = std::to_string(k.first_slot_of_dm2);
    EXPECT_TRUE(has(a.reset_rows(), " J1939APgnTxTable[" + slot + "].Pgn = 0xFECB;\n J1939APgnTxTable[" + slot +
                                        "]." + k.dm2_length + "\n"))
        << a.reset_rows();
    EXPECT_EQ(j1939_tp_sizes[static_cast<unsigned char>('A')][1], k.tp_size);
    // tx counts the transmit slots used, one more than DM2's slot because DM2 is the last block.
    EXPECT_EQ(a.tx, k.first_slot_of_dm2 + 1);
  }
}

TEST(DmSetup, Refusals) {
  // Every refusal is expected with exactly seven newlines before and after its message and with
  // exit code 2.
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
    // The memory case gives 300 events with MAX_EVENTS 256, one above the 255 the messages can
    // address.
    dm_app a(k.events, k.max, k.types, {}, k.mgr);
    auto o = evt::run([&] { a.setup(); });
    EXPECT_EQ(o.code, 2);
    std::string out = o.out;
    // The manager's generated C name is replaced by MGR so the expected text does not depend on
    // it. Only the first occurrence is replaced.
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
  // Moving the manager to port 1 and clearing the DM1 block's table index before a second pre-pass
  // must not count as a duplicate. tx is zeroed so the slots are counted afresh. Code -1 means the
  // run ended without an exit.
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
  // Each lamp input and ENABLE is linked to its own mr_b or mr_i cell, so main can drive them
  // between task runs.
  for (const auto& in : inputs) a.feeds.link(rec(a.mgr, in[0]), in[1]);
  a.generate();
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), " #define  FLASH_SOLIDMGR 0 \n #define  FLASH_SLOWMGR  1 \n"));
  EXPECT_TRUE(has(a.text("code"), "      pLampStatus->MilLampStatus      = mr_b[20]; //MIL_STATUS \n"));
  EXPECT_TRUE(has(a.text("tmp_init.c"), "J1939DmMgrMGR.EventMgrRamSize = 3;\n"));
  // Before the first task run, main sets the ENABLE input, the network's ACTIVE and the event
  // manager's INITDONE, then clears the event memory with size 3.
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

  // A manager whose ENABLE is the constant FALSE generates nothing at all into the task code, RAM
  // or VLSP text.
  dm_app off(3, "25", {"DM1_MSG"}, {}, {{"ENABLE", "FALSE"}});
  off.generate();
  EXPECT_EQ(off.text("code") + off.text("tmp_ram.c") + off.text("tmp_vlsp.c"), "");
}

TEST(DmLists, HandlersOnTheHost) {
  // 255 events with MAX_EVENTS 255 sit at the manager's upper limit. The eight DM types fill
  // transmit slots 0 to 7, which main's slot numbers rely on.
  dm_app a(255, "255", {"DM1_MSG", "DM2_MSG", "DM6_MSG", "DM12_MSG", "DM23_MSG", "DM27_MSG", "DM28_MSG", "DM29_MSG"});
  a.generate();
  // Rate group 10 gives a count of 1000/10 = 100, which fits the uint8 timer.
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
  // With no event DM1 is 8 bytes, the lamp word 0x7F40 low byte first, and TpDM1 stays 0. The one
  // event's fourth DTC byte is its count 3. A count of 200 is not sent as 200. 100 events give 2 +
  // 4 × 100 = 402 bytes with TpDM1 set. ids is read by inputNum − 1, not by memory position. 255
  // pending emission-related events give DM29 counts of 250.
  EXPECT_EQ(a.run_c(host),
            "8: 64 127 0 0 0 0 255 255\ntp 0\n"
            "8: 64 127 0 240 255 3 255 255\ntp 0\n"
            "126/8 126/8 127/8 126/8 126/8 127/8 126/8 \n"
            "402 0 tp 1\n"
            "8: 250 250 0 0 0 255 255 255\n");
  // An empty result means the generated code and the event manager's tables compile together.
  EXPECT_EQ(a.compile_check(), "");
}

// Rate group 1 gives a count of 1000/1 = 1000, which does not fit in 8 bits, so the timer becomes
// uint16.
TEST(DmLists, Dm1TimerInTheFastestGroupIs16Bit) {
  dm_app a(3, "25", {"DM1_MSG"}, {{{"RATEGRP", "\"1\""}}});
  a.generate();
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "uint16 TimerX1;\n"));
  EXPECT_TRUE(has(a.text("code"), "(1000/1))\n"));
}

TEST(DmClear, Dm3Dm11AndDm5OnTheHost) {
  // DM3 and DM11 are generated with INHIBIT FALSE. DM3's INHIBIT is then linked to mr_b[30], so
  // main can deny a clear.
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
  // DM3 clears only record 0 (pending, not active, with occurrences) and drops the logged-only
  // record 2. DM11 also resets active record 1 to one occurrence and drops emission record 3, but
  // keeps protected record 4 and latched record 5. It also clears record 6. A denied DM3 changes
  // nothing and sets RECEIVED for one task run only. DM5 counts active and previously active
  // entries with inputNum set, then OBD level 19.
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

// CAL_ID is limited to 16 characters, as the passing record uses exactly 16. A non-ASCII character
// is refused even when the block is disabled.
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
    // The error is expected after seven newlines and followed by eight.
    EXPECT_EQ(o.out, "\n\n\n\n\n\n\n" + k.message + "\n\n\n\n\n\n\n\n");
  }
  // The record is 20 bytes: CVN 1234 = 0x04D2 as four little-endian bytes 210 4 0 0, then the 16
  // CAL_ID characters. Bytes 20 and 21 stay at start's 170.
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

// Three tests of one port: two of SPN 100 (FMI 3 and 4), one of SPN 200
// whose test is not enabled; values from WRITE_I blocks of 16 and 8 bits.
struct dm7_app : dm_app {
  // Event IDs 14, 15 and 16 carry SPN and FMI pairs 100/3, 100/4 and 200/1.
  dm7_app(const evt::values& extra_dm = {}, const std::string& values = default_values())
      : dm_app(3, "25", {"DM7_30_MSG"}, {with(extra_dm)}, {}, values,
               {{"ID_1", "14"}, {"SPN_ID_1", "100"}, {"FMI_ID_1", "3"}, {"ID_2", "15"}, {"SPN_ID_2", "100"},
                {"FMI_ID_2", "4"}, {"ID_3", "16"}, {"SPN_ID_3", "200"}, {"FMI_ID_3", "1"}}) {}
  static std::string default_values() {
    return gen_test::template_block("WRITE_I", "W1", {{"BITS", "16"}, {"IIN", "300"}}) +
           gen_test::template_block("WRITE_I", "W2", {{"BITS", "8"}, {"IIN", "7"}});
  }
  // Test 1 is slot 9 with value and maximum from W1 (300) and minimum from W2 (7). Test 2's value
  // is W2. Test 3 is not enabled. Keys in extra replace these defaults.
  static evt::values with(const evt::values& extra) {
    evt::values v = {{"#RPTtest", "3"}, {"ID_1", "14"},      {"SLOT_1", "9"},     {"DATA_1", "W1"},
                     {"MIN_1", "W2"},   {"MAX_1", "W1"},     {"TST_EN_1", "TRUE"}, {"ID_2", "15"},
                     {"DATA_2", "W2"},  {"TST_EN_2", "TRUE"}, {"ID_3", "16"},      {"TST_EN_3", "FALSE"}};
    for (const auto& [k, x] : extra) v[k] = x;
    return v;
  }
};

TEST(Dm7_30, RequestsAndResultsOnTheHost) {
  dm7_app a;
  ust_block* d = a.dm[0];
  a.feeds.link(rec(d, "TST_RDY_1"), "mr_b[40]");
  a.generate();
  const std::string code = a.text("code");
  EXPECT_TRUE(has(code, "if(J1939DmMgrMGR.DMStatus.DM7_30Reset==TRUE)\n"));
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "const uint16 IDTabX1[]={\n14,\n15,\n16,\n};\n"));
  const auto out = [&](const char* field) { return rec(d, field).value; };
  const std::string enable = rec(a.net, "ACTIVE").value + " = TRUE; " + rec(a.em, "INITDONE").value +
                             " = TRUE; EE_InitX1 = TRUE; start(3); J1939APgnRxTable[0].SourceAddress = 255;\n";
  const std::string host = a.host(
      enable +
      " {\n"
      "  uint8 req[8] = {0, 100, 0, 3, 0, 0, 0, 0}; uint16 len = 8; int tid;\n"
      "  int tids[] = {0, 251, 246};\n"
      "  for (tid = 0; tid < 3; tid++) { req[0] = tids[tid];\n"
      "   printf(\"%d:%d \", tids[tid], DM7HandlerX1(req, &src, &len)); }\n"
      "  printf(\"| %d %d %d\\n\", " + out("TST_ID") + ", " + out("TST_SPN") + ", " + out("TST_FMI") + ");\n"
      // Results of SPN 100: two records, then one for FMI 4.
      "  req[0] = 247; printf(\"247:%d \", DM7HandlerX1(req, &src, &len)); bytes(0, 24);\n"
      "  req[0] = 250; req[3] = 4; printf(\"250:%d \", DM7HandlerX1(req, &src, &len)); bytes(0, 12);\n"
      // A test that is not enabled: counted, refused.
      "  req[0] = 248; req[1] = 200; req[3] = 1;\n"
      "  tid = DM7HandlerX1(req, &src, &len); printf(\"248:%d %d\\n\", tid, J1939APgnTxTable[0].DataLength);\n"
      // A result request to one node while its transport is busy.
      "  { uint8 node = 7; J1939ImagesApp[2].TxMultiPacketStatusRTS = J1939TP_INPROCESS; req[0] = 247;\n"
      "    printf(\"busy:%d\\n\", DM7HandlerX1(req, &node, &len)); J1939ImagesApp[2].TxMultiPacketStatusRTS = 0; }\n"
      // A manufacturer test of SPN 100 FMI 3; the application completes it
      // and the record goes out at once.
      "  req[0] = 248; req[1] = 100; req[3] = 3;\n"
      "  tid = DM7HandlerX1(req, &src, &len); printf(\"248:%d mfr %d\\n\", tid, " + out("MFR_TST_1") + ");\n"
      "  mr_b[40] = TRUE; task(); bytes(0, 12);\n"
      "  printf(\"mfr %d logged %d\\n\", " + out("MFR_TST_1") + ", J1939DM30X1[0].Logged);\n"
      " }\n");
  // Test ID 246 is accepted and published as TST_ID 246, SPN 100, FMI 3. A 247 result record is 12
  // bytes: ID, three SPN/FMI bytes, slot, then value, maximum and minimum as little-endian 16-bit
  // pairs. For test 1 these are 9 0, 44 1 (300), 44 1 and 7 0. Two tests match SPN 100, giving 24
  // bytes. The manufacturer test sets MFR_TST_1 until TST_RDY_1 completes it, then the record goes
  // out and the DM30 entry is marked logged.
  EXPECT_EQ(a.run_c(host),
            "0:2 251:2 246:0 | 246 100 3\n"
            "247:0 24: 247 100 0 3 9 0 44 1 44 1 7 0 247 100 0 4 0 0 7 0 0 0 0 0\n"
            "250:0 12: 250 100 0 4 0 0 7 0 0 0 0 0\n"
            "248:3 1\n"
            "busy:3\n"
            "248:2 mfr 1\n"
            "12: 248 100 0 3 9 0 44 1 44 1 7 0\n"
            "mfr 0 logged 1\n");
  EXPECT_EQ(a.compile_check(), "");
}

TEST(Dm7_30, ValueRuleAndRefusals) {
  // BITS 12 with IIN linked is masked; NOT_SUP TRUE with BITS 16 sends the
  // not-available pattern.
  dm7_app a({}, gen_test::template_block("WRITE_I", "W1", {{"BITS", "12"}}) +
                    gen_test::template_block("WRITE_I", "W2", {{"BITS", "16"}, {"NOT_SUP", "TRUE"}, {"IIN", "1"}}));
  a.feeds.link(rec(a.block("W1"), "IIN"), "mr_i[41]");
  a.generate();
  // A 12-bit WRITE_I with a linked IIN keeps only its low bits, 0xfff.
  EXPECT_TRUE(has(a.text("code"), "TempIntX1 &= (unsigned int)0xfff;// mask off unused bits\n"));
  // 0xFF000000 >> 16 gives 0xFF00, the value sent for a 16-bit element marked NOT_SUP.
  EXPECT_TRUE(has(a.text("code"), "   TempIntX1 = (0xFF000000 >> 16);\n"));

  struct {
    const char* name;
    evt::values dm;
    std::string values;
    std::string message;
  } cases[] = {
      {"unknown ID", {{"ID_2", "99"}}, dm7_app::default_values(), "ERROR:In X1 block ID 99 not found in EM block\n"},
      {"linked ID", {{"ID_2", "SRC.OUT"}}, dm7_app::default_values(), "\nERROR:In X1 block ID_2 should be constant only.\n"},
      {"IIN 300 in 8 bits", {}, gen_test::template_block("WRITE_I", "W1", {{"BITS", "8"}, {"IIN", "300"}}),
       "\n\n\n\n\n\n\nERROR:IIN is out of its bit range in block X1.\n\n\n\n\n\n\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    dm7_app b(k.dm, k.values);
    // Only the linked-ID case connects ID_2 to a source, so that its refusal is about linking and
    // not about an unknown constant.
    if (k.dm.count("ID_2") && k.dm.at("ID_2") == "SRC.OUT") b.feeds.link(rec(b.dm[0], "ID_2"), "mr_i[42]");
    auto o = evt::run([&] { b.generate(); });
    // Generated block names are replaced by X1 and EM, so the messages compare without them.
    for (const auto& [cname, name] : std::vector<std::pair<std::string, std::string>>{{b.dm[0]->cname, "X1"}, {b.em->cname, "EM"}})
      if (size_t at = o.out.find(cname); at != std::string::npos) o.out.replace(at, cname.size(), name);
    EXPECT_EQ(o.code, 2);
    // The size check keeps the substr below in range when the output is shorter than the message.
    ASSERT_GE(o.out.size(), k.message.size()) << o.out;
    EXPECT_EQ(o.out.substr(o.out.size() - k.message.size()), k.message);
  }
  // IIN 255 is the largest value that fits 8 bits and must pass, unlike 300.
  dm7_app ok({}, gen_test::template_block("WRITE_I", "W1", {{"BITS", "8"}, {"IIN", "255"}}));
  auto o = evt::run([&] { ok.generate(); });
  EXPECT_EQ(o.code, -1) << o.out;
}

// DM24 lists 100 and 524287; DM25 packs SPN 100 from a 12-bit value and
// SPN 524287 from a block that is not a WRITE_I; DM7_30 tests the events
// of SPN 300 and 524287.
struct dm24_app : dm_app {
  dm24_app()
      : dm_app(2, "25", {"DM24_MSG", "DM25_MSG", "DM7_30_MSG"},
               {{{"#RPTds_spn", "2"}, {"SPN_ID_1", "100"}, {"SPN_ID_2", "524287"}},
                {{"#RPTdata", "2"}, {"SPN_1", "100"}, {"DATA_1", "W1"}, {"SPN_2", "524287"}, {"DATA_2", "EM"},
                 {"ID_1", "14"}},
                {{"#RPTtest", "2"}, {"ID_1", "14"}, {"ID_2", "15"}}},
               {}, gen_test::template_block("WRITE_I", "W1", {{"BITS", "12"}}),
               {{"ID_1", "14"}, {"SPN_ID_1", "300"}, {"ID_2", "15"}, {"SPN_ID_2", "524287"}}) {}
};

TEST(Dm24, TableMergesTheSources) {
  dm24_app a;
  const auto table = build_dm_spn_table(a.mgr, true, true);
  // SPN 100 is in DM24 and DM25, 524287 is in all three messages, and 300 is only among DM7_30's
  // events. The flags 3, 7 and 4 agree with one bit per source. Length 2 comes from the 12-bit W1,
  // and the others are expected as 255.
  ASSERT_EQ(table.size(), 3u);
  const int want[3][3] = {{100, 3, 2}, {524287, 7, 255}, {300, 4, 255}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table[i].spn, want[i][0]);
    EXPECT_EQ(table[i].flags, want[i][1]);
    EXPECT_EQ(table[i].length, want[i][2]);
  }
}

TEST(Dm24, AtMost446SpnsFitTheTransport) {
  // 400 DM24 SPNs plus 46 DM25 SPNs make 446 entries of 4 bytes, 1784 bytes within 1785. A 447th
  // entry gives 1788 and is refused.
  for (int extra : {46, 47}) {
    SCOPED_TRACE(extra);
    evt::values dm24 = {{"#RPTds_spn", "400"}}, dm25 = {{"#RPTdata", std::to_string(extra)}};
    for (int k = 1; k <= 400; ++k) dm24["SPN_ID_" + std::to_string(k)] = std::to_string(k);
    for (int k = 1; k <= extra; ++k) {
      dm25["SPN_" + std::to_string(k)] = std::to_string(1000 + k);
      dm25["DATA_" + std::to_string(k)] = "EM";
    }
    dm_app a(1, "25", {"DM24_MSG", "DM25_MSG"}, {dm24, dm25});
    auto o = evt::run([&] { a.setup(); });
    if (extra == 46) {
      EXPECT_EQ(o.code, -1) << o.out;
      EXPECT_EQ(j1939_tp_sizes[static_cast<unsigned char>('A')][1], 1784);
    } else {
      EXPECT_EQ(o.code, 2);
      EXPECT_TRUE(has(o.out, "\n\n\n\nERROR: In X1 block total size of DM24 message exceeds 1785 byte limit.\n\n\n\n"))
          << o.out;
    }
  }
}

TEST(Dm24, VariantsOnTheHost) {
  dm24_app a;
  // mr_b[50] enables DM25 and mr_b[51] enables DM7_30. k runs through all four combinations, bit 0
  // for DM25 and bit 1 for DM7_30.
  a.feeds.link(rec(a.dm[1], "ENABLE"), "mr_b[50]");
  a.feeds.link(rec(a.dm[2], "ENABLE"), "mr_b[51]");
  a.setup();
  ASSERT_TRUE(dm_block_codegen("DM_MANGR", a.mgr));
  ASSERT_TRUE(dm_block_codegen("DM24_MSG", a.dm[0]));
  const std::string host = a.host(
      " start(2);\n"
      " { int k; for (k = 0; k < 4; k++) { mr_b[50] = k & 1; mr_b[51] = k >> 1;\n"
      "   DM24HandlerX1(&src, &out); bytes(0, J1939APgnTxTable[0].DataLength); } }\n");
  // Enabling DM25 raises the flag byte of 100 from 26 to 27 and adds its length 2. SPN 300 appears
  // only while DM7_30 is enabled, growing the message from 8 to 12 bytes. 524287's flag byte goes
  // 250, 251, 254, 255.
  EXPECT_EQ(a.run_c(host),
            "8: 100 0 26 255 255 255 250 255\n"
            "8: 100 0 27 2 255 255 251 255\n"
            "12: 100 0 26 255 255 255 254 255 44 1 28 255\n"
            "12: 100 0 27 2 255 255 255 255 44 1 28 255\n");

  // Without DM25 and DM7_30 one SPN is padded to 8 bytes.
  dm_app b(2, "25", {"DM24_MSG"}, {{{"SPN_ID_1", "100"}}});
  b.setup();
  EXPECT_EQ(j1939_tp_sizes[static_cast<unsigned char>('A')][1], 8);
  ASSERT_TRUE(dm_block_codegen("DM_MANGR", b.mgr));
  ASSERT_TRUE(dm_block_codegen("DM24_MSG", b.dm[0]));
  // A single 4-byte SPN is padded with 255 up to the 8-byte minimum.
  EXPECT_EQ(b.run_c(b.host(" start(2); DM24HandlerX1(&src, &out); bytes(0, 8);\n")),
            "8: 100 0 26 255 255 255 255 255\n");
  EXPECT_EQ(b.compile_check(), "");
}

// A DM25 block of data elements named by WRITE_I blocks W8, W12, W16, W24
// and W32 (their widths), listing the events of the IDs given.
evt::values dm25_values(const std::vector<std::string>& elements, int listed, bool multiple) {
  // SPN k is k for element k. Every listed DTC entry names event ID 14, so the event manager must
  // define that ID.
  evt::values v = {{"#RPTdata", std::to_string(elements.size())}, {"#RPTdtc", std::to_string(listed)},
                   {"LOG_MULT", multiple ? "true" : "FALSE"}};
  for (size_t k = 1; k <= elements.size(); ++k) {
    v["SPN_" + std::to_string(k)] = std::to_string(k);
    v["DATA_" + std::to_string(k)] = elements[k - 1];
  }
  for (int k = 1; k <= listed; ++k) v["ID_" + std::to_string(k)] = "14";
  return v;
}
// Each width gets a WRITE_I block named by its bit count, all with IIN 1.
std::string dm25_widths() {
  std::string s;
  for (int bits : {8, 12, 16, 24, 32})
    s += gen_test::template_block("WRITE_I", "W" + std::to_string(bits), {{"BITS", std::to_string(bits)}, {"IIN", "1"}});
  return s;
}

TEST(Dm25, SizeAndSpnRefusals) {
  // many(n32, last) is n32 32-bit elements plus one more. Twelve W32 and a W16 make 50 bytes per
  // frame.
  const auto many = [](int n32, const std::string& last) {
    std::vector<std::string> v(static_cast<size_t>(n32), "W32");
    v.push_back(last);
    return v;
  };
  evt::values repeated = dm25_values({"W8", "W8", "W8", "W8", "W8"}, 1, false);
  // SPNs 2 and 5 are both set to 100 to trigger the uniqueness refusal.
  repeated["SPN_2"] = repeated["SPN_5"] = "100";
  struct {
    const char* name;
    evt::values dm;
    std::string message;  // "" passes
  } cases[] = {
      {"50 bytes, 33 frames", dm25_values(many(12, "W16"), 33, true),
       "ERROR: In X1 block total size of DM25 message exceeds 1785 byte limit."},
      {"50 bytes, 32 frames", dm25_values(many(12, "W16"), 32, true), ""},
      {"247 bytes", dm25_values(many(61, "W24"), 1, false),
       "ERROR: In X1 block  size of freeze frame associated with DTCs exceeds 251 byte limit."},
      {"246 bytes", dm25_values(many(61, "W16"), 1, false), ""},
      {"repeated SPN", repeated, "Error:  X1 block.Each SPN must be unique,RPT2 and RPT5 are the same."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The event manager defines only ID 14, which dm25_values lists.
    dm_app a(1, "25", {"DM25_MSG"}, {k.dm}, {}, dm25_widths(), {{"ID_1", "14"}});
    auto o = evt::run([&] { a.generate(); });
    if (k.message.empty()) {
      EXPECT_EQ(o.code, -1) << o.out;
    } else {
      EXPECT_EQ(o.code, 2);
      EXPECT_TRUE(has(o.out, "\n\n\n\n" + k.message + "\n\n\n\n")) << o.out;
    }
  }
  // Here the event manager defines only ID 15, so the listed ID 14 must be refused.
  dm_app a(1, "25", {"DM25_MSG"}, {dm25_values({"W8"}, 1, false)}, {}, dm25_widths(), {{"ID_1", "15"}});
  auto o = evt::run([&] { a.generate(); });
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(has(o.out, "ERROR:In " + a.dm[0]->cname + " block ID 14 not found in " + a.em->cname + " block")) << o.out;
}

TEST(Dm25, FramesOnTheHost) {
  for (bool multiple : {false, true}) {
    SCOPED_TRACE(multiple ? "multiple" : "single");
    evt::values v = dm25_values({"W12", "W16"}, 2, multiple);
    v["ID_2"] = "15";
    dm_app a(3, "25", {"DM25_MSG"}, {v}, {}, dm25_widths(),
             {{"ID_1", "14"}, {"SPN_ID_1", "100"}, {"FMI_ID_1", "3"}, {"ID_2", "15"}});
    a.feeds.link(rec(a.block("W12"), "IIN"), "mr_i[60]");
    a.feeds.link(rec(a.block("W16"), "IIN"), "mr_i[61]");
    a.generate();
    EXPECT_EQ(count_of(a.text("tmp_hdr.h"), "#define DM25_ACTIVE  2\n"), 1);
    const std::string host = a.host(
        rec(a.net, "ACTIVE").value + " = TRUE; " + rec(a.em, "INITDONE").value + " = TRUE; start(3);\n"
        " { static int id_[3] = {14, 15, 16}; J1939DmMgrMGR.pEventMgrID_ = id_; }\n"
        " EE_InitX1 = TRUE; mr_i[60] = 0xABC; mr_i[61] = 0x1234;\n"
        " task(); DM25HandlerX1(&src, &out); bytes(0, 8);\n"
        " mem[0].inputNum = 1; mem[0].status.active = TRUE; mem[0].numEvents = 2;\n"
        " task(); mr_i[60] = 0; task(); DM25HandlerX1(&src, &out); bytes(0, 9);\n"
        " mem[0].inputNum = 0; task(); DM25HandlerX1(&src, &out); bytes(0, 8);\n");
    // Elements of 12 and 16 bits little-endian at offsets 0 and 2, kept
    // while the event stays; gone with it.
    EXPECT_EQ(a.run_c(host),
              "8: 0 0 0 0 0 255 255 255\n"
              "9: 8 100 0 3 2 188 10 52 18\n"
              "8: 0 0 0 0 0 255 255 255\n");
    EXPECT_EQ(a.compile_check(), "");
  }
}
