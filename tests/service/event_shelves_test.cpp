// The event-shelf and freeze-frame access functions of the service tools.
#include <gtest/gtest.h>

#include "can/can_fixture.h"
#include "core/app_builder.h"
#include "gen_fixture.h"
#include "service/event_shelves.h"
#include "service/hmi_points.h"

namespace {

using gen_test::has;

// An event manager E of 40 events that keeps 25, a DM_MANGR D naming it with
// the DM25 block F, whose data elements are 30, 50 and 60 bytes long.
void shelf_app(gen_fixture& g, const char* dm25_enable) {
  // Adds the shared RATEGRP to a block's value set.
  const gen_test::values rg{{"RATEGRP", "\"10\""}};
  auto with = [&](gen_test::values v) {
    v.insert(rg.begin(), rg.end());
    return v;
  };
  // RPTin 40 gives E 40 events, and MAX_EVENTS keeps 25 of them. The WRITE_I widths of 240, 400
  // and 480 bits give data elements of 30, 50 and 60 bytes.
  g.read(gen_test::template_block("EVENT_MGR", "E", with({{"MAX_EVENTS", "25"}}), {{"RPTin", 40}}) +
         gen_test::template_block("DM_MANGR", "D", with({{"EVENT_MGR", "E"}, {"DM_MSG_1", "F"}})) +
         gen_test::template_block("DM25_MSG", "F",
                                  with({{"ENABLE", dm25_enable}, {"DATA_1", "W1"}, {"DATA_2", "W2"}, {"DATA_3", "W3"}}),
                                  {{"RPTdtc", 2}, {"RPTdata", 3}}) +
         gen_test::template_block("WRITE_I", "W1", {{"BITS", "240"}}) +
         gen_test::template_block("WRITE_I", "W2", {{"BITS", "400"}}) +
         gen_test::template_block("WRITE_I", "W3", {{"BITS", "480"}}));
}

// Puts an HMI point on E's HMI_VAL. Only with such a point does the access code get a case for E.
void show_event_mgr(gen_fixture& g) {
  hmi_point p;
  p.field = &gen_test::rec(g.block("E"), "HMI_VAL");
  hmi_point_list.push_back(p);
}

}  // namespace

TEST(EventShelves, EventAndFreezeFrameCases) {
  gen_fixture g;
  shelf_app(g, "true");
  show_event_mgr(g);
  gen_event_shelf_access();
  const std::string vlsp = g.file("tmp_vlsp.c");
  // EventMgrSize returns MAX_EVENTS, 25, for E's case 1 and 0 for any other manager.
  EXPECT_TRUE(has(vlsp, "   switch(iEventMgr & 0xFF)\n      {\n      case 1:  return 25;\n      default: return 0;\n"));
  const std::string e = g.block("E")->cname, f = g.block("F")->cname;
  EXPECT_TRUE(has(vlsp, "      case 1:  EventMgrShelf" + e + " = 0; break;\n"));
  // Event IDs are accepted from 1 up to the 40 event rows.
  EXPECT_TRUE(has(vlsp, "            if ((eventID > 0)&& (eventID <= 40))\n"));
  // Without a REAL_TIME input, no derate time is written.
  EXPECT_FALSE(has(vlsp, "pTimeUntilDerate = (")) << "no clock connected";
  EXPECT_TRUE(has(vlsp, "   switch(iData & 0xFF)\n      {\n      case 1:  return 2;\n"));
  EXPECT_TRUE(has(vlsp, "                QUEventData->DataSize = 90;\n"));
  EXPECT_TRUE(has(vlsp, "                  QUEventData->Data = &J1939DM25RamData_" + f + "[50];\n"));
  EXPECT_TRUE(has(vlsp, "            if ((J1939DM25RamSM_" + f + ".InputNum == DataShelf" + f + ")&&J1939DM25RamSM_" + f +
                            ".EventLatch)\n"));
  EXPECT_TRUE(has(g.file("tmp_hdr.h"), "extern short ReadEventMgrShelf( struct EventMgr Events[], short usShelf,"));
}

