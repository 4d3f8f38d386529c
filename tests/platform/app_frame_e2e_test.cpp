// Whole runs: the application-system frame in the four platform states
// (with or without a ZEPH block, with or without SIMULATE): the start-up
// routine, the rate-group processes, the memory routines, MasterClockSched
// and init_io.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_builder.h"
#include "e2e.h"
#include "gen_fixture.h"
#include "platform/app_frame.h"

using e2e::contains;
using gen_test::count_of;

namespace {

// Runs the coder end to end on small applications in each of the four platform states and checks
// the text of the frame files it writes. run_frame builds the .CDR input, runs the coder, reads
// the headers and sources back and checks the exit code. The section, master_clock and
// release_block helpers cut the scheduler and its per-group release blocks out of tmp_rt.c, so a
// check sees only that part. Most tests loop over all_states or a chosen pair and compare whole
// generated lines. The slip test goes further and compiles and runs the generated MasterClockSched
// on the host.
struct platform_state {
  bool zeph, sim;
  const char* name;
};
const platform_state zeph_target{true, false, "ZEPH"};
const platform_state zeph_sim{true, true, "ZEPH, SIMULATE"};
const platform_state generic_target{false, false, "no ZEPH"};
const platform_state generic_sim{false, true, "no ZEPH, SIMULATE"};
// The order here is the column order of the in[] flags in StartUpLinesByPlatformState, which
// indexes this array by the same k.
const platform_state all_states[] = {zeph_target, zeph_sim, generic_target, generic_sim};

// Passed as RMS_DATE; DateAndSystemName expects this exact text in _CdrDate and _QELSystemName.
const char* const rms_date = "2024-01-02 03.04.05";

// code stays -1 unless a run sets it; each string holds one generated file, and compile holds the
// compiler output for SIMULATE runs only.
struct run_files {
  int code = -1;
  std::string out, hdr, ram, init, rt, rt_v, rtx, compile;
};

// Runs the coder on the blocks (after SYS_INFO; the ZEPH block is added for
// a ZEPH state) and reads the frame's files. A SIMULATE run ends with 0
// (the logging stand-ins of gcc and g++ build its library); its C is
// compiled here.
run_files run_frame(const platform_state& s, const std::string& blocks, const std::string& sys_info = app::sys_info(),
                    const std::string& basename = "app", const std::string& date = rms_date) {
  e2e::workdir w;
  // The .CDR is the fixed header, then SYS_INFO, then the ZEPH block only for ZEPH states, then
  // the test's blocks and a closing newline.
  w.write(basename + ".CDR", std::string(app::header) + sys_info + (s.zeph ? app::zeph : "") + blocks + "\n");
  std::vector<std::string> args = {basename, "AUTORUN", "RMS_DATE=" + date};
  // SIMULATE is an extra argument on the command line, not a block in the input.
  if (s.sim) args.push_back("SIMULATE");
  auto r = w.run(args);
  run_files f;
  f.code = r.code;
  f.out = r.out;
  f.hdr = w.read("tmp_hdr.h");
  f.ram = w.read("tmp_ram.c");
  f.init = w.read("tmp_init.c");
  f.rt = w.read("tmp_rt.c");
  f.rt_v = w.read("tmp_rt_v.c");
  f.rtx = w.read("tmp_rtx.c");
  // Only simulation runs compile the generated C, so compile stays empty for target runs and the
  // check below holds for them trivially.
  if (s.sim) f.compile = w.compile_generated();
  // A simulation or a ZEPH run must end with 0; a generic target run without SIMULATE ends with
  // e2e::generic_end instead. The tool output is printed when this fails.
  EXPECT_EQ(f.code, s.sim || s.zeph ? 0 : e2e::generic_end) << f.out;
  EXPECT_EQ(f.compile, "");
  return f;
}

// An ADD block in group rg with two constant inputs; the tests use it as the smallest block that
// gives a group a process.
std::string add(const std::string& name, const std::string& rg) { return app::rpt_block("ADD", name, rg, {"1.0", "2.0"}); }

// The text of a file from head up to the next end (or the file's end).
std::string section(const std::string& file, const std::string& head, const std::string& end) {
  // A missing head gives "", so any contains() check on the result is false rather than an error.
  size_t at = file.find(head);
  if (at == std::string::npos) return "";
  // The search for end starts past head, so an end string that also occurs inside head does not
  // cut the section to nothing.
  size_t stop = file.find(end, at + head.size());
  // The result keeps head and leaves out end. For example, on "xAyBz" with head "A" and end "B" it
  // returns "Ay"; with no "B" it returns "Ayz".
  return file.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
}
// Cuts tmp_rt.c from the scheduler's signature up to the first closing brace that is followed by a
// banner line.
std::string master_clock(const run_files& f) {
  return section(f.rt, "void MasterClockSched(void)\n", "}\n/*****");
}
// One group's release block of MasterClockSched.
std::string release_block(const run_files& f, const std::string& group) {
  // Each release block starts at its group's decrement test, so the next "if(--" marks the next
  // group's block. The last group runs to the end of the scheduler.
  return section(master_clock(f), "if(--" + group + "_frame_count <= 0)\n", "if(--");
}

}  // namespace

