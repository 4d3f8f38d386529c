// Whole runs: the free-running thread of a ZEPH target, its platform
// pieces, the block passwords of the pieces and the UDS handler's security
// level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "can/can_fixture.h"
#include "core/app_builder.h"
#include "e2e.h"
#include "gen_fixture.h"

using e2e::contains;
using gen_test::count_of;
using gen_test::template_block;

namespace {

// The exit code, the console text and the text of each generated file from one run.
struct run_files {
  int code = -1;
  std::string out, hdr, ram, vlsp, blk, init;
};

// A ZEPH platform whose main card carries a status block; more blocks after it.
run_files run_platform(const std::string& blocks, bool sim, const std::string& input = "") {
  load_template_table();
  // Every run carries the same platform: the main card in slot 1 with an enabled STATUS_ZEPH in
  // group 160. An ADD block in group 10 comes ahead of the case's blocks.
  const std::string platform =
      template_block("ZEPH", "P.ZEPH", {{"SLOT_1", "P.MAIN"}}) +
      template_block("ZEPH_MAIN", "P.MAIN", {{"STATUS_ZEPH", "P.STAT"}}) +
      template_block("STATUS_ZEPH", "P.STAT", {{"RATEGRP", "\"160\""}, {"B_ENABLE", "TRUE"}});
  e2e::workdir w;
  w.write("app.CDR", app::file(platform + app::rpt_block("ADD", "S.A10", "10", {"1.0", "2.0"}) + blocks));
  std::vector<std::string> args = {"app", "AUTORUN", "RMS_DATE=2024-01-02 03.04.05"};
  if (sim) args.push_back("SIMULATE");
  // input feeds the console prompts, such as the password questions.
  auto r = w.run(args, input);
  run_files f{r.code, r.out, w.read("tmp_hdr.h"), w.read("tmp_ram.c"), w.read("tmp_vlsp.c"), w.read("tmp_blk.c"),
              w.read("tmp_init.c")};
  // The generated C is compiled only for a simulation run that exits with code 1, and the compile
  // must print nothing.
  if (sim && r.code == 1) {
    EXPECT_EQ(w.compile_generated(), "");
  }
  return f;
}

// Position of the first occurrence, or std::string::npos when the piece is absent.
size_t at(const std::string& text, const std::string& piece) { return text.find(piece); }

}  // namespace

TEST(FreerunThread, WrittenOnTheTargetWithItsPiecesInOrder) {
  // false selects the target build.
  run_files f = run_platform("", false);
  ASSERT_EQ(f.code, 0) << f.out;
  const std::string& v = f.vlsp;
  EXPECT_TRUE(contains(v, "void _RGStartsFreerunThread()\n{\n   VLOS_ResumeProcess(_"));
  EXPECT_TRUE(contains(v, ",REGIONSIZE+512,prio_COMMUNICATIONS,\"_"));
  // The thread sleeps 100 ms, then loops every 5 ms. The post-increment compares the old count, so
  // the control check runs when that count was 81 and then resets it: once in every 82 passes.
  EXPECT_TRUE(contains(v, "(void *pParam)\n   {\n      int ControlDelay, ti1;\n\n      VLOS_SleepMillisec(100);\n"
                          "      ControlDelay = 0;\n      while(1)\n      {\n         VLOS_SleepMillisec(5);\n"
                          "         if(ControlDelay++ > 80)\n         {\n            ControlDelay = 0;\n"
                          "            CheckSIOControlPrams(0);\n         }\n"));
  // Status pieces, histograms, tail.
  const size_t status = at(v, " = SysMemAvail;\n"), boot = at(v, "BootFlagsRequestStorage((NativeByteVar_U)0);\n"),
               hist = at(v, "      FPGARetentionHistogram_Periodic1Sec();\n"),
               tail = at(v, "         ProcessControlID();\n         VLSPUpdateDone = TRUE;\n      }\n   }\n");
  ASSERT_NE(status, std::string::npos);
  EXPECT_LT(status, boot);
  EXPECT_LT(boot, hist);
  EXPECT_LT(hist, tail);
  // The thread holds two SysMemAvail assignments, and the header holds two extern declarations of
  // it.
  EXPECT_EQ(count_of(v, " = SysMemAvail;\n"), 2);
  EXPECT_EQ(count_of(f.hdr, "extern int SysMemAvail;\n"), 2);
  // Both histograms have 13 entries, and the trigger reset flag starts FALSE.
  EXPECT_TRUE(contains(f.ram, "INTEGER TempHist[13];\nINTEGER FPGATempHist[13];\nVLBOOLEAN FPGATrigReset=FALSE;\n"));
  EXPECT_TRUE(contains(f.hdr, "VLBOOLEAN FPGATrigReset;\n"));
  // The block file starts the thread exactly once.
  EXPECT_EQ(count_of(f.blk, "   _RGStartsFreerunThread();\n"), 1);
  // The system block's service requests come last, before the histograms.
  EXPECT_LT(at(v, "  if(Quillane_Save_Values==TRUE)\n"), hist);
  // Their handles are defined once the service interface has given them.
  EXPECT_TRUE(contains(f.hdr, "extern const int LockIoDABHandle;\nextern const int SaveValDABHandle;\n"));
  // Each handle is defined once, and with a value other than 0.
  EXPECT_EQ(count_of(f.ram, "const int LockIoDABHandle = "), 1);
  EXPECT_EQ(count_of(f.ram, "const int SaveValDABHandle = "), 1);
  EXPECT_FALSE(contains(f.ram, "const int LockIoDABHandle = 0;\n")) << f.ram;
  EXPECT_FALSE(contains(f.ram, "const int SaveValDABHandle = 0;\n"));
}

