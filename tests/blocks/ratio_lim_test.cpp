// The ratio limiter.
#include "process_blocks_fixture.h"

using pbt::block;
using pbt::feeds;
using pbt::gen;
using pbt::has;
using pbt::rec;

namespace {

// HP_OUT 600, LP_OUT 601, S_PID_FDBK 602, P_PID_FDBK 603, LIMITED_OR 604,
// HPMAX_LMT 605, HPMIN_LMT 606, LPMAX_LMT 607, LPMIN_LMT 608, MAX_S_LMT 609,
// MAX_P_LMT 610.
struct ratio_app : pbt::one_block {
  // Builds one RATIO_LIM block named R1 with fixed lift limits, K1 to K6 gains and MAX_S/MAX_P
  // caps; each priority argument is either written as a constant, or, when it has no characters,
  // left for lines below to link to a boolean input.
  ratio_app(const char* lmt_prio, const char* lpmax_prio)
      : one_block("RATIO_LIM", "R1",
                  {{"RATEGRP", "\"10\""}, {"LMT_PRIO", lmt_prio}, {"LPMAX_PRIO", lpmax_prio}, {"HPMAX_LIFT", "90.0"},
                   {"HPMIN_LIFT", "10.0"}, {"LPMAX_LIFT", "80.0"}, {"LPMIN_LIFT", "20.0"}, {"MAX_S", "70.0"},
                   {"MAX_P", "60.0"}, {"K1", "1.5"}, {"K2", "2.5"}, {"K3", "3.5"}, {"K4", "4.5"}, {"K5", "5.5"},
                   {"K6", "6.5"}, {"HP_POS", "1.0"}, {"LP_POS", "1.0"}}) {
    // S_IN is read from mr_r[1], which the expected code copies into s_prime and uses in the
    // speed-form limit equations.
    f.link(rec(b, "S_IN"), "mr_r[1]");
    // P_IN is read from mr_r[2], which the expected code copies into p_prime and uses in the
    // pressure-form limit equations.
    f.link(rec(b, "P_IN"), "mr_r[2]");
    // A linked LMT_PRIO turns the priority choice into a runtime test on mr_b[3], so both priority
    // branches are generated.
    if (!*lmt_prio) f.link(rec(b, "LMT_PRIO"), "mr_b[3]");
    // A linked LPMAX_PRIO adds runtime tests on mr_b[4] that pick which variable the LP maximum
    // limit acts on.
    if (!*lpmax_prio) f.link(rec(b, "LPMAX_PRIO"), "mr_b[4]");
  }
};

// Expected closing text shared by every priority mode: p_prime is floored at 0, HP =
// K1*s'+K2*p'+K3 and LP = K4*s'+K5*p'+K6 are clamped to 10..90 and 20..80 with their limit flags
// and LIMITED_OR, and each feedback is solved back from the output before that output is clamped.
const char* const kTail =
    "if(REAL_LES(p_prime,RC_0_0))\n"
    "   p_prime = RC_0_0;\n"
    "/* HP out */\n"
    "tr1 = REAL_ADD(REAL_ADD(REAL_MUL(RC_1_5,s_prime),\n"
    "      REAL_MUL(RC_2_5,p_prime)),RC_3_5);\n"
    "mr_r[602] = REAL_DIV(REAL_SUB(tr1,REAL_ADD(\n"
    " REAL_MUL(RC_2_5,p_prime),RC_3_5)),RC_1_5);\n"
    "if (REAL_GTR(tr1,RC_90_0))\n"
    "   {\n"
    "   tr1 = RC_90_0;\n"
    "   mr_b[605] = TRUE;\n"
    "   mr_b[604] = TRUE;\n"
    "   }\n"
    "if (REAL_LES(tr1,RC_10_0))\n"
    "   {\n"
    "   tr1 = RC_10_0;\n"
    "   mr_b[606] = TRUE;\n"
    "   mr_b[604] = TRUE;\n"
    "   }\n"
    "mr_r[600] = tr1;\n"
    "/* LP out */\n"
    "tr2 = REAL_ADD(REAL_ADD(REAL_MUL(RC_4_5,s_prime),\n"
    "      REAL_MUL(RC_5_5,p_prime)),RC_6_5);\n"
    "mr_r[603] = REAL_DIV(REAL_SUB(tr2,REAL_ADD(\n"
    " REAL_MUL(RC_4_5,s_prime),RC_6_5)),RC_5_5);\n"
    "if (REAL_GTR(tr2,RC_80_0))\n"
    "   {\n"
    "   tr2 = RC_80_0;\n"
    "   mr_b[607] = TRUE;\n"
    "   mr_b[604] = TRUE;\n"
    "   }\n"
    "if (REAL_LES(tr2,RC_20_0))\n"
    "   {\n"
    "   tr2 = RC_20_0;\n"
    "   mr_b[608] = TRUE;\n"
    "   mr_b[604] = TRUE;\n"
    "   }\n"
    "mr_r[601] = tr2;\n"
    "}\n";

}  // namespace