TEST(AppFrame, RoundToIntGoesUpFromHalves) {
  struct {
    double x;
    int want;
  } cases[] = {{2.5, 3}, {2.4, 2}, {96.0, 96}, {0.0, 0}, {0.49999, 0}, {7.5000001, 8}};
  for (const auto& c : cases) EXPECT_EQ(round_to_int(c.x), c.want) << c.x;
}

// Processes only for the groups with blocks, the fastest with the highest
// priority; the release blocks of MasterClockSched for the same groups.
TEST(AppFrame, ProcessesAndReleasesOfTheGroupsWithBlocks) {
  for (const auto& s : all_states) {
    SCOPED_TRACE(s.name);
    run_files f = run_frame(s, add("S.A10", "10") + add("S.A160", "160"));
    // On ZEPH one more process slot is taken below NPROC, so the fastest group starts one lower.
    // On ZEPH, R10 is NPROC-2, R160 is NPROC-3 and MAXProc is NPROC-4; without ZEPH each of these
    // is one higher.
    const int first = s.zeph ? 2 : 1;
    EXPECT_TRUE(contains(f.hdr, "#define _prio_R10  (NPROC-" + std::to_string(first) + ")\n"));
    EXPECT_TRUE(contains(f.hdr, "#define _prio_R160  (NPROC-" + std::to_string(first + 1) + ")\n"));
    EXPECT_TRUE(contains(f.rt_v, "const INTEGER  MAXProc = NPROC-" + std::to_string(first + 2) + ";\n\n"));
    // Groups with no block must leave no priority define and no frame counter anywhere.
    for (const char* idle : {"_R1", "_R5", "_R20", "_R40", "_R80"}) {
      EXPECT_FALSE(contains(f.hdr, std::string("_prio") + idle + " ")) << idle;
      EXPECT_FALSE(contains(f.hdr, std::string(idle) + "_frame_count")) << idle;
      EXPECT_FALSE(contains(f.rt, std::string(idle) + "_frame_count")) << idle;
    }
    // Exactly two release blocks in tmp_rt.c, one for R10 and one for R160.
    EXPECT_EQ(count_of(f.rt, "_frame_count <= 0)\n"), 2);
    const std::string r10 = release_block(f, "_R10");
    // The release block reloads the R10 counter to 2 in every state, and bumps the group's
    // watchdog byte, which is declared in RAM.
    EXPECT_TRUE(contains(r10, "   _R10_frame_count = 2;\n"));
    EXPECT_TRUE(contains(r10, "   jv_R10_watchdog++;\n"));
    EXPECT_TRUE(contains(f.ram, "uint8 jv_R10_watchdog;\n"));
    // On the target, init creates the process with its counter starting at 1, and the release
    // block schedules it.
    if (!s.sim) {
      EXPECT_TRUE(contains(f.init,
                           "  _R10_frame_count = 1;\n  _R10_slip_count  = 0;\n"
                           "     _R10_pid = VLOS_CreateProcess((VLOS_PROCESS)_R10_TASK, _RG_STACK+0, _prio_R10, "
                           "\"_R10\", 0);\n\n"));
      EXPECT_TRUE(contains(f.ram, "PROCESSID _R10_pid;\nint       _R10_frame_count;\nint       _R10_slip_count;\n\n"));
      EXPECT_TRUE(contains(r10, "      SCHEDULE(_R10_pid);\n"));
    } else {
      EXPECT_FALSE(contains(f.init, "VLOS_CreateProcess((VLOS_PROCESS)_R10_TASK"));
      EXPECT_TRUE(contains(f.rt, "void CreateAllRgTasks()\n   {\n  _R10_frame_count = 4;\n  _R10_slip_count  = 0;\n"
                                 "  _R160_frame_count = 34;\n  _R160_slip_count  = 0;\n   }\n"));
      EXPECT_TRUE(contains(f.rt_v, "VLOS_PROCESSID _R10_pid;\n#pragma bss_seg(\".StateData\");\n"
                                   "int       _R10_frame_count;\n#pragma bss_seg();\nint       _R10_slip_count;\n\n"));
      EXPECT_FALSE(contains(r10, "SCHEDULE"));
    }
    // ZEPH releases start the group's task timer with index 2 for R10 and report a slip with code
    // 20. The slip report and the suspended-state test are left out in simulation.
    if (s.zeph) {
      EXPECT_TRUE(contains(r10, "         StartTaskTimeForRG(2);\n"));
      EXPECT_EQ(contains(r10, "         _Slip_Error(20);\n"), !s.sim);
      EXPECT_EQ(contains(r10, "      if(GETSTATE(_R10_pid) == PRSUSPENDED) \n"), !s.sim);
    } else {
      EXPECT_TRUE(contains(r10, "         _Slip_Error(10);\n"));
      // A generic simulation tests the resume call's result; the generic target tests for a
      // suspended process, as ZEPH does.
      EXPECT_TRUE(contains(r10, s.sim ? "      if(VLOS_ResumeProcess(_R10_pid) == TRUE)\n"
                                      : "      if(GETSTATE(_R10_pid) == PRSUSPENDED) \n"));
      EXPECT_TRUE(contains(r10, "   key = _R10_KEY;\n"));
    }
  }
}

