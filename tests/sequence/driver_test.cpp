// The sequence-block pass: blocks and files of a run, the error count and
// its abort rules, the refusals, and whole runs of the coder.
#include <gtest/gtest.h>

#include "spl_harness.h"

namespace {

using spl_test::count_of;

// Last text of tmp_vlsp.c after a failed compile.
const char* const marker = "*** ERROR *** in VLSPL COMPILATION *** INVALID CODE GENERATED";

// A program with n errors, one per line, and a routine.
std::string program_with_errors(int n) {
  std::string p;
  // Each line declares X<i>.Y, and the '.' gives one error per line; n = 3 gives X0.Y, X1.Y and
  // X2.Y.
  for (int i = 0; i < n; ++i) p += "VAR X" + std::to_string(i) + ".Y : INTEGER;\n";
  return p + "PROCEDURE P; BEGIN END;\n";
}

// Three files in block SEQ1 and one in SEQ2 form one program. b uses the type COUNT from a, while
// c's G and MAIN clash with a's, so c reports 2 errors and the run ends with code 3. The compiler
// banner is printed once for each of the two blocks.
TEST(SplDriver, BlocksAndFilesShareOneProgram) {
  spl_test::run r;
  const std::string a = r.source("a.spl", "TYPE COUNT = INTEGER; VAR G : REAL;\nPROCESS TOP MAIN; BEGIN END;\n");
  const std::string b = r.source("b.spl", "VAR N : COUNT;\nPROCEDURE P; BEGIN END;\n");
  const std::string c = r.source("c.spl", "VAR G : INTEGER;\nPROCESS OTHER MAIN; BEGIN END;\n");
  const std::string d = r.source("d.spl", "PROCEDURE P9; BEGIN END;\n");
  r.read(spl_test::vlspl_block("SEQ1", {a, b, c}) + spl_test::vlspl_block("SEQ2", {d}));
  auto res = r.pass();
  EXPECT_EQ(res.code, 3);
  EXPECT_TRUE(spl_compiled);
  EXPECT_EQ(count_of(res.out, "\nVLSPL compiler -C Code- REV 3.00  **** Extended TabRok 1.01 Version ****\n"), 2)
      << res.out;
  EXPECT_TRUE(e2e::contains(res.out, "VLSPL file " + a + ":    0 ERRORS Detected.\n")) << res.out;
  // The second file sees the first's type; the third its globals and MAIN.
  EXPECT_TRUE(e2e::contains(res.out, "VLSPL file " + b + ":    0 ERRORS Detected.\n")) << res.out;
  EXPECT_TRUE(e2e::contains(res.out, "NEAR TOKEN 'G' <<***\n   Name already declared\n")) << res.out;
  EXPECT_TRUE(e2e::contains(res.out, "   Multiple declaration of MAIN routine\n")) << res.out;
  EXPECT_TRUE(e2e::contains(res.out, "   2 ERRORS Detected.\n")) << res.out;
  EXPECT_TRUE(e2e::contains(r.vlsp(), "INTEGER     N;")) << r.vlsp();
}

// Up to 15 errors, each error is reported and pauses with a prompt, and then the count is printed.
// The 16th report ends the compile with TOO MANY ERRORS instead of a count, so 20 errors give only
// 16 reports. In both cases tmp_vlsp.c still ends with the marker.
TEST(SplDriver, ErrorCountAndTheAbortAtSixteen) {
  {
    spl_test::run r;
    auto res = r.compile(program_with_errors(15));
    EXPECT_EQ(res.code, 3);
    EXPECT_TRUE(e2e::contains(res.out, "  15 ERRORS Detected.\n")) << res.out;
    EXPECT_FALSE(e2e::contains(res.out, "TOO MANY ERRORS")) << res.out;
    EXPECT_TRUE(r.vlsp().ends_with(marker)) << r.vlsp();
    EXPECT_EQ(count_of(res.out, "   Press <RETURN> to continue"), 15);
  }
  {
    spl_test::run r;
    auto res = r.compile(program_with_errors(20));
    EXPECT_EQ(res.code, 3);
    EXPECT_TRUE(e2e::contains(res.out, "   Press <RETURN> to continue\n >>>> TOO MANY ERRORS -- ABORTING COMPILATION\n"
                                       "        NO VALID CODE GENERATED\n\n"))
        << res.out;
    EXPECT_FALSE(e2e::contains(res.out, "ERRORS Detected")) << res.out;
    EXPECT_EQ(count_of(res.out, "***>> ERROR DETECTED"), 16);
    EXPECT_TRUE(r.vlsp().ends_with(marker)) << r.vlsp();
  }
  {
    // Under AUTORUN the first report ends the run; no marker is written.
    spl_test::run r;
    // With AUTORUN set, the first report ends the run with exit code 4, so only one of the three
    // errors is reported.
    autorun_mode = true;
    auto res = r.compile(program_with_errors(3));
    EXPECT_EQ(res.code, 4);
    EXPECT_TRUE(e2e::contains(res.out, "   Invalid VLSPL variable name: '.' not allowed\n   Press <RETURN> to continue"))
        << res.out;
    EXPECT_EQ(count_of(res.out, "***>> ERROR DETECTED"), 1);
    EXPECT_FALSE(e2e::contains(r.vlsp(), marker));
  }
}

TEST(SplDriver, ErrorReportLayout) {
  spl_test::run r;
  auto res = r.compile("VAR X : INTEGER;\nVAR X : REAL;\nPROCEDURE P; BEGIN END;\n");
  // The line number is right-aligned in five columns, as in "    2:". It is followed by the echoed
  // source line with a trailing space, the NEAR TOKEN line, the message and the prompt.
  EXPECT_TRUE(e2e::contains(res.out, "    2:  VAR X : REAL; \n***>> ERROR DETECTED NEAR TOKEN 'X' <<***\n"
                                     "   Name already declared\n   Press <RETURN> to continue"))
      << res.out;
}

TEST(SplDriver, RefusalsAndMissingFiles) {
  {
    spl_test::run r;
    // A sequence block after app::zeph is refused with exit code 2 before the compiler starts, so
    // no banner is printed.
    r.read(std::string(app::zeph) + spl_test::vlspl_block("SEQ", {r.source("a.spl", "PROCEDURE P; BEGIN END;")}));
    auto res = r.pass();
    EXPECT_EQ(res.code, 2);
    EXPECT_TRUE(e2e::contains(res.out, "\n\n\n\nError:  VLSPL block -SEQ- not supported in this platform.\n\n\n\n\n"))
        << res.out;
    EXPECT_FALSE(e2e::contains(res.out, "VLSPL compiler")) << res.out;
  }
  {
    // A file that cannot be opened after a clean one: the clean one's text stays.
    spl_test::run r;
    const std::string good = r.source("a.spl", "VAR KEEP : INTEGER;\nPROCEDURE P; BEGIN END;\n");
    const std::string missing = (r.dir() / "missing.spl").string();
    // The second file cannot be opened. The run ends with exit code 2, but the first file's
    // declaration is kept in tmp_vlsp.c.
    r.read(spl_test::vlspl_block("SEQ", {good, missing}));
    auto res = r.pass();
    EXPECT_EQ(res.code, 2);
    EXPECT_TRUE(e2e::contains(res.out, "VLSPL file " + missing + ": Unable to open file " + missing + ".\n"))
        << res.out;
    EXPECT_TRUE(e2e::contains(r.vlsp(), "INTEGER     KEEP;"));
  }
  {
    spl_test::run r;
    // Without a sequence block the pass does nothing: exit code 0, spl_compiled false and no
    // output.
    r.read(app::name_block("A_NAME", "X", "10", "1.0"));
    auto res = r.pass();
    EXPECT_EQ(res.code, 0);
    EXPECT_FALSE(spl_compiled);
    EXPECT_EQ(res.out, "");
  }
}

// Whole runs of the coder on an application with a sequence block.
TEST(SplDriver, WholeRunsCompileTheProgram) {
  const std::string program =
      "(* globals of every kind *)\n"
      "VAR I : INTEGER; VAR R : REAL; VAR B : BOOLEAN; VAR S : STRING[12]; VAR T : TIMER;\n"
      "VAR A : ARRAY [1..4] OF REAL; VAR PI : PROCESSID; VAR D : DIGITAL; VAR C : CHAR;\n"
      "TYPE LIST = ARRAY [0..2] OF INTEGER;\n"
      "FUNCTION F(X : REAL; VAR L : LIST) : INTEGER; VAR K : INTEGER; BEGIN END;\n"
      "PROCEDURE P(VAR S2 : STRING[12]); FORWARD;\n"
      "PROCEDURE P(VAR S2 : STRING[12]); BEGIN END;\n"
      "PROCESS WORKER(N : INTEGER; VAR Q : REAL) REGION(500); BEGIN ONEXIT ; END;\n"
      "PROCESS TOP MAIN; BEGIN END;\n";
  {
    e2e::workdir w;
    w.write("prog.spl", program);
    w.write("app.CDR", app::file(app::add_1 + spl_test::vlspl_block("SEQ", {"prog.spl"})));
    // The coder run with AUTORUN compiles the program and goes on to its normal end; _VL_MAIN in
    // the output comes from the MAIN process TOP.
    auto res = w.run({"app", "AUTORUN"});
    EXPECT_EQ(res.code, e2e::generic_end) << res.out;
    EXPECT_TRUE(e2e::contains(res.out, "\nVLSPL compiler -C Code- REV 3.00  **** Extended TabRok 1.01 Version ****\n"
                                       "VLSPL file prog.spl:    0 ERRORS Detected.\n"))
        << res.out;
    EXPECT_TRUE(e2e::contains(w.read("tmp_vlsp.c"), "void _VL_MAIN()")) << w.read("tmp_vlsp.c");
  }
  {
    e2e::workdir w;
    // An invalid name ahead of the same program makes the whole coder exit with number 4 right
    // after the first report.
    w.write("prog.spl", "VAR X.Y : INTEGER;\n" + program);
    w.write("app.CDR", app::file(app::add_1 + spl_test::vlspl_block("SEQ", {"prog.spl"})));
    auto res = w.run({"app", "AUTORUN"});
    EXPECT_EQ(res.code, 4) << res.out;
    EXPECT_TRUE(e2e::contains(res.out, "   Press <RETURN> to continue\n\n\nERROR:  Coder Error Exit Number = 4\n"))
        << res.out;
  }
}

}  // namespace