TEST(FreerunThread, NoneInTheSimulationBuild) {
  // true selects the simulation build, which writes no thread, no histograms and no SysMemAvail.
  run_files f = run_platform("", true);
  EXPECT_EQ(f.code, 0) << f.out;
  EXPECT_FALSE(contains(f.vlsp, "_RGStartsFreerunThread"));
  EXPECT_FALSE(contains(f.blk, "_RGStartsFreerunThread"));
  EXPECT_FALSE(contains(f.ram, "TempHist"));
  EXPECT_FALSE(contains(f.hdr, "SysMemAvail"));
}

TEST(FreerunThread, IntervalInputsMustAgree) {
  // The two inputs differ only in INTERVAL, so the second run isolates the check for equal
  // intervals.
  auto intrvl = [](const std::string& name, const std::string& interval) {
    return template_block("AI_INTRVL", name,
                          {{"RATEGRP", "\"10\""}, {"INTERVAL", interval}, {"FLTR_CO_1", "0.5"}, {"FLTR_CO_2", "0.5"}},
                          {{"RPT", 2}});
  };
  run_files same = run_platform(intrvl("S.I1", "1000") + intrvl("S.I2", "1000"), false);
  EXPECT_EQ(same.code, 0) << same.out;
  run_files differ = run_platform(intrvl("S.I1", "1000") + intrvl("S.I2", "2000"), false);
  EXPECT_EQ(differ.code, 2);
  EXPECT_TRUE(contains(differ.out, "\n\nERROR: INTERVAL input on all AI_INTRVL blocks must be the same value.\n\n"))
      << differ.out;
}

// The password of SPI_RD is asked once for all its blocks, SPI_DEVICE 3
// included; devices 1 and 2 get their EEPROM access in the thread.
TEST(FreerunThread, SpiPasswordsOncePerType) {
  auto spi = [](const std::string& type, const std::string& name, const std::string& device) {
    return template_block(type, name,
                          {{"RATEGRP", "\"10\""}, {"SPI_DEVICE", device}, {"TRIGGER", "TRUE"}, {"REGISTER", "16"},
                           {"BYTES", "2"}, {"DATA", "5"}});
  };
  // Two SPI_RD blocks on devices 1 and 3, and an SPI_WR block on device 2.
  const std::string blocks = spi("SPI_RD", "S.R1", "1") + spi("SPI_RD", "S.R3", "3") + spi("SPI_WR", "S.W2", "2");
  // Two input lines answer the password prompts. The output must hold one caution per block type,
  // not one per block.
  run_files f = run_platform(blocks, false, "VOL_MTVOL_MT\nGEH_TAGEH_TA\n");
  EXPECT_EQ(f.code, 0) << f.out;
  EXPECT_EQ(count_of(f.out, "Caution:  SPI_RD block -"), 1) << f.out;
  EXPECT_EQ(count_of(f.out, "Caution:  SPI_WR block -"), 1);
  // Device 1 gives the one primary EEPROM read and device 2 the one secondary write; device 3 adds
  // neither.
  EXPECT_EQ(count_of(f.vlsp, "   EE_Read(EE_PRIMARY, WAIT , (uint32)"), 1);
  EXPECT_FALSE(contains(f.vlsp, "EE_Read(EE_SECONDARY"));
  EXPECT_EQ(count_of(f.vlsp, "=EE_Write(EE_SECONDARY, WAIT , (uint16)"), 1);
  // A wrong answer ends the run. The exit status keeps only its low 8 bits, hence 1057 & 0xff.
  run_files wrong = run_platform(blocks, false, "guess\n");
  EXPECT_EQ(wrong.code, 1057 & 0xff);
}