TEST(AppFrame, NoBlockInATimedGroupMeansNoProcess) {
  // SIMULATE states are left out; only the two target states are checked.
  for (const auto& s : {zeph_target, generic_target}) {
    SCOPED_TRACE(s.name);
    run_files f = run_frame(s, "");
    EXPECT_FALSE(contains(f.hdr, "#define _prio"));
    EXPECT_FALSE(contains(f.init, "VLOS_CreateProcess((VLOS_PROCESS)_R"));
    EXPECT_FALSE(contains(f.rt, "_frame_count"));
    EXPECT_TRUE(contains(f.rt, "void MasterClockSched(void)\n"));
    // With no process at all, MAXProc still keeps the platform's offset: 2 below NPROC on ZEPH and
    // 1 below it otherwise.
    EXPECT_TRUE(contains(f.rt_v, s.zeph ? "const INTEGER  MAXProc = NPROC-2;\n" : "const INTEGER  MAXProc = NPROC-1;\n"));
  }
}

TEST(AppFrame, TaskStackGrowsWithTheLocalsOfACalculateBlock) {
  // Quoted values are written with their quotes, as the coder's string parameters; six inputs get
  // the names a to f and the values 1.0 to 6.0.
  gen_test::values v = {{"RATEGRP", "\"20\""}, {"B_ENABLE", "TRUE"}, {"FUNCT_1", "\"a+b+c+d+e+f\""}};
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 1; i <= 6; ++i) {
    v["IN_" + std::to_string(i)] = std::to_string(i) + ".0";
    v["NAME_" + std::to_string(i)] = names[i - 1];
  }
  load_template_table();
  // Six repeats of the input group and one formula make a CALCULATE block in group 20.
  const std::string calc = gen_test::template_block("CALCULATE", "S.C20", v, {{"RPTin", 6}, {"RPTf", 1}});
  run_files f = run_frame(zeph_target, calc + add("S.A10", "10"));
  // The R20 task stack gets +24 for the six locals, while the ADD block's R10 task stays at +0.
  EXPECT_TRUE(contains(f.init,
                       "     _R20_pid = VLOS_CreateProcess((VLOS_PROCESS)_R20_TASK, _RG_STACK+24, _prio_R20, "
                       "\"_R20\", 0);\n"));
  EXPECT_TRUE(contains(f.init, "_RG_STACK+0, _prio_R10, \"_R10\", 0);\n"));
}

