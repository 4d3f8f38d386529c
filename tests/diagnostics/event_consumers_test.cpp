// The consumers of an event manager: EVENT_STAT and its Event_Stat function
// run on the host, the MIL lamp code run on the host and its flash
// sequence, the service records of the event managers, and the lookups of
// the manager a block names or is fed by.
#include <string>

#include "event_fixture.h"

using evt::count_of;
using evt::has;
using evt::rec;

namespace {

// Writes an EVENT_STAT block from its template that names its manager by block name and counts
// type 11 unless the caller gives another type.
std::string event_stat(const std::string& name, const std::string& manager, const std::string& type = "11") {
  return gen_test::template_block("EVENT_STAT", name, {{"EVENT_MGR", manager}, {"COUNT_TYPE", type}});
}
// Writes a MIL block in the 10 ms rate group. The lamp code adds 10 to TEMP_TIME on each pass, so
// the blink timings below depend on this group.
std::string mil(const std::string& name, evt::values v = {}) {
  v.emplace("RATEGRP", "\"10\"");
  return gen_test::template_block("MIL", name, v);
}

// Splices Event_Stat and its declarations into a host program with a five-slot memory and prints
// the count for each type from 0 through 12. Types 0 and 12 come back as -1, and each type from 1
// to 11 gets a count taken from the three used slots.
TEST(EventStat, CountsOfEachTypeOnTheHost) {
  evt::app a;
  // EM's records take slots from 600 and ST's from 700. MAX_EVENTS 5 above three events makes the
  // memory five slots long, which is the size main passes to Event_Stat.
  a.read(evt::event_mgr("EM", 3, {{"MAX_EVENTS", "5"}}) + event_stat("ST", "EM"), {"EM", "ST"});
  // Writes the Event_Stat definition into tmp_vlsp.c and its declaration into tmp_hdr.h, the two
  // texts the host program places before main.
  gen_event_stat(a.block("ST"));
  // Five slots, three used: event 1 active with the lamp, event 2 logged
  // and pending, event 3 logged; event 1 protected, event 2 emission
  // related in group 3.
  const std::string host = "#include \"coder_runtime.h\"\n#include <stdio.h>\n" + a.text("tmp_hdr.h") +
                           a.text("tmp_vlsp.c") +
                           "static VLBOOLEAN t = TRUE, f = FALSE; static int zero = 0, three = 3;\n"
                           "static const struct EventMgrrpt rows[3] = {\n"
                           " {&zero, &zero, &zero, &zero, &f, &t, &f, &f, &f},\n"
                           " {&zero, &three, &zero, &zero, &f, &f, &t, &f, &f},\n"
                           " {&zero, &zero, &zero, &zero, &f, &f, &f, &f, &f}};\n"
                           "int main(void) {\n"
                           " struct EventMgr mem[5] = {{0}};\n"
                           " int type, count;\n"
                           " mem[0].inputNum = 1; mem[0].status.active = TRUE; mem[0].status.mil = TRUE;\n"
                           " mem[1].inputNum = 2; mem[1].status.logged = TRUE; mem[1].status.pending = TRUE;\n"
                           " mem[2].inputNum = 3; mem[2].status.logged = TRUE;\n"
                           " for (type = 0; type <= 12; type++) {\n"
                           "  Event_Stat(mem, rows, 5, type, &count);\n"
                           "  printf(\"%d:%d \", type, count);\n"
                           " }\n"
                           " return 0;\n"
                           "}\n";
  // Each pair is type:count in loop order; 1:3 counts all three used slots, and 2:1 counts only
  // the active event 1.
  EXPECT_EQ(a.run_c(host), "0:-1 1:3 2:1 3:2 4:1 5:1 6:1 7:1 8:1 9:2 10:3 11:2 12:-1 ");
}

// Two EVENT_STAT blocks on one manager still get one Event_Stat definition and one declaration,
// and nothing in the rate-group code. The thread pass then writes one call per block.
TEST(EventStat, OneFunctionForAllBlocksAndOneThreadCallEach) {
  evt::app a;
  a.read(evt::event_mgr("EM", 40) + event_stat("ST1", "EM") + event_stat("ST2", "EM", "2"), {"EM", "ST1", "ST2"});
  ust_block* s1 = a.block("ST1");
  ust_block* s2 = a.block("ST2");
  // Both blocks are generated before the end pass runs, so the single-definition check covers
  // three generator runs.
  gen_test::gen(s1);
  gen_test::gen(s2);
  for_each_block_of_type(block_tree, "EVENT_STAT", gen_event_stat, nullptr);  // as the service end pass does
  EXPECT_EQ(count_of(a.text("tmp_vlsp.c"), "void Event_Stat("), 1);
  EXPECT_EQ(count_of(a.text("tmp_hdr.h"), "extern void Event_Stat(struct EventMgr valPtr[],const struct EventMgrrpt "
                                          "EventTemp[], int NumEvents, int CountType, int *Count);\n"),
            1);
  // EVENT_STAT writes nothing into the rate-group code; its work is done only through the thread
  // call.
  EXPECT_EQ(a.text("code"), "");
  // Clears the written texts so the next checks see only what the thread pass writes.
  a.g.clear();
  for_each_block_of_type(block_tree, "EVENT_STAT", gen_event_stat_call, nullptr);
  // Both calls pass EM's memory, EM's table and 25: the manager has 40 events, but the default
  // memory size of 25 caps the slots.
  EXPECT_EQ(count_of(a.text("tmp_vlsp.c"), "      Event_Stat(EventMgrMemEM,EventrptEM, 25, "), 2);
  // The second block's call carries its own count type 2 and the address of its COUNT output.
  EXPECT_TRUE(has(a.text("tmp_vlsp.c"), "      Event_Stat(EventMgrMemEM,EventrptEM, 25, 2, &" +
                                            rec(s2, "COUNT").value + ");\n"));
}

// A consumer whose manager cannot be found stops the run with exit code 2 and one error line
// framed by four blank lines on each side. The block generator and its thread callback both behave
// this way.
TEST(EventConsumers, TheManagerMustBeFound) {
  struct {
    const char* name;
    std::string blocks;
    const char* block;
    bool link_to_manager;
    std::string message;
  } cases[] = {
      {"EVENT_STAT naming no block", event_stat("ST", "NOPE"), "ST", false,
       "ERROR:  Block ST: EVENT_MGR names no EVENT_MGR block (\"NOPE\").\n"},
      {"EVENT_STAT naming a block of another type", event_stat("ST", "LAMP") + mil("LAMP"), "ST", false,
       "ERROR:  Block ST: EVENT_MGR names no EVENT_MGR block (\"LAMP\").\n"},
      {"MIL unconnected", mil("LAMP"), "LAMP", false,
       "ERROR:  Block LAMP: EVENT_MGR is not connected to an EVENT_MGR block.\n"},
      {"MIL fed by another type", mil("LAMP") + mil("OTHER"), "LAMP", true,
       "ERROR:  Block LAMP: EVENT_MGR is not connected to an EVENT_MGR block.\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    evt::app a;
    // Only EM and the tested block get storage. LAMP in the second case and OTHER in the fourth
    // are read but get no slots.
    a.read(evt::event_mgr("EM", 1) + k.blocks, {"EM", k.block});
    ust_block* b = a.block(k.block);
    // Ties LAMP's EVENT_MGR input to another MIL block's HMI_VAL. The input is then connected, but
    // not to a manager, and the same error as for an unconnected input must follow.
    if (k.link_to_manager) gen_fixture::link(rec(b, "EVENT_MGR"), rec(a.block("OTHER"), "HMI_VAL"), "mr_b[9]");
    const std::string want = "\n\n\n\n" + k.message + "\n\n\n\n";
    // The generator and its thread callback report alike.
    auto o = evt::run([&] { gen_test::gen(b); });
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, want);
    // The thread callback is chosen by block type, because MIL and EVENT_STAT each have their own.
    auto thread = evt::run([&] {
      if (b->type() == "MIL")
        gen_mil_flash_call("MIL", b, nullptr);
      else
        gen_event_stat_call("EVENT_STAT", b, nullptr);
    });
    EXPECT_EQ(thread.code, 2);
    EXPECT_EQ(thread.out, want);
  }
}

// The MIL block of the 10 ms group on the 5 ms tick, every input linked.
// Storage: HMI_VAL 600, MIL 601, CUR_FLT 602, TOTAL_FLT 603, CUR_MODE 604,
// TEMP_TIME 605.
struct lamp_app : evt::app {
  // The MIL block under test. Its records hold slots from 600 and the manager's records hold slots
  // from 700.
  ust_block* m = nullptr;
  // simulate is passed to the app; the flash test uses it to show that simulation writes no flash
  // code.
  explicit lamp_app(bool simulate = false) : evt::app(true, simulate) {
    read(mil("LAMP") + evt::event_mgr("EM", 30), {"LAMP", "EM"});
    m = block("LAMP");
    // EVENT_MGR is linked to the manager's HMI_VAL, which the connection check in the earlier test
    // requires.
    gen_fixture::link(rec(m, "EVENT_MGR"), rec(block("EM"), "HMI_VAL"), "mr_b[700]");
    const char* const inputs[][2] = {{"SOLID_ON", "mr_b[20]"}, {"BLINK_1", "mr_b[21]"},   {"BLINK_R_1", "mr_i[22]"},
                                     {"BLINK_2", "mr_b[23]"},  {"BLINK_R_2", "mr_i[24]"}, {"FLASH_MODE", "mr_b[25]"},
                                     {"START_FL", "mr_b[26]"}};
    // Each lamp input reads a fixed storage cell, so a host scenario drives the lamp by setting
    // mr_b[20] to mr_b[26] and the two rate integers.
    for (const auto& in : inputs) feeds.link(rec(m, in[0]), in[1]);
  }
};

// Builds the lamp code into a pass function and runs each scenario from cleared storage. It prints
// the passes on which MIL (mr_b[601]) changed, then CUR_MODE, MIL and TEMP_TIME.
TEST(Mil, LampCodeOnTheHost) {
  lamp_app a;
  gen_mil(a.m);
  // TEMP_TIME grows by 10 on each pass and is compared with BLINK_R_1. With a rate of 500 the
  // first toggle comes on pass 51, when 510 exceeds 500.
  EXPECT_TRUE(has(a.text("code"), "      if((mr_i[605]+=10) > mr_i[22])\n"));
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "struct MilSupport LAMP_vars;\n"));
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), "extern struct MilSupport LAMP_vars;\n"));
  // Each scenario: the inputs, the number of passes; printed: the passes
  // on which the lamp toggled, then CUR_MODE, MIL and TEMP_TIME.
  struct {
    const char* setup;
    int passes;
    const char* result;
  } cases[] = {
      {"mr_b[21] = TRUE; mr_i[22] = 500;", 160, "51 102 153 |3 1 70"},
      {"mr_b[21] = TRUE; mr_i[22] = 500; mr_b[23] = TRUE; mr_i[24] = 30;", 8, "4 8 |2 0 0"},
      {"mr_b[26] = TRUE; mr_b[20] = TRUE; mr_b[21] = TRUE; mr_i[605] = 7;", 3, "|1 0 7"},
      {"mr_b[20] = TRUE; mr_b[23] = FALSE; mr_i[605] = 7;", 1, "1 |4 1 7"},
      {"mr_b[20] = TRUE; LAMP_vars.Flashing = TRUE; mr_i[605] = 7;", 2, "|0 0 7"},
      {"mr_b[601] = TRUE; mr_i[605] = 7; mr_i[604] = 3;", 1, "1 |0 0 0"},
  };
  std::string scenarios, expected;
  for (const auto& k : cases) {
    // Storage and the Flashing flag are cleared before each scenario so that no state carries from
    // one scenario into the next. sizeof works here because the host defines the arrays with a
    // fixed length.
    scenarios += " memset(mr_b, 0, sizeof mr_b); memset(mr_i, 0, sizeof mr_i); LAMP_vars.Flashing = FALSE;\n " +
                 std::string(k.setup) + "\n run(" + std::to_string(k.passes) + ");\n";
    // In the first case TEMP_TIME restarts after each toggle. Passes 51, 102 and 153 toggle, seven
    // more passes leave 70, and three toggles leave MIL on in mode 3. In the second case BLINK_2
    // at rate 30 wins over BLINK_1 and toggles every 4 passes in mode 2.
    expected += std::string(k.result) + "\n";
  }
  const std::string host = "#include \"coder_runtime.h\"\n#include <stdio.h>\n#include <string.h>\n"
                           "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000];\n" +
                           a.text("tmp_hdr.h") + a.text("tmp_ram.c") +
                           "static void pass(void) {\n" + a.text("code") +
                           "}\n"
                           "static void run(int n) {\n"
                           " int i; VLBOOLEAN last;\n"
                           " for (i = 1; i <= n; i++) { last = mr_b[601]; pass(); if (mr_b[601] != last) printf(\"%d \", i); }\n"
                           " printf(\"|%d %d %d\\n\", mr_i[604], mr_b[601], mr_i[605]);\n"
                           "}\n"
                           "int main(void) {\n" +
                           scenarios + " return 0;\n}\n";
  // START_FL gives mode 1 and leaves the lamp and the timer alone. SOLID_ON lights the lamp on
  // pass 1 in mode 4, but Flashing holds mode 0. With no input a lit lamp goes off and TEMP_TIME
  // returns to 0.
  EXPECT_EQ(a.run_c(host), expected);
}