// Constant FALSE priorities make the generator emit only the speed-priority path, with no runtime
// test of a priority bit.
TEST(RatioLimiter, SpeedPriorityWithConstantPriorities) {
  ratio_app a("FALSE", "FALSE");
  gen(a.b);
  // Each tr value solves an output equation for the pressure at which that output hits a lift
  // limit; with S_IN = 2, hp1 gives (90 - 1.5*2 - 3.5)/2.5 = 33.4, so a p_prime above 33.4 is
  // capped there and flags HPMAX_LMT. The pressure caps tr3, 60, tr2 apply in that order, each
  // clearing the flags of earlier caps, and then the floors tr4 and tr1 follow in the same way.
  EXPECT_EQ(a.g.code(), std::string("{\n"
                                    "REAL s_prime=RC_0_0,p_prime=RC_0_0;\n"
                                    "   /* lp0 */\n"
                                    "   tr2 = REAL_DIV(REAL_SUB(REAL_SUB(RC_20_0,\n"
                                    "         REAL_MUL(RC_4_5,mr_r[1])),RC_6_5),RC_5_5);\n"
                                    "   /* hp1 */\n"
                                    "   tr3 = REAL_DIV(REAL_SUB(REAL_SUB(RC_90_0,\n"
                                    "         REAL_MUL(RC_1_5,mr_r[1])),RC_3_5),RC_2_5);\n"
                                    "   /* hp0 */\n"
                                    "   tr4 = REAL_DIV(REAL_SUB(REAL_SUB(RC_10_0,\n"
                                    "         REAL_MUL(RC_1_5,mr_r[1])),RC_3_5),RC_2_5);\n"
                                    "   mr_b[604] = FALSE;\n"
                                    "   p_prime = mr_r[2];\n"
                                    "   if(REAL_GTR(p_prime,tr3))\n"
                                    "      {\n"
                                    "      mr_b[605] = TRUE;\n"
                                    "      mr_b[604] = TRUE;\n"
                                    "      p_prime = tr3;\n"
                                    "      }\n"
                                    "   else\n"
                                    "      mr_b[605] = FALSE;\n"
                                    "   if(REAL_GTR(p_prime,RC_60_0))\n"
                                    "      {\n"
                                    "      mr_b[610] = TRUE;\n"
                                    "      mr_b[604] = TRUE;\n"
                                    "      mr_b[605] = FALSE;\n"
                                    "      p_prime = RC_60_0;\n"
                                    "      }\n"
                                    "   else\n"
                                    "      mr_b[610] = FALSE;\n"
                                    "   if(REAL_GTR(p_prime,tr2))\n"
                                    "      {\n"
                                    "      mr_b[608] = TRUE;\n"
                                    "      mr_b[604] = TRUE;\n"
                                    "      mr_b[605] = FALSE;\n"
                                    "      mr_b[610] = FALSE;\n"
                                    "      p_prime = tr2;\n"
                                    "      }\n"
                                    "   else\n"
                                    "      mr_b[608] = FALSE;\n"
                                    "   /* lp1 */\n"
                                    "   tr1 = REAL_DIV(REAL_SUB(REAL_SUB(RC_80_0,\n"
                                    "         REAL_MUL(RC_4_5,mr_r[1])),RC_6_5),RC_5_5);\n"
                                    "      s_prime = mr_r[1];\n"
                                    "      if(REAL_GTR(s_prime,RC_70_0))\n"
                                    "         {\n"
                                    "         mr_b[609] = TRUE;\n"
                                    "         mr_b[604] = TRUE;\n"
                                    "         s_prime = RC_70_0;\n"
                                    "         }\n"
                                    "      else\n"
                                    "         mr_b[609] = FALSE;\n"
                                    "      if(REAL_LES(p_prime,tr4))\n"
                                    "         {\n"
                                    "         mr_b[606] = TRUE;\n"
                                    "         mr_b[604] = TRUE;\n"
                                    "         p_prime = tr4;\n"
                                    "         }\n"
                                    "      else\n"
                                    "         mr_b[606] = FALSE;\n"
                                    "      if(REAL_LES(p_prime,tr1))\n"
                                    "         {\n"
                                    "         mr_b[607] = TRUE;\n"
                                    "         mr_b[604] = TRUE;\n"
                                    "         mr_b[606] = FALSE;\n"
                                    "         p_prime = tr1;\n"
                                    "         }\n"
                                    "      else\n"
                                    "         mr_b[607] = FALSE;\n") +
                            kTail);
  // The generated text must also pass the fixture's compile check without any message.
  EXPECT_EQ(a.g.compile_check(), "");
}