// Which lines of the start-up frame each platform state writes.
TEST(AppFrame, StartUpLinesByPlatformState) {
  struct line {
    const char* file;
    const char* text;
    // One flag per state, in all_states order; a true flag means the text must appear and a false
    // flag means it must not.
    bool in[4];  // ZEPH, ZEPH SIMULATE, no ZEPH, no ZEPH SIMULATE
  } lines[] = {
      {"init", "   int init_status;\n   int *dptr, *sptr;\n\n    const struct devsw *Devptr;\n\n", {1, 1, 0, 0}},
      {"init", "    init_stest();\n\n    InitEthPorts();\n\n/* Generated in ", {0, 0, 1, 0}},
      {"init", "    InitEthPorts();\n\n    Ethernet5553Init();\n\n    InitStack();\n\n", {1, 0, 0, 0}},
      {"init", "    Ethernet5553Init();\n\n/* Generated in ", {0, 1, 0, 0}},
      {"init", "VLOS_CreateProcess((VLOS_PROCESS)ttytask,8192,prio_SERVICE,\"ttytask\",0));\n", {0, 0, 1, 0}},
      {"init", "VLOS_CreateProcess((VLOS_PROCESS)FRTimeTask,4096,251,\"FRTimeTask\",0));\n", {0, 0, 1, 0}},
      {"init", "    VURE_devPuts(CONSOLE,\"System Initializing\");\n    VURE_devPutc(CONSOLE,0xc); /* clr line 1 */\n"
               "    init_io();\n\n",
       {0, 0, 1, 1}},
      {"hdr", "    extern int EEPromError;\n", {1, 1, 0, 0}},
      {"init", "    init_blks();\n\n    init_service(FALSE);\n  /* Create RateGroup-scheduled tasks ... */\n", {0, 0, 1, 0}},
      {"rt_v", "{-1,-1,-1}// dummy record to mark the end\n};\n", {1, 1, 0, 1}},
      {"rt_v", "void ShutdownApplicationMemory(void)\n", {0, 1, 0, 1}},
      {"rt_v", "int  ModbusLooper[1];\n", {1, 1, 0, 0}},
      {"init", "StartFreeRunStack = (int *)memlist.mnext;\n", {0, 0, 1, 0}},
      {"init", "   has_fortran = FALSE;\n   update_ee();\n   return(Status);\n   }\n\n", {0, 0, 1, 1}},
      {"rt_v", "struct tasktime tasktimes_rg[9];\nstruct tasktime tasktimes_non_rg;\n", {0, 0, 1, 1}},
      {"rtx", "void SignalIOPflags()\n{}\nvoid StartRTNs(int RTNum, int Cpu, int Port)\n{}\n", {1, 1, 1, 1}},
      {"hdr", "#define NUM_TICKS_IN_INTVL 100\n#define INTVL_DIVISOR 96;\n", {1, 1, 1, 1}},
      {"init", "   return(Status);\n   }\n\n\n\n/****************************************************/\n"
               "void KillEthernetStatusMonitorProcess(void)\n",
       {1, 1, 1, 1}},
      {"init", "unsigned int tick_count;\n/****************************************************/\n\n", {1, 1, 1, 1}},
  };
  for (int k = 0; k < 4; ++k) {
    const platform_state& s = all_states[k];
    SCOPED_TRACE(s.name);
    run_files f = run_frame(s, add("S.A10", "10"));
    for (const auto& l : lines) {
      // Any file name other than init, hdr or rt_v selects tmp_rtx.c.
      const std::string& text = std::string(l.file) == "init"   ? f.init
                                : std::string(l.file) == "hdr"  ? f.hdr
                                : std::string(l.file) == "rt_v" ? f.rt_v
                                                                : f.rtx;
      EXPECT_EQ(contains(text, l.text), l.in[k]) << l.file << ": " << l.text;
    }
    // The start of init_application is the same in every state.
    EXPECT_TRUE(contains(f.init, "int init_application(void)\n   {\n   int ti1,ti2,Status;\n   STRNG tStr1;\n"));
  }
}

