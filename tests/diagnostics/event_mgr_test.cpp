// The event manager: its tables and sizes, the identifier checks, the
// pointers of its event rows, several managers in one run, the simulation
// form, and the platform refusals of the event blocks.
#include <string>
#include <vector>

#include "event_fixture.h"

using evt::count_of;
using evt::has;
using evt::rec;

namespace {

// An app holding one EVENT_MGR named EM, with its records slotted from 600, on ZEPH and optionally
// in simulation.
struct one_manager : evt::app {
  ust_block* b = nullptr;
  explicit one_manager(int events, evt::values v = {}, bool simulate = false) : evt::app(true, simulate) {
    read(evt::event_mgr("EM", events, v), {"EM"});
    b = block("EM");
  }
  // Generates the block first and then runs the init-call pass, so each test sees both the tables
  // and the EE init line.
  void gen() {
    gen_event_mgr(b);
    // The EE init file is passed as the callback argument, so the init call lines land in that
    // file.
    for_each_block_of_type(block_tree, "EVENT_MGR", gen_event_mgr_init_call, &f_Coder_New_App_ee_init);
  }
};

// Memory size is the smaller of the event count and MAX_EVENTS, and 25 when MAX_EVENTS is empty.
// So 40 events under 25 give 25 slots, and 3 under 100 give 3. Per-event tables such as InStat,
// the rows, the identifiers and the input loops keep the event count.
TEST(EventMgr, SizesFollowTheEventCountAndTheMemorySize) {
  struct {
    const char* max_events;
    int events, slots;
  } cases[] = {{"25", 40, 25}, {"100", 3, 3}, {"", 2, 2}};  // empty: the default 25
  for (const auto& k : cases) {
    SCOPED_TRACE(k.events);
    one_manager m(k.events, {{"MAX_EVENTS", k.max_events}});
    m.gen();
    const std::string ram = m.text("tmp_ram.c"), init = m.text("tmp_init.c"), code = m.text("code");
    const std::string e = std::to_string(k.events), s = std::to_string(k.slots);
    EXPECT_TRUE(has(ram, "struct EventMgr EventMgrMem" + m.b->name + "[" + s + "];\n"));
    EXPECT_TRUE(has(ram, "struct EventMgr EventMgrEEMem" + m.b->name + "[" + s +
                             "]  __attribute__ ((section (\"eeSection\")));\n"));
    EXPECT_TRUE(has(ram, "struct EventrptStat InStat" + m.b->name + "[" + e + "];\n"));
    // A row with no group and no T_RST points at EM_zero followed by a per-event EMtrst constant,
    // so the count of that pair equals the event count.
    EXPECT_EQ(count_of(ram, "(int*)&EM_zero,  (int*)&EMtrst"), k.events);  // one row per event
    EXPECT_TRUE(has(init, "   for(ti1=0; ti1<" + s + "; ti1++)\n      EventMgrMem"));
    EXPECT_TRUE(has(init, "   for(ti1=0; ti1<" + e + "; ti1++)\n    {\n      InStat"));
    EXPECT_TRUE(has(code, " for (ti1=0;ti1<" + e + ";ti1++) \n"));
    EXPECT_TRUE(has(code, ", Eventrpt" + m.b->name + ", " + s + ", 1, 1);\n"));
    EXPECT_TRUE(has(m.text("tmp_vlsp.c"), "       for (ti1=0; ti1<" + s + "; ti1++)\n          if ((EventMgrMem"));
    // The init call carries INITDONE (608), STATE_CNT (609) and the memory size.
    EXPECT_TRUE(has(m.text("f_Coder_New_App_ee_init"), "InStat" + m.b->name + "," + s + ", &mr_b[608], &mr_i[609], &EventEELoc"));
    // Each identifier table holds every event.
    for (const char* table : {"EventMgrID", "EventMgrKwID", "EventMgrDM1ID"}) {
      // Each table is cut from its head to the next closing line. Every default identifier is 0,
      // so counting the lines that hold 0 counts the events.
      const std::string head = std::string("const int ") + table + m.b->name + "[] =\n   {\n";
      size_t at = ram.find(head);
      ASSERT_NE(at, std::string::npos) << table;
      EXPECT_EQ(count_of(ram.substr(at, ram.find("   };\n", at) - at), "\n   0,"), k.events) << table;
    }
    // Everything must compile, including the EE pieces that compile_check wraps in functions.
    EXPECT_EQ(m.compile_check(), "");
  }
}

// IDs must be 0 or above 12 and unique; K_IDs and (FMI_ID, SPN_ID) pairs must be unique unless 0.
// The first failure stops the run with exit code 2 and prints its message after a common header. A
// passing block returns normally, which shows as code -1.
TEST(EventMgr, IdentifierChecks) {
  const char* const head = "\n\n\n\nERROR:  EVENT_MGR block -- EM  --\n";
  struct {
    const char* name;
    evt::values v;
    std::string message;  // "" when the block passes
  } cases[] = {
      {"duplicate ID names the later event first", {{"ID_2", "13"}, {"ID_5", "13"}},
       "        Each ID must be unique, RPT5 and RPT2 are the same.\n\n\n\n\n"},
      {"ID in the refused range", {{"ID_3", "12"}},
       "        Each ID must be unique and set to 0 or > 12.\n        ID values between 1 and 12 are not allowed.\n"
       "        ID is set to  12.\n\n\n\n\n"},
      {"the range check of an event comes before its duplicate check", {{"ID_1", "5"}, {"ID_2", "5"}},
       "        Each ID must be unique and set to 0 or > 12.\n        ID values between 1 and 12 are not allowed.\n"
       "        ID is set to  5.\n\n\n\n\n"},
      {"duplicate K_ID", {{"K_ID_1", "700"}, {"K_ID_4", "700"}},
       "        Each K_ID must be unique or 0, RPT4 and RPT1 are the same.\n\n\n\n\n"},
      {"duplicate FMI and SPN pair",
       {{"FMI_ID_2", "3"}, {"SPN_ID_2", "190"}, {"FMI_ID_3", "3"}, {"SPN_ID_3", "190"}},
       "        Each (FMI_ID,SPN_ID) combo must be unique or 0,\n        RPT3 and RPT2 are the same.\n\n\n\n\n"},
      {"zeros repeat freely and the same SPN under two FMIs differs",
       {{"ID_1", "13"}, {"ID_4", "14"}, {"FMI_ID_1", "3"}, {"SPN_ID_1", "190"}, {"FMI_ID_2", "4"},
        {"SPN_ID_2", "190"}},
       ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Five events, so the cases can set IDs on events 1 to 5.
    one_manager m(5, k.v);
    auto o = evt::run([&] { m.gen(); });
    if (k.message.empty()) {
      EXPECT_EQ(o.code, -1) << o.out;
    } else {
      EXPECT_EQ(o.code, 2);
      // A duplicate pair is reported later event first, as RPT5 before RPT2.
      EXPECT_EQ(o.out, head + k.message);
    }
  }
}

// The DM1 identifier puts FMI above SPN from bit 24. FMI 31 shifted by 24 is 520093696, and adding
// SPN 524287 gives 520617983; FMI 1 with SPN 0 gives 16777216.
TEST(EventMgr, Dm1IdentifierPacksFmiAboveSpn) {
  one_manager m(2, {{"FMI_ID_1", "31"}, {"SPN_ID_1", "524287"}, {"FMI_ID_2", "1"}, {"SPN_ID_2", "0"}});
  m.gen();
  EXPECT_TRUE(has(m.text("tmp_ram.c"), "const int EventMgrDM1IDEM[] =\n   {\n   520617983,\n   16777216,\n   };\n"));
}

// A row points at a per-event constant where a value is set, and at EM_zero, EM_True or EM_False
// where none is. Linked inputs point at their storage. Constants are numbered from 0, so PEND_1
// becomes EMpendEM0.
TEST(EventMgr, EventRowPointsAtStorageConstantsOrSharedValues) {
  one_manager m(3, {{"IN_1", "true"}, {"IN_2", "1"}, {"PROT_2", "TRUE"}, {"PEND_1", "5"}, {"T_RST_3", "0"}});
  m.feeds.link(rec(m.b, "GROUP_2"), "mr_i[7]");
  m.feeds.link(rec(m.b, "IN_3"), "mr_b[8]");
  m.feeds.link(rec(m.b, "OVER_3"), "mr_b[9]");
  m.gen();
  const std::string ram = m.text("tmp_ram.c");
  EXPECT_TRUE(has(ram,
                  "const struct EventMgrrpt EventrptEM[] = \n{\n"
                  "{(int*)&EMpendEM0,  (int*)&EM_zero,  (int*)&EMtrstEM0,  (int*)&EMerstEM0,  "
                  "(VLBOOLEAN*)&EM_True, (VLBOOLEAN*)&EM_False, (VLBOOLEAN*)&EM_False, (VLBOOLEAN*)&EM_False, "
                  "(VLBOOLEAN*)&EM_False, },\n"
                  "{(int*)&EM_zero,  (int*)&mr_i[7], (int*)&EMtrstEM1,  (int*)&EMerstEM1,  "
                  "(VLBOOLEAN*)&EM_False, (VLBOOLEAN*)&EM_True, (VLBOOLEAN*)&EM_False, (VLBOOLEAN*)&EM_False, "
                  "(VLBOOLEAN*)&EM_False, },\n"
                  "{(int*)&EM_zero,  (int*)&EM_zero,  (int*)&EM_zero,  (int*)&EMerstEM2,  "
                  "(VLBOOLEAN*)&mr_b[8], (VLBOOLEAN*)&EM_False, (VLBOOLEAN*)&EM_False, (VLBOOLEAN*)&EM_False, "
                  "(VLBOOLEAN*)&mr_b[9] },\n"
                  "   };\n"))
      << ram;
  EXPECT_TRUE(has(ram, "const int EMpendEM0 = 5;\nconst int EMtrstEM0 = 2147483647;\n"));
  // Only set values get constants. Event 2 has no PEND and its GROUP is linked to mr_i[7], and
  // event 3's T_RST of 0 points at EM_zero, so none of these names is defined.
  EXPECT_FALSE(has(ram, "EMpendEM1 ="));
  EXPECT_FALSE(has(ram, "EMgroupEM1 ="));
  EXPECT_FALSE(has(ram, "EMtrstEM2 ="));
  EXPECT_EQ(m.compile_check(), "");
}

TEST(EventMgr, TwoManagersShareTheirPrototypesAndConstantsAndNumberInWalkOrder) {
  evt::app a;
  // Read in reverse name order, so B_EM takes slots from 600 and A_EM from 700.
  a.read(evt::event_mgr("B_EM", 2) + evt::event_mgr("A_EM", 3), {"B_EM", "A_EM"});
  ust_block* second = a.block("B_EM");
  ust_block* first = a.block("A_EM");
  std::vector<ust_block*> walk;
  // Collects the managers in the tree's walk order; the thread pass at the end is checked against
  // this order.
  walk_blocks(block_tree, [&](ust_block* b) {
    if (b->tpl && b->type() == "EVENT_MGR") walk.push_back(b);
  });
  ASSERT_EQ(walk.size(), 2u);
  // Coded in the other order than the walk: the numbers still follow the walk.
  gen_event_mgr(walk[1]);
  gen_event_mgr(walk[0]);
  // walk[1] is coded first, yet walk[0] still ends with 0 consumers on HMI_VAL and walk[1] with 1.
  EXPECT_EQ(rec(walk[0], "HMI_VAL").nconsumers, 0);
  EXPECT_EQ(rec(walk[1], "HMI_VAL").nconsumers, 1);
  for_each_block_of_type(block_tree, "EVENT_MGR", gen_event_mgr_init_call, &f_Coder_New_App_ee_init);

  const std::string hdr = a.text("tmp_hdr.h"), ram = a.text("tmp_ram.c"), vlsp = a.text("tmp_vlsp.c");
  // The shared prototypes and constants appear once for both managers. Each manager still gets its
  // own processing function, init call and guarded EE update.
  EXPECT_EQ(count_of(hdr, "extern void InitEventMgrBlock("), 1);
  EXPECT_EQ(count_of(hdr, "extern void EventMgrOverideFault("), 1);
  EXPECT_EQ(count_of(ram, "const int EM_zero = 0;\n"), 1);
  EXPECT_EQ(count_of(ram, "const VLBOOLEAN EM_True = TRUE; //const false for event manager inputs\n"), 1);
  for (ust_block* b : {first, second}) {
    const std::string& c = b->name;
    EXPECT_TRUE(has(vlsp, "void EventMgrProcessEvents" + c + "()\n{\n"));
    EXPECT_TRUE(has(a.text("f_Coder_New_App_ee_init"), "   InitEventMgrBlock(EventMgrEEMem" + c));
    EXPECT_TRUE(has(a.text("f_UpdateEventEE"), "         UpdateEventMgrBlock(EventMgrEEMem" + c));
  }
  EXPECT_EQ(count_of(a.text("f_Coder_New_App_ee_init"), "InitEventMgrBlock"), 2);
  // The EE update holds one guarded save per manager.
  EXPECT_EQ(count_of(a.text("f_UpdateEventEE"), "      if ("), 2);
  EXPECT_EQ(a.compile_check(), "");
  // The thread calls every processing function, in walk order.
  a.g.clear();
  // Runs after the clear above, so tmp_vlsp.c holds only the two processing calls.
  for_each_block_of_type(block_tree, "EVENT_MGR", gen_event_mgr_process_call, nullptr);
  EXPECT_EQ(a.text("tmp_vlsp.c"), "      EventMgrProcessEvents" + walk[0]->name + "();\n      EventMgrProcessEvents" +
                                      walk[1]->name + "();\n");
}

// The rate-group code, the processing function and the EE-save piece of a
// manager whose inputs are all linked.
TEST(EventMgr, RateGroupCodeAndProcessingFunction) {
  // The three cases differ only in the time passed to the reset, log and update calls. Hardware
  // with no clock passes a zero literal, simulation passes MirTosTOD, and a fed REAL_TIME passes
  // the linked clock cell.
  struct {
    bool simulate;
    bool clock_linked;
    const char* time;
  } cases[] = {{false, false, "(struct time_event){0,0}"}, {true, false, "MirTosTOD"}, {false, true, "mr_t[50]"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.time);
    one_manager m(2, {}, k.simulate);
    if (k.clock_linked) m.feeds.link(rec(m.b, "REAL_TIME"), "mr_t[50]");
    m.gen();
    const std::string code = m.text("code"), vlsp = m.text("tmp_vlsp.c"), ram = m.text("tmp_ram.c");
    const std::string t = k.time;
    // Storage: HMI_VAL 600, FLT_RST 601, PEND_RST 602, PROT_RST 603,
    // DERATED 604, LOG_FLT 605, MIL_STAT 606, EVT_C_1 607, INITDONE 608,
    // STATE_CNT 609, CLEAR 610, CLEAR_NUM 611, EVT_L_1 612.
    const std::string rg =
        std::string(k.simulate ? "   EventMgrProcessEventsEM();\n" : "") +
        "if (mr_b[608])\n{\n"
        " for (ti1=0;ti1<2;ti1++) \n   {\n"
        "   if (InStatEM[ti1].temp_ == InStatEM[ti1].latchtemp_)\n      {\n"
        "      if (InStatEM[ti1].replaced_ == TRUE)\n         {\n"
        "         if (*EventrptEM[ti1].in_ == FALSE)\n            InStatEM[ti1].replaced_ = FALSE;\n         }\n"
        "      else if (*EventrptEM[ti1].over_ == FALSE)\n         InStatEM[ti1].latchtemp_ = *EventrptEM[ti1].in_;\n"
        "      }\n   }\n"
        "   ti1 = 0;\n"
        "   if ((FALSE) && (!EMRstAck.Rst))\n      ti1 |= 1;\n"
        "   if ((FALSE) && (!EMRstAck.Rst_all))\n      ti1 |= 2;\n"
        "   if ((FALSE) && (!EMRstAck.Rst_pend))\n      ti1 |= 4;\n"
        "   if ((mr_i[610]) && (!EMRstAck.Clear))\n      ti1 |= 16;\n"
        "   if (EMDMReset.DM_11)\n   {\n      ti1 |= 32;\n      EMDMReset.DM_11 =0;\n   }\n"
        "   if (EMDMReset.DM_3)\n   {\n      ti1 |= 64;\n      EMDMReset.DM_3 =0;\n   }\n"
        "  if( mr_b[601] || mr_b[602] || mr_b[603])\n     ++mr_i[609];\n"
        "  mr_b[601] = FALSE;\n  mr_b[602] = FALSE;\n  mr_b[603] = FALSE;\n"
        "   if (ti1 != 0)\n"
        "      EventResetManager(EventMgrMemEM,InStatEM,2, ti1, EMRstAck, 0, mr_i[611], &mr_b[601], &mr_b[602], "
        "&mr_b[603],EventMgrIDEM," + t + ",EventrptEM);\n"
        "      EMRstAck.Rst = FALSE;\n      EMRstAck.Rst_all = FALSE;\n      EMRstAck.Rst_pend = FALSE;\n"
        "      EMRstAck.Clear = mr_i[610] =0;\n"
        "      if ((mr_b[605] == TRUE) && (EMRstAck.LogFlt == FALSE))\n          EMRstAck.LogFlt = TRUE;\n"
        "      else\n          mr_b[605] = EMRstAck.LogFlt = FALSE;\n"
        "   EventProcessGroupOutputs(EventMgrMemEM, EventMgrLogGrpOutsEM,EventMgrCurrGrpOutsEM, EventrptEM, 2, 1, 1);\n"
        "}\n";
    // The code runs only after INITDONE (mr_b[608]) is set. Reset requests collect as bits in ti1:
    // 16 from CLEAR, and 32 and 64 from the DM requests. EventResetManager runs only when ti1 is
    // nonzero, and any of the three reset outputs bumps STATE_CNT before they are cleared. In
    // simulation the processing call is placed first.
    EXPECT_EQ(code, rg);
    // Until INITDONE is set, the processing function first initializes from the EE copy; the rest
    // of the work waits until the EE is not busy.
    EXPECT_TRUE(has(vlsp,
                    "    if (mr_b[608] == FALSE)\n"
                    "       InitEventMgrBlock(EventMgrEEMemEM, EventMgrMemEM,InStatEM,2, &mr_b[608], &mr_i[609], "
                    "&EventEELocEM);\n"
                    "    if ((mr_b[608])&&(_SYS_INFO_EE_BUSY==FALSE))\n"));
    EXPECT_TRUE(has(vlsp, "             EventMgrLogFaultRam(EventMgrMemEM, ti1+1, 0, " + t +
                              ", 0, 2,EventrptEM,InStatEM,&mr_i[609], &mr_b[605]);\n"));
    // After fault RAM is updated, a change in STATE_CNT from the last saved global state triggers
    // the EE block update. The comparison runs with interrupts disabled, and the state is restored
    // on both branches.
    EXPECT_TRUE(has(vlsp, "       EventLoopStartEM = EventMgrUpdateFaultRam(EventMgrMemEM,InStatEM, 0, " + t +
                              ", 0, 2,&mr_i[609],EventLoopStartEM,EventrptEM, 0, 0);\n"
                              "/* Generated by blk_eventMgr, Line 639*/\n"
                              "       disable(&ps);\n"
                              "       if (mr_i[609] != EventGlobalStateEM)\n"
                              "       {\n"
                              "          EventGlobalStateEM = mr_i[609];\n"
                              "          restore(ps);\n"
                              "          if (GlobalSerialEEEnable == TRUE)\n"
                              "             UpdateEventMgrBlock(EventMgrEEMemEM, EventMgrMemEM, 2, &EventEELocEM, "
                              "InStatEM);\n"
                              "       }\n"
                              "       else\n"
                              "          restore(ps);\n"
                              "       EventProcessDerateStatus(EventMgrMemEM,EventrptEM,2, RC_0_0, &mr_b[604]);\n"));
    // No semaphore is written; the state comparison is guarded only by disable and restore.
    EXPECT_FALSE(has(vlsp, "Semaphore"));
    EXPECT_EQ(m.text("f_UpdateEventEE"),
              "      if (mr_b[608] == TRUE)//do not save until init is done\n      {\n"
              "         UpdateEventMgrBlock(EventMgrEEMemEM, EventMgrMemEM, 2, &EventEELocEM, InStatEM);\n      }\n");
    // The EE memory goes into eeSection only outside simulation. In simulation the zero clock
    // constant MirTosTOD is written once instead.
    EXPECT_EQ(has(ram, "__attribute__"), !k.simulate);
    EXPECT_EQ(count_of(ram, "const struct time_event MirTosTOD = {0,0};\n"), k.simulate ? 1 : 0);
    EXPECT_EQ(m.compile_check(), "");
  }
}

// Two simulated managers share one MirTosTOD definition and one declaration, but each gets its own
// processing call in the rate-group code.
TEST(EventMgr, SimulationWritesTheClockConstantOnce) {
  evt::app a(true, true);
  a.read(evt::event_mgr("EM1", 1) + evt::event_mgr("EM2", 1), {"EM1", "EM2"});
  gen_event_mgr(a.block("EM1"));
  gen_event_mgr(a.block("EM2"));
  EXPECT_EQ(count_of(a.text("tmp_ram.c"), "MirTosTOD = {0,0};"), 1);
  EXPECT_EQ(count_of(a.text("tmp_hdr.h"), "extern const struct time_event MirTosTOD;\n"), 1);
  EXPECT_EQ(count_of(a.text("code"), "EventMgrProcessEvents"), 2);
  EXPECT_EQ(a.compile_check(), "");
}

// Without ZEPH each event block type stops with exit code 2 and the platform error naming the
// block, and writes nothing to tmp_ram.c.
TEST(EventBlocks, RefusedWithoutZeph) {
  struct {
    const char* type;
    void (*gen)(ust_block*);
  } cases[] = {{"EVENT_MGR", gen_event_mgr}, {"EVENT_STAT", gen_event_stat}, {"MIL", gen_mil}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.type);
    // false turns ZEPH off; read sets the platform flag again from it after reading.
    evt::app a(false);
    a.read(evt::event_mgr("EM", 1) +
               gen_test::template_block(k.type, "BLK", {{"RATEGRP", "\"10\""}, {"EVENT_MGR", "EM"}}),
           {"EM", "BLK"});
    ust_block* b = std::string(k.type) == "EVENT_MGR" ? a.block("EM") : a.block("BLK");
    // The MIL is linked to EM's HMI_VAL so that its input is connected as in a working app.
    if (std::string(k.type) == "MIL") gen_fixture::link(rec(b, "EVENT_MGR"), rec(a.block("EM"), "HMI_VAL"), "mr_b[600]");
    auto o = evt::run([&] { k.gen(b); });
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, "\n\n\n\nError:  " + std::string(k.type) + " block -" + b->name +
                         "- is not supported in this platform.\n\n\n\n");
    // The refusal comes before any RAM text is written.
    EXPECT_EQ(a.text("tmp_ram.c"), "");
  }
}

}  // namespace
