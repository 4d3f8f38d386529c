/*
 * Checks the C text the generator emits for stateful timing, latching and counting blocks. Each
 * test builds a block with sbt::block and reads it through sbt::read_block with a base slot
 * number; the block's output and state slots count upward from that base. Selected fields are
 * linked to memory references through sbt::feeds, then sbt::gen runs and g.code(), or parts of it,
 * is compared with expected text before compile_check. The global ram_opt_dummies changes how a
 * constant FALSE enable is handled, so tests set it around gen and put it back to 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "blocks/timing.h"
#include "core/files.h"
#include "core/sysinfo.h"
#include "stateful_blocks_fixture.h"

namespace {

using sbt::block;
using sbt::has_line;

// Scope guard that zeroes ram_opt_dummies on entry and again on exit, so one test's setting never
// reaches the next.
struct dummies_off {
  dummies_off() { ram_opt_dummies = 0; }
  ~dummies_off() { ram_opt_dummies = 0; }
};

TEST(TimingBlocks, DelayWithLinkedTriggerTimesTheRisingEdgeOnly) {
  dummies_off d;
  gen_fixture g;
  // From base 10 the expected text uses mr_b[10] as output, mr_b[11] as last cycle's output,
  // mr_i[12] as remaining time, mr_r[13] as the on timer and mr_r[14] as the off timer.
  ust_block* b = sbt::read_block(g, block("DELAY", "D1", {{"DLY_TIME", "2.0"}, {"NEG_DTIME", "0.0"}}), "D1", 10);
  sbt::feeds f;
  f.link(b, "TRIGGER", "mr_b[7]");
  sbt::gen(b);
  // While the trigger is high, the on timer climbs by RC_0_01 each cycle until it reaches DLY_TIME
  // 2.0. Once the output was on last cycle, the timer is reloaded to 2.0 so the output stays on. A
  // low trigger drops the output at once and clears the timer.
  EXPECT_EQ(g.code(),
            "if (mr_b[7])\n"
            "   {\n"
            "   if (mr_b[11] == TRUE)\n"
            "      mr_r[13] = RC_2_0;\n"
            "   if (REAL_GEQ(mr_r[13],RC_2_0))\n"
            "      mr_b[10] = TRUE;\n"
            "   else\n"
            "   {\n"
            "      mr_r[13] = REAL_ADD(mr_r[13],RC_0_01);\n"
            "      mr_b[10] = FALSE;\n"
            "   }\n"
            "   mr_r[14] = RC_0_0;\n"
            "   }\n"
            "else\n"
            "   {\n"
            "      mr_b[10] = FALSE;\n"
            "   mr_r[13] = RC_0_0;\n"
            "   }\n"
            "if (mr_b[7] == TRUE)\n"
            "   mr_i[12] = REAL_TRUNC(REAL_SUB(RC_2_0,mr_r[13]));\n"
            "else\n"
            "   mr_i[12] = REAL_TRUNC(REAL_SUB(RC_0_0,mr_r[14]));\n"
            "if (mr_i[12] < 0) mr_i[12] = 0;\n"
            "mr_b[11] = mr_b[10];\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimingBlocks, DelayVariants) {
  struct {
    const char* trigger;
    const char* neg;
    int dummies;
    const char* first_line;
    bool off_timer;
    bool on_part;
  } cases[] = {
      {"TRUE", "1.5", 0, "   if (mr_b[11] == TRUE)", false, true},
      {"FALSE", "1.5", 0, "   if (mr_b[11] == TRUE)", true, false},
      {"FALSE", "0.0", 1, "mr_b[10] = mr_b[11];", false, false},
  };
  // A constant TRUE trigger keeps only the on part. A constant FALSE trigger with a nonzero
  // NEG_DTIME keeps only the off timer. A constant FALSE with no off delay and ram_opt_dummies set
  // reduces to copying the last output. No case emits a bare else line.
  for (const auto& c : cases) {
    gen_fixture g;
    ram_opt_dummies = c.dummies;
    ust_block* b = sbt::read_block(
        g, block("DELAY", "D1", {{"TRIGGER", c.trigger}, {"DLY_TIME", "2.0"}, {"NEG_DTIME", c.neg}}), "D1", 10);
    sbt::gen(b);
    std::string code = g.code();
    // Cleared right after gen, so the next case starts at 0 whatever the checks find.
    ram_opt_dummies = 0;
    EXPECT_EQ(code.substr(0, code.find('\n')), c.first_line) << c.trigger;
    EXPECT_EQ(has_line(code, "   if (REAL_GEQ(mr_r[14],RC_1_5))"), c.off_timer) << c.trigger;
    EXPECT_EQ(has_line(code, "   mr_r[14] = RC_0_0;"), c.on_part) << c.trigger;
    EXPECT_EQ(has_line(code, "   mr_i[12] = REAL_TRUNC(REAL_SUB(RC_2_0,mr_r[13]));"), c.on_part) << c.trigger;
    EXPECT_FALSE(has_line(code, "else")) << c.trigger;
    EXPECT_EQ(g.compile_check(), "") << c.trigger;
  }
}

TEST(TimingBlocks, DelayWithoutTimesSwitchesInTheSameCycle) {
  dummies_off d;
  gen_fixture g;
  ust_block* b = sbt::read_block(g, block("DELAY", "D1", {{"DLY_TIME", "0.0"}, {"NEG_DTIME", "0.0"}}), "D1", 10);
  sbt::feeds f;
  f.link(b, "TRIGGER", "mr_b[7]");
  sbt::gen(b);
  std::string code = g.code();
  // With DLY_TIME 0 no comparison is emitted: the output goes TRUE in the same cycle the trigger
  // is high.
  EXPECT_EQ(sbt::count_of(code, "REAL_GEQ"), 0);
  EXPECT_NE(code.find("   {\n   if (mr_b[11] == TRUE)\n      mr_r[13] = RC_0_0;\n      mr_b[10] = TRUE;\n"),
            std::string::npos);
  EXPECT_NE(code.find("else\n   {\n      mr_b[10] = FALSE;\n   mr_r[13] = RC_0_0;\n   }\n"), std::string::npos);
}

TEST(TimingBlocks, OneShotLinkedTriggerAndReset) {
  dummies_off d;
  gen_fixture g;
  // ONE_SHOT 20, T_OS 21, R_TIME 22, T_D 23
  ust_block* b = sbt::read_block(g, block("ONE_SHOT", "O1", {{"DLY_TIME", "3.0"}}), "O1", 20);
  sbt::feeds f;
  // mr_b[21], the last cycle's output, is ORed with the trigger so the pulse keeps running after
  // the trigger drops.
  f.link(b, {{"TRIGGER", "mr_b[1]"}, {"RST", "mr_b[2]"}});
  sbt::gen(b);
  // On reset, or when T_D reaches 3.0, the timer is loaded with 3.0 + 3.0 so it stays past
  // DLY_TIME; the pulse cannot restart until the trigger and mr_b[21] are both low and the timer
  // is cleared. R_TIME is then trunc(3 - 6) = -3, which is clamped to 0.
  EXPECT_EQ(g.code(),
            "if (mr_b[1] || mr_b[21])\n"
            "   {\n"
            "   if (mr_b[2] || REAL_GEQ(mr_r[23],RC_3_0))\n"
            "      {\n"
            "      mr_b[20] = FALSE;\n"
            "      mr_r[23] = REAL_ADD(RC_3_0,RC_3_0);\n"
            "      }\n"
            "   else\n"
            "      {\n"
            "      mr_r[23] = REAL_ADD(mr_r[23],RC_0_01);\n"
            "      mr_b[20] = TRUE;\n"
            "      }\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_r[23] = RC_0_0;\n"
            "   mr_b[20] = FALSE;\n"
            "   }\n"
            "   mr_i[22] = REAL_TRUNC(REAL_SUB(RC_3_0,mr_r[23]));\n"
            "   if (mr_i[22] < 0) mr_i[22] = 0;\n"
            "   mr_b[21] = mr_b[20];\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimingBlocks, OneShotConstantTriggers) {
  dummies_off d;
  struct {
    const char* trigger;
    const char* rst;
    const char* test_line;  // empty: no pulse logic
  } cases[] = {
      {"TRUE", "FALSE", "   if (REAL_GEQ(mr_r[23],RC_3_0))"},
      {"true", "TRUE", "   if (TRUE || REAL_GEQ(mr_r[23],RC_3_0))"},
      {"FALSE", "TRUE", ""},
  };
  // Lower-case true is accepted as a trigger. A constant FALSE reset vanishes from the test, while
  // a constant TRUE reset stays as text. A constant FALSE trigger leaves only the output and
  // remaining-time lines.
  for (const auto& c : cases) {
    gen_fixture g;
    ust_block* b = sbt::read_block(
        g, block("ONE_SHOT", "O1", {{"DLY_TIME", "3.0"}, {"TRIGGER", c.trigger}, {"RST", c.rst}}), "O1", 20);
    sbt::gen(b);
    std::string code = g.code();
    // An empty test_line selects the full-text check for the case with no pulse logic.
    if (*c.test_line) {
      EXPECT_EQ(code.substr(0, code.find('\n')), c.test_line) << c.trigger;
    } else {
      EXPECT_EQ(code,
                "   mr_b[20] = FALSE;\n"
                "   mr_i[22] = REAL_TRUNC(REAL_SUB(RC_3_0,mr_r[23]));\n"
                "   if (mr_i[22] < 0) mr_i[22] = 0;\n"
                "   mr_b[21] = mr_b[20];\n");
    }
    EXPECT_FALSE(has_line(code, "else")) << c.trigger;
  }
}

// JMP_RATE slots from 30: output 30, CENTER_U 31, CENTER_D 32.
std::string jmp_rate_app(const char* sel, const char* enbl) {
  // Two schedules with distinct jumps and rates, so each constant can be told apart in the text;
  // SEL and ENBL come from the caller.
  return block("JMP_RATE", "J1",
               {{"SEL", sel}, {"ENBL", enbl}, {"JMP_U_1", "1.0"}, {"JMP_D_1", "2.0"}, {"RATE_U_1", "10.0"},
                {"RATE_D_1", "20.0"}, {"JMP_U_2", "3.0"}, {"JMP_D_2", "4.0"}, {"RATE_U_2", "30.0"},
                {"RATE_D_2", "40.0"}});
}

TEST(TimingBlocks, JmpRateScheduleOneWithConstantRatesFoldsThem) {
  dummies_off d;
  gen_fixture g;
  ust_block* b = sbt::read_block(g, jmp_rate_app("FALSE", "TRUE"), "J1", 30);
  sbt::feeds f;
  f.link(b, "IN", "mr_r[5]");
  sbt::gen(b);
  // 10 and 20 units per second over 0.01 s.
  EXPECT_EQ(g.code(),
            "      if (REAL_GTR(mr_r[5],mr_r[31]))\n"
            "         {\n"
            "         tr1 = REAL_ADD(mr_r[31],RC_1_0);\n"
            "         if (REAL_GTR(mr_r[5],tr1))\n"
            "            mr_r[30] = tr1;\n"
            "         else\n"
            "            mr_r[30] = mr_r[5];\n"
            "         mr_r[31] = REAL_ADD(mr_r[31],RC_0_1);\n"
            "         if (REAL_GEQ(mr_r[31],mr_r[5]))\n"
            "            mr_r[31] = mr_r[5];\n"
            "         mr_r[32] = mr_r[31];\n"
            "         }\n"
            "      else if (REAL_LES(mr_r[5],mr_r[32]))\n"
            "         {\n"
            "         tr1 = REAL_SUB(mr_r[32],RC_2_0);\n"
            "         if (REAL_LES(mr_r[5],tr1))\n"
            "            mr_r[30] = tr1;\n"
            "         else\n"
            "            mr_r[30] = mr_r[5];\n"
            "         mr_r[32] = REAL_SUB(mr_r[32],RC_0_2);\n"
            "         if (REAL_LEQ(mr_r[32],mr_r[5]))\n"
            "            mr_r[32] = mr_r[5];\n"
            "         mr_r[31] = mr_r[32];\n"
            "         }\n"
            "      else mr_r[30] = mr_r[5];\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimingBlocks, JmpRateSelectionAndEnable) {
  dummies_off d;
  {
    gen_fixture g;
    ust_block* b = sbt::read_block(g, jmp_rate_app("FALSE", "FALSE"), "J1", 30);
    sbt::feeds f;
    f.link(b, "IN", "mr_r[5]");
    sbt::gen(b);
    // A constant FALSE enable makes the output and both centers follow the input with no rate
    // limit.
    EXPECT_EQ(g.code(), "   mr_r[30] = mr_r[5];\n   mr_r[32] = mr_r[5];\n   mr_r[31] = mr_r[5];\n");
  }
  {
    gen_fixture g;
    ust_block* b = sbt::read_block(g, jmp_rate_app("FALSE", "TRUE"), "J1", 30);
    sbt::feeds f;
    // Linking SEL and ENBL turns both into run-time tests, and a linked rate is multiplied at run
    // time instead of being folded.
    f.link(b, {{"IN", "mr_r[5]"}, {"SEL", "mr_b[6]"}, {"ENBL", "mr_b[7]"}, {"RATE_U_2", "mr_r[8]"}});
    sbt::gen(b);
    std::string code = g.code();
    // 34 characters cover exactly the first three lines.
    EXPECT_EQ(code.substr(0, 34), "if (mr_b[7])\n   {\n   if (mr_b[6])\n");
    // Schedule 2 first, with its linked rate multiplied at run time.
    EXPECT_LT(code.find("RC_3_0"), code.find("RC_1_0"));
    EXPECT_NE(code.find("         mr_r[31] = REAL_ADD(mr_r[31],\n              REAL_MUL(mr_r[8],RC_0_01));\n"),
              std::string::npos);
    EXPECT_NE(code.find("      }\n   else\n      {\n"), std::string::npos);
    EXPECT_NE(code.find("   }\nelse\n   {\n   mr_r[30] = mr_r[5];\n   mr_r[32] = mr_r[5];\n   mr_r[31] = mr_r[5];\n"
                        "   }\n"),
              std::string::npos);
    EXPECT_EQ(g.compile_check(), "");
  }
}

// JMP_RATE_1 slots from 40: output 40, X1 41.
TEST(TimingBlocks, JmpRate1LinkedEnable) {
  dummies_off d;
  gen_fixture g;
  ust_block* b = sbt::read_block(g, block("JMP_RATE_1", "J1", {{"JMP_VAL", "5.0"}, {"RATE", "2.0"}}), "J1", 40);
  sbt::feeds f;
  f.link(b, {{"FEEDBACK", "mr_r[3]"}, {"ENBL", "mr_b[4]"}});
  sbt::gen(b);
  // X1 moves toward FEEDBACK by 0.01 * RATE * (FEEDBACK - X1) / JMP_VAL per cycle, and is reset to
  // 0 when it is not finite. The output sits JMP_VAL above X1. For example, FEEDBACK 10 and X1 0
  // give a step of 0.01 * 2 * 10 / 5 = 0.04 and an output of 5.04. When disabled, X1 takes the
  // feedback.
  EXPECT_EQ(g.code(),
            "if (mr_b[4])\n"
            "   {\n"
            "   mr_r[41] = REAL_ADD(mr_r[41],\n"
            "        REAL_MUL(RC_0_01,\n"
            "        REAL_DIV(\n"
            "        REAL_MUL(RC_2_0,\n"
            "        REAL_SUB(mr_r[3],mr_r[41])),RC_5_0)));\n"
            "   if (_finite(mr_r[41]) == FALSE)\n"
            "      mr_r[41] = RC_0_0;\n"
            "   mr_r[40] = REAL_ADD(mr_r[41],RC_5_0);\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_r[41] = mr_r[3];\n"
            "   mr_r[40] = RC_101_0;\n"
            "   }\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimingBlocks, JmpRate1RefusesAJumpSmallerThanOneCycleOfRate) {
  dummies_off d;
  struct {
    const char* rate_grp;
    const char* jmp;
    const char* rate;
    bool tunable;
    int code;
  } cases[] = {
      {"\"20\"", "*0.1", "*10.0", true, 2},   // 0.2 per cycle
      {"\"20\"", "*0.3", "*10.0", true, -1},  // above the bound
      {"\"20\"", "0.1", "10.0", false, -1},   // linked, not tunable: not compared
  };
  // With RATEGRP 20 and RATE 10.0, one cycle of rate is 0.2, as the case comments state. So
  // JMP_VAL 0.1 is refused and 0.3 passes. The linked, non-tunable values are never compared.
  for (const auto& c : cases) {
    gen_fixture g;
    ust_block* b = sbt::read_block(
        g, block("JMP_RATE_1", "SHEET.J1", {{"RATEGRP", c.rate_grp}, {"JMP_VAL", c.jmp}, {"RATE", c.rate}}), "SHEET.J1",
        40);
    sbt::feeds f;
    f.link(b, {{"FEEDBACK", "mr_r[3]"}, {"ENBL", "mr_b[4]"}});
    if (!c.tunable) {
      f.link(b, {{"JMP_VAL", "mr_r[5]"}, {"RATE", "mr_r[6]"}});
    }
    int code = 0;
    std::string out = sbt::console_of([&] { code = gen_fixture::exit_code_of([&] { sbt::gen(b); }); });
    // Code 2 marks the refusal; -1 goes with the cases that print nothing and do emit code.
    EXPECT_EQ(code, c.code) << c.jmp;
    if (c.code == 2) {
      // Only the text before the later ERROR banner is compared; the refused block adds nothing to
      // the code.
      EXPECT_EQ(out.substr(0, out.find("\n\n\nERROR")),
                "\n\n\n\nError: JMP_RATE_1 block -SHEET.J1-:The JMP_VAL must be larger than\n"
                "        (Rate * RateGroup(mS)).\n\n\n\n");
      EXPECT_EQ(g.code(), "");
    } else {
      EXPECT_EQ(out, "");
      EXPECT_NE(g.code(), "");
    }
  }
}

TEST(TimingBlocks, Latches) {
  dummies_off d;
  struct {
    const char* type;
    const char* trigger;  // "L": linked to mr_b[1]
    const char* rst;      // "L": linked to mr_b[2]
    const char* code;
  } cases[] = {
      {"LATCH", "L", "L", "if (mr_b[1])\n   mr_b[50] = TRUE;\nelse\n   if (mr_b[2])\n      mr_b[50] = FALSE;\n"},
      {"LATCH", "L", "TRUE", "if (mr_b[1])\n   mr_b[50] = TRUE;\nelse\n      mr_b[50] = FALSE;\n"},
      {"LATCH", "L", "FALSE", "if (mr_b[1])\n   mr_b[50] = TRUE;\n"},
      {"LATCH", "TRUE", "L", "   mr_b[50] = TRUE;\n"},
      {"LATCH", "FALSE", "L", "      mr_b[50] = FALSE;\n"},
      {"LATCH", "FALSE", "FALSE", ""},
      {"LATCH_R", "L", "L", "if (mr_b[2] == TRUE)\n   mr_b[50] = FALSE;\nelse if (mr_b[1] == TRUE)\n   mr_b[50] = TRUE;\n"},
      {"LATCH_R", "TRUE", "L", "if (mr_b[2] == TRUE)\n   mr_b[50] = FALSE;\nelse mr_b[50] = TRUE;\n"},
      {"LATCH_R", "FALSE", "FALSE", "if (FALSE == TRUE)\n   mr_b[50] = FALSE;\n"},
  };
  // LATCH tests TRIGGER before RST, so set wins over reset. LATCH_R tests RST first, so reset
  // wins, and it keeps even a constant FALSE reset as a run-time comparison.
  for (const auto& c : cases) {
    gen_fixture g;
    sbt::values v;
    // An L leaves the field out of the block text so that it can be linked below.
    if (std::string(c.trigger) != "L") v["TRIGGER"] = c.trigger;
    if (std::string(c.rst) != "L") v["RST"] = c.rst;
    ust_block* b = sbt::read_block(g, block(c.type, "L1", v), "L1", 50);
    sbt::feeds f;
    if (std::string(c.trigger) == "L") f.link(b, "TRIGGER", "mr_b[1]");
    if (std::string(c.rst) == "L") f.link(b, "RST", "mr_b[2]");
    sbt::gen(b);
    EXPECT_EQ(g.code(), c.code) << c.type << " " << c.trigger << " " << c.rst;
    EXPECT_EQ(g.compile_check(), "") << c.type;
  }
}

TEST(TimingBlocks, LatchFIgnoresAConstantEnable) {
  // Runs with ram_opt_dummies at 0 and at 1. LATCH_F keeps a constant FALSE B_ENABLE as a run-time
  // test both times and is never refused.
  for (int dummies : {0, 1}) {
    gen_fixture g;
    ram_opt_dummies = dummies;
    // LATCH_F 50, B_FORCE 51
    ust_block* b = sbt::read_block(g, block("LATCH_F", "L1", {{"B_ENABLE", "FALSE"}}), "L1", 50);
    sbt::feeds f;
    f.link(b, {{"TRIGGER", "mr_b[1]"}, {"RST", "mr_b[2]"}});
    sbt::gen(b);
    ram_opt_dummies = 0;
    // The enable test and the LATCH_R selector both appear as constant FALSE comparisons. The
    // LATCH_R branch tests reset first, and the LATCH branch tests trigger first.
    EXPECT_EQ(g.code(),
              "if (FALSE == TRUE)\n"
              "   {\n"
              "   mr_b[51] = TRUE;\n"
              "   mr_b[50] = FALSE;\n"
              "   }\n"
              "else\n"
              "   {\n"
              "   mr_b[51] = FALSE;\n"
              "   if (FALSE == TRUE) /* LATCH_R */\n"
              "      {\n"
              "      if (mr_b[2] == TRUE)\n"
              "         mr_b[50] = FALSE;\n"
              "      else if (mr_b[1] == TRUE)\n"
              "         mr_b[50] = TRUE;\n"
              "      }\n"
              "   else /* LATCH */\n"
              "      {\n"
              "      if (mr_b[1] == TRUE)\n"
              "         mr_b[50] = TRUE;\n"
              "      else if (mr_b[2] == TRUE)\n"
              "         mr_b[50] = FALSE;\n"
              "      }\n"
              "   }\n");
  }
  gen_fixture g;
  ust_block* b = sbt::read_block(g, block("LATCH_F", "L1"), "L1", 50);
  sbt::feeds f;
  f.link(b, "B_ENABLE", "mr_b[9]");
  sbt::gen(b);
  std::string code = g.code();
  // A linked enable adds an outer if, so the text ends with both the inner and the outer closing
  // brace.
  EXPECT_EQ(code.substr(0, code.find('\n')), "if (mr_b[9] == TRUE)  {");
  EXPECT_EQ(code.substr(code.size() - 7), "   }\n}\n");
  EXPECT_EQ(g.compile_check(), "");
}

