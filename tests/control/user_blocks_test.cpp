// The non-volatile logger NV_LOG, the real-time clock RTC, the user C
// function C_FUNCTION and the model block MATLAB.
#include <gtest/gtest.h>

#include <string>

#include "blocks/blocks.h"
#include "core/declarations.h"
#include "core/pieces.h"
#include "dynamics_fixture.h"
#include "platform/app_frame.h"
#include "serial/serial.h"

namespace {

using gen_test::count_of;
using gen_test::has;

// One or more blocks read from their templates, with storage for outputs
// and internals (from 100 on), run through the dispatcher of their family.
struct user_app {
  // Fixture that collects every generated file for the blocks this app reads.
  gen_fixture g;
  dynfx::run_switches sw;
  // Links record fields to storage names; the tests use it to turn constant inputs into linked
  // ones.
  gen_test::feeds p;
  // Console text from every run is appended here, so messages from an earlier run stay visible
  // after a later one.
  std::string out;

  explicit user_app(const std::string& blocks) { dynfx::read(g, blocks); }
  // Looks the block up by name and gives it storage from first on; a missing block comes back null
  // and gets no storage. Later blocks in a test pass 300 or 500 so their slots do not overlap the
  // first block's 100 onward.
  ust_block* block(const std::string& name, int first = 100) {
    ust_block* b = g.block(name);
    if (b) dynfx::give_storage(b, first);
    return b;
  }
  // Runs the block's generator; the exit code the run ended with, -1 if none.
  int run(ust_block* b) {
    // Stays -1 when the generator returns without ending the run.
    int code = -1;
    out += gen_test::console_of([&] {
      code = gen_fixture::exit_code_of([&] {
        const std::string t = b->type();
        // C_FUNCTION and MATLAB go through gen_test::gen. Every other type goes through
        // control_block_codegen, which must report that it handled the type.
        if (t == "C_FUNCTION" || t == "MATLAB")
          gen_test::gen(b);
        else
          EXPECT_TRUE(control_block_codegen(t, b));
      });
    });
    return code;
  }
  // All generated files joined; an empty string means nothing was written anywhere.
  std::string all() { return dynfx::all_files(g); }
};

// ---------------------------------------------------------------------
// NV_LOG

std::string nv_log(const std::string& name, int n, const gen_test::values& v = {}) {
  // RATEGRP is the only default; the caller's values are added next, then one input per value. For
  // example, n = 2 adds IN_1 and IN_2, both RC_0_0, and an RPT count of 2.
  gen_test::values all{{"RATEGRP", "\"10\""}};
  all.insert(v.begin(), v.end());
  for (int k = 1; k <= n; ++k) all.emplace("IN_" + std::to_string(k), "RC_0_0");
  return gen_test::template_block("NV_LOG", name, all, {{"RPT", n}});
}

// The accepted count depends on the target: generic takes 100 and refuses 101, while simulation
// and zeph take 150, and zeph refuses 201 with a limit of 200.
TEST(NvLog, InstanceLimitsPerTarget) {
  struct {
    dynfx::target t;
    int n;
    const char* refusal;  // null: accepted
  } cases[] = {
      {dynfx::generic, 100, nullptr},
      {dynfx::generic, 101, "\n\n\n\n\n\nNV_LOG cannot have more than 100 RPT flds"},
      {dynfx::simulation, 150, nullptr},
      {dynfx::zeph, 150, nullptr},
      {dynfx::zeph, 201, "\n\n\n\n\n\nNV_LOG cannot have more than 200 RPT flds"},
  };
  for (const auto& c : cases) {
    user_app a(nv_log("NV1", c.n));
    ust_block* b = a.block("NV1");
    dynfx::set_target(c.t);
    // The target is set before the run, because the limit check reads it.
    const int code = a.run(b);
    if (c.refusal) {
      EXPECT_EQ(code, 2) << c.n;
      // Only the start of the output is compared, since more text may follow the refusal.
      EXPECT_EQ(a.out.substr(0, std::string(c.refusal).size()), c.refusal) << a.out;
      EXPECT_EQ(a.all(), "") << "nothing is written before the checks";
    } else {
      EXPECT_EQ(code, -1) << c.t << " " << c.n << a.out;
      // nv_log_blocks counts the loggers that were accepted. The test expects 1 in every accepted
      // case, so each new fixture must start the counter at zero.
      EXPECT_EQ(nv_log_blocks, 1);
    }
  }
}

// No target is set here, so this is the variant chosen without one.
TEST(NvLog, ProcessVariantReadsPausesAndLogs) {
  user_app a(nv_log("NV1", 44));
  ust_block* b = a.block("NV1");
  // Linking TRIGGER makes it non-constant, so cycle code is written for it.
  a.p.link(fld(b, 2), "mr_b[7]");  // TRIGGER
  ASSERT_EQ(a.run(b), -1) << a.out;
  const std::string c = b->cname;
  const std::string v = a.g.file("tmp_vlsp.c");
  // Storage: ALM 100, ALM_TMP 101, COUNT 102, COUNT_TMP 103, TRIG_EDGE 104,
  // TRIGGERED 105, TRIG_UP 106, then OUT_, TEMP_, TEMP1_ per value from 107.
  EXPECT_TRUE(has(v, "VLOS_PROCESS " + c + "(void *pParam)\n{\nint ti1;\n"
                     "VLOS_WaitSemaphore(app_inited, VLOS_NOTIMELIMIT);\n"
                     "if (verify_big_ee() == FAIL)\n    nv_log_error();\nmr_r[107] = EEget(0);\n")) << v;
  // With 44 values, OUT_ of value k sits at 107 + 3k. The two 20 ms pauses come before value 21
  // (slot 170) and value 43 (slot 236). After the last value, the count is read into COUNT, slot
  // 102.
  EXPECT_EQ(count_of(v, "VLOS_SleepMillisec(20);\n"), 2);
  EXPECT_TRUE(has(v, "VLOS_SleepMillisec(20);\nmr_r[170] = EEget(21);\n")) << v;
  EXPECT_TRUE(has(v, "VLOS_SleepMillisec(20);\nmr_r[236] = EEget(43);\nmr_i[102] = (int)EEget(-1);\n")) << v;
  // The expected line is padded with spaces to 96 characters, as the generated text is.
  std::string padded = "      while (ApplicationRunning == FALSE)";
  padded.resize(96, ' ');
  EXPECT_TRUE(has(v, "VLOS_SleepSeconds(1);\n   while(1)\n   {\n" + padded + "\n")) << v;
  // EElog logs the TEMP_ slot of each value, 107 + 3k + 1: value 42 uses 234 and value 43 uses
  // 237. The last call passes TRUE and its result goes to ALM_TMP, slot 101. COUNT is then raised
  // and TRIGGERED (105) is cleared.
  EXPECT_TRUE(has(v, "        EElog(42,mr_r[234],FALSE);\n        mr_b[101] = EElog(43,mr_r[237],TRUE);\n"
                     "      mr_i[102] = mr_i[102] + 1;\n      mr_b[105] = FALSE;\n")) << v;
  // The logger runs as its own process, created and resumed at start-up.
  EXPECT_TRUE(has(a.g.file("tmp_init.c"), "   VLOS_ResumeProcess(_" + c + "pid=VLOS_CreateProcess((VLOS_PROCESS)" +
                                               c + ",REGIONSIZE,_FREERUN_PRIO,\"" + c + "\",0));\n"));
  EXPECT_EQ(a.g.file("tmp_ram.c"), "VLOS_PROCESSID _" + c + "pid;\n");
  EXPECT_FALSE(has(a.all(), "mr_b[100]")) << "the process variant never drives ALM";
  const std::string code = a.g.code();
  // Cycle code before the first value copy: when TRIGGER is TRUE and neither TRIG_EDGE (104) nor
  // TRIGGERED (105) is set, the edge is marked.
  EXPECT_EQ(code.substr(0, code.find("      mr_r[108]")),
            "if (mr_b[7] == TRUE)\n   {\n   if ((mr_b[104] == FALSE) && (mr_b[105] == FALSE))\n      {\n"
            "      mr_b[104] = TRUE;\n");
  // IN_1 is the constant RC_0_0, so it is copied into OUT_ (107) and TEMP_ (108) of value 0.
  EXPECT_TRUE(has(code, "      mr_r[108] = mr_r[107] = RC_0_0;\n")) << code;
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(NvLog, SimulationProcessRestartsAndConstantTriggerWritesNoCycleCode) {
  user_app a(nv_log("NV1", 2));
  ust_block* b = a.block("NV1");
  dynfx::set_target(dynfx::simulation);
  ASSERT_EQ(a.run(b), -1) << a.out;
  const std::string c = b->cname;
  // TRIGGER is left constant, so no cycle code is written.
  EXPECT_EQ(a.g.code(), "");
  // On simulation, start-up first kills a process left from an earlier start if its id is
  // non-zero. The id starts as NULL, so the first start skips the kill.
  EXPECT_EQ(a.g.file("tmp_init.c"), "   if (_" + c + "pid != 0)\n      VLOS_KillProcess(_" + c + "pid);\n" +
                                        "   VLOS_ResumeProcess(_" + c + "pid=VLOS_CreateProcess((VLOS_PROCESS)" + c +
                                        ",REGIONSIZE,1,\"" + c + "\",0));\n");
  EXPECT_EQ(a.g.file("tmp_ram.c"), "VLOS_PROCESSID _" + c + "pid=NULL;\n");
  const std::string v = a.g.file("tmp_vlsp.c");
  // The simulation process neither checks the memory nor waits for the application to run.
  EXPECT_FALSE(has(v, "verify_big_ee")) << v;
  EXPECT_FALSE(has(v, "ApplicationRunning")) << v;
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(NvLog, ZephTablesUpdateRoutineAndEventEePiece) {
  user_app a(nv_log("NV1", 2));
  ust_block* b = a.block("NV1");
  // IN_2 is linked and IN_1 stays constant, so the update table mixes a storage slot with a block
  // variable.
  a.p.link(gen_test::rec(b, "IN_2"), "mr_r[9]");
  a.p.link(fld(b, 1), "mr_b[6]");  // B_ENABLE
  dynfx::set_target(dynfx::zeph);
  e2e::workdir w;
  // The event piece goes to a file in a work directory so the test can read it back. The file is
  // flushed before the read.
  f_UpdateEventEE.open((w.path() / "event_ee").string(), "w+");
  ASSERT_EQ(a.run(b), -1) << a.out;
  const std::string c = b->cname;
  // nvLogInit points at OUT_ of values 0 and 1 (107 and 107 + 3 = 110). The update table holds
  // addresses, so the constant IN_1 gets its own variable NvLogIn_0, while the linked IN_2 uses
  // mr_r[9] directly.
  EXPECT_EQ(a.g.file("tmp_ram.c"),
            "const struct KQD_NVLogInit nvLogInit" + c + "[] = \n   {\n   {&mr_r[107], 0},\n   {&mr_r[110], 1},\n   };\n" +
                "REAL " + c + "NvLogIn_0 = RC_0_0;\n" + "const struct KQD_NVLogUpdate nvLogUpdate" + c +
                "[] = \n   {\n   {&mr_r[107], &" + c + "NvLogIn_0, 0},\n   {&mr_r[110], &mr_r[9], 1},\n   };\n" +
                "VLBOOLEAN Once" + c + " = FALSE;\n");
  const std::string v = a.g.file("tmp_vlsp.c");
  EXPECT_TRUE(has(v, "      NVLOGEEGet(nvLogInit" + c + ", &mr_i[102], 2);\n")) << v;
  // On zeph, a count above 100000 sets ALM, slot 100.
  EXPECT_TRUE(has(v, "   if (mr_i[102] > 100000)\n      mr_b[100] = TRUE;\n   }\n")) << v;
  EXPECT_EQ(a.g.code(), "if (mr_b[6] == TRUE)  {\n}\n") << "a constant TRIGGER captures nothing";
  EXPECT_EQ(a.g.file("tmp_init.c"), "");
  std::fflush(f_UpdateEventEE.fp());
  const std::string piece = w.read("event_ee");
  f_UpdateEventEE.close();
  // The piece runs only once Once is TRUE. It lowers COUNT to the stored count before the update,
  // then raises it and sets ALM above 100000.
  EXPECT_EQ(piece, "      if (Once" + c + " == TRUE)//do not save until init is done\n      {\n"
                   "         NVLOGEEGetCount(nvLogInit" + c + ", &TempCnt);\n         if (mr_i[102] > TempCnt)\n"
                   "         {\n            mr_i[102] = TempCnt;\n            NVLOGEEUpdate(nvLogUpdate" + c + ", 2);\n"
                   "            mr_i[102]++;\n            if (mr_i[102] > 100000)\n               mr_b[100] = TRUE;\n"
                   "         }\n      }\n");
  // The piece compiles inside the routine that the driver wraps around it.
  f_vlsp.print("void UpdateEventEE()\n   {\n      int TempCnt;\n%s   }\n", piece.c_str());
  EXPECT_EQ(a.g.compile_check(), "");

  // The memory routines announce the one logger.
  a.g.clear();
  // After clearing, the memory routine reads nv_log_blocks, still 1 from the run above, and writes
  // it as nvlogExpected.
  gen_init_eeram();
  EXPECT_TRUE(has(a.g.file("tmp_ram.c"), "int nvlogExpected = 1;\n"));
}

TEST(NvLog, SecondBlockAndSwitchedOffBlock) {
  // Only NV1 is switched off. NV2 and NV3 are both enabled, so the third block meets the
  // once-per-application check.
  user_app a(nv_log("NV1", 1, {{"B_ENABLE", "FALSE"}}) + nv_log("NV2", 1) + nv_log("NV3", 1));
  ust_block* off = a.block("NV1");
  ASSERT_EQ(a.run(off), -1);
  EXPECT_EQ(nv_log_blocks, 0) << "a switched-off block is not counted";
  EXPECT_EQ(a.all(), "");
  // NV2 takes storage from 300 and NV3 from 500, so their slots stay apart from each other and
  // from NV1's.
  ASSERT_EQ(a.run(a.block("NV2", 300)), -1) << a.out;
  EXPECT_EQ(a.run(a.block("NV3", 500)), 2);
  EXPECT_TRUE(has(a.out, "\n\n\n\n\n\nError in NV_LOG -block may only be used once per application\n\n\n")) << a.out;
}

TEST(NvLog, DeclarationPassMarksWhatMoves) {
  user_app a(nv_log("NV1", 2, {{"B_ENABLE", "FALSE"}}));
  ust_block* b = a.block("NV1");
  // The declaration pass runs over the whole block tree, even for a switched-off block.
  do_sio_block_dcl(block_tree);
  for (const char* name : {"COUNT_TMP", "TRIG_UP", "TRIGGERED", "TEMP_1", "TEMP1_1", "TEMP_2", "TEMP1_2"}) {
    EXPECT_FALSE(gen_test::rec(b, name).value.empty()) << name;
    // For each listed record, its vlsplnam must equal its value. COUNT's vlsplnam stays empty.
    EXPECT_EQ(gen_test::rec(b, name).vlsplnam(), gen_test::rec(b, name).value) << name;
  }
  EXPECT_EQ(gen_test::rec(b, "COUNT").vlsplnam(), "");
  // The type check accepts NV_LOG and rejects DATA_OUT for the same block.
  EXPECT_TRUE(do_sio_type_dcl("NV_LOG", b));
  EXPECT_FALSE(do_sio_type_dcl("DATA_OUT", b));
}

// ---------------------------------------------------------------------
// RTC

std::string rtc(const std::string& name, const gen_test::values& v = {}) {
  gen_test::values all{{"RATEGRP", "\"160\""}, {"YEAR_IN", "24"}, {"MONTH_IN", "6"}, {"DAY_IN", "15"},
                       {"DOW_IN", "7"},        {"HOUR_IN", "12"},  {"MIN_IN", "30"},  {"SEC_IN", "0"}};
  // operator[] assigns, so a caller's value replaces a default of the same key.
  for (const auto& [k, x] : v) all[k] = x;
  return gen_test::template_block("RTC", name, all);
}

TEST(Rtc, GenericTargetChecksTheChipReadsAndSets) {
  // A second clock is read now so that the later run can show each clock writes its own code.
  user_app a(rtc("CLK") + rtc("CLK2"));
  ust_block* b = a.block("CLK");
  a.p.link(gen_test::rec(b, "HOUR_IN"), "mr_i[9]");
  ASSERT_EQ(a.run(b), -1) << a.out;
  const std::string c = b->cname;
  const std::string init = a.g.file("tmp_init.c");
  // Start-up marks the clock as defined, then tests a status bit. When the bit is set, start-up
  // initialises the chip and waits in 100 ms steps. The loop breaks when i reaches 31, so it
  // sleeps at most 31 times.
  EXPECT_EQ(init.substr(0, init.find("      set_years")),
            "   rtc_defined = TRUE;\n"
            "   if ((*(unsigned char *)0xe0180003 & 0x40) == 0x40)\n      {\n      init_rtc();\n\n"
            "      for (i=0;((*(unsigned char *)0xe0180003)&0x40) == 0x40; i++)\n         {\n         if (i > 30)\n"
            "            break;\n         VLOS_SleepMillisec(100);\n         }\n");
  // A constant the setters take by address is kept in a variable of the block.
  EXPECT_TRUE(has(init, "      set_months(&" + c + "_MONTH_IN,&" + c + "_DAY_IN,&" + c + "_YEAR_IN);\n")) << init;
  // HOUR_IN is linked, so its address is passed directly instead of through a block variable.
  EXPECT_TRUE(has(init, "      set_hours(&mr_i[9]);\n")) << init;
  EXPECT_TRUE(has(a.g.file("tmp_ram.c"), "INTEGER " + c + "_MONTH_IN = 6;\n"));
  // init_blk_call counts each clock that wrote start-up code.
  EXPECT_EQ(init_blk_call, 1);
  // Outputs from 100: YEARS, MONTHS, DAYS, DAYOFWEEK, TOD (mr_t), HOURS,
  // MINUTES, SECONDS, F_SECS, FAULT, RST_TEMP, ...
  const std::string code = a.g.code();
  // F_SECS (108) is saved in ti1 before the read. If it is unchanged afterwards, FAULT (109) is
  // set TRUE, otherwise FALSE. DAYOFWEEK (103) is not among the read's targets.
  EXPECT_EQ(code.substr(0, code.find("   if (")),
            "ti1 = mr_i[108];\nread_rtc(&mr_i[100], &mr_i[101], &mr_i[102], &mr_i[105], &mr_i[106], &mr_i[107], "
            "&mr_t[104], &mr_i[108]);\nif(mr_i[108] == ti1)\n   mr_b[109] = TRUE;\nelse\n   mr_b[109] = FALSE;\n");
  EXPECT_FALSE(has(code, "mr_i[103]")) << "DAYOFWEEK is not written on this target";
  EXPECT_EQ(count_of(code, "   else\n"), 8) << "seven set sections and the reset section";
  // RST_TEMP (110) is cleared before the year is set, inside the status-bit check.
  EXPECT_TRUE(has(code, "         if((*(unsigned char*)0xe0180003 & 0x40)!=0x40)\n            {\n            mr_b[110] = FALSE;\n"
                        "            set_years(&" + c + "_YEAR_IN);\n")) << code;
  EXPECT_FALSE(has(a.all(), "dst_")) << "no daylight-saving code off the ZEPH target";
  EXPECT_EQ(a.g.compile_check(), "");

  // A second clock writes its own start-up check and code.
  ASSERT_EQ(a.run(a.block("CLK2", 300)), -1) << a.out;
  // Two clocks give two start-up checks and two reads, one each.
  EXPECT_EQ(count_of(a.g.file("tmp_init.c"), "   if ((*(unsigned char *)0xe0180003 & 0x40) == 0x40)\n"), 2);
  EXPECT_EQ(count_of(a.g.code(), "read_rtc("), 2);
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(Rtc, ZephWritesTheDriverAndDaylightSaving) {
  struct {
    const char* name;
    gen_test::values v;
    bool link_mode, dst;
  } cases[] = {
      {"DST_MODE 0", {}, false, false},
      {"DST_MODE 1", {{"DST_MODE", "1"}}, false, true},
      {"DST_MODE linked", {}, true, true},
  };
  for (const auto& c : cases) {
    user_app a(rtc("CLK", c.v));
    ust_block* b = a.block("CLK");
    if (c.link_mode) a.p.link(gen_test::rec(b, "DST_MODE"), "mr_i[9]");
    // DST_EHOUR is linked in every case, so it is assigned in the cycle code rather than at
    // start-up.
    a.p.link(gen_test::rec(b, "DST_EHOUR"), "mr_i[8]");
    dynfx::set_target(dynfx::zeph);
    ASSERT_EQ(a.run(b), -1) << a.out;
    const std::string init = a.g.file("tmp_init.c");
    EXPECT_EQ(init.substr(0, init.find("   rtc_defined")),
              "      {\n         extern void IIC1_IICSingleMaster_Create(void);\n         extern void MyRTC_Create(void);\n"
              "         IIC1_IICSingleMaster_Create();\n         MyRTC_Create();\n      }\n")
        << c.name;
    // On zeph the driver is created at start-up; the chip-access calls of the generic target are
    // not used.
    EXPECT_FALSE(has(a.all(), "read_rtc")) << c.name;
    EXPECT_FALSE(has(a.all(), "set_years")) << c.name;
    EXPECT_EQ(has(a.g.file("tmp_hdr.h"), "/* dst settings */\nextern uint8 dst_start_month;\n"), c.dst) << c.name;
    if (c.dst) {
      EXPECT_TRUE(has(init, "   dst_start_month = 3;\n   dst_start_week = -1;\n")) << init;
      EXPECT_FALSE(has(init, "dst_end_hour")) << "a linked setting is assigned every cycle";
      const std::string mode = c.link_mode ? "mr_i[9]" : "1";
      // Each cycle assigns the linked end hour and the mode, which is the linked slot or the
      // constant 1, then copies dst_is_active to slot 119.
      EXPECT_EQ(a.g.code(), "   dst_end_hour = mr_i[8];\n   dst_mode = " + mode + ";\n   mr_b[119] = dst_is_active;\n");
    } else {
      EXPECT_EQ(a.g.code(), "");
    }
    EXPECT_EQ(a.g.compile_check(), "") << c.name;
  }
}

TEST(Rtc, SwitchedOffOnZephKeepsTheDriver) {
  user_app a(rtc("CLK", {{"B_ENABLE", "FALSE"}, {"DST_MODE", "1"}}));
  ust_block* b = a.block("CLK");
  dynfx::set_target(dynfx::zeph);
  ASSERT_EQ(a.run(b), -1) << a.out;
  // A switched-off clock on zeph still writes the driver creation into tmp_init.c and nothing
  // else. It is not counted and does not set rtc_defined.
  EXPECT_EQ(a.all(), a.g.file("tmp_init.c"));
  EXPECT_TRUE(has(a.all(), "         MyRTC_Create();\n      }\n"));
  EXPECT_FALSE(has(a.all(), "rtc_defined"));
  EXPECT_EQ(init_blk_call, 0);
}

TEST(Rtc, SimulationReadsTheHostTime) {
  user_app a(rtc("CLK"));
  ust_block* b = a.block("CLK");
  dynfx::set_target(dynfx::simulation);
  ASSERT_EQ(a.run(b), -1) << a.out;
  const std::string c = b->cname;
  EXPECT_EQ(a.g.file("tmp_rt_v.c"), "int " + c + "_Forgive," + c + "_LastMs;\nstruct hms " + c + "_time;\n");
  // Each cycle copies the host time into the outputs. F_SECS (108) is usec / 1000, and TOD (104)
  // gets its seconds from tontp and its Usec field from usec. Unlike the generic target, DAYOFWEEK
  // (103) is written here.
  EXPECT_EQ(a.g.code(), "   ti1 = mr_i[108];\n   get_time(&" + c + "_time);\n   mr_i[100] = " + c +
                            "_time.year;\n   mr_i[101] = " + c + "_time.month;\n   mr_i[102] = " + c +
                            "_time.day;\n   mr_i[103] = " + c + "_time.DayOfWeek;\n   mr_i[105] = " + c +
                            "_time.hour;\n   mr_i[106] = " + c + "_time.min;\n   mr_i[107] = " + c +
                            "_time.sec;\n   mr_i[108] = " + c + "_time.usec / 1000;\n   mr_t[104].sec = tontp(&" + c +
                            "_time);\n   mr_t[104].Usec = " + c + "_time.usec;\n");
  EXPECT_EQ(a.g.file("tmp_init.c"), "") << "the simulation variant writes no start-up";
  EXPECT_EQ(init_blk_call, 0);
  EXPECT_EQ(a.g.compile_check(), "");
}

// ---------------------------------------------------------------------
// C_FUNCTION

// A function block with one entry per group unless counts say otherwise.
std::string c_function(const std::string& name, const std::string& file, const gen_test::values& v = {},
                       const gen_test::counts& n = {}) {
  // Each input and output group keeps one entry unless the counts passed in say otherwise.
  gen_test::values all{{"RATEGRP", "\"20\""}, {"FILE", "\"" + file + "\""}, {"FUNCT", "\"f\""}};
  for (const auto& [k, x] : v) all[k] = x;
  return gen_test::template_block("C_FUNCTION", name, all, n);
}

// The linker list, read while a test runs.
struct ld_file {
  e2e::workdir w;
  ld_file() { f_ld.open((w.path() / "ld").string(), "w+"); }
  ~ld_file() { f_ld.close(); }
  std::string text() {
    // Flushes first so the read sees every line written so far.
    std::fflush(f_ld.fp());
    return w.read("ld");
  }
};

TEST(CFunction, CallLeavesOutAnEmptyInputGroup) {
  ld_file ld;
  // A_IN_1 and B_IN_1 are constants; the expected call leaves both groups out and passes only the
  // two linked integer inputs.
  user_app a(c_function("CF", "myfunc.c", {{"A_IN_1", "0.0"}, {"B_IN_1", "FALSE"}}, {{"RPTiin", 2}}));
  ust_block* b = a.block("CF");
  a.p.link(gen_test::rec(b, "I_IN_1"), "i1");
  a.p.link(gen_test::rec(b, "I_IN_2"), "i2");
  // Output names are set directly, so the call shows them in place of storage slots.
  gen_test::rec(b, "A_OUT_1").value = "ao1";
  gen_test::rec(b, "I_OUT_1").value = "io1";
  gen_test::rec(b, "B_OUT_1").value = "bo1";
  struct {
    dynfx::target t;
    const char* proto;
  } cases[] = {
      {dynfx::zeph, "extern void f(INTEGER int_in1 ,INTEGER int_in2 ,REAL *preal_out1 ,INTEGER *pint_out1 ,"
                    "VLBOOLEAN *pbool_out1 );\n"},
      {dynfx::generic, "extern void f(int,int,REAL *,int *,VLBOOLEAN *);\n"},
  };
  for (const auto& c : cases) {
    // The same block runs again, so the files and the control state are reset first; otherwise the
    // second case would see the first case's text.
    a.g.clear();
    reset_control_state();
    dynfx::set_target(c.t);
    ASSERT_EQ(a.run(b), -1) << a.out;
    EXPECT_EQ(a.g.code(), "   f(i1,i2,&ao1,&io1,&bo1);");
    // zeph writes a prototype with types and parameter names. generic writes bare types and uses
    // int for INTEGER.
    EXPECT_EQ(a.g.file("tmp_hdr.h"), c.proto);
  }
}

TEST(CFunction, EveryGroupInOrderOnZeph) {
  ld_file ld;
  // Two real inputs stay the constant RC_0_0 and are still passed, while three boolean outputs get
  // one slot each.
  user_app a(c_function("CF", "dir/calc.c", {}, {{"RPTain", 2}, {"RPTbout", 3}}));
  ust_block* b = a.block("CF");
  // B_IN_1 is linked, so it is passed even though it is the group's only entry.
  a.p.link(gen_test::rec(b, "B_IN_1"), "mr_b[5]");  // a linked boolean stays, even alone
  // The enable field is linked, so the call is wrapped in a test of mr_b[6].
  a.p.link(fld(b, 1), "mr_b[6]");
  dynfx::set_target(dynfx::zeph);
  ASSERT_EQ(a.run(b), -1) << a.out;
  // Outputs from 100: A_OUT_1, I_OUT_1, B_OUT_1..3 (their comments take no slot).
  EXPECT_EQ(a.g.code(), "if (mr_b[6] == TRUE)  {\n   f(RC_0_0,RC_0_0,mr_b[5],&mr_r[100],&mr_i[101],&mr_b[102],&mr_b[103],"
                        "&mr_b[104]);}\n");
  EXPECT_EQ(a.g.file("tmp_hdr.h"),
            "extern void f(REAL real_in1 ,REAL real_in2 ,VLBOOLEAN bool_in1 ,REAL *preal_out1 ,INTEGER *pint_out1 ,"
            "VLBOOLEAN *pbool_out2 ,VLBOOLEAN *pbool_out3 ,VLBOOLEAN *pbool_out1 );\n");
  // The file name is stored upper-cased. The linker line replaces the .C ending with .o, so
  // "dir/calc.c" gives "DIR/CALC.o".
  EXPECT_EQ(gen_test::rec(b, "FILE").value, "DIR/CALC.C");
  EXPECT_EQ(ld.text(), "DIR/CALC.o\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(CFunction, FileListsAndLinkerNames) {
  struct {
    dynfx::target t;
    const char* first;
    const char* second;
    const char* ld;
    std::vector<std::string> files;
  } cases[] = {
      {dynfx::zeph, "myfunc.c", "myfunc.c", "MYFUNC.o\n", {"MYFUNC.C", "MYFUNC.C"}},
      {dynfx::simulation, "myfunc.c", "other.c", "MYFUNC.o\nOTHER.o\n", {"MYFUNC.C", "OTHER.C"}},
      {dynfx::generic, "lib.o", "lib.o", "LIB.O\n", {"LIB.O", "LIB.O"}},
  };
  for (const auto& c : cases) {
    ld_file ld;
    user_app a(c_function("CF1", c.first) + c_function("CF2", c.second));
    dynfx::set_target(c.t);
    if (c.t == dynfx::simulation) pf_zeph = 1;
    ASSERT_EQ(a.run(a.block("CF1")), -1) << a.out;
    ASSERT_EQ(a.run(a.block("CF2", 300)), -1) << a.out;
    EXPECT_EQ(ld.text(), c.ld);
    EXPECT_EQ(user_c_files, c.files);
  }
}

TEST(CFunction, LimitOfTwoHundredFiles) {
  ld_file ld;
  user_app a(c_function("CF", "myfunc.c"));
  ust_block* b = a.block("CF");
  // 199 files are already recorded, so the first run brings the count to 200 and is accepted, and
  // the second run would be the 201st and is refused.
  user_c_files.assign(199, "MYFUNC.C");
  ASSERT_EQ(a.run(b), -1) << a.out;
  EXPECT_EQ(a.run(b), 2);
  EXPECT_TRUE(has(a.out, "\n\n\n\n\nERROR:  C_FUNCTION, INTERCOMM_RAM:  A maximum of 200 source files allowed.\n"
                         "\n\n\n\n\n"))
      << a.out;
}

TEST(CFunction, FileNamesTheBuildCannotTakeAreRefused) {
  struct {
    const char* file;
    bool ok;
  } cases[] = {
      {"my_func-2.c", true}, {"sub/dir/f.c", true}, {"-wrapper", false}, {"a b.c", false}, {"../up.c", false},
      {"/abs.c", false},     {"dir//f.c", false},   {"f.c;rm", false},   {"", false},        {"dir/", false},
  };
  for (const auto& c : cases) {
    ld_file ld;
    user_app a(c_function("CF", c.file));
    const int code = a.run(a.block("CF"));
    EXPECT_EQ(code, c.ok ? -1 : 2) << c.file;
    if (!c.ok) {
      std::string shown = c.file;
      // The cast to unsigned char keeps toupper defined for bytes above 127. The message shows the
      // name upper-cased.
      for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_TRUE(has(a.out, "ERROR:  C_FUNCTION block CF: the file name \"" + shown + "\" cannot be built.\n"))
          << a.out;
      // A refused name is neither listed for the linker nor recorded.
      EXPECT_EQ(ld.text(), "");
      EXPECT_TRUE(user_c_files.empty());
    }
  }
}

TEST(CFunction, SwitchedOffBlockIsNotRecorded) {
  ld_file ld;
  user_app a(c_function("CF", "myfunc.c", {{"B_ENABLE", "FALSE"}}));
  // A switched-off block is accepted but adds no linker line, no recorded file and no text.
  ASSERT_EQ(a.run(a.block("CF")), -1);
  EXPECT_EQ(ld.text(), "");
  EXPECT_TRUE(user_c_files.empty());
  EXPECT_EQ(a.all(), "");
}

// ---------------------------------------------------------------------
// MATLAB

std::string matlab(const std::string& name, const gen_test::values& v, const gen_test::counts& n = {}) {
  // MODEL and SIGNAL_1 have defaults so every test gets a model name and a first signal type.
  gen_test::values all{{"RATEGRP", "\"10\""}, {"MODEL", "\"Engine.mdl\""}, {"SIGNAL_1", "\"None\""}};
  for (const auto& [k, x] : v) all[k] = x;
  return gen_test::template_block("MATLAB", name, all, n);
}

// One real input (order 1), one boolean input (order 2), one real output
// (order 2), no internal signals.
const gen_test::values small_model = {{"AI_NUM_1", "1"}, {"BI_NUM_1", "2"}, {"AO_NUM_1", "2"}};

TEST(Matlab, GenericTargetIsRefused) {
  user_app a(matlab("ML", small_model));
  EXPECT_EQ(a.run(a.block("ML")), 2);
  // Only the text before the later Coder error is compared. The refusal also records no model.
  EXPECT_EQ(a.out.substr(0, a.out.find("\n\n\nERROR:  Coder")),
            "\n\n\n\nError:  MATLAB block -ML- not supported in this platform.\n\n\n\n\n");
  EXPECT_TRUE(matlab_models.empty());
}

TEST(Matlab, SmallModelStructuresAndRates) {
  user_app a(matlab("ML", small_model));
  ust_block* b = a.block("ML");
  a.p.link(gen_test::rec(b, "A_IN_1"), "mr_r[7]");
  dynfx::set_target(dynfx::simulation);
  ASSERT_EQ(a.run(b), -1) << a.out;
  const std::string h = a.g.file("tmp_hdr.h");
  // The struct prefix "engine" comes from MODEL "Engine.mdl", lower-cased and without its
  // extension. The real input becomes a float, the boolean an unsigned char.
  EXPECT_TRUE(has(h, "extern struct engine_ExternalInputs_tag {\n   float In_0;\n   unsigned char In_1;\n   } engine_rtU;\n"))
      << h;
  EXPECT_TRUE(has(h, "extern struct engine_ExternalOutputs_tag {\n   float Out_1;\n   } engine_rtY;\n")) << h;
  EXPECT_FALSE(has(h, "InternalOutputs")) << h;
  // Storage: FAULT 100, the real output 101 (the order numbers hold constants).
  EXPECT_EQ(a.g.code(), "if (mr_i[100] == 0)\n   {\n   engine_rtU.In_0 = (float)mr_r[7];\n"
                        "   engine_rtU.In_1 = (unsigned char)FALSE;\n"
                        "   engine_UpdateFastest(0.010000,engine_MatlabRateIndex[7]);\n"
                        "mr_r[101] = (REAL)engine_rtY.Out_1;\n   }\n");
  const std::string x = a.g.file("tmp_rtx.c");
  EXPECT_TRUE(has(x, "      case 5:\n         engine_MatlabRateIndex[8]=i;\n         break;\n")) << x;
  // Each rate group found maps to its index in engine_MatlabRateIndex. A rate not in the table
  // puts that rate times 1000 into the fault.
  EXPECT_TRUE(has(x, "      case 160:\n         engine_MatlabRateIndex[3]=i;\n         break;\n      default:\n"
                     "         engine_MatlabFault = mr_i[100] = REAL_ROUND((REAL)engine_GetRate(i)*1000);\n"))
      << x;
  EXPECT_TRUE(has(a.g.file("tmp_rt_v.c"), "int engine_MatlabRateIndex[10];\n"));
  ASSERT_EQ(matlab_models.size(), 1u);
  EXPECT_EQ(matlab_models[0].name, "engine");
  // The model's group and every slower one get a process; the faster not.
  for (int g = 3; g <= 7; ++g) EXPECT_TRUE(group_has_process(g)) << g;
  EXPECT_FALSE(group_has_process(8));
  EXPECT_EQ(a.g.compile_check(), "");
}

// A model without internal signals may leave their number list with no
// entries (the editor's count line 0): nothing reads it, and the C compiles.
TEST(Matlab, EmptyListOfSignalNumbers) {
  user_app a(matlab("ML", small_model, {{"RPTsnum", 0}}));
  ust_block* b = a.block("ML");
  // RPTsnum with count 0 leaves the number list with no subrecords.
  EXPECT_EQ(gen_test::rec(b, "RPTsnum").nsub(), 0);
  dynfx::set_target(dynfx::zeph);
  ASSERT_EQ(a.run(b), -1) << a.out;
  EXPECT_TRUE(has(a.g.code(), "mr_r[101] = (REAL)engine_rtY.Out_1;\n   }\n")) << a.g.code();
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(Matlab, InternalSignalsAndIntegerPorts) {
  user_app a(matlab("ML", {{"AI_NUM_1", "0"},
                           {"II_NUM_1", "1"},
                           {"II_NUM_2", "2"},
                           {"INTERNAL_NUM", "2"},
                           {"SIGNAL_1", "\"double\""},
                           {"SIGNAL_2", "\"int\""},
                           {"S_NUM_1", "1"},
                           {"S_NUM_2", "0"},
                           {"AO_NUM_1", "2"},
                           {"BO_NUM_1", "3"},
                           {"IO_NUM_1", "4"}},
                 {{"RPTiin", 2}, {"RPTsin", 2}, {"RPTsnum", 2}, {"RPTbout", 2}, {"RPTiout", 1}}));
  ust_block* b = a.block("ML");
  // BO_NUM_2 exists only after the read has made two boolean outputs, so it is set here, to 5.
  gen_test::rec(b, "BO_NUM_2").value = "5";
  dynfx::set_target(dynfx::zeph);
  ASSERT_EQ(a.run(b), -1) << a.out;
  const std::string h = a.g.file("tmp_hdr.h");
  // Internal signals take their types from SIGNAL_1 and SIGNAL_2, in order: double, then int.
  EXPECT_TRUE(has(h, "extern struct engine_InternalOutputs_tag {\n   double SIGNAL_0;\n   int SIGNAL_1;\n   } engine_rtB;\n"))
      << h;
  // Both inputs are integers, so both struct fields are int.
  EXPECT_TRUE(has(h, "{\n   int In_0;\n   int In_1;\n   } engine_rtU;\n")) << h;
  EXPECT_TRUE(has(h, "{\n   float Out_1;\n   unsigned char Out_2;\n   } engine_rtY;\n")) << h;
  const std::string code = a.g.code();
  // Outputs 2..5: the real, the first boolean (order 3), then the internal
  // signals: the integer (order 4) and the second boolean (order 5).
  EXPECT_TRUE(has(code, "(VLBOOLEAN)engine_rtY.Out_2;\n")) << code;
  EXPECT_TRUE(has(code, " = (INTEGER)engine_rtB.SIGNAL_1;\n")) << code;
  EXPECT_TRUE(has(code, " = (VLBOOLEAN)engine_rtB.SIGNAL_0;\n   }\n")) << code;
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(Matlab, OrderNumbersThatDoNotFollowAreRefused) {
  struct {
    gen_test::values v;
    gen_test::counts n;
    const char* message;
  } cases[] = {
      {{{"AI_NUM_1", "2"}, {"AO_NUM_1", "2"}}, {}, "ERROR:  MATLAB:  Can\264t convert input data types.\n"},
      {{{"AI_NUM_1", "1"}, {"AO_NUM_1", "2"}, {"AO_NUM_2", "2"}}, {{"RPTaout", 2}},
       "ERROR:  MATLAB:  Can not convert output data types.\n"},
      {{{"AI_NUM_1", "1"}, {"AO_NUM_1", "2"}, {"AO_NUM_2", "4"}, {"INTERNAL_NUM", "1"}, {"S_NUM_1", "0"}},
       {{"RPTaout", 2}},
       "ERROR:  MATLAB:  Can not convert signal data types.\n"},
      {{{"AI_NUM_1", "1"}, {"AO_NUM_1", "2"}, {"AO_NUM_2", "3"}, {"INTERNAL_NUM", "2"}, {"S_NUM_1", "0"}},
       {{"RPTaout", 2}},
       "ERROR:  MATLAB:  Can not convert signal data types.\n"},
  };
  for (const auto& c : cases) {
    user_app a(matlab("ML", c.v, c.n));
    dynfx::set_target(dynfx::simulation);
    EXPECT_EQ(a.run(a.block("ML")), 2);
    // The message is matched with the blank lines printed around it.
    EXPECT_TRUE(has(a.out, std::string("\n\n\n\n\n") + c.message + "\n\n\n\n\n")) << a.out;
  }
}

TEST(Matlab, LimitOfTwoHundredModels) {
  user_app a(matlab("ML", small_model));
  dynfx::set_target(dynfx::zeph);
  // 200 models are already recorded, so this one would be the 201st and is refused.
  matlab_models.assign(200, {"m", 7});
  EXPECT_EQ(a.run(a.block("ML")), 2);
  EXPECT_TRUE(has(a.out, "\n\n\n\n\nERROR:  MATLAB:  A maximum of 200 source files allowed.\n\n\n\n\n\n")) << a.out;
}

}  // namespace
