// Integrator, rate limiter, ramp and accumulator blocks.
#include "core/coder.h"
#include "core/platform.h"
#include "process_blocks_fixture.h"

using pbt::block;
using pbt::feeds;
using pbt::gen;
using pbt::has;
using pbt::rec;

namespace {

// Names the block "B1" and passes repeat counts through, such as RPT, RPTp and RPTs for ACCUM and
// RAMP.
struct rate_app : pbt::one_block {
  rate_app(const std::string& type, const pbt::values& v, const std::map<std::string, int>& counts = {}) : one_block(type, "B1", v, counts) {}
};

// Switches the floating-point platform on for one scope.
struct simulating {
  simulating() { simulate_mode = true; }
  // The destructor always writes false, not the earlier value, so a test ended early by a failed
  // ASSERT still leaves the flag off.
  ~simulating() { simulate_mode = false; }
};

}  // namespace

// INTEGRATE clamps the linked input to [-1, 1] into tr1 and adds 0.01·tr1 to X0 (602). A TRUE
// reset replaces the sum with RST_VAL, and the result is clamped to [OUT_LOW, OUT_HI]. INT_Z (601)
// takes the old X0 before X0 and the output are updated. For example, X0 5 and input 3: tr1 1, sum
// 5.01, so the output is 5.01 and INT_Z is 5.
TEST(RateBlocks, IntegratorWithLinkedResetAndStartValue) {
  // INTEGRATE 600, INT_Z 601, X0 602
  rate_app a("INTEGRATE", {{"RATEGRP", "\"10\""}, {"OUT_LOW", "0.0"}, {"OUT_HI", "100.0"}, {"INIT_VAL", "5.0"},
                           {"RST_VAL", "50.0"}});
  a.links({{"IN", "mr_r[1]"}, {"RST", "mr_b[2]"}});
  gen(a.b);
  EXPECT_EQ(a.g.code(),
            "tr1 = mr_r[1];\n"
            "if (REAL_LES(tr1,RCminus_1_0))\n"
            "   tr1 = RCminus_1_0;\n"
            "else if (REAL_GTR(tr1,RC_1_0))\n"
            "   tr1 = RC_1_0;\n"
            "tr2 = REAL_ADD(mr_r[602],\n"
            "     REAL_MUL(RC_0_01,tr1));\n"
            "if (mr_b[2] == TRUE)\n"
            "   tr2 = RC_50_0;\n"
            "if (REAL_LES(tr2,RC_0_0))\n"
            "   tr2 = RC_0_0;\n"
            "else if (REAL_GTR(tr2,RC_100_0))\n"
            "   tr2 = RC_100_0;\n"
            "mr_r[601] = mr_r[602];\n"
            "mr_r[600] = mr_r[602] = tr2;\n");
  // INIT_VAL becomes the start value of X0 through tmp_init.c rather than the per-cycle code.
  EXPECT_EQ(a.g.file("tmp_init.c"), "mr_r[602] = RC_5_0;\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(RateBlocks, IntegratorConstantResetZeroStartAndFloatingPointGuard) {
  // RATEGRP "160" turns the step into RC_0_16, where "10" gave RC_0_01. Simulate mode adds a
  // _finite guard that sets tr1 to 0 when the input is not finite.
  rate_app a("INTEGRATE", {{"RATEGRP", "\"160\""}, {"OUT_LOW", "0.0"}, {"OUT_HI", "100.0"}, {"RST", "TRUE"}});
  simulating on;
  a.f.link(rec(a.b, "IN"), "mr_r[1]");
  gen(a.b);
  std::string code = a.g.code();
  // rfind with position 0 only matches at the start, so this checks that the guard opens the code.
  EXPECT_EQ(code.rfind("if (_finite(mr_r[1]) == FALSE)\n   tr1 = RC_0_0;\nelse tr1 = mr_r[1];\n", 0), 0u) << code;
  EXPECT_TRUE(has(code, "     REAL_MUL(RC_0_16,tr1));\n")) << code;
  EXPECT_FALSE(has(code, "== TRUE")) << code;  // a constant reset never resets
  // Without INIT_VAL nothing is written to tmp_init.c.
  EXPECT_EQ(a.g.file("tmp_init.c"), "");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(RateBlocks, RateLimiterEnableForms) {
  // The limited path computes the rate (IN − last)/0.01, caps it at RATE_UP 2 upward and at
  // −RATE_DN, i.e. −3, downward, then moves last by rate·0.01. For example, last 0 and IN 1: the
  // rate is 100, capped to 2, so the output is 0.02.
  const std::string limiter =
      "   tr1 = REAL_DIV(\n"
      "         REAL_SUB(mr_r[1],mr_r[601]),RC_0_01);\n"
      "   if (REAL_GEQ(tr1,RC_0_0))\n"
      "      {\n"
      "      if (REAL_GTR(tr1,RC_2_0))\n"
      "         tr1 = RC_2_0;\n"
      "      }\n"
      "   else\n"
      "      {\n"
      "      tr2 = REAL_NEG(tr1);\n"
      "      if (REAL_GTR(tr2,RC_3_0))\n"
      "         {\n"
      "         tr1 = REAL_NEG(RC_3_0);\n"
      "         }\n"
      "      }\n"
      "   mr_r[600] = mr_r[601] = REAL_ADD(mr_r[601],\n"
      "             REAL_MUL(tr1,RC_0_01));\n";
  // Appended only in simulate mode; a non-finite held value resets both output and held value to
  // 0.
  const std::string guard = "if (_finite(mr_r[601]) == FALSE)\n   mr_r[601] = mr_r[600] = RC_0_0;\n";
  struct {
    const char* enbl;  // "" linked
    bool fp;
    std::string code;
  } cases[] = {
      {"FALSE", true, "mr_r[600] = mr_r[601] = mr_r[1];\n"},
      {"TRUE", false, limiter},
      {"TRUE", true, limiter + guard},
      {"", false,
       "if (mr_b[2] == TRUE)\n   {\n" + limiter + "   }\nelse\n   {\n   mr_r[600] = mr_r[601] = mr_r[1];\n   }\n"},
  };
  for (const auto& c : cases) {
    rate_app a("RATE_LIMIT", {{"RATEGRP", "\"10\""}, {"ENBL", c.enbl}, {"RATE_UP", "2.0"}, {"RATE_DN", "3.0"}});
    simulate_mode = c.fp;
    a.f.link(rec(a.b, "IN"), "mr_r[1]");
    // An empty ENBL means the field was left to its default and is then linked to mr_b[2].
    if (!*c.enbl) a.f.link(rec(a.b, "ENBL"), "mr_b[2]");
    gen(a.b);
    EXPECT_EQ(a.g.code(), c.code) << c.enbl << c.fp;
    EXPECT_EQ(a.g.compile_check(), "");
    // Reset per case, so a floating-point case does not leak into the next.
    simulate_mode = false;
  }
}

// With two positions and two rates, the linked P_SEL_1 selects P_SP_1, and the constant TRUE
// P_SEL_2 is the fallback in the else branch. POS_SEL records position index + 1. The current
// value (605) moves toward the target at DFLT_RATE, or at R_SP_1 while R_SEL_1 is TRUE, times
// 0.01, stopping at the target and clearing MOVING_UP/MOVING_DN. The output is REF·current. When
// USE_REV is set, the reverse output is REF·(P_SP_1 + last P_SP − current). For example, current 5
// and target 10 at rate 0.5: 5.005, MOVING_UP TRUE, output 10.01. When disabled, the output is
// RAMP_INIT.
TEST(RateBlocks, RampWithLinkedAndFallbackPositions) {
  // RAMP 600, REV_RAMP 601, MOVING_UP 602, MOVING_DN 603, POS_SEL 604,
  // CUR_VAL 605, P_LIM_1 606, P_LIM_2 607
  rate_app a("RAMP",
             {{"RATEGRP", "\"10\""}, {"RAMP_INIT", "5.0"}, {"REF", "2.0"}, {"DFLT_RATE", "0.5"}, {"P_SP_1", "10.0"},
              {"P_SEL_2", "TRUE"}, {"P_SP_2", "20.0"}, {"R_SP_1", "1.0"}, {"R_SEL_2", "FALSE"}, {"R_SP_2", "3.0"}},
             {{"RPTp", 2}, {"RPTs", 2}});
  a.links({{"B_ENABLE", "mr_b[4]"}, {"USE_REV", "mr_b[3]"}, {"P_SEL_1", "mr_b[1]"}, {"R_SEL_1", "mr_b[2]"}});
  gen(a.b);
  EXPECT_EQ(a.g.code(),
            "if (mr_b[4] == TRUE)  {\n"
            "{\n"
            "   double out;\n"
            "   out = RC_0_0;\n"
            "   tb1 = FALSE;\n"
            "   tb2 = FALSE;\n"
            "   ti1 = -1;\n"
            "   tr1 = RC_0_0;\n"
            "   if (mr_b[1])\n"
            "   {\n"
            "      tr1 = RC_10_0;\n"
            "      ti1 = 0;\n"
            "      mr_i[604] = 1;\n"
            "   }\n"
            "   else\n"
            "   {\n"
            "      tr1 = RC_20_0;\n"
            "      ti1 = 1;\n"
            "      mr_i[604] = 2;\n"
            "   }\n"
            "   if (ti1 >= 0)\n"
            "   {\n"
            "      if (REAL_GTR(mr_r[605],tr1))\n"
            "      {\n"
            "         tb1 = TRUE;\n"
            "      }\n"
            "      else if (REAL_LES(mr_r[605],tr1))\n"
            "      {\n"
            "         tb2 = TRUE;\n"
            "      }\n"
            "   }\n"
            "   if (tb1 || tb2)\n"
            "   {\n"
            "      tr2 = RC_0_5;\n"
            "      if (mr_b[2])\n"
            "         tr2 = RC_1_0;\n"
            "      if (tb1)\n"
            "      {\n"
            "         out = REAL_SUB(mr_r[605],REAL_MUL(tr2,RC_0_01));\n"
            "         if (REAL_LEQ(out,tr1))\n"
            "         {\n"
            "            out = tr1;\n"
            "            mr_b[603] = FALSE;\n"
            "         }\n"
            "         else\n"
            "            mr_b[603] = TRUE;\n"
            "      }\n"
            "      else\n"
            "         mr_b[603] = FALSE;\n"
            "      if (tb2)\n"
            "      {\n"
            "         out = REAL_ADD(mr_r[605],REAL_MUL(tr2,RC_0_01));\n"
            "         if (REAL_GEQ(out,tr1))\n"
            "         {\n"
            "            out = tr1;\n"
            "            mr_b[602] = FALSE;\n"
            "         }\n"
            "         else\n"
            "            mr_b[602] = TRUE;\n"
            "      }\n"
            "      else\n"
            "         mr_b[602] = FALSE;\n"
            "   }\n"
            "   else\n"
            "   {\n"
            "      out = mr_r[605];\n"
            "      mr_b[602] = FALSE;\n"
            "      mr_b[603] = FALSE;\n"
            "   }\n"
            "   mr_b[606] = (REAL_EQU(RC_10_0,(REAL)out)) ? TRUE : FALSE;\n"
            "   mr_b[607] = (REAL_EQU(RC_20_0,(REAL)out)) ? TRUE : FALSE;\n"
            "   mr_r[605] = out;\n"
            "   mr_r[600] = REAL_MUL(RC_2_0,out);\n"
            "   if (mr_b[3])\n"
            "   {\n"
            "      mr_r[601] = REAL_MUL(RC_2_0,\n"
            "         REAL_ADD(RC_10_0,\n"
            "         REAL_SUB(RC_20_0,out)));\n"
            "   }\n"
            "   else\n"
            "   {\n"
            "      mr_r[601] = RC_0_0;\n"
            "   }\n"
            "}\n"
            "}\n"
            "else\n"
            "   mr_r[600] = RC_5_0;\n");
  // RAMP_INIT is also the start value of the current value (605).
  EXPECT_EQ(a.g.file("tmp_init.c"), "   mr_r[605] = RC_5_0;\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(RateBlocks, RampSelectionVariants) {
  {
    // The second of three positions is the fallback: nothing for the third,
    // no reset of POS_SEL.
    rate_app a("RAMP",
               {{"RATEGRP", "\"10\""}, {"RAMP_INIT", "0.0"}, {"P_SP_1", "1.0"}, {"P_SEL_2", "TRUE"},
                {"P_SP_2", "2.0"}, {"P_SEL_3", "TRUE"}, {"P_SP_3", "3.0"}, {"R_SEL_1", "TRUE"}, {"R_SP_1", "4.0"},
                {"USE_REV", "TRUE"}},
               {{"RPTp", 3}});
    a.f.link(rec(a.b, "P_SEL_1"), "mr_b[1]");
    // On ZEPH the local out is declared REAL instead of double; the flag is cleared again right
    // after gen.
    pf_zeph = 1;
    gen(a.b);
    pf_zeph = 0;
    std::string code = a.g.code();
    EXPECT_TRUE(has(code, "{\n   REAL out;\n")) << code;
    EXPECT_TRUE(has(code, "   if (mr_b[1])\n   {\n      tr1 = RC_1_0;\n")) << code;
    EXPECT_TRUE(has(code, "   else\n   {\n      tr1 = RC_2_0;\n      ti1 = 1;\n      mr_i[604] = 2;\n   }\n"
                          "   if (ti1 >= 0)\n"))
        << code;
    EXPECT_FALSE(has(code, "tr1 = RC_3_0")) << code;
    EXPECT_FALSE(has(code, "mr_i[604] = 0;")) << code;
    // A constant TRUE rate with no test before it: its value, no else.
    EXPECT_TRUE(has(code, "      tr2 = RC_0_0;\n         tr2 = RC_4_0;\n      if (tb1)\n")) << code;
    // Output not scaled; the reverse output without REF and with P_SP_1.
    EXPECT_TRUE(has(code, "   mr_r[600] = out;\n")) << code;
    // With three positions the reverse output uses P_SP_1 and P_SP_3; REF is unset, so neither
    // output is scaled.
    EXPECT_TRUE(has(code, "      mr_r[601] = REAL_ADD(RC_1_0,\n         REAL_SUB(RC_3_0,out));\n}\n")) << code;
    EXPECT_FALSE(has(code, "mr_r[601] = RC_0_0")) << code;
    EXPECT_EQ(a.g.compile_check(), "");
  }
  {
    // All positions constant FALSE: no selection; two linked give the
    // trailing reset of POS_SEL.
    rate_app a("RAMP", {{"RATEGRP", "\"10\""}, {"RAMP_INIT", "0.0"}, {"P_SEL_1", "FALSE"}, {"P_SEL_2", "false"}},
               {{"RPTp", 2}});
    gen(a.b);
    std::string code = a.g.code();
    EXPECT_TRUE(has(code, "   tr1 = RC_0_0;\n   if (ti1 >= 0)\n")) << code;
    EXPECT_TRUE(has(code, "      mr_r[601] = RC_0_0;\n}\n")) << code;
  }
  {
    // Both selections are linked, so there is no fallback. They form an if / else-if chain, and a
    // trailing else sets POS_SEL to 0. P_SP_1 of 0.0 drops out of the reverse sum, leaving only
    // the linked last setpoint minus out.
    rate_app a("RAMP", {{"RATEGRP", "\"10\""}, {"RAMP_INIT", "0.0"}, {"P_SP_1", "0.0"}}, {{"RPTp", 2}});
    a.links({{"P_SEL_1", "mr_b[1]"}, {"P_SEL_2", "mr_b[2]"}, {"P_SP_2", "mr_r[3]"}, {"USE_REV", "mr_b[4]"}});
    gen(a.b);
    std::string code = a.g.code();
    EXPECT_TRUE(has(code, "   }\n   else if (mr_b[2])\n   {\n")) << code;
    EXPECT_TRUE(has(code, "   }\n   else\n      mr_i[604] = 0;\n   if (ti1 >= 0)\n")) << code;
    EXPECT_TRUE(has(code, "      mr_r[601] = REAL_SUB(mr_r[3],out);\n")) << code;
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

// A linked RST zeroes ELAP_TEMP, sets each OUT to INIT_VAL and clears the time in slot 600.
// Otherwise, while enabled, each OUT adds 0.01·IN divided by its base: 1 for SEC and 60 for MIN;
// with RG the input is added whole. For example, IN_2 of 6 adds 0.01·6/60 = 0.001 per cycle.
TEST(RateBlocks, AccumulatorTimeBasesAndResets) {
  // ELAP_TIME 600, ELAP_TEMP 601, OUT_1..3 602..604
  rate_app a("ACCUM",
             {{"RATEGRP", "\"10\""}, {"INIT_VAL", "1.0"}, {"IN_1", "2.0"}, {"TM_BASE_1", "\"SEC\""},
              {"TM_BASE_2", "\"MIN\""}, {"IN_3", "4.0"}, {"TM_BASE_3", "\"RG\""}},
             {{"RPT", 3}});
  a.links({{"ENBL", "mr_b[1]"}, {"RST", "mr_b[2]"}, {"IN_2", "mr_r[3]"}});
  gen(a.b);
  // Builds the expected _finite check for out[i]: a finite sum is stored into `out`, otherwise
  // both the local and the stored value become 0.
  auto finite = [](int i, const std::string& out) {
    std::string n = std::to_string(i);
    return "      if(_finite(out[" + n + "]) == TRUE)\n         " + out + " = out[" + n +
           "];\n      else{\n         out[" + n + "]=RC_0_0;\n         " + out + " = RC_0_0;\n         }\n";
  };
  // ELAP_TEMP gains 0.01 each cycle. Past 1 it adds a whole second to slot 600, clears Usec and
  // keeps the remainder; otherwise Usec grows by 10000.
  EXPECT_EQ(a.g.code(),
            "{\n"
            "   double out[3];\n"
            "   double elap_time;\n"
            "if (mr_b[2] == TRUE)\n"
            "   {\n"
            "   mr_r[601] = RC_0_0;\n"
            "   mr_r[602] = RC_1_0;\n"
            "   mr_r[603] = RC_1_0;\n"
            "   mr_r[604] = RC_1_0;\n"
            "   mr_t[600].sec= mr_t[600].Usec = 0;\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   if (mr_b[1] == TRUE)\n"
            "      {\n"
            "      out[0] = REAL_ADD(mr_r[602],REAL_MUL(RC_0_01,REAL_DIV(RC_2_0,RC_1_0)));\n" +
                finite(0, "mr_r[602]") +
                "      out[1] = REAL_ADD(mr_r[603],REAL_MUL(RC_0_01,REAL_DIV(mr_r[3],RC_60_0)));\n" +
                finite(1, "mr_r[603]") + "      out[2] = REAL_ADD(mr_r[604],RC_4_0);\n" + finite(2, "mr_r[604]") +
                "      elap_time = REAL_ADD(mr_r[601],RC_0_01);\n"
                "      if (REAL_GTR(elap_time,RC_1_0))\n"
                "         {\n"
                "         mr_t[600].sec++;\n"
                "         mr_t[600].Usec=0;\n"
                "         elap_time = REAL_SUB(elap_time,RC_1_0);\n"
                "         }\n"
                "      else\n"
                "         {\n"
                "         mr_t[600].Usec += REAL_TRUNC(RC_10000_0);\n"
                "         }\n"
                "      mr_r[601] = elap_time;\n"
                "      }\n"
                "   }\n"
                "}\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(RateBlocks, AccumulatorConstantEnableAndReset) {
  {
    // A constant FALSE enable with a constant TRUE reset leaves only the reset block. INIT_VAL is
    // unset, so the outputs reset to 0, and on ZEPH the locals are REAL.
    rate_app a("ACCUM", {{"RATEGRP", "\"10\""}, {"ENBL", "FALSE"}, {"RST", "TRUE"}, {"IN_1", "2.0"}});
    pf_zeph = 1;
    gen(a.b);
    pf_zeph = 0;
    EXPECT_EQ(a.g.code(),
              "{\n   REAL out[1];\n   REAL elap_time;\n   {\n   mr_r[601] = RC_0_0;\n   mr_r[602] = RC_0_0;\n"
              "   mr_t[600].sec= mr_t[600].Usec = 0;\n   }\n}\n");
  }
  {
    // A constant TRUE enable with no reset gives no enable test and no reset branch. A time base
    // left at its default divides by 3600.
    rate_app a("ACCUM", {{"RATEGRP", "\"10\""}, {"ENBL", "TRUE"}, {"IN_1", "2.0"}});
    gen(a.b);
    std::string code = a.g.code();
    EXPECT_EQ(code.rfind("{\n   double out[1];\n   double elap_time;\n      {\n"
                         "      out[0] = REAL_ADD(mr_r[602],REAL_MUL(RC_0_01,REAL_DIV(RC_2_0,RC_3600_0)));\n",
                         0),
              0u)
        << code;
    EXPECT_FALSE(has(code, "else\n   {")) << code;
  }
}

TEST(RateBlocks, AccumulatorUnknownTimeBaseStops) {
  // The second repetition names a base the generator does not know. The run stops with exit code 2
  // and a message naming the repetition and the base, and no code is written.
  rate_app a("ACCUM", {{"RATEGRP", "\"10\""}, {"ENBL", "TRUE"}, {"TM_BASE_1", "\"SEC\""}, {"TM_BASE_2", "\"DAY\""}},
             {{"RPT", 2}});
  testing::internal::CaptureStdout();
  int code = gen_fixture::exit_code_of([&] { gen(a.b); });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "Error on block: B1.  Repetition 2 has the unknown time base \"DAY\"")) << out;
  EXPECT_EQ(a.g.code(), "");
}
