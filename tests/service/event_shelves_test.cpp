// The event-shelf and freeze-frame access functions of the service tools.
#include <gtest/gtest.h>

#include "gen_fixture.h"
#include "service/event_shelves.h"
#include "service/hmi_points.h"

namespace {

using gen_test::has;

// An event manager E of 40 events that keeps 25, a DM_MANGR D naming it with
// the DM25 block F, whose data elements are 30, 50 and 60 bytes long.
void shelf_app(gen_fixture& g, const char* dm25_enable) {
  const gen_test::values rg{{"RATEGRP", "\"10\""}};
  auto with = [&](gen_test::values v) {
    v.insert(rg.begin(), rg.end());
    return v;
  };
  g.read(gen_test::template_block("EVENT_MGR", "E", with({{"MAX_EVENTS", "25"}}), {{"RPTin", 40}}) +
         gen_test::template_block("DM_MANGR", "D", with({{"EVENT_MGR", "E"}, {"DM_MSG_1", "F"}})) +
         gen_test::template_block("DM25_MSG", "F",
                                  with({{"ENABLE", dm25_enable}, {"DATA_1", "W1"}, {"DATA_2", "W2"}, {"DATA_3", "W3"}}),
                                  {{"RPTdtc", 2}, {"RPTdata", 3}}) +
         gen_test::template_block("WRITE_I", "W1", {{"BITS", "240"}}) +
         gen_test::template_block("WRITE_I", "W2", {{"BITS", "400"}}) +
         gen_test::template_block("WRITE_I", "W3", {{"BITS", "480"}}));
}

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
  EXPECT_TRUE(has(vlsp, "   switch(iEventMgr & 0xFF)\n      {\n      case 1:  return 25;\n      default: return 0;\n"));
  const std::string e = g.block("E")->cname, f = g.block("F")->cname;
  EXPECT_TRUE(has(vlsp, "      case 1:  EventMgrShelf" + e + " = 0; break;\n"));
  EXPECT_TRUE(has(vlsp, "            if ((eventID > 0)&& (eventID <= 40))\n"));
  EXPECT_FALSE(has(vlsp, "pTimeUntilDerate = (")) << "no clock connected";
  EXPECT_TRUE(has(vlsp, "   switch(iData & 0xFF)\n      {\n      case 1:  return 2;\n"));
  EXPECT_TRUE(has(vlsp, "                QUEventData->DataSize = 90;\n"));
  EXPECT_TRUE(has(vlsp, "                  QUEventData->Data = &J1939DM25RamData_" + f + "[50];\n"));
  EXPECT_TRUE(has(vlsp, "            if ((J1939DM25RamSM_" + f + ".InputNum == DataShelf" + f + ")&&J1939DM25RamSM_" + f +
                            ".EventLatch)\n"));
  EXPECT_TRUE(has(g.file("tmp_hdr.h"), "extern short ReadEventMgrShelf( struct EventMgr Events[], short usShelf,"));
}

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
  EXPECT_EQ(g.compile_check("short ReadEventMgrShelf(struct EventMgr* e, short s, VLBOOLEAN* a, VLBOOLEAN* b, "
                            "VLBOOLEAN* c, INTEGER* d, INTEGER* f, INTEGER* g, INTEGER* h, INTEGER* i, INTEGER* j);"),
            "");
}

TEST(EventShelves, ADisabledDm25BlockHasNoShelf) {
  gen_fixture g;
  shelf_app(g, "FALSE");
  show_event_mgr(g);
  gen_event_shelf_access();
  EXPECT_FALSE(has(g.file("tmp_vlsp.c"), "DataShelf" + g.block("F")->cname));
  std::string text = "kept";
  EXPECT_EQ(lookup_help_text("x", text), 0);
  EXPECT_EQ(text, "kept");
}
