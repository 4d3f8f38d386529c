// The code-generation frame: task functions, processes, block files.
#include <gtest/gtest.h>

#include <regex>

#include "e2e.h"

using e2e::workdir;

namespace {

// An application with SYS_INFO (BLK_CNT given) and the blocks' text.
std::string app(int blk_cnt, const std::string& blocks, bool zeph = false) {
  // SYS_INFO is a field count line and then one value line per field; BLK_CNT is the line after
  // the two zeros that follow 1 to 6, and the blocks' text goes straight after the 0.0 that ends
  // SYS_INFO.
  std::string s =
      "%% QEL 3.11%% 09/22/16 17:01:18\nSID File = From QEL, same namespace\nEND_HDR_INFO\n"
      "SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n"
      "\"PLANT1\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n0\n0\n" +
      std::to_string(blk_cnt) + "\n0.0\n" + blocks;
  // The platform block with an empty main card.
  if (zeph)
    s += "ZEPH\nCHASSIS1\n3 field count; Block ID = 900\nMAIN1\n\n\n"
         "ZEPH_MAIN\nMAIN1\n58 field count; Block ID = 901\n" +
         std::string(57, '\n') + "1\n\nEND_REPEAT\n";
  return s + "\n";
}

// n LAG blocks in a chain in the group of the rate text.
std::string lags(int n, const char* rate, const char* prefix = "L") {
  // Block IDs start at 10 to stay clear of SYS_INFO's ID 1; L0 reads the constant 1.0 and each
  // later block reads the one before it, so n=3 gives L0 <- 1.0, L1 <- L0.LAG, L2 <- L1.LAG.
  std::string s;
  for (int i = 0; i < n; ++i) {
    std::string name = std::string(prefix) + std::to_string(i);
    std::string in = i == 0 ? "1.0" : std::string(prefix) + std::to_string(i - 1) + ".LAG";
    s += "LAG\n" + name + "\n8 field count; Block ID = " + std::to_string(i + 10) + "\n\"" + rate +
         "\"\nTRUE\n0.5\n" + in + "\n";
  }
  return s;
}

int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  // The search restarts one character past each hit, so overlapping matches count too:
  // count("aaa", "aa") is 2.
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

using e2e::contains;

}  // namespace

TEST(CodegenFrame, TaskFunctionsSplitAtTheBlockCount) {
  // With BLK_CNT 3, three LAG blocks fit in _R10_TASK_1, and a fourth opens _R10_TASK_2, which the
  // group's process must then call as well.
  for (int n : {3, 4}) {
    workdir w;
    w.write("app.CDR", app(3, lags(n, "10")));
    auto r = w.run({"app", "AUTORUN"});
    ASSERT_EQ(r.code, e2e::generic_end) << r.out;
    auto blk = w.read("tmp_blk.c");
    EXPECT_EQ(count(blk, "void _R10_TASK_1(void)\n{\n"), 1);
    EXPECT_EQ(count(blk, "void _R10_TASK_2(void)\n{\n"), n == 4 ? 1 : 0) << n;
    EXPECT_TRUE(contains(blk, "         _R10_TASK_1();\n"));
    EXPECT_EQ(contains(blk, "         _R10_TASK_2();\n"), n == 4);
    EXPECT_TRUE(contains(blk, "} /*** End of _R10_TASK_1() ***/\n\n"));
    EXPECT_TRUE(contains(blk, "PROCESS _R10_TASK(void *pParam)\n{\n"));
    EXPECT_TRUE(contains(blk, "   suspend(_prio_R10);\n"));
    EXPECT_TRUE(contains(blk, "       /*** BLOCK: L0  TYPE: LAG ***/\n"));
    EXPECT_TRUE(contains(w.read("working"), "   Working on BLOCK: L0                              TYPE: LAG            \n"));
    // Later task functions get the shorter set of locals.
    if (n == 4) {
      EXPECT_TRUE(contains(blk, "void _R10_TASK_2(void)\n{\nREAL  tr1=RC_0_0,tr2=RC_0_0,tr3=RC_0_0,tr4=RC_0_0,tr5=RC_0_0; "
                                "/* Temporaries for within a rategroup */\nINTEGER ti1=0,ti2=0,ti3=0,ti4=0,ti5=0,ti6=0,ti7=0;\n"));
    }
    auto hdr = w.read("tmp_hdr.h");
    EXPECT_TRUE(contains(hdr, "extern PROCESS _R10_TASK(void *pParam);\n"));
    EXPECT_TRUE(contains(hdr, "extern void _R10_TASK_1(void);\n"));
    EXPECT_TRUE(contains(hdr, "extern int _R10_ERROR_CNT;\n"));
    // An empty result is expected, so the generated files must compile without any message.
    EXPECT_EQ(w.compile_generated(), "");
  }
}

