// Whole runs with a J1939 network whose DM_MANGR reports an event manager:
// the DM blocks are claimed, their rows, handler tables and task code land
// in the generated program, and it compiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "can/can_fixture.h"
#include "core/app_builder.h"
#include "e2e.h"

using e2e::contains;

namespace {

// The number stands alone in the text: not inside a longer number or a hex
// word, such as the words of a compressed table that change with the run's
// date and may hold its digits by chance.
bool holds_number(const std::string& text, const std::string& number) {
  return std::regex_search(text, std::regex("(^|[^0-9A-Za-z_])" + number + "($|[^0-9A-Za-z_])"));
}

using can_test::block;

std::string main_card(const app::values& ports) { return gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", ports); }

// A ZEPH application with one J1939 network on port A whose manager lists
// the given DM blocks (name, type, values).
struct dm_entry {
  std::string name, type;
  app::values v;
};
std::string dm_app(const std::vector<dm_entry>& dms, const app::values& mgr = {}, const std::string& more = "",
                   const app::values& net = {}) {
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
  app::values n = {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}, {"DM_MANGR", "CAN.MGR"}};
  for (const auto& [k, v] : net) n[k] = v;
  return std::string(app::zeph) + main_card({{"CAN_01", "CAN.PA"}}) + can_test::port("CAN.PA", "CAN.J") +
         block("J1939_NTW", "CAN.J", n, {}, "5") + more +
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

TEST(DmE2e, TestsFreezeFramesSpnSupportAndMemoryAccess) {
  const std::string values = app::block("WRITE_I", "CAN.W16", {{"BITS", "16"}, {"IIN", "300"}}) +
                             app::block("WRITE_I", "CAN.W12", {{"BITS", "12"}, {"IIN", "7"}});
  std::vector<app::values> entries = {{{"LEVEL_", "2"}, {"PASSWD_", "4321"}}};
  const std::string dma = app::block("J1939_DMA", "CAN.DMA", {{"RATEGRP", "\"5\""}, {"SEC_TYPE", "0"}}, entries);
  e2e::workdir w;
  w.write("app.CDR",
          app::file(dm_app({{"CAN.D1", "DM1_MSG", {}},
                            {"CAN.D7", "DM7_30_MSG", {{"ID_1", "13"}, {"DATA_1", "CAN.W16"}, {"MIN_1", "CAN.W12"}}},
                            {"CAN.D24", "DM24_MSG", {{"SPN_ID_1", "100"}}},
                            {"CAN.D25", "DM25_MSG", {{"LOG_MULT", "TRUE"}, {"ID_1", "14"}, {"SPN_1", "100"},
                                                     {"DATA_1", "CAN.W16"}}}},
                           {}, values + dma, {{"J1939_DMA", "CAN.DMA"}})));
  e2e::result r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(contains(r.out, "Unrecognized")) << r.out;
  const std::string init = w.read("tmp_init.c"), ram = w.read("tmp_ram.c"), vlsp = w.read("tmp_vlsp.c");
  // DM messages first, then memory access: transmit 0 DM1, 1 DM7_30, 2 DM24,
  // 3 DM25, 4 and 5 DM15 and DM16; receive 0 DM7, 1 and 2 DM14 and DM16.
  for (const char* line : {" J1939APgnTxTable[1].Pgn = 0xA400;\n", " J1939APgnTxTable[2].Pgn = 0xFDB6;\n",
                           " J1939APgnTxTable[3].Pgn = 0xFDB7;\n", " J1939APgnTxTable[4].Pgn = 0xD800;\n",
                           " J1939APgnRxTable[0].Pgn = 0xE300;\n", " J1939APgnRxTable[1].Pgn = 0xD900;\n"})
    EXPECT_TRUE(contains(init, line)) << line;
  for (const char* row : {"{/* DM7_30 */0,(uint8*)&TempBuffCAN_D7_", "{/* DM24 */0,0,DM24HandlerCAN_D24_",
                          "{/* DM25 */0,0,DM25HandlerCAN_D25_", "{/* DM_16 */DM16BufferStufferCAN_DMA_",
                          "{/* DM7_30 */ DM7HandlerCAN_D7_", "{/* DM_14 */ DM14HandlerCAN_DMA_"})
    EXPECT_TRUE(contains(ram, row)) << row;
  for (const char* routine : {"uint8 DM7HandlerCAN_D7_", "void DM30ProcessCAN_D7_", "uint8 DM24HandlerCAN_D24_",
                              "void DM25PackDataCAN_D25_", "void DM25ProcessCAN_D25_", "uint8 DM14HandlerCAN_DMA_",
                              "void DM16BufferStufferCAN_DMA_"})
    EXPECT_TRUE(contains(vlsp, routine)) << routine;
  // The password is in the handler only, and only its owner reads that.
  EXPECT_TRUE(contains(vlsp, "(uint16)4321==Password"));
  EXPECT_TRUE(holds_number(vlsp, "4321"));
  for (const char* file : {"working", "info", "app.dmp", "tmp_hdr.h", "tmp_ram.c", "tmp_init.c"})
    EXPECT_FALSE(holds_number(w.read(file), "4321")) << file;
  EXPECT_FALSE(holds_number(r.out, "4321"));
  const auto perms = std::filesystem::status(w / "tmp_vlsp.c").permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST(DmE2e, WithSimulateTheEeRoutinesRunWithTheirBlocks) {
  const std::string values = app::block("WRITE_I", "CAN.W16", {{"BITS", "16"}, {"IIN", "300"}});
  e2e::workdir w;
  w.write("app.CDR", app::file(dm_app({{"CAN.D7", "DM7_30_MSG", {{"ID_1", "13"}, {"DATA_1", "CAN.W16"}}},
                                       {"CAN.D25", "DM25_MSG", {{"ID_1", "14"}, {"SPN_1", "100"}, {"DATA_1", "CAN.W16"}}}},
                                      {}, values)));
  e2e::result r = w.run({"app", "AUTORUN", "SIMULATE"});
  if (r.code != 0) {
    EXPECT_EQ(w.compile_generated(), "");  // the simulation build is not ours to judge
  }
  const std::string blk = w.read("tmp_blk.c");
  for (const char* call : {"   DM30ProcessCAN_D7_", "   DM25ProcessCAN_D25_"}) {
    const size_t at = blk.find(call);
    ASSERT_NE(at, std::string::npos) << call;
    EXPECT_EQ(blk.compare(blk.find('\n', at) + 1, 4, "if(("), 0) << call;  // then the block's own test
  }
  EXPECT_FALSE(contains(w.read("tmp_ram.c"), "eeSection"));
}

}  // namespace