// Constant TRUE priorities select the pressure-priority form, where each limit equation is solved
// for speed from P_IN, so K1/K4 become divisors and K2/K5 multiply mr_r[2].
TEST(RatioLimiter, PressurePriorityOnly) {
  ratio_app a("TRUE", "TRUE");
  gen(a.b);
  std::string code = a.g.code();
  // rfind with start position 0 only matches at offset 0, so this checks that the code begins with
  // the given prefix.
  EXPECT_EQ(code.rfind("{\n"
                       "REAL s_prime=RC_0_0,p_prime=RC_0_0;\n"
                       "   /* lp1 */\n"
                       "   tr1 = REAL_DIV(REAL_SUB(REAL_SUB(RC_80_0,\n"
                       "         REAL_MUL(RC_5_5,mr_r[2])),RC_6_5),RC_4_5);\n"
                       "   /* lp0 */\n"
                       "   tr2 = REAL_DIV(REAL_SUB(REAL_SUB(RC_20_0,\n"
                       "         REAL_MUL(RC_5_5,mr_r[2])),RC_6_5),RC_4_5);\n"
                       "   /* hp1 */\n"
                       "   tr3 = REAL_DIV(REAL_SUB(REAL_SUB(RC_90_0,\n"
                       "         REAL_MUL(RC_2_5,mr_r[2])),RC_3_5),RC_1_5);\n"
                       "   /* hp0 */\n"
                       "   tr4 = REAL_DIV(REAL_SUB(REAL_SUB(RC_10_0,\n"
                       "         REAL_MUL(RC_2_5,mr_r[2])),RC_3_5),RC_1_5);\n"
                       "   mr_b[604] = FALSE;\n"
                       "   s_prime = mr_r[1];\n"
                       "   if(REAL_LES(s_prime,tr2))\n",
                       0),
            0u)
      << code;
  // Capping s_prime at MAX_S clears the LPMAX and HPMAX flags set by earlier caps, and p_prime is
  // read only after all the speed limits.
  EXPECT_TRUE(has(code,
                  "   if(REAL_GTR(s_prime,RC_70_0))\n"
                  "      {\n"
                  "      mr_b[609] = TRUE;\n"
                  "      mr_b[604] = TRUE;\n"
                  "      mr_b[607] = FALSE;\n"
                  "      mr_b[605] = FALSE;\n"
                  "      s_prime = RC_70_0;\n"
                  "      }\n"
                  "   else\n"
                  "      mr_b[609] = FALSE;\n"
                  "   p_prime = mr_r[2];\n"
                  "   if(REAL_GTR(p_prime,RC_60_0))\n"))
      << code;
  // Counts only indented comparisons, which leaves out the unindented checks in kTail, so exactly
  // six limit tests belong to the priority path.
  EXPECT_EQ(pbt::count_of(code, "   if(REAL_"), 6) << code;
  // No line ends in "FALSE)", so no runtime test of a priority bit was emitted.
  EXPECT_FALSE(has(code, "FALSE)\n")) << code;  // no priority test
  EXPECT_TRUE(has(code, kTail)) << code;
  EXPECT_EQ(a.g.compile_check(), "");
}

