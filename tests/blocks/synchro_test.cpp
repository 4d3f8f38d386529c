// The synchronizer and the protective relay.
#include "process_blocks_fixture.h"

using pbt::block;
using pbt::feeds;
using pbt::gen;
using pbt::has;
using pbt::rec;

namespace {

// Every synchronizer and relay test builds its one block under the name S1, so only the type and
// the value lines change from test to test.
struct app : pbt::one_block {
  app(const std::string& type, const pbt::values& v) : one_block(type, "S1", v) {}
};

// The voltage, frequency, phase and status inputs are fixed constants, so only the rate group and
// MAN_OPEN vary. The rate is passed already quoted, as a value line holds it. An empty man_open
// leaves that line blank, which the linked-input test needs because it links MAN_OPEN instead.
pbt::values synchro(const char* rate, const char* man_open) {
  return {{"RATEGRP", rate},    {"GEN_VOLT", "1.0"},   {"BUS_VOLT", "2.0"}, {"GEN_FREQ", "3.0"},
          {"BUS_FREQ", "4.0"},  {"GEN_PHASE", "0.5"},  {"BUS_PHASE", "0.25"}, {"DEAD_GEN", "FALSE"},
          {"DEAD_BUS", "FALSE"}, {"VOLT_OK", "TRUE"},  {"BKR_AUX", "FALSE"}, {"MAN_OPEN", man_open}};
}

}  // namespace

// MODE_OUT 600, STATE_OUT 601, TMP_RST 602, CLOSE_BKR 603, OPEN_BKR 604,
// REQ_TOKEN 605, RAISE_SPD 606, LOWER_SPD 607, RAISE_VOLT 608,
// LOWER_VOLT 609, SPEED_BIAS 610, VOLT_BIAS 611, SYNCSCOPE 612, SYNC_TO 613,
// CLOSE_FLT 614.
TEST(Synchronizer, ConstantInputsAtStartUpAndTheModeSelection) {
  // Rate 160 is expected to give SampleTime RC_0_16 and 6 clocks per second. The rate-10 test
  // gives RC_0_01 and 100. Both pairs fit 1/0.16 = 6.25, cut to 6, and 1/0.01 = 100.
  app a("SYNCHRO", synchro("\"160\"", "FALSE"));
  gen(a.b);
  // No input is linked, so the per-pass code has no copy lines. Every mode branch compares the
  // constant FALSE with TRUE, so control reaches the final else and the mode is 5.
  EXPECT_EQ(a.g.code(), a.c("if (FALSE == TRUE) mr_i[600]=1; /* Disable */\n"
                            "else if(FALSE == TRUE) mr_i[600]=4; /* PermissiveMode */\n"
                            "else if(FALSE == TRUE) mr_i[600]=2; /* CheckMode */\n"
                            "else if(FALSE == TRUE) mr_i[600]=3; /* RunMode */\n"
                            "else mr_i[600]=5;\n"
                            "@_vars.SMode = mr_i[600];\n"
                            "SynchronizerFunction(&@_vars);\n"));
  // rfind(text, 0) can only match at position 0, so comparing its result with 0 checks that the
  // start-up file begins with these lines.
  std::string rtx = a.g.file("tmp_rtx.c");
  EXPECT_EQ(rtx.rfind(a.c("   @_vars.ClocksPerSec = 6;\n"
                          "   @_vars.SampleTime = RC_0_16;\n"
                          "   @_vars.CloseAttemptsSp  = 1;\n"
                          "   @_vars.TokenStatus      = FALSE;\n"
                          "   @_vars.RecloseDelaySp   = 30;\n"),
                      0),
            0u)
      << rtx;
  // These fragments are checked with has() because only the opening lines of the start-up file
  // have a fixed position.
  EXPECT_TRUE(has(rtx, a.c("   @_vars.SvBreakerDelaySp = RC_0_1;\n"
                           "   @_vars.SvPhaseMatch     = 1;\n")))
      << rtx;
  EXPECT_TRUE(has(rtx, a.c("   @_vars.ManualOpen       = FALSE;\n"
                           "   @_vars.TokenCommand        = &mr_b[605];\n"
                           "   @_vars.SyncBias            = &mr_r[610];\n")))
      << rtx;
  EXPECT_TRUE(has(rtx, a.c("   @_vars.StateOut            = &mr_i[601];\n"))) << rtx;
  // The start-up file is expected to hold exactly 2 + 30 + 13 = 45 lines. Any extra or missing
  // initialisation line fails this check.
  EXPECT_EQ(pbt::count_of(rtx, "\n"), 2 + 30 + 13);
  // The state struct is defined once in the variables file and declared extern in the header, so
  // both generated files can use it.
  EXPECT_EQ(a.g.file("tmp_rt_v.c"), a.c("struct synchronizer  @_vars;\n"));
  EXPECT_EQ(a.g.file("tmp_hdr.h"), a.c("extern struct synchronizer   @_vars;\n"));
  // compile_check returns an empty string when the generated code compiles, so "" means no errors.
  EXPECT_EQ(a.g.compile_check(), "");
}

