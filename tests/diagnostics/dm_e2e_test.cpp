// Whole runs with a J1939 network whose DM_MANGR reports an event manager:
// the DM blocks are claimed, their rows, handler tables and task code land
// in the generated program, and it compiles.
#include <gtest/gtest.h>

#include <string>

#include "can/can_fixture.h"
#include "core/app_builder.h"
#include "e2e.h"

using e2e::contains;

namespace {

using can_test::block;

std::string main_card(const app::values& ports) { return gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", ports); }

// A ZEPH application with one J1939 network on port A whose manager lists
// the given DM blocks (name, type, values).
struct dm_entry {
  std::string name, type;
  app::values v;
};
std::string dm_app(const std::vector<dm_entry>& dms, const app::values& mgr = {}) {
  std::vector<std::string> names;
  std::string blocks;
  for (const auto& d : dms) {
    names.push_back(d.name);
    blocks += block(d.type, d.name, d.v);
  }
  std::vector<app::values> events(3);
  events[0] = {{"ID_", "13"}, {"IN_", "TRUE"}, {"FMI_ID_", "31"}, {"SPN_ID_", "520192"}};
  events[1] = {{"ID_", "14"}, {"FMI_ID_", "3"}, {"SPN_ID_", "100"}};
  events[2] = {{"ID_", "15"}};
  app::values m = {{"EVENT_MGR", "CAN.EM"}, {"MIL_STATUS", "TRUE"}};
  for (const auto& [k, v] : mgr) m[k] = v;
  return std::string(app::zeph) + main_card({{"CAN_01", "CAN.PA"}}) + can_test::port("CAN.PA", "CAN.J") +
         block("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}, {"DM_MANGR", "CAN.MGR"}}) +
         app::block("EVENT_MGR", "CAN.EM", {{"RATEGRP", "\"10\""}, {"MAX_EVENTS", "25"}}, events) +
         block("DM_MANGR", "CAN.MGR", m, {{"RPTmsg", "DM_MSG_", names}}) +
         blocks + app::add_1;
}

std::vector<dm_entry> every_type() {
  return {{"CAN.D1", "DM1_MSG", {}},   {"CAN.D2", "DM2_MSG", {}},   {"CAN.D3", "DM3_MSG", {}},
          {"CAN.D5", "DM5_MSG", {}},   {"CAN.D6", "DM6_MSG", {}},   {"CAN.D11", "DM11_MSG", {}},
          {"CAN.D12", "DM12_MSG", {}}, {"CAN.D19", "DM19_MSG", {{"CAL_ID", "\"CAL1\""}, {"CVN", "1234"}}},
          {"CAN.D23", "DM23_MSG", {}}, {"CAN.D27", "DM27_MSG", {}}, {"CAN.D28", "DM28_MSG", {}},
          {"CAN.D29", "DM29_MSG", {}}, {"CAN.D32", "DM32_MSG", {}}};
}

TEST(DmE2e, EveryListedTypeIsCodedAndCompiles) {
  for (bool sim : {false, true}) {
    SCOPED_TRACE(sim ? "SIMULATE" : "ZEPH");
    e2e::workdir w;
    w.write("app.CDR", app::file(dm_app(every_type())));
    std::vector<std::string> args = {"app", "AUTORUN"};
    if (sim) args.push_back("SIMULATE");
    e2e::result r = w.run(args);
    if (!sim) {
      ASSERT_EQ(r.code, 0) << r.out;
    } else if (r.code != 0) {
      EXPECT_EQ(w.compile_generated(), "");  // the simulation build is not ours to judge
    }
    EXPECT_FALSE(contains(r.out, "Unrecognized")) << r.out;
    const std::string init = w.read("tmp_init.c"), ram = w.read("tmp_ram.c"), blk = w.read("tmp_blk.c"),
                      vlsp = w.read("tmp_vlsp.c");
    // The manager's list in order: slots 0.., three events give 14 bytes.
    EXPECT_TRUE(contains(init, " J1939APgnTxTable[0].Pgn = 0xFECA;\n J1939APgnTxTable[0].DataLength = 14;\n"));
    EXPECT_TRUE(contains(init, " J1939APgnTxTable[5].Pgn = 65235;\n"));
    EXPECT_TRUE(contains(init, " J1939APgnTxTable[12].Pgn = 0xA200;\n J1939APgnTxTable[12].DataLength = 24;\n"));
    EXPECT_TRUE(contains(init, "J1939DmMgrCAN_MGR_"));
    EXPECT_TRUE(contains(init, ".EventMgrRamSize = 3;\n"));
    // The handler table names the handlers the blocks wrote.
    EXPECT_TRUE(contains(ram, "J1939APgnTxFlashHandlers[] = {\n{/* DM1 */0,0,DM1HandlerCAN_D1_"));
    for (const char* h : {"DM1Handler", "DM2Handler", "DM3Handler", "DM5Handler", "DM6Handler", "DM11Handler",
                          "DM12Handler", "DM19Handler", "DM23Handler", "DM27Handler", "DM28Handler", "DM29Handler",
                          "DM32Handler"})
      EXPECT_TRUE(contains(vlsp, std::string("uint8 ") + h)) << h;
    EXPECT_TRUE(contains(blk, "if((TimerCAN_D1_")) << blk;
    EXPECT_TRUE(contains(blk, ")>=(1000/10))\n"));
    EXPECT_TRUE(contains(blk, "pEventMgr->J1939DmLampBytes|=0x40;"));
    // The largest message sizes the port's transport buffer: 2 + 4 x 3 or
    // DM32's 24 bytes.
    EXPECT_TRUE(contains(ram, " uint8 j1939app_buff_txCAN_J_")) << ram;
    EXPECT_TRUE(contains(ram, "[2][24];\n"));
  }
}

TEST(DmE2e, DisabledManagerWritesNothing) {
  e2e::workdir w;
  w.write("app.CDR", app::file(dm_app(every_type(), {{"ENABLE", "FALSE"}})));
  e2e::result r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(contains(r.out, "Unrecognized")) << r.out;
  EXPECT_FALSE(contains(w.read("tmp_init.c"), "J1939DmMgr"));
  EXPECT_FALSE(contains(w.read("tmp_vlsp.c"), "Handler"));
  EXPECT_TRUE(contains(w.read("tmp_ram.c"), "J1939APgnTxFlashHandlers[] = {\n{/* null */0,0,0},\n};\n"));
}

TEST(DmE2e, TwoOfOneTypeInAListEndTheRun) {
  e2e::workdir w;
  w.write("app.CDR", app::file(dm_app({{"CAN.D1", "DM1_MSG", {}}, {"CAN.D1B", "DM1_MSG", {}}})));
  e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "\n\n\n\n\n\n\nERROR:  DM1_MSG: already defined in CAN_MGR_")) << r.out;
}

}  // namespace