// The full EE routines only on the generic target; elsewhere the platform
// code brings them and only their declarations are written.
TEST(AppFrame, MemoryRoutinesByPlatformState) {
  for (const auto& s : all_states) {
    SCOPED_TRACE(s.name);
    run_files f = run_frame(s, add("S.A10", "10"));
    EXPECT_TRUE(contains(f.init, "/* Zero Block of RAM */\nvoid zero_mem(char *strt, int size)\n"));
    EXPECT_TRUE(contains(f.init, "void init_REAL_mem(REAL *strt, int nreals, REAL val)\n"));
    // full holds only for the generic target without SIMULATE. The EE bodies, their type cases and
    // the semaphore appear only then; in every other state the header declares the routines as
    // external and RAM gets nvlogExpected instead.
    const bool full = !s.zeph && !s.sim;
    EXPECT_EQ(contains(f.init, "void update_ee(void)\n"), full);
    EXPECT_EQ(contains(f.init, "void init_eeram(void)\n"), full);
    EXPECT_EQ(contains(f.init, "     case 2:  /* VLBOOLEAN */\n"), full);
    EXPECT_EQ(contains(f.init, "            case 0: /* REAL     */\n"), full);
    EXPECT_EQ(contains(f.init, "       if(REAL_NEQ(*((REAL    *)item->initaddr), *((REAL *)val)) || (ti2 == TRUE))\n"),
              full);
    EXPECT_EQ(contains(f.hdr, "/* Defined by HW platform support code */extern void ee_error(void);\n"), !full);
    EXPECT_EQ(contains(f.hdr, "/* Defined by HW platform support code */extern void init_eeram(void);\n"), !full);
    EXPECT_EQ(contains(f.ram, "int nvlogExpected = 0;\n"), !full);
    EXPECT_EQ(contains(f.ram, "VLOS_SEMAPHORE ee_sem;\n"), full);
  }
}

TEST(AppFrame, InitIoAndBoardTablesByPlatformState) {
  const std::string console =
      "   VURE_devPutc(CONSOLE,0xb); /* clr line 0 */\n   VURE_devPuts(CONSOLE,\"Initializing IO Modules \");\n"
      "   VURE_devPutc(CONSOLE,0xc); /* clr line 1 */\n";
  const std::string reset_sio4c = "\n/*      ****reset_sio4c routine****       */\nvoid reset_sio4c(void)\n   {\n   }\n\n";
  for (const auto& s : all_states) {
    SCOPED_TRACE(s.name);
    run_files f = run_frame(s, add("S.A10", "10"));
    // Only states without ZEPH write the console lines into init_io; ZEPH's init_io just resets
    // the IO modules.
    const std::string body = s.zeph ? "" : console;
    EXPECT_TRUE(contains(f.init, "void init_io(void)\n   {\n   int i;\n" + body + "   reset_io_modules();\n   }\n" +
                                     (s.sim ? "" : reset_sio4c)));
    EXPECT_EQ(contains(f.init, "reset_sio4c"), !s.sim);
    EXPECT_EQ(contains(f.hdr, "extern const int ETHBoards;\n"), !s.sim);
    EXPECT_EQ(contains(f.ram, "const int board_to_slot[] = {0};\n"), !s.sim);
    // The board tables are written only for the generic target, and all of them are empty.
    const bool generic = !s.zeph && !s.sim;
    EXPECT_EQ(contains(f.ram, "const int ETHBoards = 0;\nconst struct enpbrd enpbrdtab[1];\n"), generic);
    EXPECT_EQ(contains(f.ram, "const int SIOBoards = 0;\nconst int SIOAddress[1] = {0};\n"), generic);
    EXPECT_EQ(contains(f.ram, "struct sio_brd SIODevice[1];\n"), generic);
  }
}