TEST(UdsCanEntry, SecurityLevelAndOneInstance) {
  auto uds = [](const std::string& name) { return template_block("UDS_CAN", name, {{"RATEGRP", "\"10\""}}); };
  run_files one = run_platform(uds("S.UDS1"), false, "QEX_WIBQEX_WIB\n");
  EXPECT_EQ(one.code, 0) << one.out;
  // The generated code sets the level from the current security entry, half its level plus one
  // (level 4 gives 3), but only while the index is below not_valid_security_idx.
  EXPECT_TRUE(contains(one.blk, "   if(current_valid_security_idx<not_valid_security_idx)\n   {\n"));
  EXPECT_TRUE(contains(one.blk, "=((const_security[current_valid_security_idx].level/2)+1);\n   }\n   else\n"));
  // The simulation build bypasses the password, so two instances reach the one-instance check with
  // no input. Both the refusal and the bypass notice are printed.
  run_files two = run_platform(uds("S.UDS1") + uds("S.UDS2"), true);
  EXPECT_EQ(two.code, 2);
  EXPECT_TRUE(contains(two.out,
                       "Error:  Only one instance of UDS_CAN is allowed.  One instance may be referenced by multiple "
                       "CAN_PORT blocks\n"));
  EXPECT_TRUE(contains(two.out, "Bypassing password required for control build. ---\n"));
}

namespace {
// A ZEPH main card with a status block and two CAN ports: a custom network
// on CAN_01 and a J1939 network on CAN_02 whose enable is given.
e2e::result run_networks(const std::string& j1939_enable, e2e::workdir& w) {
  load_template_table();
  const std::string body =
      template_block("ZEPH", "P.ZEPH", {{"SLOT_1", "P.MAIN"}}) +
      template_block("ZEPH_MAIN", "P.MAIN", {{"STATUS_ZEPH", "P.STAT"}, {"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}}) +
      template_block("STATUS_ZEPH", "P.STAT", {{"RATEGRP", "\"160\""}, {"B_ENABLE", "TRUE"}}) +
      can_test::port("CAN.PA", "CAN.CU", {{"CAN_P_STAT", "CAN.ST1"}}) +
      can_test::port("CAN.PB", "CAN.J", {{"CAN_P_STAT", "CAN.ST2"}}) + can_test::block("CAN_P_STAT", "CAN.ST1") +
      can_test::block("CAN_P_STAT", "CAN.ST2") + can_test::block("CUSTOM_NTW", "CAN.CU", {{"CAN_NTW_EN", "TRUE"}}) +
      can_test::block("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", j1939_enable}, {"NODE_ID", "17"}});
  // Only the ADD block follows the networks, and the run is a target build.
  w.write("app.CDR", app::file(body + app::rpt_block("ADD", "S.A10", "10", {"1.0", "2.0"})));
  return w.run({"app", "AUTORUN", "RMS_DATE=2024-01-02 03.04.05"});
}
}  // namespace

TEST(FreerunThread, NetworkChecksOfTheCanPorts) {
  {
    e2e::workdir w;
    // With J1939 enabled, the thread checks each network once. The J1939 check comes before the
    // custom one, even though the custom network is on CAN_01.
    auto r = run_networks("TRUE", w);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string v = w.read("tmp_vlsp.c");
    const size_t custom = v.find("      CustomNtwCheck"), j1939 = v.find("      J1939NtwCheck");
    ASSERT_NE(custom, std::string::npos) << v;
    ASSERT_NE(j1939, std::string::npos);
    // Networks come after the status pieces and before the histograms.
    EXPECT_LT(v.find(" = SysMemAvail;\n"), j1939);
    EXPECT_LT(j1939, custom);
    EXPECT_LT(custom, v.find("      FPGARetentionHistogram_Periodic1Sec();\n"));
    EXPECT_EQ(count_of(v, "      J1939NtwCheck"), 1);
    EXPECT_EQ(count_of(v, "      CustomNtwCheck"), 1);
  }
  {
    e2e::workdir w;
    // A constant FALSE enable on the J1939 network is refused with exit code 2.
    auto r = run_networks("FALSE", w);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.out, "\nERROR: J1939_NTW   CAN.J CAN_NTW_EN constant false is not allowed.\n\n")) << r.out;
  }
}