TEST(CodegenFrame, EmptyGroupsProduceNothingOrADummyProcess) {
  workdir w;
  // BLK_CNT is 50 and only group 10 is used, so on the target group 5 gets no process, gather or
  // error counter.
  w.write("app.CDR", app(50, lags(2, "10")));
  ASSERT_EQ(w.run({"app", "AUTORUN"}).code, e2e::generic_end);
  auto all = w.read("tmp_blk.c") + w.read("tmp_hdr.h") + w.read("tmp_ram.c");
  EXPECT_FALSE(contains(all, "_R5_TASK"));
  EXPECT_FALSE(contains(all, "_R5_iogather"));
  EXPECT_FALSE(contains(all, "_R5_ERROR_CNT"));

  // A fresh folder keeps the simulation run's files apart from the target run's.
  workdir s;
  s.write("app.CDR", app(50, lags(2, "10")));
  auto r = s.run({"app", "AUTORUN", "SIMULATE"});
  auto ram = s.read("tmp_ram.c");
  // In a simulation build the unused group 5 still gets an exported Z_R5_TASK that returns 0 at
  // once, and the header declares _R5_TASK; used groups get a Z-prefixed process in tmp_blk.c.
  EXPECT_TRUE(contains(ram, "__declspec( dllexport ) VLOS_PROCESS Z_R5_TASK(void *pParam);\nVLOS_PROCESS Z_R5_TASK(void *pParam)\n"
                            "   {\n   return(0);\n   }\n"))
      << ram;
  EXPECT_TRUE(contains(s.read("tmp_hdr.h"), "extern VLOS_PROCESS _R5_TASK(void *pParam);\n"));
  EXPECT_TRUE(contains(s.read("tmp_blk.c"), "VLOS_PROCESS Z_R10_TASK(void *pParam)\n{\n"));
  EXPECT_EQ(s.compile_generated(), "");
}

TEST(CodegenFrame, BlockFilesSplitAfter46TaskFunctions) {
  workdir w;
  // One block per task function: 47 functions in one group.
  w.write("app.CDR", app(1, lags(47, "20")));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  // Functions 1 to 46 stay in tmp_blk.c; the 47th and the group's process go to tmp_blk1.c, which
  // must include tmp_hdr.h to compile on its own.
  EXPECT_TRUE(contains(r.out, "Creating tmp_blk1.c\n"));
  auto blk = w.read("tmp_blk.c");
  auto blk1 = w.read("tmp_blk1.c");
  EXPECT_TRUE(contains(blk, "void _R20_TASK_46(void)"));
  EXPECT_FALSE(contains(blk, "void _R20_TASK_47(void)"));
  EXPECT_TRUE(contains(blk1, "void _R20_TASK_47(void)"));
  EXPECT_TRUE(contains(blk1, "PROCESS _R20_TASK(void *pParam)"));
  EXPECT_TRUE(contains(blk1, "#include \"tmp_hdr.h\"\n"));
  EXPECT_EQ(w.compile_generated(), "");

  // A second group starts in the file the first one filled, and its first
  // task function never switches files.
  workdir two;
  two.write("app.CDR", app(1, lags(46, "20", "A") + lags(1, "40", "B")));
  r = two.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  EXPECT_FALSE(std::filesystem::exists(two / "tmp_blk1.c"));
  EXPECT_TRUE(contains(two.read("tmp_blk.c"), "void _R40_TASK_1(void)"));
}

TEST(CodegenFrame, TooManyBlockFiles) {
  workdir w;
  // 46 + 19*46 + 1 = 921 functions, one more than twenty files of 46 can hold, so the coder must
  // stop with exit 2.
  w.write("app.CDR", app(1, lags(46 + 19 * 46 + 1, "10")));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "\n\n\n\nERROR:  Too many functions in tmp_blk.c, the application is to large.\n"
                              "        Increase the value in SYS_INFO.BLK_CNT or\n"
                              "        decrease the number of blocks in the application.\n\n\n\n\n"))
      << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  // The refused run must leave no scratch files behind in the folder.
  EXPECT_TRUE(w.scratch_files().empty());
}