// Inputs left open write nothing; connected ones hand their value to the runtime.
TEST(AppFrame, SystemInformationPins) {
  // SYS_INFO with only its two settings, so all five inputs are left open.
  const std::string open = app::block("SYS_INFO", "_MASTER._SYS_INFO", {{"BLK_CNT", "50"}, {"RAM_OPT", "0"}});
  const char* inputs[] = {"_SYS_INFO_STOP_PER", "_SYS_INFO_LOCK_PER", "_SYS_INFO_UPDATE_EE", "_SYS_INFO_LOCK_IO",
                          "_SYS_INFO_ALM_RST"};
  for (const auto& s : {zeph_target, generic_sim}) {
    SCOPED_TRACE(s.name);
    run_files f = run_frame(s, add("S.A10", "10"), open);
    const std::string sched = master_clock(f);
    // An open input must not be assigned in the scheduler, while the FAULT and ALARM outputs are
    // always read out.
    for (const char* in : inputs) EXPECT_FALSE(contains(sched, std::string(in) + " =")) << in;
    EXPECT_TRUE(contains(sched, " = _SYS_INFO_FAULT;\n"));
    EXPECT_TRUE(contains(sched, " = _SYS_INFO_ALARM;\n"));
    // C_PWD comes from IsIOLockSet on ZEPH and from IoLock in the generic simulation. The RG_160
    // marker appears only on ZEPH.
    EXPECT_EQ(contains(sched, "   _SYS_INFO_C_PWD = IsIOLockSet();\n"), s.zeph);
    EXPECT_EQ(contains(sched, "   _SYS_INFO_C_PWD = IoLock;\n"), s.sim);
    EXPECT_EQ(contains(sched, "//RG_160\n"), s.zeph);
  }
  // All five inputs are wired to the same boolean of block S.B, so each must be read from mr_b in
  // the scheduler.
  const std::string wired = app::block(
      "SYS_INFO", "_MASTER._SYS_INFO",
      {{"BLK_CNT", "50"}, {"RAM_OPT", "0"}, {"STOP_PER", "S.B.B_NAME"}, {"LOCK_PER", "S.B.B_NAME"},
       {"UPDATE_EE", "S.B.B_NAME"}, {"LOCK_IO", "S.B.B_NAME"}, {"ALM_RST", "S.B.B_NAME"}});
  // The input block is a group 10 block, so this run also gets a process.
  const std::string b = app::name_block("B_NAME", "S.B", "10", "TRUE");
  for (const auto& s : {zeph_target, generic_sim}) {
    SCOPED_TRACE(s.name);
    run_files f = run_frame(s, b, wired);
    const std::string sched = master_clock(f);
    for (const char* in : {"   _SYS_INFO_STOP_PER = mr_b[", "   _SYS_INFO_LOCK_PER = mr_b[", "   _SYS_INFO_LOCK_IO = mr_b[",
                           "   _SYS_INFO_ALM_RST = mr_b[", "         _SYS_INFO_UPDATE_EE = mr_b["})
      EXPECT_TRUE(contains(sched, in)) << in;
    // On the target a pending EE update is not cut short.
    EXPECT_EQ(contains(sched, "     if( !(( _SYS_INFO_UPDATE_EE==TRUE)&&(_sysinfoUpdateEEtmp==FALSE)) )\n"), !s.sim);
  }
}

// The timestamp and the name are C string literals whatever their texts hold.
TEST(AppFrame, DateAndSystemName) {
  run_files f = run_frame(zeph_target, add("S.A10", "10"));
  EXPECT_TRUE(contains(f.ram, "const char _CdrDate[] = \"2024-01-02 03.04.05\";\n"));
  EXPECT_TRUE(contains(f.ram,
                       "const char _QELSystemName[] __attribute__ ((section (\"uvDateSection\"))) = "
                       "\"app 2024-01-02 03.04.05\";\n"));
  // A basename with a backslash and a date with a double quote must both be escaped inside the C
  // literals.
  run_files q = run_frame(zeph_target, add("S.A10", "10"), app::sys_info(), "a\\b", "2024\"01");
  EXPECT_TRUE(contains(q.ram, "const char _CdrDate[] = \"2024\\\"01\";\n"));
  EXPECT_TRUE(contains(q.ram, "= \"a\\\\b 2024\\\"01\";\n"));
  // Only the ZEPH target writes _QELSystemName; the ZEPH simulation and the generic target write
  // only _CdrDate.
  for (const auto& s : {zeph_sim, generic_target}) {
    SCOPED_TRACE(s.name);
    run_files g = run_frame(s, add("S.A10", "10"));
    EXPECT_TRUE(contains(g.ram, "const char _CdrDate[] = \"2024-01-02 03.04.05\";\n"));
    EXPECT_FALSE(contains(g.ram, "_QELSystemName"));
  }
}