// With no HMI point on E, only the function shells and their default branches are generated.
TEST(EventShelves, WithoutEventManagerPointsOnlyTheDefaultCases) {
  gen_fixture g;
  shelf_app(g, "FALSE");
  gen_event_shelf_access();
  const std::string vlsp = g.file("tmp_vlsp.c");
  for (const char* fn : {"short EventMgrSize(INTEGER iEventMgr)\n", "void ResetEventShelfIndex(INTEGER iEventMgr)\n",
                         "short GetNextEventInfo(INTEGER iEventMgr,", "short NumberOfShelves(INTEGER iData)\n",
                         "void ResetDataShelfIndex(INTEGER iData)\n", "void GetNextDataInfo(INTEGER iData, char* pData)\n"})
    EXPECT_TRUE(has(vlsp, fn)) << fn;
  EXPECT_FALSE(has(vlsp, "case 1:"));
  // An empty string means the header's ReadEventMgrShelf declaration compiles against this
  // prototype with no messages.
  EXPECT_EQ(g.compile_check("short ReadEventMgrShelf(struct EventMgr* e, short s, VLBOOLEAN* a, VLBOOLEAN* b, "
                            "VLBOOLEAN* c, INTEGER* d, INTEGER* f, INTEGER* g, INTEGER* h, INTEGER* i, INTEGER* j);"),
            "");
}

// With ENABLE FALSE, F gets no data shelf even though E is shown.
TEST(EventShelves, ADisabledDm25BlockHasNoShelf) {
  gen_fixture g;
  shelf_app(g, "FALSE");
  show_event_mgr(g);
  gen_event_shelf_access();
  EXPECT_FALSE(has(g.file("tmp_vlsp.c"), "DataShelf" + g.block("F")->cname));
  std::string text = "kept";
  // An unknown help name returns 0 and leaves the caller's text as it was.
  EXPECT_EQ(lookup_help_text("x", text), 0);
  EXPECT_EQ(text, "kept");
}

// A whole ZEPH run whose event manager an HMI point shows, with a DM25
// freeze frame on its J1939 network and a clock for the derate time: the
// access functions take the blocks' texts (INITDONE, the two ENABLE
// inputs, DERATE_HRS, REAL_TIME), and the application builds.
TEST(EventShelvesRun, ShelfAccessOfAFullApplicationBuilds) {
  using can_test::block;
  // Two event rows with IDs 13 and 14. Only the first has IN_ and DERATE_ set to TRUE.
  std::vector<app::values> events(2);
  events[0] = {{"ID_", "13"}, {"IN_", "TRUE"}, {"FMI_ID_", "31"}, {"SPN_ID_", "520192"}, {"DERATE_", "TRUE"}};
  events[1] = {{"ID_", "14"}, {"FMI_ID_", "3"}, {"SPN_ID_", "100"}};
  const std::string blocks =
      std::string(app::zeph) + gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
      can_test::port("CAN.PA", "CAN.J") +
      block("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}, {"DM_MANGR", "CAN.MGR"}}, {}, "5") +
      app::name_block("T_NAME", "CAN.CLK", "10", "5000") +
      app::block("EVENT_MGR", "CAN.EM",
                 {{"RATEGRP", "\"10\""}, {"MAX_EVENTS", "25"}, {"REAL_TIME", "CAN.CLK.T_NAME"}, {"DERATE_HRS", "2"}},
                 events) +
      app::block("HMI_PT", "H.EM", {{"RD_SEC", "1"}, {"WR_SEC", "1"}, {"VAR", "CAN.EM.HMI_VAL"}}) +
      block("DM_MANGR", "CAN.MGR", {{"EVENT_MGR", "CAN.EM"}}, {{"RPTmsg", "DM_MSG_", {"CAN.D25"}}}) +
      app::block("WRITE_I", "CAN.W16", {{"BITS", "16"}, {"IIN", "300"}}) +
      block("DM25_MSG", "CAN.D25", {{"ID_1", "14"}, {"SPN_1", "100"}, {"DATA_1", "CAN.W16"}});
  e2e::workdir w;
  w.write("app.CDR", app::file(blocks + app::add_1));
  const e2e::result r = w.run({"app", "AUTORUN"});
  // Exit code 0 means the whole application, including the generated shelf access code, built.
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string vlsp = w.read("tmp_vlsp.c");
  // DERATE_HRS 2 becomes RC_2_0*60*60 seconds, and the time read from the clock's mr_t slot is
  // taken from it.
  EXPECT_TRUE(has(vlsp, "                     *pTimeUntilDerate = (RC_2_0*60*60)-(mr_t[")) << vlsp;
  EXPECT_TRUE(has(vlsp, "            if ((J1939DM25RamSM_")) << vlsp;
  EXPECT_TRUE(has(vlsp, "               if((mr_b[")) << vlsp;
}