// LATCH1 slots from 60: LATCH1 60, LOGICAL_OR 61, HORN 62, FIRST_ALM 63,
// LAST_ALRM 64, LAST_FA 65, RST_EDGE 66, ACKN_EDGE 67, RST_TIME 68,
// ACKN_TIME 69, then per input SEL_ 70+3k, ALM_NO_ 71+3k, IN_ALRM_ 72+3k.
TEST(TimingBlocks, Latch1FirstOutAlarms) {
  dummies_off d;
  gen_fixture g;
  ust_block* b =
      sbt::read_block(g, block("LATCH1", "L1", {{"ACKN", "TRUE"}, {"IN_2", "FALSE"}}, {{"RPT", 3}}), "L1", 60);
  sbt::feeds f;
  f.link(b,
         {{"B_ENABLE", "mr_b[9]"}, {"RST", "mr_b[1]"}, {"OVRD", "mr_b[2]"}, {"IN_1", "mr_b[3]"}, {"IN_3", "mr_b[4]"}});
  sbt::gen(b);
  // Once input 1 is active and not yet in alarm, with no override, the counter mr_i[64] is
  // incremented and becomes both its alarm number and LAST_FA. For example, inputs 1 and 3 rising
  // after a reset get numbers 1 and 2, and FIRST_ALM stays 1 because the counter and LAST_FA are
  // nonzero by then. tb1 gathers the OR of all inputs.
  EXPECT_EQ(g.code(),
            "if (mr_b[9] == TRUE)\n"
            "{\n"
            "if (mr_b[1] == TRUE)\n"
            "   {\n"
            "   mr_b[62] = FALSE;\n"
            "   mr_b[60] = FALSE;\n"
            "   mr_b[72] = mr_b[70] = mr_i[71] = FALSE;\n"
            "   mr_b[75] = mr_b[73] = mr_i[74] = FALSE;\n"
            "   mr_b[78] = mr_b[76] = mr_i[77] = FALSE;\n"
            "   mr_i[64] = mr_i[63] = 0;\n"
            "   }\n"
            "if (TRUE)\n"
            "   mr_b[62] = FALSE;\n"
            "tb1=FALSE;\n"
            "if (mr_b[3] == TRUE && mr_b[72] == FALSE && mr_b[2] == FALSE)\n"
            "   {\n"
            "   if (mr_i[64] == 0 || mr_i[65] == 0)\n"
            "      mr_i[63] = 1;\n"
            "   mr_b[72] = mr_b[60] = mr_b[70] = mr_b[62] = TRUE;\n"
            "   mr_i[71] = mr_i[65] = ++mr_i[64];\n"
            "   }\n"
            "   if (mr_b[3] == TRUE)\n"
            "      tb1=TRUE;\n"
            "if (mr_b[4] == TRUE && mr_b[78] == FALSE && mr_b[2] == FALSE)\n"
            "   {\n"
            "   if (mr_i[64] == 0 || mr_i[65] == 0)\n"
            "      mr_i[63] = 3;\n"
            "   mr_b[78] = mr_b[60] = mr_b[76] = mr_b[62] = TRUE;\n"
            "   mr_i[77] = mr_i[65] = ++mr_i[64];\n"
            "   }\n"
            "   if (mr_b[4] == TRUE)\n"
            "      tb1=TRUE;\n"
            "mr_b[61] = tb1;\n"
            "}\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimingBlocks, Latch1OverrideConstants) {
  dummies_off d;
  struct {
    const char* ovrd;
    const char* test;
  } cases[] = {{"TRUE", "if (FALSE)"}, {"FALSE", "if (mr_b[3] == TRUE && mr_b[72] == FALSE)"}};
  for (const auto& c : cases) {
    gen_fixture g;
    ust_block* b = sbt::read_block(
        g, block("LATCH1", "L1", {{"OVRD", c.ovrd}, {"FA_RST", "TRUE"}, {"IN_2", "TRUE"}}, {{"RPT", 2}}), "L1", 60);
    sbt::feeds f;
    f.link(b, "IN_1", "mr_b[3]");
    sbt::gen(b);
    std::string code = g.code();
    // OVRD TRUE turns each alarm test into if (FALSE), while OVRD FALSE is dropped from the
    // condition. The constant TRUE IN_2 still counts in the OR, which gives two tb1=TRUE lines.
    // FA_RST TRUE clears LAST_FA and FIRST_ALM unconditionally.
    EXPECT_TRUE(has_line(code, c.test)) << c.ovrd;
    EXPECT_EQ(sbt::count_of(code, "      tb1=TRUE;\n"), 2) << c.ovrd;
    EXPECT_NE(code.find("{\nif (TRUE)\n   {\n   mr_i[65] = 0;\n   mr_i[63] = 0;\n   }\ntb1=FALSE;\n"),
              std::string::npos);
    EXPECT_FALSE(has_line(code, "if (FALSE == TRUE)")) << "a constant FALSE reset writes nothing";
  }
}

TEST(TimingBlocks, Latch1SplitsEveryThousandInputs) {
  dummies_off d;
  gen_fixture g;            // a fresh run zeroes the split count,
  latch1_task_count = 4;    // so the four earlier splits are set after it
  // 2500 inputs with six sub-fields each; sub-fields 1, 4 and 5 of each input get memory
  // references below.
  ust_block* b = sbt::read_block(g, block("LATCH1", "L1", {}, {{"RPT", 2500}}), "L1", 60);
  sbt::feeds f;
  f.link(b, "B_ENABLE", "mr_b[999]");
  auto& group = sbt::field(b, "RPT");
  for (int i = 0; i < 2500; ++i) {
    // Slots are shared between inputs here, to stay inside the arrays of the
    // compile check; only the text matters.
    group.sub[static_cast<size_t>(6 * i + 1)].value = "mr_b[" + std::to_string(i % 900) + "]";
    group.sub[static_cast<size_t>(6 * i + 4)].value = "mr_i[" + std::to_string(i % 900) + "]";
    group.sub[static_cast<size_t>(6 * i + 5)].value = "mr_b[" + std::to_string(i % 900) + "]";
    // Input signals cycle through mr_b[900] to mr_b[989].
    f.link(b, "IN_" + std::to_string(i + 1), "mr_b[" + std::to_string(900 + i % 90) + "]");
  }
  sbt::gen(b);
  // A later block of the same task function, using the locals a task
  // function offers, ends up in the last split function.
  f_code->print("tc1[0] = tc2[0]; tt1 = tt2; ioflag = temp; tuc1 = 0; tptr1 = &tr1; tpti1 = tpti2 = &ti1; "
                "tptui1 = 0; ts1 = ts2; tus1 = tusl1;\n");
  std::string code = g.code();
  std::string hdr = g.file("tmp_hdr.h");
  // The two splits take numbers 4 and 5, the count moves on to 6, and both functions are declared
  // in the header.
  EXPECT_EQ(latch1_task_count, 6);
  EXPECT_NE(hdr.find("\nextern void LATCH1_TASK_4(VLBOOLEAN);\nextern void LATCH1_TASK_5(VLBOOLEAN);\n"), std::string::npos);
  // Each split function declares its own locals and receives the OR computed so far as LogicalOr,
  // which seeds its tb1 under the enable test.
  const std::string split4 =
      "}\nLATCH1_TASK_4(tb1);\n}\n\nvoid LATCH1_TASK_4(VLBOOLEAN LogicalOr)\n{\n"
      "REAL  tr1,tr2,tr3,tr4,tr5;\n"
      "INTEGER ti1,ti2,ti3,ti4,ti5,ti6,ti7;\n"
      "VLBOOLEAN tb1,tb2,tb3,tb4,tb5;\n"
      "unsigned short tus1, tus2, tus3;\n"
      "unsigned int tusl1, tusl2;\n"
      "short ts1, ts2;\n"
      "int temp;\n"
      "int ioflag;\n"
      "STRNG tc1, tc2;\n"
      "struct time_event tt1, tt2;\n"
      "uint8 tuc1;\n"
      "REAL * tptr1;\n"
      "INTEGER* tpti1;\n"
      "INTEGER* tpti2;\n"
      "uint32* tptui1;\n"
      "PSW ps;\n\n"
      "if (mr_b[999] == TRUE)\n{\n   tb1 = LogicalOr;\n";
  size_t at = code.find(split4);
  ASSERT_NE(at, std::string::npos);
  // 1001 inputs before the first split, 1000 between the two.
  EXPECT_EQ(sbt::count_of(code.substr(0, at), "      tb1=TRUE;\n"), 1001);
  size_t at5 = code.find("}\nLATCH1_TASK_5(tb1);\n}\n\nvoid LATCH1_TASK_5(VLBOOLEAN LogicalOr)\n{\n");
  ASSERT_NE(at5, std::string::npos);
  EXPECT_EQ(sbt::count_of(code.substr(at, at5 - at), "      tb1=TRUE;\n"), 1000);
  // 1001 + 1000 + 499 = 2500 inputs.
  EXPECT_EQ(sbt::count_of(code.substr(at5), "      tb1=TRUE;\n"), 499);
  // Input numbering runs on across splits: input 1002, the first in LATCH1_TASK_4, can still be
  // written to FIRST_ALM.
  EXPECT_TRUE(has_line(code, "      mr_i[63] = 1002;"));
  EXPECT_EQ(g.compile_check(), "");
  // Puts the global split counter back for later tests.
  reset_latch1_task_count();
}

TEST(TimingBlocks, Latch1EnableConstants) {
  gen_fixture g;
  ust_block* b = sbt::read_block(g, block("LATCH1", "L1", {{"B_ENABLE", "FALSE"}}), "L1", 60);
  // No guard is used here, so ram_opt_dummies is set and cleared by hand around each gen.
  ram_opt_dummies = 0;
  sbt::gen(b);
  EXPECT_EQ(g.code(), "");
  ram_opt_dummies = 1;
  std::string out = sbt::console_of([&] { EXPECT_EQ(gen_fixture::exit_code_of([&] { sbt::gen(b); }), 2); });
  ram_opt_dummies = 0;
  EXPECT_EQ(out.substr(0, out.find('\n')), "Error on block: L1.  Do not use B_ENABLE constant FALSE with EQEL.");
}

TEST(TimingBlocks, CounterWritesItsStartValue) {
  dummies_off d;
  gen_fixture g;
  // COUNTER 80, CMP_OUT 81, EDGE 82, RST_EDGE 83
  ust_block* b = sbt::read_block(g, block("COUNTER", "C1", {{"RST_VAL", "5"}, {"IN_1", "10.0"}}), "C1", 80);
  sbt::feeds f;
  f.link(b, {{"TRIGGER", "mr_b[1]"}, {"B_ENABLE", "mr_b[2]"}});
  sbt::gen(b);
  // RST is a constant FALSE but stays as a run-time test, and RST_EDGE makes a held reset load
  // RST_VAL 5 only once. Each rising TRIGGER edge adds 1.0, and CMP_OUT goes TRUE once the count
  // reaches IN_1 10.0.
  EXPECT_EQ(g.code(),
            "if (mr_b[2] == TRUE)  {\n"
            "if (FALSE == TRUE)\n"
            "   {\n"
            "   if (mr_b[83] == FALSE)\n"
            "      {\n"
            "      mr_r[80] = REAL_FLOAT(5);\n"
            "      mr_b[83] = TRUE;\n"
            "      mr_b[81] = FALSE;\n"
            "      }\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_b[83] = FALSE;\n"
            "   }\n"
            "if (mr_b[1] == TRUE)\n"
            "   {\n"
            "   if(mr_b[82] == FALSE)\n"
            "      {\n"
            "      mr_b[82] = TRUE;\n"
            "      mr_r[80] = REAL_ADD(mr_r[80],RC_1_0);\n"
            "      }\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_b[82] = FALSE;\n"
            "   }\n"
            "if(REAL_GEQ(mr_r[80],RC_10_0))\n"
            "   mr_b[81] = TRUE;\n"
            "}\n");
  // The start value is also written to the init file, so the count is 5 before the first cycle.
  EXPECT_EQ(g.file("tmp_init.c"), "mr_r[80] = REAL_FLOAT(5);\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimingBlocks, UdCounterForces) {
  dummies_off d;
  struct {
    const char* on;
    const char* off;
    bool on_text, off_text;
  } cases[] = {{"TRUE", "TRUE", true, true}, {"FALSE", "FALSE", false, false}, {"L", "FALSE", true, false}};
  // FORCE_ON is constant TRUE, constant FALSE or linked, and FORCE_OFF is constant TRUE or FALSE.
  // A linked force emits the same text as a constant TRUE one, and a constant FALSE force emits
  // none.
  for (const auto& c : cases) {
    gen_fixture g;
    sbt::values v{{"THRESHOLD", "100"}, {"COUNT_UP_V", "3"}, {"COUNT_DN_V", "1"}};
    if (std::string(c.on) != "L") v["FORCE_ON"] = c.on;
    v["FORCE_OFF"] = c.off;
    // UD_COUNTER 90, ACCUM_VAL 91, COUNT_AT_0 92
    ust_block* b = sbt::read_block(g, block("UD_COUNTER", "U1", v), "U1", 90);
    sbt::feeds f;
    f.link(b, "INPUT", "mr_b[1]");
    if (std::string(c.on) == "L") f.link(b, "FORCE_ON", "mr_b[2]");
    sbt::gen(b);
    std::string code = g.code();
    // The counting part before the forces is the same in every case. While INPUT is high the count
    // rises by COUNT_UP_V 3, clamped at THRESHOLD 100 where the output goes TRUE. Otherwise it
    // falls by COUNT_DN_V 1, clamped at 0 where the output goes FALSE.
    EXPECT_EQ(code.substr(0, code.find("if (mr_i[91] == 0)")),
              "if (mr_b[1] == TRUE)\n   {\n   mr_i[91] = mr_i[91] + 3;\n   if (mr_i[91] >= 100)\n      {\n"
              "      mr_i[91] = 100;\n      mr_b[90] = TRUE;\n      }\n   }\nelse\n   {\n"
              "   mr_i[91] = mr_i[91] - 1;\n   if (mr_i[91] <= 0)\n      {\n      mr_i[91] = 0;\n"
              "      mr_b[90] = FALSE;\n      }\n   }\n");
    EXPECT_EQ(code.find("   mr_i[91] = 100;\n   mr_b[90] = TRUE;\n   mr_b[92] = FALSE;\n") != std::string::npos,
              c.on_text);
    EXPECT_EQ(code.find("   mr_i[91] = 0;\n   mr_b[90] = FALSE;\n   mr_b[92] = TRUE;\n   }\n") != std::string::npos,
              c.off_text);
    // Force off comes last, so it wins.
    if (c.on_text && c.off_text) {
      EXPECT_LT(code.find("mr_b[92] = FALSE;\n   }"), code.find("mr_b[92] = TRUE;\n   }"));
    }
    EXPECT_EQ(g.compile_check(), "");
  }
}

TEST(TimingBlocks, SampleAndHold) {
  dummies_off d;
  for (bool linked : {true, false}) {
    gen_fixture g;
    // EDGE 100, OUT_1 101, OUT_2 102
    ust_block* b = sbt::read_block(g, block("SAMP_HOLD", "S1", {{"TRIGGER", "FALSE"}}, {{"RPT", 2}}), "S1", 100);
    sbt::feeds f;
    if (linked) f.link(b, "TRIGGER", "mr_b[1]");
    f.link(b, {{"IN_1", "mr_r[2]"}, {"IN_2", "mr_r[3]"}});
    sbt::gen(b);
    const std::string copies = "      mr_r[101] = mr_r[2];\n      mr_r[102] = mr_r[3];\n";
    // When linked, both inputs are copied once per rising edge, tracked in mr_b[100]. When
    // unlinked, the constant FALSE trigger still leaves the copies, now unconditional.
    if (linked)
      EXPECT_EQ(g.code(), "if (mr_b[1])\n   {\n   if (!mr_b[100])\n      {\n      mr_b[100] = TRUE;\n" + copies +
                              "      }\n   }\nelse\n   {\n   mr_b[100] = FALSE;\n   }\n");
    else
      EXPECT_EQ(g.code(), copies);
    EXPECT_EQ(g.compile_check(), "");
  }
}

TEST(TimingBlocks, ToggleFlipFlop) {
  dummies_off d;
  const std::string toggle1 =
      "   if (mr_b[1])\n      {\n      if (!mr_b[111])\n         {\n         mr_b[110] = !mr_b[110];\n"
      "         mr_b[111] = TRUE;\n         }\n      }\n   else\n      {\n      mr_b[111] = FALSE; \n      }\n";
  const std::string toggle2 =
      "   if (mr_b[2])\n      {\n      if (!mr_b[112])\n         {\n         mr_b[110] = !mr_b[110];\n"
      "         mr_b[112] = TRUE;\n         }\n      }\n   else\n      {\n      mr_b[112] = FALSE; \n      }\n";
  struct {
    const char* rst;
    bool in2_linked;
    std::string code;
  } cases[] = {
      {"L", true,
       "if( mr_b[3])\n   {\n   mr_b[110] = FALSE;\n   mr_b[111] = mr_b[1]; \n   mr_b[112] = mr_b[2]; \n   }\n"
       "else \n   {\n" +
           toggle1 + toggle2 + "   }\n"},
      {"FALSE", false, toggle1},
      {"TRUE", true, "   mr_b[110] = FALSE;\n"},
  };
  // With RST linked, a reset clears the output and copies each input into its LAST flag, so an
  // input still held when the reset ends is not a new edge. A constant FALSE RST with IN_2
  // unlinked leaves only the first toggle. A constant TRUE RST leaves only the cleared output.
  for (const auto& c : cases) {
    gen_fixture g;
    sbt::values v;
    if (std::string(c.rst) != "L") v["RST"] = c.rst;
    // T_FLIPFLOP 110, LAST_1 111, LAST_2 112
    ust_block* b = sbt::read_block(g, block("T_FLIPFLOP", "T1", v), "T1", 110);
    sbt::feeds f;
    f.link(b, "IN_1", "mr_b[1]");
    if (c.in2_linked) f.link(b, "IN_2", "mr_b[2]");
    if (std::string(c.rst) == "L") f.link(b, "RST", "mr_b[3]");
    sbt::gen(b);
    EXPECT_EQ(g.code(), c.code) << c.rst;
    EXPECT_EQ(g.compile_check(), "");
  }
}

TEST(TimingBlocks, EnableWrapperOnEveryType) {
  // For each type, a constant mixed-case False enable is tried first, then a linked enable.
  for (const char* type : {"DELAY", "ONE_SHOT", "JMP_RATE", "JMP_RATE_1", "LATCH", "LATCH_R", "COUNTER", "UD_COUNTER",
                           "SAMP_HOLD", "T_FLIPFLOP"}) {
    {
      ram_opt_dummies = 0;
      gen_fixture g;
      ust_block* b = sbt::read_block(g, block(type, "X1", {{"B_ENABLE", "False"}}), "X1", 10);
      sbt::gen(b);
      // The constant False enable writes neither code nor init text with ram_opt_dummies at 0.
      // With it at 1 the run exits with code 2 and the error.
      EXPECT_EQ(g.code(), "") << type;
      EXPECT_EQ(g.file("tmp_init.c"), "") << type;
      ram_opt_dummies = 1;
      std::string out = sbt::console_of([&] { EXPECT_EQ(gen_fixture::exit_code_of([&] { sbt::gen(b); }), 2) << type; });
      ram_opt_dummies = 0;
      EXPECT_NE(out.find("Error on block: X1.  Do not use B_ENABLE constant FALSE with EQEL.\n"), std::string::npos);
    }
    {
      gen_fixture g;
      ust_block* b = sbt::read_block(g, block(type, "X1"), "X1", 10);
      sbt::feeds f;
      f.link(b, "B_ENABLE", "mr_b[5]");
      sbt::gen(b);
      std::string code = g.code();
      // A linked enable wraps whatever the type emits in an outer if whose brace closes the text.
      EXPECT_EQ(code.substr(0, code.find('\n')), "if (mr_b[5] == TRUE)  {") << type;
      EXPECT_EQ(code.substr(code.size() - 2), "}\n") << type;
      EXPECT_EQ(g.compile_check(), "") << type;
    }
  }
}

}  // namespace
