// Whole runs with an event manager, an event-status block and a warning
// lamp: the generated program holds their start-up, EE save and rate-group
// pieces and compiles, on ZEPH with and without SIMULATE; without ZEPH the
// run is refused.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "e2e.h"
#include "gen_fixture.h"

using e2e::contains;

namespace {

std::string event_app(bool zeph, bool xcp = false) {
  std::vector<app::values> events(3);
  events[0] = {{"ID_", "13"}, {"IN_", "TRUE"}, {"PEND_", "5"}};
  events[1] = {{"ID_", "14"}, {"FMI_ID_", "31"}, {"SPN_ID_", "524287"}};
  events[2] = {{"IN_", "SHEET1.FLAG.B_NAME"}};
  // The XCP session sits on CAN port A of the main card, on a J1939 network.
  const std::string xcp_session =
      gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "SHEET1.PA"}}) +
      gen_test::template_block("CAN_PORT", "SHEET1.PA",
                               {{"RATEGRP", "\"10\""}, {"CAN_NTW_1", "SHEET1.J"}, {"XCP_DEF_1", "SHEET1.XCP"}}) +
      gen_test::template_block("J1939_NTW", "SHEET1.J", {{"RATEGRP", "\"10\""}, {"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}) +
      gen_test::template_block("XCP_CAN", "SHEET1.XCP", {});
  return app::file(std::string(zeph ? app::zeph : "") + (xcp ? xcp_session : "") +
                   app::name_block("B_NAME", "SHEET1.FLAG", "10", "TRUE") +
                   app::block("EVENT_MGR", "SHEET1.EM", {{"RATEGRP", "\"10\""}, {"MAX_EVENTS", "2"}}, events) +
                   app::block("EVENT_STAT", "SHEET1.ST", {{"EVENT_MGR", "SHEET1.EM"}, {"COUNT_TYPE", "11"}}) +
                   app::block("MIL", "SHEET1.LAMP",
                              {{"RATEGRP", "\"10\""}, {"EVENT_MGR", "SHEET1.EM.HMI_VAL"}, {"BLINK_1", "TRUE"},
                               {"BLINK_R_1", "500"}}));
}

TEST(EventE2e, ZephRunsWithAndWithoutSimulation) {
  for (bool sim : {false, true}) {
    SCOPED_TRACE(sim ? "SIMULATE" : "ZEPH");
    e2e::workdir w;
    w.write("app.CDR", event_app(true));
    std::vector<std::string> args = {"app", "AUTORUN"};
    if (sim) args.push_back("SIMULATE");
    auto r = w.run(args);
    if (!sim) {
      ASSERT_EQ(r.code, 0) << r.out;
    }
    const std::string init = w.read("tmp_init.c"), vlsp = w.read("tmp_vlsp.c"), ram = w.read("tmp_ram.c");
    std::string blk = w.read("tmp_blk.c");
    EXPECT_TRUE(contains(init, "\nvoid Coder_New_App_ee_init()\n{\n  int ti1;\n   InitEventMgrBlock(EventMgrEEMem"))
        << init;
    EXPECT_TRUE(contains(ram, "const int EventMgrDM1ID"));
    EXPECT_TRUE(contains(ram, "   520617983,\n"));
    EXPECT_TRUE(contains(vlsp, "void Event_Stat("));
    EXPECT_TRUE(contains(blk, "      if((mr_i[")) << blk;
    EXPECT_EQ(contains(vlsp, "void UpdateEventEE()\n   {\n      int TempCnt;\n      DisableUpdateChecksum = TRUE;\n"
                             "      if ("),
              !sim);
    EXPECT_EQ(contains(vlsp, "void UpdateEventEE()\n   {\n   }\n"), sim);
    EXPECT_EQ(contains(blk, "   EventMgrProcessEvents"), sim);
    EXPECT_EQ(contains(ram, "__attribute__ ((section (\"eeSection\")))"), !sim);
    if (sim) {
      EXPECT_TRUE(contains(ram, "const struct time_event MirTosTOD = {0,0};\n"));
      if (r.code != 0) {
        EXPECT_EQ(w.compile_generated(), "");  // the DLL build itself is not ours to judge
      }
    }
  }
}

// With an XCP block, outside simulation, every event manager gets its info
// record and its row of the event HMI table.
TEST(EventE2e, ServiceRowsWithXcp) {
  for (bool xcp : {false, true})
    for (bool sim : {false, true}) {
      SCOPED_TRACE(std::string(xcp ? "XCP" : "no XCP") + (sim ? " SIMULATE" : ""));
      e2e::workdir w;
      w.write("app.CDR", event_app(true, xcp));
      if (xcp) w.write("app.qela2l", "/begin PROJECT\n/end PROJECT\n");  // the editor's A2L, required with XCP
      std::vector<std::string> args = {"app", "AUTORUN"};
      if (sim) args.push_back("SIMULATE");
      auto r = w.run(args);
      if (!sim) {
        ASSERT_EQ(r.code, 0) << r.out;
      }
      const std::string ram = w.read("tmp_ram.c");
      const bool rows = xcp && !sim;
      EXPECT_EQ(contains(ram, "      (float *)&EM_zero, /*DerateHours*/\n      (int *)&EM_zero, /*EMTime*/\n   };\n"), rows);
      // The two levels of the row are the service export's.
      EXPECT_EQ(contains(ram, "XCP_EventMan_St QelEventHmiTable[]=\n{\n   {"), rows);
      EXPECT_EQ(contains(ram, "_info,GetEventMangerData,&mr_i["), rows);
      if (sim && r.code != 0) {
        EXPECT_EQ(w.compile_generated(), "");
      }
    }
}

TEST(EventE2e, RefusedWithoutZeph) {
  e2e::workdir w;
  w.write("app.CDR", event_app(false));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "\n\n\n\nError:  EVENT_MGR block -SHEET1.EM- is not supported in this platform.\n\n\n\n"))
      << r.out;
}

}  // namespace