// Linking inputs moves them out of start-up initialisation into copy lines run before the mode
// selection on every pass. The SYNC_DIS link replaces the constant in the Disable test.
TEST(Synchronizer, LinkedInputsAndManualOpen) {
  app a("SYNCHRO", synchro("\"10\"", ""));
  a.links({{"SYNC_DIS", "mr_b[1]"},
           {"GEN_VOLT", "mr_r[2]"},
           {"BKR_DLY", "mr_r[3]"},
           {"MAN_OPEN", "mr_b[4]"},
           {"BKR_AUX", "mr_b[5]"}});
  gen(a.b);
  // With MAN_OPEN linked, a guard runs before the call: OPEN_BKR (604) is set and CLOSE_BKR (603)
  // cleared only while both MAN_OPEN and BKR_AUX are TRUE. After the call, 603 is cleared again
  // whenever MAN_OPEN holds, so the function cannot leave a close command standing.
  EXPECT_EQ(a.g.code(), a.c("   @_vars.GenVolt         = mr_r[2];\n"
                            "   @_vars.SvBreakerDelaySp= mr_r[3];\n"
                            "   @_vars.CbAuxSw         = mr_b[5];\n"
                            "   @_vars.ManualOpen      = mr_b[4];\n"
                            "if (mr_b[1] == TRUE) mr_i[600]=1; /* Disable */\n"
                            "else if(FALSE == TRUE) mr_i[600]=4; /* PermissiveMode */\n"
                            "else if(FALSE == TRUE) mr_i[600]=2; /* CheckMode */\n"
                            "else if(FALSE == TRUE) mr_i[600]=3; /* RunMode */\n"
                            "else mr_i[600]=5;\n"
                            "@_vars.SMode = mr_i[600];\n"
                            "if ((mr_b[4] == TRUE) && (mr_b[5] == TRUE))\n"
                            "   {\n"
                            "   mr_b[604] = TRUE;\n"
                            "   mr_b[603] = FALSE;\n"
                            "   }\n"
                            "else\n"
                            "   mr_b[604] = FALSE;\n"
                            "SynchronizerFunction(&@_vars);\n"
                            "if (mr_b[4] == TRUE)\n"
                            "   {\n"
                            "   mr_b[603] = FALSE;\n"
                            "   }\n"));
  std::string rtx = a.g.file("tmp_rtx.c");
  EXPECT_EQ(rtx.rfind(a.c("   @_vars.ClocksPerSec = 100;\n   @_vars.SampleTime = RC_0_01;\n"), 0), 0u) << rtx;
  // The padded form "GenVolt " matches any start-up assignment of GenVolt. Its absence shows that
  // a linked input is only copied per pass and never initialised at start-up.
  EXPECT_FALSE(has(rtx, "GenVolt ")) << rtx;
  EXPECT_EQ(a.g.compile_check(), "");
}

// When MAN_OPEN is the constant TRUE, neither the guard nor an if is written: 603 is cleared
// unconditionally right after the call, and OPEN_BKR (604) is never referenced.
TEST(Synchronizer, ConstantManualOpenClearsTheCloseCommandAfterTheCall) {
  app a("SYNCHRO", synchro("\"10\"", "TRUE"));
  gen(a.b);
  std::string code = a.g.code();
  EXPECT_TRUE(has(code, a.c("@_vars.SMode = mr_i[600];\nSynchronizerFunction(&@_vars);\n   mr_b[603] = FALSE;\n")))
      << code;
  EXPECT_EQ(pbt::count_of(code, "mr_b[604]"), 0) << code;
}

namespace {

// One relay check as the generator writes it.
std::string check(bool low, const std::string& out, const std::string& pu, const std::string& dropout,
                  const std::string& pd, const std::string& dd, const std::string& pt, const std::string& dt,
                  const std::string& step) {
  // Writes one relay check. For a low check, tr2 becomes the larger of pickup and dropout; for a
  // high check, the smaller. While the output is FALSE, the pickup timer grows by step each pass
  // the input is beyond pickup, and it resets otherwise. Once the timer reaches the pickup delay,
  // the timer is clamped to the delay, the dropout timer is reset and the output is set. The
  // dropout side mirrors this, using tr2 and the dropout delay.
  return std::string(low ? "   if (REAL_LES(" : "   if (REAL_GTR(") + dropout + "," + pu + "))\n      tr2 = " + pu +
         ";\n   else\n      tr2 = " + dropout + ";\n   if (" + out + " == FALSE)\n      {\n" +
         (low ? "      if (REAL_LEQ(tr1," : "      if (REAL_GEQ(tr1,") + pu +
         "))\n         {\n         if (REAL_GEQ(" + pt + "," + pd + "))\n            {\n            " + pt + " = " +
         pd + ";\n            " + dt + " = RC_0_0;\n            " + out +
         " = TRUE;\n            }\n         else\n            " + pt + " = REAL_ADD(" + pt + "," + step +
         ");\n         }\n      else\n         " + pt + " = RC_0_0;\n      }\n   else\n      {\n" +
         (low ? "      if (REAL_GTR(tr1,tr2))\n" : "      if (REAL_LES(tr1,tr2))\n") +
         "         {\n         if (REAL_GEQ(" + dt + "," + dd + "))\n            {\n            " + dt + " = " + dd +
         ";\n            " + pt + " = RC_0_0;\n            " + out +
         " = FALSE;\n            }\n         else\n            " + dt + " = REAL_ADD(" + dt + "," + step +
         ");\n         }\n      else\n         " + dt + " = RC_0_0;\n      }\n";
}

// The thresholds put the warnings inside the alarms: low 10/8 and 5/6, high 90/88 and 95/94. Rate
// 40 matches the RC_0_04 step that the expected checks use.
const pbt::values kRelay = {{"RATEGRP", "\"40\""},   {"LO_WRN_PU", "10.0"},  {"LO_WRN_DO", "8.0"},
                            {"LO_ALM_PU", "5.0"},    {"LO_ALM_DO", "6.0"},   {"HI_WRN_PU", "90.0"},
                            {"HI_WRN_DO", "88.0"},   {"HI_ALM_PU", "95.0"},  {"HI_ALM_DO", "94.0"},
                            {"WRN_PU_DLY", "1.0"},   {"WRN_DO_DLY", "2.0"},  {"ALM_PU_DLY", "0.5"},
                            {"ALM_DO_DLY", "0.25"}};

}  // namespace

