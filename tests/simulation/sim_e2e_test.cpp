// Whole SIMULATE runs: the simulation files, the prologue of the generated C
// files and the library build's command lines (with the logging stand-ins
// of gcc and g++).
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "e2e.h"
#include "gen_fixture.h"

namespace {

using e2e::contains;
using e2e::workdir;

// Every generated C file of a SIMULATE run is expected to hold this text: tmp_sim.h read with
// TMP_INIT defined and then undefined, the standard headers, and the CurrentTime pointer. Two
// tests check it, one by substring and one right after the file banner.
const char* const tmp_init_prologue =
    "#define TMP_INIT\n#include \"tmp_sim.h\"\n#undef TMP_INIT\n#include <io.h>\n#include <stdio.h>\n"
    "#include <time.h>\n#include <stdlib.h>\n#include <float.h>\ndouble * CurrentTime;\n";

// SYS_INFO with the given number of blocks per task function.
std::string sys_info(int blocks_per_task) {
  // Rewrites the last "\n50\n" in the default SYS_INFO, so the default text must contain that
  // piece. For example, sys_info(1) turns the four characters "\n50\n" into "\n1\n".
  std::string s = app::sys_info();
  s.replace(s.rfind("\n50\n"), 4, "\n" + std::to_string(blocks_per_task) + "\n");
  return s;
}

// Two analog and two boolean SIM blocks, all in rate group 160, each output wired to the matching
// input. Several tests below share this application.
std::string sim_blocks() {
  return app::block("ASIM_IN", "SHEET1.AIN", {{"RATEGRP", "\"160\""}}) +
         app::block("ASIM_OUT", "SHEET1.AOUT", {{"RATEGRP", "\"160\""}, {"IN", "SHEET1.AIN.ASIM_IN"}}) +
         app::block("BSIM_IN", "SHEET1.BIN", {{"RATEGRP", "\"160\""}}) +
         app::block("BSIM_OUT", "SHEET1.BOUT", {{"RATEGRP", "\"160\""}, {"IN", "SHEET1.BIN.BSIM_IN"}});
}

TEST(SimulationRun, WithoutSignalsOnlyTheFixedArrays) {
  workdir w;
  w.write("app.CDR", app::add_app(false));
  auto r = w.run({"app", "AUTORUN", "SIMULATE"});
  ASSERT_EQ(r.code, 0) << r.out;
  // The search position carries over from file to file, so the five "Creating" messages must
  // appear in this order.
  size_t at = 0;
  for (const char* f : {"tmp_sim.cpp", "tmp_copy.cpp", "tmp_sim.h", "tmp_itab.txt", "tmp_otab.txt"}) {
    at = r.out.find(std::string("Creating ") + f + "\n", at);
    EXPECT_NE(at, std::string::npos) << f << "\n" << r.out;
  }
  // With no SIM block, each signal table holds only its start and end marker lines.
  EXPECT_EQ(w.read("tmp_itab.txt"), "\"CONTROL START\"\n\"END OF VARIABLES\"\n");
  EXPECT_EQ(w.read("tmp_otab.txt"), "\"CONTROL START\"\n\"END OF VARIABLES\"\n");
  const std::string h = w.read("tmp_sim.h");
  // The count of 4 matches the four fixed entries of memory_names checked below; the null entry
  // that closes the array is not counted.
  EXPECT_TRUE(contains(h, "#define NUMREADWRITES 4\n#elif defined TMP_INIT\n")) << h;
  // The last "#endif\n" must be the final seven characters, so nothing follows the closing
  // conditional.
  EXPECT_EQ(h.rfind("#endif\n"), h.size() - 7);
  EXPECT_TRUE(contains(w.read("tmp_copy.cpp"),
                       "_memory_names memory_names[] = {\n   { &wx7FFFFFFF, \"wx7FFFFFFF\" },\n"
                       "   { &wxE0040000, \"wxE0040000\" },\n   { &wxE0200000, \"wxE0200000\" },\n"
                       "   { &wxE0800000, \"wxE0800000\" },\n   { 0, \"0\"}  };\n"));
  // The register functions close tmp_rtx.c, tmp_sim.cpp ends with what
  // follows zun_exit, and no SIM block means no case.
  const std::string rtx = w.read("tmp_rtx.c");
  // The switch is empty because no block registered an address.
  EXPECT_TRUE(contains(rtx, "   switch(ti2)\n      {\n      }\n   LeaveCriticalSection(allowIOAccess);\n   return(ti1);\n"));
  EXPECT_TRUE(contains(w.read("tmp_sim.cpp"), "   } // End of wts_NewMemVars!\n"));
  for (const char* f : {"tmp_blk.c", "tmp_init.c", "tmp_ram.c", "tmp_serv.c", "tmp_vlsp.c", "tmp_ee.c", "tmp_rt.c",
                        "tmp_rtx.c", "tmp_rt_v.c"})
    EXPECT_TRUE(contains(w.read(f), tmp_init_prologue)) << f;
  // There is no ZEPH platform here, so there is no hardware init call, unlike the ZEPH test below.
  EXPECT_FALSE(contains(w.read("tmp_sim.cpp"), "InitZEPHHw"));
}

TEST(SimulationRun, SimBlocksGetRegistersRowsAndTheLibraryBuild) {
  workdir w;
  w.write("app.CDR", app::file(sim_blocks()));
  auto r = w.run({"app", "AUTORUN", "SIMULATE"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "Compiling into a DLL for Simulate Mode\n\nBuilding the generated application for "
                              "Simulation\n    Using SystemFiles from: " +
                                  e2e::fake_tool_root() + "/Simulation/101\n"));
  EXPECT_TRUE(contains(r.out, "====================================================\nSuccessful build of application "
                              "\"app\"\n  " +
                                  w.path().string() + "/debug/app.so:  The primary DLL program\n"));
  const std::string blk = w.read("tmp_blk.c");
  // Reads come from one address range and writes go to another. Real values and 16-bit words sit 4
  // apart within each range.
  EXPECT_TRUE(contains(blk, " = VURE_vmeRdReal(0x80010000);\n"));
  EXPECT_TRUE(contains(blk, "   VURE_vmeWrReal(0x80030000,"));
  EXPECT_TRUE(contains(blk, " = VURE_vmeRdUint16(0x80010004);\n"));
  EXPECT_TRUE(contains(blk, "   VURE_vmeWrUint16(0x80030004,"));
  // Two marker lines plus one row for each of the two SIM input blocks.
  EXPECT_EQ(w.lines("tmp_itab.txt").size(), 4u);
  EXPECT_TRUE(contains(w.read("tmp_sim.h"), "#define NUMREADWRITES 10\n"));
  // Every source compiled by its language's compiler in the project's order,
  // then one shared library linked without undefined names.
  const auto log = w.lines("tools.log");
  std::vector<std::string> order;
  // Keeps only compile lines. The tool name is the first word, and the file is the bracketed
  // argument after " [-c] [", which is 7 characters long. For example, "gcc [-m32] ... [-c]
  // [tmp_blk.c] ..." becomes "gcc tmp_blk.c".
  for (const auto& l : log) {
    size_t c = l.find(" [-c] [");
    if (c != std::string::npos) order.push_back(l.substr(0, l.find(' ')) + " " + l.substr(c + 7, l.find(']', c + 7) - c - 7));
  }
  // The C sources are built by gcc in name order, then the two C++ sources by g++, with
  // tmp_sim.cpp before tmp_copy.cpp.
  EXPECT_EQ(order, (std::vector<std::string>{"gcc tmp_blk.c", "gcc tmp_ee.c", "gcc tmp_init.c", "gcc tmp_ram.c",
                                             "gcc tmp_rt.c", "gcc tmp_rt_v.c", "gcc tmp_rtx.c", "gcc tmp_serv.c",
                                             "gcc tmp_vlsp.c", "g++ tmp_sim.cpp", "g++ tmp_copy.cpp"}));
  // Guards the log[0] and log.back() accesses below.
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(contains(log[0], "gcc [-m32] [-fPIC] [-fcommon] [-w]"));
  EXPECT_TRUE(contains(log[0], "[-DWIN32] [-D_DEBUG] [-D_WINDOWS] [-D_USRDLL] [-DMIRTOS] [-DSIMULATION]"));
  // The last logged command is the link: one 32-bit shared library that must resolve every name,
  // linked against the simulation archive.
  EXPECT_TRUE(contains(log.back(), "g++ [-m32] [-shared] [-fPIC] [-Wl,--no-undefined] [-o] [debug/app.so]"));
  EXPECT_TRUE(contains(log.back(), "/Simulation/101/sim_op.a]"));
}

// Without SIMULATE, the same SIM blocks get constant values instead of register calls, and none of
// the simulation files is written.
TEST(SimulationRun, WithoutSimulateNoSimulationFiles) {
  workdir w;
  w.write("app.CDR", app::file(sim_blocks()));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_TRUE(e2e::ended_at_chassis(r)) << r.out;
  const std::string blk = w.read("tmp_blk.c");
  // The analog output falls back to 0.0 and the boolean one to FALSE.
  EXPECT_TRUE(contains(blk, " = 0.0;\n"));
  EXPECT_TRUE(contains(blk, " = FALSE;\n"));
  EXPECT_FALSE(contains(blk, "VURE_vme"));
  for (const char* f : {"tmp_sim.cpp", "tmp_copy.cpp", "tmp_sim.h", "tmp_itab.txt", "tmp_otab.txt"})
    EXPECT_FALSE(std::filesystem::exists(w / f)) << f;
}

TEST(SimulationRun, EveryBlockFileBeginsWithThePrologue) {
  workdir w;
  std::string blocks;
  // Forty-eight blocks with one block per task function push code past tmp_blk.c into numbered
  // block files. The existence of tmp_blk1.c is asserted next.
  for (int i = 0; i < 48; ++i)
    blocks += app::name_block("A_NAME", "N" + std::to_string(i), "20", "1.0");
  w.write("app.CDR", std::string(app::header) + sys_info(1) + blocks + "\n");
  auto r = w.run({"app", "AUTORUN", "SIMULATE"});
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_TRUE(std::filesystem::exists(w / "tmp_blk1.c")) << r.out;
  const std::string b1 = w.read("tmp_blk1.c");
  // The prologue must start right after the banner's closing star line and its blank line, not
  // just somewhere in the file.
  const std::string end_mark = "/****************************************************/\n\n";
  size_t end_of_file_prologue = b1.find(end_mark);
  ASSERT_NE(end_of_file_prologue, std::string::npos);
  EXPECT_EQ(b1.substr(end_of_file_prologue + end_mark.size(), std::string(tmp_init_prologue).size()),
            tmp_init_prologue);
  // The library lists the block files after tmp_blk.c.
  EXPECT_TRUE(contains(w.read("tools.log"), "[-c] [tmp_blk1.c]"));
}

// A ZEPH chassis with one block of each channel kind, plus the SIM blocks. Each channel must map
// to its simulation call, and the platform's rows must come first.
TEST(SimulationRun, ZephChannelsMapAndCompile) {
  const app::values rg{{"RATEGRP", "\"160\""}};
  workdir w;
  w.write("app.CDR",
          app::file(app::block("ZEPH", "_MASTER.ZEPH", {{"SLOT_1", "SHEET1.MAIN"}}) +
                    app::block("ZEPH_MAIN", "SHEET1.MAIN",
                               {{"ZEPH_B_IN", "SHEET1.BI"}, {"ZEPH_B_OUT", "SHEET1.BO"}, {"ZEPH_ANALOG", "SHEET1.ANA"},
                                {"ZEPH_TEMPERATURE", "SHEET1.TMP"}, {"SS_1", "SHEET1.SPD"}, {"STATUS_ZEPH", "SHEET1.ST"}}) +
                    app::block("ZEPH_B_IN", "SHEET1.BI", {{"BI_1", "SHEET1.PWMIN"}}) +
                    app::block("ZEPH_B_OUT", "SHEET1.BO", {{"HS_BO_1", "SHEET1.BOW"}}) +
                    app::block("ZEPH_ANALOG", "SHEET1.ANA",
                               {{"AI_1", "SHEET1.EGO"}, {"AI_2", "SHEET1.INT"}, {"AI_3", "SHEET1.AN"},
                                {"AO_1", "SHEET1.AO"}, {"UEGO_1", "SHEET1.UEGO"}}) +
                    app::block("ZEPH_TEMPERATURE", "SHEET1.TMP", {{"RTD_TC1", "SHEET1.T1"}}) +
                    gen_test::template_block("AI_PWM", "SHEET1.PWMIN", {{"RATEGRP", "\"160\""}, {"MIN_FREQ", "5.0"}}) +
                    gen_test::template_block("BO_W_STS", "SHEET1.BOW", {{"RATEGRP", "\"160\""}, {"IN", "TRUE"}}) +
                    gen_test::template_block("AI_EGO", "SHEET1.EGO", {{"RATEGRP", "\"160\""}}) +
                    gen_test::template_block("AI_INTRVL", "SHEET1.INT",
                                             {{"RATEGRP", "\"160\""}, {"INTERVAL", "1000"}, {"FLTR_CO_1", "0.25"},
                                              {"FLTR_CO_2", "0.75"}},
                                             {{"RPT", 2}}) +
                    gen_test::template_block("AN_IN", "SHEET1.AN",
                                             {{"RATEGRP", "\"160\""}, {"VAL_LO", "0.0"}, {"VAL_HI", "100.0"}}) +
                    gen_test::template_block("AO_ZEPH", "SHEET1.AO",
                                             {{"RATEGRP", "\"160\""}, {"IN", "12.0"}, {"VAL_4", "0.0"}, {"VAL_20", "100.0"}}) +
                    gen_test::template_block("AI_UEGO", "SHEET1.UEGO",
                                             {{"RATEGRP", "\"160\""}, {"RANGE", "FALSE"}, {"SENSR_COLD", "FALSE"},
                                              {"START_CAL", "FALSE"}}) +
                    gen_test::template_block("AI_TEMPERATURE", "SHEET1.T1",
                                             {{"RATEGRP", "\"160\""}, {"TYPE", "1"}, {"UNITS", "\"C\""}, {"CJ", "25.0"}}) +
                    gen_test::template_block("AI_MPU_ENG", "SHEET1.SPD",
                                             {{"RATEGRP", "\"20\""}, {"HZ_RPM", "\"RPM\""}}) +
                    gen_test::template_block("STATUS_ZEPH", "SHEET1.ST", {{"RATEGRP", "\"160\""}, {"BI_CFG_2", "TRUE"}}) +
                    sim_blocks()));
  auto r = w.run({"app", "AUTORUN", "SIMULATE"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string copy = w.read("tmp_copy.cpp");
  // Each platform channel block must show up as a call in the copy routine.
  for (const char* call : {"   Ai_Pwm(", "   Bo_W_Sts(", "   Ai_Ego(", "   Ai_Intrvl(", "   An_In_ZEPH(", "   An_Out_420(",
                           "   Ai_Uego(", "   Ai_Temp_ZEPH(", "   Ai_Mpu_Eng(", "   Status_ZEPH("})
    EXPECT_TRUE(contains(copy, call)) << call;
  // Platform channels come before the SIM blocks' rows.
  const std::string itab = w.read("tmp_itab.txt");
  // The temperature channel's row comes before the first SIM input's row in the input table.
  EXPECT_LT(itab.find("SHEET1.T1"), itab.find("SHEET1.AIN"));
  // Present here because the application has a ZEPH chassis; the no-signal run above asserts it is
  // absent.
  EXPECT_TRUE(contains(w.read("tmp_sim.cpp"), "   InitZEPHHw();\n"));
}

TEST(SimulationRun, AFailedCompileOrLinkEndsWith2) {
  // FAKE_TOOL_FAIL makes the logging tool fail on a command containing the given piece.
  // "tmp_ram.c" fails one compile and "-shared" fails the link; either must end the run with code
  // 2 and no success message.
  for (const char* step : {"tmp_ram.c", "-shared"}) {
    SCOPED_TRACE(step);
    workdir w;
    w.write("app.CDR", app::file(sim_blocks()));
    auto r = w.run({"app", "AUTORUN", "SIMULATE"}, "", std::string("FAKE_TOOL_FAIL=") + step);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.out, "Error with build_dll\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "Successful build"));
  }
}

TEST(SimulationRun, AnUnopenableSimulationFileEndsTheRun) {
  for (const char* f : {"tmp_sim.cpp", "tmp_copy.cpp", "tmp_sim.h", "tmp_itab.txt", "tmp_otab.txt"}) {
    SCOPED_TRACE(f);
    workdir w;
    w.write("app.CDR", app::add_app(false));
    // A directory with the file's name makes opening it for writing fail. The run must then stop
    // with code 2 and name that file in both messages.
    std::filesystem::create_directory(w / f);  // a folder cannot be opened as a file
    auto r = w.run({"app", "AUTORUN", "SIMULATE"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(contains(r.out, std::string("Unable to open output file ") + f + "\nError In Open Tmpfile " + f)) << r.out;
    w.skip_compile_check();
  }
}

}  // namespace
