// The latched-alarm access functions and the event lines of the service tools.
#include <gtest/gtest.h>

#include "gen_fixture.h"
#include "service/latch_ae_events.h"

namespace {

using gen_test::has;

// A LATCH_AE block of three events, number 4, every output and internal
// record on a slot.
ust_block* latch(gen_fixture& g, gen_test::values v) {
  // RATEGRP is always set. RPT 3 gives three events, and number 4 becomes the case label in the
  // access switch.
  v["RATEGRP"] = "\"10\"";
  g.read(gen_test::template_block("LATCH_AE", "B", v, {{"RPT", 3}}));
  ust_block* b = g.block("B");
  gen_test::give_slots(b, 600, [](const ust_fld& f) { return gen_test::owns_storage(f); });
  b->latch_ae_num() = 4;
  return b;
}

// These are the declarations the generated access code refers to, so compile_check can build it
// alone.
const char* const latch_decls =
    "unsigned short B_nIndex[3]; struct { struct time_event* alarmTime; } B_lPtr[3];";

}  // namespace

TEST(LatchAeAccess, CasesAndSystemAlarmPositions) {
  struct {
    const char* rst;
    const char* ackn;
    bool clock;
    std::vector<std::string> present, absent;
  } cases[] = {
      // Only ACKN: the acknowledge time is position 2 and reports n + 3.
      {"FALSE", "TRUE", true,
       {"         if ((index <= 2) && (mr_t[", "            *pEventID   = 6;\n", "++iNumActiveEvents;\n"},
       {"//RST_TIME", "//LATCH_R_TM"}},
      {"TRUE", "TRUE", true, {"*pEventID   = 4;\n", "*pEventID   = 5;\n", "*pEventID   = 6;\n"}, {}},
      // Without a connected clock no system alarms.
      {"TRUE", "TRUE", false, {"      case 4:\n"}, {"*pEventID   =", "++numSystemAlarms"}},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    ust_block* b = latch(g, {{"RST", c.rst}, {"ACKN", c.ackn}});
    gen_test::feeds fd;
    // Links REAL_TIME to mr_t[9] as the connected clock.
    if (c.clock) fd.link(gen_test::rec(b, "REAL_TIME"), "mr_t[9]");
    gen_latch_ae_access();
    const std::string vlsp = g.file("tmp_vlsp.c");
    EXPECT_TRUE(has(vlsp, "   switch(iLatchAE & 0xFF)\n      {\n      case 4:\n         for (iNumActiveEvents=0; "
                          "iNumActiveEvents < 3; ++iNumActiveEvents)\n"))
        << vlsp;
    for (const auto& p : c.present) EXPECT_TRUE(has(vlsp, p)) << p << "\n" << vlsp;
    for (const auto& a : c.absent) EXPECT_FALSE(has(vlsp, a)) << a;
    EXPECT_EQ(g.compile_check(latch_decls), "");
  }
}

TEST(LatchAeAccess, ABlockWithoutAlarmsAndEventsGetsNoCase) {
  // AE_ENABLE is read without regard to case. Both spellings turn off the case and the state
  // handle row.
  for (const char* v : {"FALSE", "false"}) {
    gen_fixture g;
    ust_block* b = latch(g, {{"AE_ENABLE", v}});
    EXPECT_FALSE(latch_ae_events_enabled(b));
    gen_latch_ae_access();
    EXPECT_FALSE(has(g.file("tmp_vlsp.c"), "case 4:"));
    write_latch_ae_sid_events(b);
    EXPECT_EQ(g.file("tmp_init.c"), "") << "no state handle row";
  }
  gen_fixture g;
  EXPECT_TRUE(latch_ae_events_enabled(latch(g, {{"AE_ENABLE", "true"}})));
}

TEST(LatchAeAccess, SeveritiesAndCommandLines) {
  gen_fixture g;
  ust_block* b = latch(g, {{"SEV_1", "700"}, {"SEV_2", "0"}, {"SEV_3", "0"}, {"BASE_SEV", "0"}});
  std::vector<ust_fld>* events = nullptr;
  // The record whose template kind is 1 holds the event rows as its sub-fields.
  for (auto& f : b->flds)
    if (f.tpl && f.tpl->kind == 1) events = &f.sub;
  ASSERT_NE(events, nullptr);
  const std::vector<ust_fld>& rpt = *events;
  // SEV_1 comes back as its own text, 700.
  EXPECT_EQ(latch_ae_event_severity(rpt, 0, b->flds), "700");
  // Event index 2 is the third event, so its line names SEL_3 and IN_3 and ends with severity 500.
  EXPECT_EQ(latch_ae_event_line(rpt, 2, b->flds, b), "B.SEL_3,B.IN_3,,500");
  EXPECT_EQ(latch_ae_block_line(b, "Reset command activated"), "B,Reset command activated,,1");
}