// On hardware the flash call writes FlashMilBlockOutput, guarded by CUR_MODE 1 or Flashing;
// otherwise it clears the lamp value and both fault counts. 25 is the slot count of 30 events
// under the default cap.
TEST(Mil, FlashSequenceInTheThread) {
  lamp_app a;
  gen_mil_flash_call("MIL", a.m, nullptr);
  EXPECT_EQ(a.text("tmp_vlsp.c"),
            "      if ((mr_i[604] == 1) || (LAMP_vars.Flashing == TRUE))  //Flash the codes stored in the LOG \n"
            "      {\n"
            "         FlashMilBlockOutput(EventMgrMemEM, &mr_b[601], &mr_i[602], &mr_i[603], 25, EventMgrIDEM, "
            "&LAMP_vars, mr_b[25]);\n"
            "      }\n"
            "      else\n"
            "      {\n"
            "         LAMP_vars.Value = 0;\n"
            "         mr_i[602] = mr_i[603] = 0;\n"
            "      }\n");
  // The FlashMilBlockOutput declaration is written exactly once.
  EXPECT_EQ(count_of(a.text("tmp_hdr.h"), "extern void FlashMilBlockOutput("), 1);

  // With SIMULATE the flash callback writes nothing to either file.
  lamp_app sim(true);
  gen_mil_flash_call("MIL", sim.m, nullptr);
  EXPECT_EQ(sim.text("tmp_vlsp.c") + sim.text("tmp_hdr.h"), "");
}