// The clock setters take addresses: a constant input is passed as the
// block's variable holding it, a linked or tunable input as its storage.
TEST(FreerunThread, ClockSettersTakeTheAddressOfEveryInput) {
  // Year, month and day are constants. The hour is linked to S.H's output, and the minute is tuned
  // through the I_TUNE block on S.CLK.MIN_IN.
  const std::string blocks =
      template_block("RTC", "S.CLK",
                     {{"RATEGRP", "\"160\""}, {"YEAR_IN", "26"}, {"MONTH_IN", "1"}, {"DAY_IN", "2"},
                      {"HOUR_IN", "S.H.I_NAME"}, {"MIN_IN", "*30"}}) +
      app::name_block("I_NAME", "S.H", "160", "12") + app::block("I_TUNE", "S.CLK.MIN_IN", {});
  run_files f = run_platform(blocks, false);
  ASSERT_EQ(f.code, 0) << f.out;
  // The block's C name, as its year variable gives it.
  const size_t year = f.ram.find("_YEAR_IN = 26;\n"), from = f.ram.rfind("INTEGER S_CLK_", year);
  ASSERT_NE(year, std::string::npos) << f.ram;
  ASSERT_NE(from, std::string::npos) << f.ram;
  // from + 8 skips "INTEGER ", so c runs from the start of the C name up to _YEAR_IN. For example,
  // INTEGER S_CLK_X_YEAR_IN would give c = S_CLK_X.
  const std::string c = f.ram.substr(from + 8, year - from - 8);
  EXPECT_TRUE(contains(f.ram, "INTEGER " + c + "_MONTH_IN = 1;\nINTEGER " + c + "_DAY_IN = 2;\n")) << f.ram;
  EXPECT_TRUE(contains(f.hdr, "extern INTEGER " + c + "_YEAR_IN;\n"));
  EXPECT_EQ(count_of(f.ram, "INTEGER " + c + "_YEAR_IN"), 1) << "one variable for the requests and the reset";
  const std::string& v = f.vlsp;
  // Each setter takes the addresses of the constants' variables, and all three share the one year
  // variable.
  EXPECT_TRUE(contains(v, "         set_years(&" + c + "_YEAR_IN);\n")) << v;
  EXPECT_TRUE(contains(v, "         set_months(&" + c + "_MONTH_IN,&" + c + "_DAY_IN,&" + c + "_YEAR_IN);\n")) << v;
  EXPECT_TRUE(contains(v, "            set_days(&" + c + "_DAY_IN,&" + c + "_MONTH_IN,&" + c + "_YEAR_IN);\n")) << v;
  // The linked hour and the tuned minute get no variable of their own; their setters take
  // addresses inside mr_i, twice each.
  EXPECT_FALSE(contains(f.ram, c + "_HOUR_IN")) << f.ram;
  EXPECT_FALSE(contains(f.ram, c + "_MIN_IN")) << f.ram;
  EXPECT_EQ(count_of(v, "set_hours(&mr_i["), 2) << v;
  EXPECT_EQ(count_of(v, "set_minutes(&mr_i["), 2) << v;
}