// With both priorities linked, the code branches at runtime on mr_b[3] and, inside the speed
// branch, on mr_b[4].
TEST(RatioLimiter, LinkedPrioritiesWriteBothBranchesAndSubBlocks) {
  ratio_app a("", "");
  gen(a.b);
  std::string code = a.g.code();
  EXPECT_EQ(code.rfind("{\nREAL s_prime=RC_0_0,p_prime=RC_0_0;\nif(mr_b[3] == FALSE)\n   {\n   /* lp0 */\n", 0), 0u)
      << code;
  // The comment between the if and the assignment is not a C statement, so each branch of the
  // mr_b[4] test is the single tr1 assignment, choosing the speed or pressure form of the lp1
  // limit.
  EXPECT_TRUE(has(code,
                  "   if(mr_b[4] == FALSE)\n"
                  "   /* lp1 */\n"
                  "   tr1 = REAL_DIV(REAL_SUB(REAL_SUB(RC_80_0,\n"
                  "         REAL_MUL(RC_4_5,mr_r[1])),RC_6_5),RC_5_5);\n"
                  "   else\n"
                  "   /* lp1 */\n"
                  "   tr1 = REAL_DIV(REAL_SUB(REAL_SUB(RC_80_0,\n"
                  "         REAL_MUL(RC_5_5,mr_r[2])),RC_6_5),RC_4_5);\n"
                  "   if(mr_b[4] == FALSE)\n"
                  "      {\n"
                  "      s_prime = mr_r[1];\n"))
      << code;
  // The LPMAX_PRIO FALSE sub-branch ends after its last floor, and the else sub-branch starts
  // again by reading s_prime from S_IN.
  EXPECT_TRUE(has(code,
                  "         mr_b[607] = FALSE;\n"
                  "      }\n"
                  "   else\n"
                  "      {\n"
                  "      s_prime = mr_r[1];\n"))
      << code;
  // In that sub-branch the LP maximum caps s_prime rather than p_prime, and it clears MAX_S_LMT
  // set by the earlier MAX_S cap.
  EXPECT_TRUE(has(code,
                  "      if(REAL_GTR(s_prime,tr1))\n"
                  "         {\n"
                  "         mr_b[607] = TRUE;\n"
                  "         mr_b[604] = TRUE;\n"
                  "         mr_b[609] = FALSE;\n"
                  "         s_prime = tr1;\n"))
      << code;
  // The speed branch closes after the HPMIN floor, and the pressure branch is guarded by an
  // explicit test for TRUE rather than a bare else.
  EXPECT_TRUE(has(code, "         mr_b[606] = FALSE;\n      }\n   }\nelse if(mr_b[3] == TRUE)\n   {\n   /* lp1 */\n"))
      << code;
  // The pressure branch ends with the MAX_P else, and the shared kTail follows directly after both
  // branches.
  EXPECT_TRUE(has(code, std::string("      mr_b[610] = FALSE;\n   }\n") + kTail)) << code;
  EXPECT_EQ(a.g.compile_check(), "");
}