// LEVEL_OK 600, LO_WRN_OUT 601, LO_ALM_OUT 602, HI_WRN_OUT 603,
// HI_ALM_OUT 604, HW_PU_TM 605, HW_DO_TM 606, LW_PU_TM 607, LW_DO_TM 608,
// HA_PU_TM 609, HA_DO_TM 610, LA_PU_TM 611, LA_DO_TM 612.
TEST(ProtectiveRelay, LinkedEnableWithFourChecks) {
  // The checks are written in the order low warning, high warning, low alarm, high alarm, which
  // differs from the storage order. LEVEL_OK (600) is TRUE only when none of the four outputs is
  // set. A FALSE enable clears all four outputs.
  app a("PROTECTRLY", kRelay);
  a.links({{"INPUT", "mr_r[1]"}, {"ENABLE", "mr_b[2]"}});
  gen(a.b);
  const std::string s = "RC_0_04";
  EXPECT_EQ(a.g.code(),
            "tr1 = mr_r[1];\n"
            "if (mr_b[2] == TRUE)\n"
            "   {\n" +
                check(true, "mr_b[601]", "RC_10_0", "RC_8_0", "RC_1_0", "RC_2_0", "mr_r[607]", "mr_r[608]", s) +
                check(false, "mr_b[603]", "RC_90_0", "RC_88_0", "RC_1_0", "RC_2_0", "mr_r[605]", "mr_r[606]", s) +
                check(true, "mr_b[602]", "RC_5_0", "RC_6_0", "RC_0_5", "RC_0_25", "mr_r[611]", "mr_r[612]", s) +
                check(false, "mr_b[604]", "RC_95_0", "RC_94_0", "RC_0_5", "RC_0_25", "mr_r[609]", "mr_r[610]", s) +
                "   if((mr_b[601]==TRUE)||(mr_b[603]==TRUE)||(mr_b[602]==TRUE)||(mr_b[604]==TRUE))\n"
                "      mr_b[600] = FALSE;\n"
                "   else\n"
                "      mr_b[600] = TRUE;\n"
                "  }\n"
                "else\n"
                "  {\n"
                "  mr_b[601] = FALSE;\n"
                "  mr_b[603] = FALSE;\n"
                "  mr_b[602] = FALSE;\n"
                "  mr_b[604] = FALSE;\n"
                "  mr_b[600] = TRUE;\n"
                "  }\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

// With B_ENABLE linked, the whole body, including the load of tr1, is wrapped in one if on
// B_ENABLE. The braces give each case its own app.
TEST(ProtectiveRelay, ConstantEnable) {
  {
    app a("PROTECTRLY", kRelay);
    a.links({{"INPUT", "mr_r[1]"}, {"B_ENABLE", "mr_b[3]"}});
    gen(a.b);
    std::string code = a.g.code();
    EXPECT_EQ(code.rfind("if (mr_b[3] == TRUE)  {\ntr1 = mr_r[1];\n   if (REAL_LES(RC_8_0,RC_10_0))\n", 0), 0u)
        << code;
    EXPECT_TRUE(has(code, "   else\n      mr_b[600] = TRUE;\n}\n")) << code;
  }
  {
    // A relay function switched off for good: its outputs at their
    // disabled values, no checks.
    pbt::values v = kRelay;
    // The constant FALSE enable drops the input load and all four checks, leaving only the
    // disabled values.
    v["ENABLE"] = "FALSE";
    app a("PROTECTRLY", v);
    gen(a.b);
    EXPECT_EQ(a.g.code(),
              "  mr_b[601] = FALSE;\n  mr_b[603] = FALSE;\n  mr_b[602] = FALSE;\n  mr_b[604] = FALSE;\n"
              "  mr_b[600] = TRUE;\n");
  }
}
