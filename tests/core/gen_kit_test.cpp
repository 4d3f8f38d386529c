/*
 * Tests the code-generation helpers against a one-block LAG application that lag() builds and
 * gen_fixture reads. The helpers covered are the block cycle time, the enable wrapper around block
 * code, time-text parsing, true-text matching, the platform refusal exit, the function-block
 * dispatcher and the compile check. Each case checks return values or exit codes, and the code
 * text collected in g.code() from what was printed to f_code.
 */
#include <gtest/gtest.h>

#include "blocks/blocks.h"
#include "core/gen_kit.h"
#include "core/sysinfo.h"
#include "gen_fixture.h"

namespace {
// The rate is placed inside quotes in the first field, and the enable text is placed unquoted in
// the next one.
const char* const kLag =
    "LAG\nL1\n8 field count\n\"%s\"\n%s\n1.0\n2.0\n";
std::string lag(const char* rate, const char* enable) {
  // The test arguments are short, so the formatted text fits in 200 bytes; snprintf would cut a
  // longer result.
  char buf[200];
  std::snprintf(buf, sizeof buf, kLag, rate, enable);
  return buf;
}
}  // namespace

TEST(GenKit, CycleTimeOfEachGroup) {
  struct {
    const char* rate;
    double dt;
  } cases[] = {{"160", 0.16}, {"80", 0.08}, {"40", 0.04}, {"20", 0.02}, {"10", 0.01}, {"5", 0.005}, {"1", 0.005}};
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(lag(c.rate, "TRUE"));
    // The rate text is streamed so that a failure names the case.
    EXPECT_DOUBLE_EQ(block_dt(g.block("L1")), c.dt) << c.rate;
  }
}

TEST(GenKit, EnableWrapperCases) {
  {
    gen_fixture g;
    // A constant lowercase "true" enable opens nothing: enable_open returns true and no if text is
    // printed.
    g.read(lag("10", "true"));
    ust_block* b = g.block("L1");
    EXPECT_TRUE(enable_open(b, fld(b, 2)));
    enable_close(fld(b, 2));
    EXPECT_EQ(g.code(), "");
  }
  {
    gen_fixture g;
    g.read(lag("10", "TRUE"));
    ust_block* b = g.block("L1");
    ust_fld out;
    // Linking the enable to an output stored in mr_b[4] turns it into a run-time test, written
    // with two spaces before the brace.
    gen_fixture::link(fld(b, 2), out, "mr_b[4]");
    EXPECT_TRUE(enable_open(b, fld(b, 2)));
    f_code->print("body\n");
    enable_close(fld(b, 2));
    EXPECT_EQ(g.code(), "if (mr_b[4] == TRUE)  {\nbody\n}\n");
  }
  {
    gen_fixture g;
    g.read(lag("10", "False"));
    ust_block* b = g.block("L1");
    // With ram_opt_dummies at 0, a constant False enable makes enable_open return false. With it
    // at 1, the same call ends the run with code 2.
    ram_opt_dummies = 0;
    EXPECT_FALSE(enable_open(b, fld(b, 2)));
    ram_opt_dummies = 1;
    EXPECT_EQ(gen_fixture::exit_code_of([&] { enable_open(b, fld(b, 2)); }), 2);
    ram_opt_dummies = 0;
  }
}

TEST(GenKit, TimeConstantsAndGuards) {
  long s = 0, us = 0;
  // Milliseconds text is split into seconds and microseconds: "61500" gives 61 and 500000, and
  // leading blanks are skipped, so "5001" gives 5 and 1000.
  time_parts("61500", s, us);
  EXPECT_EQ(s, 61);
  EXPECT_EQ(us, 500000);
  time_parts("      5001", s, us);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(us, 1000);
  // Letter case is ignored, but the text must match whole; a trailing blank fails.
  EXPECT_TRUE(is_true_text("tRuE"));
  EXPECT_FALSE(is_true_text("TRUE "));
  gen_fixture g;
  g.read(lag("10", "TRUE"));
  EXPECT_EQ(gen_fixture::exit_code_of([&] { platform_refuse("PID_HYD", g.block("L1")); }), 2);
}

TEST(FunctionBlockDispatcher, ClaimsByExactName) {
  gen_fixture g;
  g.read(lag("10", "TRUE"));
  ust_block* b = g.block("L1");
  // Exactly these six type names are claimed, and they emit no code; lowercase or other names are
  // refused.
  for (const char* t : {"INTERFACE", "A_FIRST", "B_FIRST", "COMMENT", "MASTER", "HMI_BITFIELD"})
    EXPECT_TRUE(function_block_codegen(t, b, 0)) << t;
  for (const char* t : {"interface", "LAG", "ADD", "NOPE"}) EXPECT_FALSE(function_block_codegen(t, b, 0)) << t;
  EXPECT_EQ(g.code(), "");
}

TEST(GenKit, CompileCheckSeesTheGeneratedText) {
  gen_fixture g;
  g.read(lag("10", "TRUE"));
  // The check compiles the text printed so far: the declared REAL_ADD passes, while an undeclared
  // call yields diagnostics.
  f_code->print("mr_r[1] = REAL_ADD(mr_r[2], %s);\n", "RC_1_0");
  EXPECT_EQ(g.compile_check(), "");
  f_code->print("undeclared_call(mr_r[1]);\n");
  EXPECT_NE(g.compile_check(), "");
}

TEST(GenKit, TunableEnableIsTestedAtRunTime) {
  gen_fixture g;
  g.read(lag("10", "*TRUE"));
  ust_block* b = g.block("L1");
  // The test sets the tunable's storage and flag bit 2 by hand, so the enable is tested at run
  // time even though its text is TRUE.
  fld(b, 2).value = "mr_b[2]";  // the tunable's storage
  fld(b, 2).flags |= 2;
  EXPECT_TRUE(enable_open(b, fld(b, 2)));
  enable_close(fld(b, 2));
  EXPECT_EQ(g.code(), "if (mr_b[2] == TRUE)  {\n}\n");
}