TEST(CodegenFrame, StartupHeadsAndSystemInformation) {
  workdir w;
  // Groups 10 and 160 are used; 160 is the slowest, so its process carries the all-groups-executed
  // code checked below.
  w.write("app.CDR", app(50, lags(1, "10") + lags(1, "160", "S")));
  ASSERT_EQ(w.run({"app", "AUTORUN"}).code, e2e::generic_end);
  auto rtx = w.read("tmp_rtx.c");
  EXPECT_TRUE(contains(rtx, "void RTinit_blks(void)\n{\n   PSW ps;\n   REAL tr1;\n   volatile int i,j,ti1;\n"));
  EXPECT_TRUE(contains(rtx, "   num_chassis = 0;\n"));
  auto init = w.read("tmp_init.c");
  EXPECT_TRUE(contains(init, "void init_blks(void)\n{\n   PSW ps;\n   volatile int i,j,ti1;\n   REAL tr1;\n"));
  EXPECT_TRUE(contains(init, "   using_quick_serv = FALSE;\n   using_quick_conf = FALSE;\n\n"));
  auto rtv = w.read("tmp_rt_v.c");
  // A _SYS_INFO_TS_CLOCK_n is expected for groups 7 and 3, but none for group 8, which no block
  // here uses.
  EXPECT_TRUE(contains(rtv, "VLBOOLEAN   _SYS_INFO_C_FAULT;\n\nstruct time_event   _SYS_INFO_TS_CLOCK;\n"
                            "struct time_event   _SYS_INFO_TS_CLOCK_7;\nstruct time_event   _SYS_INFO_TS_CLOCK_3;\n"));
  EXPECT_FALSE(contains(rtv, "_SYS_INFO_TS_CLOCK_8"));
  // The slowest used group sets the all-groups-executed flags and codes the
  // control identity.
  auto blk = w.read("tmp_blk.c");
  size_t p160 = blk.find("PROCESS _R160_TASK(");
  ASSERT_NE(p160, std::string::npos);
  // The search starts at the R160 process, so the flag test must come after it and not only in a
  // faster group's process.
  EXPECT_NE(blk.find("   if (!AllRgExecuted)\n", p160), std::string::npos);
  EXPECT_TRUE(contains(blk, "//Process the SYSINFO CTRL_ID variable\n"));
  EXPECT_EQ(w.compile_generated(), "");
}

TEST(CodegenFrame, ZephTaskProcess) {
  workdir w;
  w.write("app.CDR", app(50, lags(2, "5"), true));
  auto r = w.run({"app", "AUTORUN"});
  // With the ZEPH platform block the run is expected to end with 0 rather than e2e::generic_end.
  ASSERT_EQ(r.code, 0) << r.out;
  auto blk = w.read("tmp_blk.c");
  // The group-5 process counts its runs, ends its task timing and then suspends itself; tmp_init.c
  // copies the counter into TaskCounter_R5Z.
  EXPECT_TRUE(contains(blk, "   TaskCounter_R5++;\n   EndTaskTimeForRG(1);\n   VLOS_SuspendProcess(VLOS_GetCurrentProcessid());\n"));
  EXPECT_TRUE(contains(w.read("tmp_rtx.c"), "   if (InitTaskTimes(10,_CPUAffinity) == 0)\n      {}  //broke\n"));
  EXPECT_TRUE(contains(w.read("tmp_init.c"), "   TaskCounter_R5Z = TaskCounter_R5;\n"));
  EXPECT_TRUE(contains(w.read("tmp_vlsp.c"), "void ProcessControlID() \n{\n"));
  EXPECT_EQ(w.compile_generated(), "");
}

TEST(CodegenFrame, UnclaimedBlocksAreReportedInTimedGroupsOnly) {
  workdir w;
  // A platform input block has no generator without a ZEPH block; untimed
  // types (an HMI point) are passed over without a message.
  std::string unclaimed = "BOOL_IN\nSP1\n4 field count; Block ID = 40\n\"10\"\n\n";
  w.write("app.CDR", app(50, lags(1, "10") + unclaimed));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  // SP1 is reported, but the run still ends normally and the block still gets its header comment
  // in tmp_blk.c.
  EXPECT_TRUE(contains(r.out, "Error -- Unrecognized Block: SP1  Type: BOOL_IN\n")) << r.out;
  EXPECT_TRUE(contains(w.read("tmp_blk.c"), "       /*** BLOCK: SP1  TYPE: BOOL_IN ***/\n\n"));
  // No Unrecognized Block line names SYS_INFO, which is an untimed block.
  EXPECT_FALSE(contains(r.out, "_MASTER._SYS_INFO  Type"));
}