// Each case checks a manager's XCP info record and HMI table row. Unset or constant DERATE_HRS and
// REAL_TIME point at EM_zero or a per-manager constant, with HasRealTimeInfo 0. When both are
// linked, the record points at storage, with the clock at its .sec field, and HasRealTimeInfo is
// 1.
TEST(EventMgrService, InfoRecordAndTableRow) {
  struct {
    const char* name;
    evt::values v;
    const char* derate_link;
    const char* clock_link;
    const char* lines;
  } cases[] = {
      {"constants", {{"DERATE_HRS", "2.5"}}, nullptr, nullptr,
       "      0,  /*HasRealTimeInfo*/\n"
       "      (float *)&EMdhEM, /*DerateHours*/\n"
       "      (int *)&EM_zero, /*EMTime*/\n"},
      {"zero constants", {}, nullptr, nullptr,
       "      0,  /*HasRealTimeInfo*/\n"
       "      (float *)&EM_zero, /*DerateHours*/\n"
       "      (int *)&EM_zero, /*EMTime*/\n"},
      {"clock constant", {{"REAL_TIME", "5"}}, nullptr, nullptr,
       "      0,  /*HasRealTimeInfo*/\n"
       "      (float *)&EM_zero, /*DerateHours*/\n"
       "      (int *)&EMrtEM, /*EMTime*/\n"},
      {"linked", {}, "mr_r[40]", "mr_t[41]",
       "      1,  /*HasRealTimeInfo*/\n"
       "      (float *)&mr_r[40], /*DerateHours*/\n"
       "      (int *)&mr_t[41].sec, /*EMTime*/\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    evt::app a;
    a.read(evt::event_mgr("EM", 40, k.v), {"EM"});
    ust_block* b = a.block("EM");
    if (k.derate_link) a.feeds.link(rec(b, "DERATE_HRS"), k.derate_link);
    if (k.clock_link) a.feeds.link(rec(b, "REAL_TIME"), k.clock_link);
    gen_event_mgr(b);
    // HMI_VAL's kind and bit position are set before the info and row generators run; the row is
    // expected to begin with 3 and 5.
    rec(b, "HMI_VAL").kind = 3;
    rec(b, "HMI_VAL").set_bitpos(0x10005);  // a 16-bit level
    gen_event_mgr_xcp_info("EVENT_MGR", b, nullptr);
    // The table head and close are printed here so that the single row sits inside a complete
    // array and the file still compiles.
    f_ram.print("XCP_EventMan_St QelEventHmiTable[]=\n{\n");
    gen_event_mgr_hmi_row("EVENT_MGR", b, nullptr);
    f_ram.print("};\n");
    const std::string ram = a.text("tmp_ram.c");
    // pStateCount points at EM's integer slot 609, and MaxEvents is 25, the default cap with 40
    // events.
    EXPECT_TRUE(has(ram, std::string("   XCP_EventMan_info_St EM_info =\n   {\n      0, /*index*/\n      0, /*bytes*/\n"
                                     "      0, /*pData*/\n      (uint8 *) &EventMgrMemEM, /*pEventData*/\n"
                                     "      (uint8 *) &EventrptEM, /*pEventRepeat*/\n"
                                     "      (int *) &mr_i[609], /*pStateCount*/\n      25,  /*MaxEvents*/\n") +
                             k.lines + "   };\n"))
        << ram;
    EXPECT_TRUE(has(ram, "   {3 ,5 ,&EM_info,GetEventMangerData,&mr_i[610],&mr_i[611]},\n"));
    // Compiles everything written for the case, so each pointer cast has to fit the declared
    // types.
    EXPECT_EQ(a.compile_check(), "");
  }
}

}  // namespace