// MasterClockSched of a ZEPH application with one 10 ms group, compiled
// with host stand-ins for the process calls: the group's task is started at
// its first release and never finishes, so every later release overruns.
// The slip counter reads 64, 128 and 192 after three overruns, and only the
// third passes the trip level.
TEST(AppFrame, SlipIsReportedAtTheThirdOverrun) {
  run_files f = run_frame(zeph_target, add("S.A10", "10"));
  // Cuts from the TimeOutTimer definition up to the next banner, so the compiled text holds the
  // scheduler and the globals written just before it.
  const std::string sched = section(f.rt, "int TimeOutTimer=0;\n", "\n/*****");
  ASSERT_TRUE(contains(sched, "void MasterClockSched(void)\n")) << f.rt;
  // Host versions of the types, globals and calls that the scheduler uses. GETSTATE counts an
  // overrun each time it finds the task still running. SCHEDULE marks the task as running, and it
  // never stops. _Slip_Error records only its first report.
  const std::string host =
      "#include <stdio.h>\n"
      "typedef float REAL; typedef int INTEGER; typedef unsigned char VLBOOLEAN, uint8; typedef int PSW, PROCESSID;\n"
      "#define TRUE 1\n#define FALSE 0\n#define PRSUSPENDED 2\n"
      "REAL mr_r[100]; INTEGER mr_i[100]; VLBOOLEAN mr_b[100];\n"
      "VLBOOLEAN _SYS_INFO_FAULT, _SYS_INFO_S_PWD, _SYS_INFO_C_PWD, _SYS_INFO_EE_BUSY, _SYS_INFO_RG_SLIP,\n"
      "  _SYS_INFO_ALARM, vlspl_resched;\n"
      "int vl_sleep_ticks, _RgSlipIncVal = 64, _RgSlipTrip = 128;\n"
      "PROCESSID _R10_pid = 7; int _R10_frame_count = 1, _R10_slip_count = 0; uint8 jv_R10_watchdog;\n"
      "static int running, tick, releases, overruns, first_slip_overrun, first_slip_code;\n"
      "int IsIOLockSet(void) { return 0; }\n"
      "void UpdateTaskTimes(void) {}\nvoid UpdateTaskTimesLoadPercentages(void) {}\n"
      "int GetLoadPercentageForRG(int g) { return g; }\nvoid StartTaskTimeForRG(int k) { ++releases; }\n"
      "void disable(PSW *ps) {}\nvoid restore(PSW ps) {}\n"
      "int GETSTATE(PROCESSID p) { if (running) ++overruns; return running ? 1 : PRSUSPENDED; }\n"
      "void SCHEDULE(PROCESSID p) { running = 1; }\n"
      "void _Slip_Error(int code) {\n"
      "  if (!first_slip_overrun) { first_slip_overrun = overruns; first_slip_code = code; }\n}\n";
  // Runs at most 12 ticks and breaks at the first slip, so tick keeps the tick of that report
  // instead of ending at 13.
  const std::string main_fn =
      "int main(void) {\n"
      "  for (tick = 1; tick <= 12; ++tick) {\n"
      "    MasterClockSched();\n"
      "    if (first_slip_overrun) break;\n"
      "  }\n"
      "  printf(\"slip %d at tick %d, overrun %d, after %d releases\\n\", first_slip_code, tick,\n"
      "         first_slip_overrun, releases);\n"
      "  return 0;\n}\n";
  e2e::workdir w;
  w.write("sched.c", host + sched + "\n" + main_fn);
  // Builds and runs with the host C compiler; a nonzero status means that either the compile or
  // the run failed.
  const std::string cmd = "cd " + e2e::quote(w.path().string()) +
                          " && cc -std=gnu99 -o sched sched.c > cc.out 2>&1 && ./sched > run.out";
  // On failure the compiler output and the full program text are printed.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << w.read("cc.out") << "\n" << host + sched + main_fn;
  // Released at ticks 1, 3, 5 and 7; the first release finds the task suspended.
  EXPECT_EQ(w.read("run.out"), "slip 20 at tick 7, overrun 3, after 1 releases\n");
}

// Shutdown code that generators gather (here an EGD consumer's) runs in the
// simulation host's ShutdownApplicationMemory; the target drops it, and the
// generic target's own process kill with it.
TEST(AppFrame, ShutdownCodeOnlyInSimulation) {
  load_template_table();
  gen_test::values v = {{"RATEGRP", "\"10\""}, {"PORT_1", "S.UDP1.UDP_P"}, {"EXC_NUM_1", "5"}, {"EGD_C_1", "S.EI1"}};
  // Sets four P_ID values for the first repeat: 10, 20, 30 and 40.
  for (int k = 1; k <= 4; ++k) v["P_ID_" + std::to_string(k) + "_1"] = std::to_string(10 * k);
  const std::string egd = gen_test::template_block("UDP_P", "S.UDP1", {{"S_PORT", "18246"}}) +
                          gen_test::template_block("EGD_I", "S.EI1", {}) +
                          gen_test::template_block("EGD_CON", "S.EC1", v, {{"RPTp", 1}, {"RPT", 1}});
  // The generic target has no UDP port of its own for the consumer: its
  // run shows the process kill of the frame dropped.
  for (const auto& s : {generic_sim, generic_target}) {
    SCOPED_TRACE(s.name);
    // The EGD blocks are used only in the simulation run; the generic target runs a plain ADD
    // application.
    run_files f = run_frame(s, s.sim ? egd : add("S.A10", "10"));
    const std::string shutdown = section(f.rt_v, "void ShutdownApplicationMemory(void)\n   {\n", "\n   }\n");
    const std::string all = f.hdr + f.ram + f.init + f.rt + f.rt_v + f.rtx;
    EXPECT_EQ(contains(shutdown, "      VLOS_KillProcess(_EGDConsumerID[0]);\n"), s.sim) << f.rt_v;
    EXPECT_EQ(contains(all, "VLOS_KillProcess(_EGDConsumerID["), s.sim);
    // The free-run time task kill is absent in both runs, and so is the consumer kill on the
    // target.
    EXPECT_FALSE(contains(all, "VLOS_KillProcess(FRTimeTaskPid)"));
  }
}

