/*
 * Tests the generators of force, manual/auto control, device monitor, action-qualifier and alarm
 * blocks. Each test reads one block, usually with sbt::read_block, which places its outputs and
 * state from the given slot as the comments list. It then links inputs with sbt::feeds, generates,
 * and compares the whole text before compiling it. Many blocks keep a T_ copy of an input, written
 * last, so the next pass can spot a rising edge. The last test checks the enable wrapper and the
 * constant-FALSE refusal on every type.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/sysinfo.h"
#include "stateful_blocks_fixture.h"

namespace {

using sbt::block;
using sbt::has_line;

// A_FORCE slots from 10: A_FORCE 10, FRC 11, T_FMD 12, TUNE 13 (tunable).
TEST(ForceBlocks, AnalogForceClampsThePresetToTheTuneLimits) {
  // The A_TUNE block gives F1.TUNE the limits 0.0 and 100.0. On a rising edge of FMD (FMD TRUE
  // while T_FMD holds FALSE), an uninhibited, unforced block starts forcing, and TUNE takes IN
  // clamped to those limits, so an input of 120 presets 100. Any other edge releases the force, so
  // edges toggle it. While forced, the output reads TUNE instead of IN.
  gen_fixture g;
  ust_block* b = sbt::read_block(
      g, block("A_FORCE", "F1", {{"TUNE", "*50.0"}}) + sbt::tune_block("A_TUNE", "F1.TUNE", "0.0", "100.0"), "F1", 10);
  sbt::feeds f;
  f.link(b, {{"IN", "mr_r[1]"}, {"FINH", "mr_b[2]"}, {"FMD", "mr_b[3]"}});
  sbt::gen(b);
  EXPECT_EQ(g.code(),
            "if((mr_b[3] == TRUE) && (mr_b[12] == FALSE))\n"
            "   {\n"
            "   if((mr_b[2] == FALSE) && (mr_b[11] == FALSE))\n"
            "      {\n"
            "      mr_b[11] = TRUE;\n"
            "      tr1 = mr_r[1];\n"
            "      if (REAL_GTR(tr1,RC_100_0))\n"
            "         tr1 = RC_100_0;\n"
            "      else if (REAL_LES(tr1,RC_0_0))\n"
            "         tr1 = RC_0_0;\n"
            "      mr_r[13] = tr1;\n"
            "      }\n"
            "   else\n"
            "      mr_b[11] = FALSE;\n"
            "   }\n"
            "if(mr_b[11] == FALSE)\n"
            "   mr_r[10] = mr_r[1];\n"
            "else\n"
            "   mr_r[10] = mr_r[13];\n"
            "mr_b[12] = mr_b[3];\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(ForceBlocks, AnalogForceWithoutTuneBlockIsRefused) {
  // Without an A_TUNE block, a constant and a tunable TUNE are both refused. Generation stops with
  // 2, and the first console line names the dotted block name.
  for (const char* tune : {"50.0", "*50.0"}) {
    gen_fixture g;
    ust_block* b = sbt::read_block(g, block("A_FORCE", "SH.F1", {{"TUNE", tune}}), "SH.F1", 10);
    int code = 0;
    std::string out = sbt::console_of([&] { code = gen_fixture::exit_code_of([&] { sbt::gen(b); }); });
    EXPECT_EQ(code, 2) << tune;
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "Error on block: SH.F1.  Its TUNE field must be a '*' tunable with low and high limits.");
  }
}

TEST(ForceBlocks, BooleanForceTakesTheInputAtTheEdge) {
  // The same toggle as A_FORCE, but the boolean preset takes IN with no limits.
  gen_fixture g;
  // B_FORCE 10, FRC 11, T_FMD 12, TUNE 13
  ust_block* b = sbt::read_block(g, block("B_FORCE", "F1", {{"TUNE", "*FALSE"}}), "F1", 10);
  sbt::feeds f;
  f.link(b, {{"IN", "mr_b[1]"}, {"FINH", "mr_b[2]"}, {"FMD", "mr_b[3]"}});
  sbt::gen(b);
  EXPECT_EQ(g.code(),
            "if((mr_b[3] == TRUE) && (mr_b[12] == FALSE))\n"
            "   {\n"
            "   if((mr_b[2] == FALSE) && (mr_b[11] == FALSE))\n"
            "      {\n"
            "      mr_b[11] = TRUE;\n"
            "      mr_b[13] = mr_b[1];\n"
            "      }\n"
            "   else\n"
            "      mr_b[11] = FALSE;\n"
            "   }\n"
            "if(mr_b[11] == FALSE)\n"
            "   mr_b[10] = mr_b[1];\n"
            "else\n"
            "   mr_b[10] = mr_b[13];\n"
            "mr_b[12] = mr_b[3];\n");
  EXPECT_EQ(g.compile_check(), "");
}

// BO_FORCE slots from 20: BO_FORCE 20, FRC 21, (FME 22, TUNE 23 when
// tunable), T_FME after them.
TEST(ForceBlocks, BooleanOutputForceTunableCases) {
  // With FME and TUNE tunable, FINH clears FME. On the FME rising edge, TUNE copies the current
  // output before the force holds it, so the output does not jump. With constants, the force test
  // reads "FALSE == TRUE" and the output takes the constant TUNE. FME and TUNE then get no slots,
  // so T_FME moves down to 22.
  struct {
    const char* fme;
    const char* tune;
    std::string code;
  } cases[] = {
      {"*FALSE", "*TRUE",
       "if(mr_b[2] == TRUE)\n  mr_b[22] = FALSE;\n"
       "if((mr_b[22] == TRUE) && (mr_b[2] == FALSE))\n   {\n   if(mr_b[24] == FALSE)\n      mr_b[23] = mr_b[20];\n"
       "   mr_b[21] = TRUE;\n   mr_b[20] = mr_b[23];\n   }\nelse\n   {\n   mr_b[21] = FALSE;\n"
       "   mr_b[20] = mr_b[1];\n   }\nmr_b[24] = mr_b[22];\n"},
      {"FALSE", "TRUE",
       "if((FALSE == TRUE) && (mr_b[2] == FALSE))\n   {\n"
       "   mr_b[21] = TRUE;\n   mr_b[20] = TRUE;\n   }\nelse\n   {\n   mr_b[21] = FALSE;\n"
       "   mr_b[20] = mr_b[1];\n   }\nmr_b[22] = FALSE;\n"},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    ust_block* b = sbt::read_block(g, block("BO_FORCE", "F1", {{"FME", c.fme}, {"TUNE", c.tune}}), "F1", 20);
    sbt::feeds f;
    f.link(b, {{"IN", "mr_b[1]"}, {"FINH", "mr_b[2]"}});
    sbt::gen(b);
    EXPECT_EQ(g.code(), c.code) << c.fme;
    EXPECT_EQ(g.compile_check(), "");
  }
}

// AO_FORCE slots from 30: AO_FORCE 30, FRC 31, FME 32, TUNE 33, T_FME 34,
// A_TEMP1 35, I_TEMP1 36 (FME and TUNE tunable).
TEST(ForceBlocks, AnalogOutputForceRampsBack) {
  gen_fixture g;
  // Forcing copies IN into TUNE on the FME edge and holds output and A_TEMP1 at TUNE. On release,
  // A_TEMP1 ramps toward IN by |RATE * 0.01| = 1.0 per pass. I_TEMP1 fixes the direction on the
  // first ramp pass, and a reversal snaps to IN. For example, A_TEMP1 10 and IN 7.5 give 9, then
  // 8, then, since 0.5 ≤ 1.0, FRC clears and A_TEMP1 becomes 7.5.
  ust_block* b =
      sbt::read_block(g, block("AO_FORCE", "F1", {{"FME", "*FALSE"}, {"TUNE", "*0.0"}, {"RATE", "100.0"}}), "F1", 30);
  sbt::feeds f;
  f.link(b, {{"IN", "mr_r[1]"}, {"FINH", "mr_b[2]"}});
  sbt::gen(b);
  EXPECT_EQ(g.code(),
            "if(mr_b[2] == TRUE)\n"
            "  mr_b[32] = FALSE;\n"
            "if((mr_b[32] == TRUE) && (mr_b[2] == FALSE))\n"
            "   {\n"
            "   if(mr_b[34] == FALSE)\n"
            "      mr_r[33] = mr_r[1];\n"
            "   mr_b[31] = TRUE;\n"
            "   mr_r[30] = mr_r[35] = mr_r[33];\n"
            "   mr_i[36] = 0;\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   if(mr_b[31] == TRUE)\n"
            "      {\n"
            "      tr3 = REAL_SUB(mr_r[35],mr_r[1]);\n"
            "      if (mr_i[36] == 0)\n"
            "         {\n"
            "         if (tr3 > 0)\n"
            "            mr_i[36] = 1;\n"
            "         else\n"
            "            mr_i[36] = 2;\n"
            "         }\n"
            "      tr2 = REAL_MUL(RC_100_0,RC_0_01);\n"
            "      if (REAL_LES(tr2,RC_0_0))\n"
            "         tr2 = REAL_NEG(tr2);\n"
            "      if (REAL_LES(tr3,RC_0_0))\n"
            "         tr3 = REAL_NEG(tr3);\n"
            "      if(REAL_LEQ(tr3,tr2))\n"
            "         {\n"
            "         mr_b[31] = FALSE;\n"
            "         mr_r[35] = mr_r[1];\n"
            "         }\n"
            "      else\n"
            "         {\n"
            "         if (REAL_GTR(mr_r[35],mr_r[1]))\n"
            "            {\n"
            "            mr_r[35] = REAL_SUB(mr_r[35],tr2);\n"
            "            ti1 = 1;\n"
            "            }\n"
            "         else\n"
            "            {\n"
            "            mr_r[35] = REAL_ADD(mr_r[35],tr2);\n"
            "            ti1 = 2;\n"
            "            }\n"
            "         if (ti1 != mr_i[36])\n"
            "            mr_r[35] = mr_r[1];\n"
            "         }\n"
            "      }\n"
            "   else\n"
            "      {\n"
            "       mr_r[35] = mr_r[1];\n"
            "      }\n"
            "   mr_r[30] = mr_r[35];\n"
            "   }\n"
            "mr_b[34] = mr_b[32];\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(ControlBlocks, BooleanManualAutoControl) {
  // A rising edge of RST_MAN leaves manual. Otherwise, a rising edge of SET_MAN enters it unless
  // AUTO_LOCK is set, so reset wins when both rise together. For the output, SEL_ILCK comes first,
  // then AUTO_SP in auto. In manual, RST_MAN_SP and SET_MAN_SP edges give FALSE or TRUE, and
  // without an edge the output holds. The T_ copies come last, so the edges compare with the
  // previous pass.
  gen_fixture g;
  // B_CTL 40, MAN 41, T_MMD1 42, T_MMD0 43, T_MSP1 44, T_MSP0 45
  ust_block* b = sbt::read_block(g, block("B_CTL", "C1"), "C1", 40);
  sbt::feeds f;
  const char* ins[] = {"AUTO_SP", "AUTO_LOCK", "SET_MAN", "RST_MAN", "SET_MAN_SP", "RST_MAN_SP", "ILCK_SP", "SEL_ILCK"};
  for (int i = 0; i < 8; ++i) f.link(b, ins[i], "mr_b[" + std::to_string(i + 1) + "]");
  sbt::gen(b);
  EXPECT_EQ(g.code(),
            "if((mr_b[4] == TRUE) && (mr_b[43] == FALSE))\n"
            "   mr_b[41] = FALSE;\n"
            "else if ((mr_b[3] == TRUE) && (mr_b[42] == FALSE) && (mr_b[2] == FALSE))\n"
            "   mr_b[41] = TRUE;\n"
            "if(mr_b[8] == TRUE)\n"
            "   mr_b[40] = mr_b[7];\n"
            "else if(mr_b[41] == FALSE)\n"
            "   mr_b[40] = mr_b[1];\n"
            "else if((mr_b[6]==TRUE) && (mr_b[45]==FALSE))\n"
            "   mr_b[40] = FALSE;\n"
            "else if((mr_b[5]==TRUE) && (mr_b[44]==FALSE))\n"
            "   mr_b[40] = TRUE;\n"
            "mr_b[42] = mr_b[3];\n"
            "mr_b[43] = mr_b[4];\n"
            "mr_b[44] = mr_b[5];\n"
            "mr_b[45] = mr_b[6];\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(ControlBlocks, BooleanToggleControlPresetsTheManualSetpoint) {
  // A MODE_TGGL rising edge enters manual only when AUTO_LOCK is FALSE and the block is in auto,
  // then copies the current output into MAN_SP. Any other edge, including one under AUTO_LOCK,
  // sets MAN FALSE, so leaving manual is never blocked.
  gen_fixture g;
  // B_CTL_T 40, MAN 41, T_MD 42, MAN_SP 43
  ust_block* b = sbt::read_block(g, block("B_CTL_T", "C1", {{"MAN_SP", "*FALSE"}}), "C1", 40);
  sbt::feeds f;
  const char* ins[] = {"AUTO_SP", "AUTO_LOCK", "MODE_TGGL", "ILCK_SP", "SEL_ILCK"};
  for (int i = 0; i < 5; ++i) f.link(b, ins[i], "mr_b[" + std::to_string(i + 1) + "]");
  sbt::gen(b);
  EXPECT_EQ(g.code(),
            "if((mr_b[3] == TRUE) && (mr_b[42] == FALSE))\n"
            "   {\n"
            "   if((mr_b[2] == FALSE) && (mr_b[41] == FALSE))\n"
            "      {\n"
            "      mr_b[41] = TRUE;\n"
            "      mr_b[43] = mr_b[40];\n"
            "      }\n"
            "   else\n"
            "      mr_b[41] = FALSE;\n"
            "   }\n"
            "if(mr_b[5] == TRUE)\n"
            "   mr_b[40] = mr_b[4];\n"
            "else if(mr_b[41] == FALSE)\n"
            "   mr_b[40] = mr_b[1];\n"
            "else\n"
            "   mr_b[40] = mr_b[43];\n"
            "mr_b[42] = mr_b[3];\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(ControlBlocks, DeviceMonitor) {
  gen_fixture g;
  g.read(block("B_MON", "M1", {{"TIME_1", "2.0"}, {"TIME_0", "3.0"}, {"FB_1_ENB", "TRUE"}, {"FB_0_ENB", "FALSE"}}));
  ust_block* b = g.block("M1");
  // FAIL 50, FAIL_1 51, FAIL_0 52, PV1 53, PV0 54, T_T1 55, T_T0 56,
  // T_FB1 57, T_FB0 58, T_MR1 59, T_MR0 60
  sbt::store(b, 50);
  // With MON_SP TRUE, T_T1 grows by 0.01 per pass and T_MR1 sets once it reaches TIME_1 2.0. With
  // MON_SP FALSE, T_T0 does the same against TIME_0 3.0. FB_1_ENB TRUE takes the real FB_1, but
  // FB_0_ENB FALSE uses the T_MR0 timer result as feedback. A FAIL_ output sets when its timer has
  // run out but its PV is still off, and FAIL ORs both.
  sbt::feeds f;
  f.link(b, {{"MON_SP", "mr_b[1]"}, {"FB_1", "mr_b[2]"}, {"FB_0", "mr_b[3]"}});
  sbt::gen(b);
  EXPECT_EQ(g.code(),
            "if(mr_b[1] == TRUE)\n"
            "   {\n"
            "   mr_b[60] = FALSE;\n"
            "   mr_r[56] = RC_0_0;\n"
            "   if(REAL_GEQ(mr_r[55],RC_2_0))\n"
            "      mr_b[59] = TRUE;\n"
            "   else\n"
            "      mr_r[55] = REAL_ADD(mr_r[55],RC_0_01);\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_b[59] = FALSE;\n"
            "   mr_r[55] = RC_0_0;\n"
            "   if(REAL_GEQ(mr_r[56],RC_3_0))\n"
            "      mr_b[60] = TRUE;\n"
            "   else\n"
            "      mr_r[56] = REAL_ADD(mr_r[56],RC_0_01);\n"
            "   }\n"
            "mr_b[57] = (TRUE) ? mr_b[2] : mr_b[59];\n"
            "mr_b[58] = (FALSE) ? mr_b[3] : mr_b[60];\n"
            "mr_b[53] = mr_b[57] && !mr_b[58];\n"
            "mr_b[54] = !mr_b[57] && mr_b[58];\n"
            "mr_b[51] = mr_b[59] && !mr_b[53];\n"
            "mr_b[52] = mr_b[60] && !mr_b[54];\n"
            "mr_b[50] = mr_b[51] || mr_b[52];\n");
  EXPECT_EQ(g.compile_check(), "");
}

// B_ACTION slots from 70: B_ACTION 70, ACT_OUT 71, E_TIME 72, R_TIME 73,
// T_TIME 74, T_MR1 75, T_MR2 76, T_MR3 77, T_MR4 78.
const std::string kRequest = "         tb1 = mr_b[1] || mr_b[2];\n         tb2 = mr_b[3];\n";
// The text follows a condition line: its first brace holds the true branch, so the timer only runs
// while that condition holds. E_TIME stops at D_TIME 4.0, and R_TIME gives the time left, for
// example 4.0 - 2.5 = 1.5.
const std::string kTiming =
    "            {\n"
    "            if (REAL_GEQ(mr_r[72],RC_4_0))\n"
    "               mr_b[75] = TRUE;\n"
    "            else\n"
    "               mr_r[72]=REAL_ADD(mr_r[72],RC_0_01);\n"
    "            }\n"
    "         else\n"
    "            {\n"
    "            mr_b[75] = FALSE;\n"
    "            mr_r[72] = RC_0_0;\n"
    "            }\n"
    "         if (REAL_GTR(mr_r[72],RC_4_0))\n"
    "            mr_r[72] = RC_4_0;\n"
    "         mr_r[73] = REAL_SUB(RC_4_0,mr_r[72]);\n";
// Stored request latch in T_MR2: reset wins over the request.
const std::string kStored =
    "         if (tb2 == TRUE)\n            mr_b[76] = FALSE;\n         else if (tb1 == TRUE)\n            mr_b[76] = TRUE;\n";
// The live request: tb1 set and tb2, from RST_1, clear.
const std::string kRequestTest = "         if ((tb1 == TRUE) && (tb2 == FALSE))\n";

ust_block* action_block(gen_fixture& g, sbt::feeds& f, const char* act_q) {
  // IN_1 and IN_2 are ORed into tb1 and RST_1 becomes tb2, as kRequest shows.
  ust_block* b =
      sbt::read_block(g, block("B_ACTION", "A1", {{"D_TIME", "4.0"}, {"ACT_Q", act_q}}, {{"RPTin", 2}}), "A1", 70);
  f.link(b, {{"IN_1", "mr_b[1]"}, {"IN_2", "mr_b[2]"}, {"RST_1", "mr_b[3]"}});
  return b;
}

TEST(ActionBlocks, ConstantQualifierWritesItsTextAlone) {
  // Index k is the constant ACT_Q. Case 1 follows the request, 2 latches it, 3 limits it to
  // D_TIME, and 4 delays it. Case 5 is a one-pass pulse that keeps the previous request in T_MR1.
  // 6 delays after latching, 7 latches after the delay, and 8 limits a latched request. q[0] is
  // never read.
  const std::string q[9] = {
      "",
      "         mr_b[70] = tb1 && !tb2;\n",
      "         if (tb2 == TRUE)\n            mr_b[70] = FALSE;\n         else if (tb1 == TRUE)\n"
      "            mr_b[70] = TRUE;\n",
      kRequestTest + kTiming + "         mr_b[70] = tb1 && !tb2 && !mr_b[75];\n",
      kRequestTest + kTiming + "         mr_b[70] = mr_b[75];\n",
      "         mr_b[70] = tb1 && !mr_b[75] && !tb2;\n         mr_b[75] = tb1;\n",
      kStored + "         if (mr_b[76] == TRUE)\n" + kTiming + "         mr_b[70] = mr_b[75];\n",
      kRequestTest + kTiming +
          "         if (tb2 == TRUE)\n            mr_b[70] = FALSE;\n         else if (mr_b[75] == TRUE)\n"
          "            mr_b[70] = TRUE;\n",
      kStored + "         if (mr_b[76] == TRUE)\n" + kTiming + "         mr_b[70] = mr_b[76] && !mr_b[75];\n",
  };
  // ACT_OUT always gets k, even for 0 and 9, which add no request or qualifier text.
  for (int k = 0; k <= 9; ++k) {
    gen_fixture g;
    sbt::feeds f;
    ust_block* b = action_block(g, f, std::to_string(k).c_str());
    sbt::gen(b);
    std::string expected = "mr_i[71] = " + std::to_string(k) + ";\n";
    if (k >= 1 && k <= 8) expected += kRequest + q[k];
    EXPECT_EQ(g.code(), expected) << k;
    EXPECT_EQ(g.compile_check(), "") << k;
  }
}

TEST(ActionBlocks, LinkedQualifierSwitches) {
  gen_fixture g;
  sbt::feeds f;
  ust_block* b = action_block(g, f, "0");
  // A linked ACT_Q moves the choice to run time: one switch with cases 1 to 8. Each case writes
  // its qualifier code, then its number into ACT_OUT, then breaks, and default writes 0.
  f.link(b, "ACT_Q", "mr_i[9]");
  sbt::gen(b);
  std::string code = g.code();
  EXPECT_EQ(code.rfind("   switch(mr_i[9])\n      {\n      case 1:\n", 0), 0u);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(sbt::count_of(code, "      case " + std::to_string(k) + ":\n         {\n" + kRequest), 1) << k;
    EXPECT_EQ(sbt::count_of(code, "         mr_i[71] = " + std::to_string(k) + ";\n         break;\n         }\n"), 1);
  }
  EXPECT_NE(code.find("         mr_b[70] = tb1 && !tb2;\n         mr_i[71] = 1;\n"), std::string::npos);
  const std::string tail = "      default:\n         {\n         mr_i[71] = 0;\n         break;\n         }\n      }\n";
  ASSERT_GT(code.size(), tail.size());
  EXPECT_EQ(code.substr(code.size() - tail.size()), tail);
  EXPECT_EQ(g.compile_check(), "");
}

// B_ALARM slots from 80: B_ALARM 80, LIGHT 81, HORN 82, TEMP_DELAY 83.
TEST(AlarmBlocks, DelayedLatchedAlarm) {
  gen_fixture g;
  // ACKN silences only the horn. A held, unoverridden IN runs TEMP_DELAY by 0.01 until 2.0, then
  // latches alarm, light and horn. Only when IN drops or OVRD is set is the timer cleared and RST
  // applied, so a reset cannot clear an alarm whose input persists.
  ust_block* b = sbt::read_block(g, block("B_ALARM", "A1", {{"DLY_TIME", "2.0"}}), "A1", 80);
  sbt::feeds f;
  f.link(b, {{"IN", "mr_b[1]"}, {"OVRD", "mr_b[2]"}, {"ACKN", "mr_b[3]"}, {"RST", "mr_b[4]"}});
  sbt::gen(b);
  EXPECT_EQ(g.code(),
            "if (mr_b[3])\n"
            "   {\n"
            "   mr_b[82] = FALSE;\n"
            "   }\n"
            "if (!mr_b[2] && mr_b[1])\n"
            "   {\n"
            "   if(!mr_b[80])\n"
            "      {\n"
            "      if (REAL_GEQ(mr_r[83],RC_2_0))\n"
            "         {\n"
            "         mr_b[80] = TRUE;\n"
            "         mr_b[81] = TRUE;\n"
            "         mr_b[82] = TRUE;\n"
            "         }\n"
            "      else\n"
            "         {\n"
            "         mr_r[83] = REAL_ADD(mr_r[83],RC_0_01);\n"
            "         }\n"
            "      }\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_r[83] = RC_0_0;\n"
            "   if (mr_b[4])\n"
            "      {\n"
            "      mr_b[80] = FALSE;\n"
            "      mr_b[81] = FALSE;\n"
            "      mr_b[82] = FALSE;\n"
            "      }\n"
            "   }\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(AlarmBlocks, ConstantInputs) {
  struct {
    const char* ovrd;
    const char* ackn;
    const char* rst;
    std::string code;
  } cases[] = {
      {"FALSE", "TRUE", "TRUE",
       "   mr_b[82] = FALSE;\n"
       "if (mr_b[1])\n   {\n   if(!mr_b[80])\n      {\n         mr_b[80] = TRUE;\n         mr_b[81] = TRUE;\n"
       "         mr_b[82] = TRUE;\n      }\n   }\nelse\n   {\n   mr_r[83] = RC_0_0;\n"
       "   mr_b[80] = FALSE;\n   mr_b[81] = FALSE;\n   mr_b[82] = FALSE;\n   }\n"},
      {"TRUE", "FALSE", "TRUE", "   mr_b[80] = FALSE;\n   mr_b[81] = FALSE;\n   mr_b[82] = FALSE;\n"},
      {"TRUE", "FALSE", "FALSE", ""},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    ust_block* b =
        sbt::read_block(g, block("B_ALARM", "A1", {{"OVRD", c.ovrd}, {"ACKN", c.ackn}, {"RST", c.rst}}), "A1", 80);
    sbt::feeds f;
    f.link(b, "IN", "mr_b[1]");
    sbt::gen(b);
    EXPECT_EQ(g.code(), c.code) << c.ovrd << c.ackn << c.rst;
    EXPECT_EQ(g.compile_check(), "");
  }
}

TEST(BooleanControlBlocks, EnableWrapperOnEveryType) {
  // Every block gets the tunable TUNE and MAN_SP fields and an A_TUNE block, so the types that
  // require them, such as A_FORCE, can generate.
  for (const char* type : {"AO_FORCE", "A_FORCE", "BO_FORCE", "B_FORCE", "B_CTL", "B_CTL_T", "B_MON", "B_ACTION",
                           "B_ALARM"}) {
    const std::string tunes = sbt::tune_block("A_TUNE", "X1.TUNE", "0.0", "1.0");
    {
      gen_fixture g;
      ust_block* b = sbt::read_block(
          g, block(type, "X1", {{"B_ENABLE", "FALSE"}, {"TUNE", "*0"}, {"MAN_SP", "*FALSE"}}) + tunes, "X1", 10);
      // ram_opt_dummies is global, so it is set back to 0 after the refused run to keep later
      // tests unaffected.
      ram_opt_dummies = 0;
      sbt::gen(b);
      EXPECT_EQ(g.code(), "") << type;
      ram_opt_dummies = 1;
      std::string out = sbt::console_of([&] { EXPECT_EQ(gen_fixture::exit_code_of([&] { sbt::gen(b); }), 2) << type; });
      ram_opt_dummies = 0;
      EXPECT_NE(out.find("Error on block: X1.  Do not use B_ENABLE constant FALSE with EQEL.\n"), std::string::npos);
    }
    {
      gen_fixture g;
      ust_block* b = sbt::read_block(g, block(type, "X1", {{"TUNE", "*0"}, {"MAN_SP", "*FALSE"}}) + tunes, "X1", 10);
      sbt::feeds f;
      f.link(b, "B_ENABLE", "mr_b[5]");
      sbt::gen(b);
      std::string code = g.code();
      // A linked B_ENABLE must give exactly one wrapper, opening on the first line and closing at
      // the end.
      EXPECT_EQ(code.substr(0, code.find('\n')), "if (mr_b[5] == TRUE)  {") << type;
      EXPECT_EQ(code.substr(code.size() - 2), "}\n") << type;
      EXPECT_EQ(sbt::count_of(code, "if (mr_b[5] == TRUE)  {"), 1) << type;
      EXPECT_EQ(g.compile_check(), "") << type;
    }
  }
}

}  // namespace