// A model in the 10 ms group is stepped at its slower rates by the task
// processes of the slower groups, which get processes without blocks of
// their own: each process created has its task written, and the groups
// faster than the model's have no process. The model's code comes in
// through a C function file, so that the program links.
TEST(AppFrame, AModelGivesTheSlowerGroupsTheirTasks) {
  load_template_table();
  e2e::workdir w;
  const std::string model =
      gen_test::template_block("MATLAB", "S.GOV",
                               {{"RATEGRP", "\"10\""}, {"MODEL", "\"engine.mdl\""}, {"SIGNAL_1", "\"None\""},
                                {"A_IN_1", "1500.0"}, {"AI_NUM_1", "1"}, {"AO_NUM_1", "2"}}) +
      gen_test::template_block("C_FUNCTION", "S.CF",
                               {{"RATEGRP", "\"10\""}, {"FILE", "\"engine.c\""}, {"FUNCT", "\"engine_watch\""},
                                {"A_IN_1", "S.GOV.A_OUT_1"}});
  // Written directly rather than through run_frame, so neither SIMULATE nor RMS_DATE is passed;
  // app::file supplies the frame around the ZEPH block and the model.
  w.write("app.CDR", app::file(std::string(app::zeph) + model));
  // The C file reports two rates, 0.01 and 0.16 s, and defines the model entry points and the C
  // function that the program must link against.
  w.write("engine.c",
          "#include \"vlos.h\"\n"
          "struct engine_ExternalInputs_tag { float In_0; } engine_rtU;\n"
          "struct engine_ExternalOutputs_tag { float Out_1; } engine_rtY;\n"
          "void engine_InitializeModel(void) {}\nint engine_GetNumRates(void) { return 2; }\n"
          "double engine_GetRate(int i) { return i == 0 ? 0.01 : 0.16; }\n"
          "void engine_RunModel(int i) { (void)i; }\nvoid engine_setStateInfo(void) {}\n"
          "void engine_backupStateInfo(void) {}\n"
          "double engine_UpdateFastest(double dt, int i) { (void)i; engine_rtY.Out_1 = engine_rtU.In_0; return dt; }\n"
          "void engine_watch(REAL speed, REAL *a, INTEGER *i, VLBOOLEAN *b) { *a = speed; *i = 0; *b = 0; }\n");
  const auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string init = w.read("tmp_init.c"), blk = w.read("tmp_blk.c"), rt_v = w.read("tmp_rt_v.c");
  // Each group from 10 through 160 gets a created process and exactly one task body, although only
  // group 10 holds blocks.
  for (const std::string g : {"_R10", "_R20", "_R40", "_R80", "_R160"}) {
    EXPECT_TRUE(contains(init, "(VLOS_PROCESS)" + g + "_TASK,")) << g;
    EXPECT_EQ(count_of(blk, "PROCESS " + g + "_TASK(void *pParam)\n"), 1) << g;
  }
  EXPECT_TRUE(contains(blk, "            engine_RunModel(engine_MatlabRateIndex[3]);\n"));
  // Groups faster than the model's 10 ms group get no process.
  for (const std::string g : {"_R1", "_R5"}) EXPECT_FALSE(contains(init, "(VLOS_PROCESS)" + g + "_TASK,")) << g;
  // The group clocks of the model's groups are declared, the faster not.
  for (int j = 3; j <= 9; ++j)
    EXPECT_EQ(contains(rt_v, "struct time_event   _SYS_INFO_TS_CLOCK_" + std::to_string(j) + ";\n"), j <= 7) << j;
}
