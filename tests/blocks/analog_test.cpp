// Analog processing blocks: limiter, min/max, proportional, deadband, range
// monitor, command trim, dither.
#include "core/sysinfo.h"
#include "process_blocks_fixture.h"

using pbt::block;
using pbt::feeds;
using pbt::gen;
using pbt::has;
using pbt::rec;

namespace {

struct analog_app : pbt::one_block {
  analog_app(const std::string& type, const pbt::values& v) : one_block(type, "B1", v) {}
};

}  // namespace

TEST(AnalogBlocks, LimiterTestsTheRawInputHighLast) {
  analog_app a("A_LIMITER", {{"RATEGRP", "\"10\""}, {"IN", "7.0"}, {"IN_LOW", "10.0"}, {"IN_HI", "5.0"}});
  a.links({{"B_ENABLE", "mr_b[3]"}, {"IN", "mr_r[4]"}});
  gen(a.b);
  EXPECT_EQ(a.g.code(),
            "if (mr_b[3] == TRUE)  {\n"
            "tr1 = mr_r[4];\n"
            "if (REAL_LES(mr_r[4], RC_10_0))\n"
            "   tr1 = RC_10_0;\n"
            "if (REAL_GTR(mr_r[4], RC_5_0))\n"
            "   tr1 = RC_5_0;\n"
            "mr_r[600] = tr1;\n"
            "}\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(AnalogBlocks, MinAndMaxGiveTheSecondInputOnEquality) {
  struct {
    const char* type;
    const char* test;
  } cases[] = {{"A_MIN", "REAL_LES"}, {"A_MAX", "REAL_GTR"}};
  for (const auto& c : cases) {
    analog_app a(c.type, {{"RATEGRP", "\"40\""}, {"IN_1", "1.0"}, {"IN_2", "2.0"}});
    a.f.link(rec(a.b, "IN_1"), "mr_r[1]");
    gen(a.b);
    EXPECT_EQ(a.g.code(), std::string("if (") + c.test +
                              "(mr_r[1],RC_2_0))\n"
                              "   mr_r[600] = mr_r[1];\n"
                              "else\n"
                              "   mr_r[600] = RC_2_0;\n")
        << c.type;
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

TEST(AnalogBlocks, PropOutputsZeroOnlyBehindALinkedEnable) {
  {
    analog_app a("PROP", {{"RATEGRP", "\"10\""}, {"PROP_GN", "2.0"}});
    a.links({{"B_ENABLE", "mr_b[1]"}, {"PROC", "mr_r[2]"}, {"SP", "mr_r[3]"}});
    gen(a.b);
    EXPECT_EQ(a.g.code(),
              "if (mr_b[1] == TRUE)  {\n"
              "mr_r[600] = REAL_MUL(RC_2_0,\n"
              "     REAL_SUB(mr_r[3],mr_r[2]));\n"
              "}\n"
              "else\n"
              "  mr_r[600] = RC_0_0;\n");
    EXPECT_EQ(a.g.compile_check(), "");
  }
  {
    analog_app a("PROP", {{"RATEGRP", "\"10\""}, {"B_ENABLE", "true"}, {"PROP_GN", "2.0"}, {"PROC", "1.0"},
                          {"SP", "3.0"}});
    gen(a.b);
    EXPECT_EQ(a.g.code(), "mr_r[600] = REAL_MUL(RC_2_0,\n     REAL_SUB(RC_3_0,RC_1_0));\n");
  }
}

TEST(AnalogBlocks, DeadbandWithLinkedCompareEnableAndHysteresis) {
  analog_app a("DEADBAND", {{"RATEGRP", "\"10\""}, {"DB_1", "1.0"}, {"DB_2", "5.0"}});
  // RAISE_VAL 600, LOWER_VAL 601, EXCD_DB_2 602
  a.links({{"HYSTER", "mr_r[1]"}, {"DEMAND", "mr_r[2]"}, {"VAL", "mr_r[3]"}, {"ENBL", "mr_b[4]"}});
  gen(a.b);
  const std::string band2 =
      "      if (REAL_GTR(tr1,RC_5_0))\n"
      "         {\n"
      "         mr_b[602] = TRUE;\n"
      "         }\n"
      "      else if(REAL_LES(REAL_ADD(tr1,mr_r[1]),RC_5_0))\n"
      "         {\n"
      "         mr_b[602] = FALSE;\n"
      "         }\n";
  auto band1 = [](const std::string& out) {
    return "      if (REAL_GTR(tr1,RC_1_0))\n"
           "         {\n"
           "         " + out + " = TRUE;\n"
           "         }\n"
           "      else\n"
           "         {\n"
           "         " + out + " = FALSE;\n"
           "         }\n";
  };
  EXPECT_EQ(a.g.code(),
            "if(mr_b[4])\n"
            "   {\n"
            "   tr1 = REAL_SUB(mr_r[2],mr_r[3]);\n"
            "   if (REAL_GEQ(tr1,RC_0_0))\n"
            "      {\n"
            "      mr_b[601] = FALSE;\n" +
                band1("mr_b[600]") + band2 +
                "      }\n"
                "   else\n"
                "      {\n"
                "      mr_b[600] = FALSE;\n"
                "      tr1 = REAL_NEG(tr1);\n" +
                band1("mr_b[601]") + band2 +
                "      }\n"
                "   }\n"
                "else\n"
                "   {\n"
                "   mr_b[601] = FALSE;\n"
                "   mr_b[600] = FALSE;\n"
                "   mr_b[602] = FALSE;\n"
                "   }\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(AnalogBlocks, DeadbandConstantCompareEnable) {
  {
    analog_app a("DEADBAND", {{"RATEGRP", "\"10\""}, {"ENBL", "FALSE"}, {"DEMAND", "1.0"}, {"VAL", "1.0"},
                              {"DB_1", "1.0"}, {"DB_2", "2.0"}});
    a.f.link(rec(a.b, "B_ENABLE"), "mr_b[1]");
    gen(a.b);
    EXPECT_EQ(a.g.code(), "if (mr_b[1] == TRUE)  {\n}\n");
  }
  {
    analog_app a("DEADBAND", {{"RATEGRP", "\"10\""}, {"ENBL", "TRUE"}, {"DEMAND", "1.0"}, {"VAL", "1.0"},
                              {"DB_1", "1.0"}, {"DB_2", "2.0"}});
    gen(a.b);
    std::string code = a.g.code();
    EXPECT_EQ(code.rfind("   tr1 = REAL_SUB(RC_1_0,RC_1_0);\n", 0), 0u) << code;
    EXPECT_EQ(pbt::count_of(code, "      }\n      else\n         {\n         mr_b[602] = FALSE;\n"), 2) << code;
    EXPECT_FALSE(has(code, "else if(REAL_LES")) << code;
    EXPECT_FALSE(has(code, "if(")) << code;
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

TEST(AnalogBlocks, RangeLimitWithoutDelayResetOrOverride) {
  analog_app a("RANGE_LIM", {{"RATEGRP", "\"10\""}, {"LO_SP", "1.0"}, {"HI_SP", "9.0"}, {"OVRD", "TRUE"}});
  // LO_LATCH 600, HI_LATCH 601, LATCH_OR 602, LO_DLY 603, HI_DLY 604
  a.f.link(rec(a.b, "IN"), "mr_r[1]");
  gen(a.b);
  EXPECT_EQ(a.g.code(),
            "if (REAL_GTR(mr_r[1],RC_9_0))\n"
            "   mr_b[601]=mr_b[602]=TRUE;\n"
            "else\n"
            "   mr_r[604] = RC_0_0;\n");
}

TEST(AnalogBlocks, RangeLimitDelayedWithLinkedResetAndOverride) {
  analog_app a("RANGE_LIM", {{"RATEGRP", "\"10\""}, {"LATCH_DLY", "100"}, {"LO_SP", "1.0"}, {"HI_SP", "9.0"}});
  a.links({{"IN", "mr_r[1]"}, {"OVRD", "mr_b[2]"}, {"RST", "mr_b[3]"}});
  gen(a.b);
  EXPECT_EQ(a.g.code(),
            "if (mr_b[3] == TRUE)\n"
            "   {\n"
            "   mr_b[600]=mr_b[601]=mr_b[602]=FALSE;\n"
            "   }\n"
            "if (REAL_GTR(mr_r[1],RC_9_0))\n"
            "   if (REAL_GEQ(mr_r[604],RC_100_0))\n"
            "      mr_b[601]=mr_b[602]=TRUE;\n"
            "   else\n"
            "      mr_r[604] = REAL_ADD(mr_r[604],RC_10_0);\n"
            "else\n"
            "   mr_r[604] = RC_0_0;\n"
            "if (mr_b[2] == FALSE)\n"
            "   {\n"
            "   if (REAL_LES(mr_r[1],RC_1_0))\n"
            "      if (REAL_GEQ(mr_r[603],RC_100_0))\n"
            "         mr_b[600]=mr_b[602]=TRUE;\n"
            "      else\n"
            "         mr_r[603] = REAL_ADD(mr_r[603],RC_10_0);\n"
            "   else\n"
            "      mr_r[603] = RC_0_0;\n"
            "   }\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(AnalogBlocks, CommandTrimBranchesByDisable) {
  const std::string disabled =
      "   mr_r[600] = mr_r[1];\n"
      "   mr_b[601] = FALSE;\n"
      "   mr_r[602] = RC_0_0;\n";
  const std::string trim =
      "   tr1 = REAL_SUB(mr_r[1],mr_r[2]);\n"
      "   if (REAL_GTR(tr1,RC_10_0) || REAL_LES(tr1,RCminus_10_0))\n"
      "      mr_b[601] = TRUE;\n"
      "   else\n"
      "      mr_b[601] = FALSE;\n"
      "   tr2 = REAL_ADD(mr_r[602],REAL_MUL(tr1,RC_0_01));\n"
      " mr_r[602] = REAL_GTR(tr2,RC_15_0) ? RC_15_0 : (REAL_LES(tr2,RCminus_15_0) ? RCminus_15_0 : tr2);\n"
      "   mr_r[600] = REAL_ADD(mr_r[602],mr_r[1]);\n";
  struct {
    const char* dsbl;  // "" linked
    std::string code;
  } cases[] = {
      {"TRUE", disabled},
      {"FALSE", trim},
      {"", "if (mr_b[3])\n{\n" + disabled + "}\nelse\n{\n" + trim + "}\n"},
  };
  for (const auto& c : cases) {
    analog_app a("CMD_TRIM", {{"RATEGRP", "\"10\""}, {"DSBL", c.dsbl}});
    a.links({{"IN", "mr_r[1]"}, {"FEEDBACK", "mr_r[2]"}});
    if (!*c.dsbl) a.f.link(rec(a.b, "DSBL"), "mr_b[3]");
    gen(a.b);
    EXPECT_EQ(a.g.code(), c.code) << c.dsbl;
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

TEST(AnalogBlocks, DitherHalfPeriodAndCalibration) {
  // DITHER 600, ALM 601, T_TIME 602, LOOP 603
  analog_app a("DITHER", {{"RATEGRP", "\"10\""}, {"D_RATE", "100"}, {"CAL_PERM", "TRUE"}, {"DI_IN", "2.0"}});
  a.links({{"IN", "mr_r[1]"}, {"RST", "mr_b[2]"}, {"CAL_ENBL", "mr_b[3]"}, {"MAN_IN", "mr_r[4]"}});
  gen(a.b);
  EXPECT_EQ(a.g.code(),
            "{\n"
            "tr1 = mr_r[1];\n"
            "\n"
            "if(mr_b[2])\n"
            "   mr_b[601] = FALSE;\n"
            "if(mr_b[3])\n"
            "   {\n"
            "   tr1 = mr_r[4];\n"
            "   }\n"
            "if(mr_b[603])\n"
            "   {\n"
            "   if((--mr_i[602]) <= 0)\n"
            "      {\n"
            "      mr_b[603] = FALSE;\n"
            "      mr_i[602] = 100 / 20;\n"
            "      }\n"
            "   mr_r[600] = REAL_ADD(RC_2_0,tr1);\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   if((--mr_i[602]) <= 0)\n"
            "      {\n"
            "      mr_b[603] = TRUE;\n"
            "      mr_i[602] = 100 / 20;\n"
            "      }\n"
            "   mr_r[600] = REAL_SUB(tr1,RC_2_0);\n"
            "   }\n"
            "}\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(AnalogBlocks, DitherCalibrationVariants) {
  struct {
    const char* rate;
    const char* cal_enbl;  // "" linked
    const char* cal_perm;  // "" linked
    std::string expected;
    std::string absent;
  } cases[] = {
      {"\"160\"", "TRUE", "FALSE", "\n   mr_b[601] = TRUE;\nif(mr_b[603])\n", "if(mr_b[2])"},
      {"\"160\"", "", "FALSE", "if(mr_b[3])\n   {\n   mr_b[601] = TRUE;\n   }\n", "tr1 = mr_r[4]"},
      {"\"10\"", "TRUE", "", "   if(mr_b[5])\n      tr1 = mr_r[4];\n   else mr_b[601] = TRUE;\nif(mr_b[603])", ""},
      {"\"160\"", "FALSE", "TRUE", "tr1 = mr_r[1];\n\nif(mr_b[603])\n", "mr_b[601] = TRUE"},
  };
  for (const auto& c : cases) {
    analog_app a("DITHER", {{"RATEGRP", c.rate}, {"RST", "FALSE"}, {"D_RATE", "10"}, {"CAL_ENBL", c.cal_enbl},
                            {"CAL_PERM", c.cal_perm}});
    a.links({{"IN", "mr_r[1]"}, {"MAN_IN", "mr_r[4]"}});
    if (!*c.cal_enbl) a.f.link(rec(a.b, "CAL_ENBL"), "mr_b[3]");
    if (!*c.cal_perm) a.f.link(rec(a.b, "CAL_PERM"), "mr_b[5]");
    gen(a.b);
    std::string code = a.g.code();
    EXPECT_TRUE(has(code, c.expected)) << code;
    if (!c.absent.empty()) {
      EXPECT_FALSE(has(code, c.absent)) << code;
    }
    EXPECT_TRUE(has(code, std::string("mr_i[602] = 10 / ") + (c.rate[1] == '1' && c.rate[2] == '6' ? "320" : "20")))
        << code;
  }
}

TEST(AnalogBlocks, ConstantFalseEnableWritesNothingOrStopsUnderDummies) {
  for (const char* type : {"A_LIMITER", "PROP", "DEADBAND", "RANGE_LIM", "CMD_TRIM", "DITHER"}) {
    analog_app a(type, {{"RATEGRP", "\"10\""}, {"B_ENABLE", "False"}});
    ram_opt_dummies = 0;
    gen(a.b);
    EXPECT_EQ(a.g.code(), "") << type;
    ram_opt_dummies = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gen_fixture::exit_code_of([&] { function_block_codegen(type, a.b, 0); }), 2) << type;
    EXPECT_TRUE(has(testing::internal::GetCapturedStdout(),
                    "Error on block: B1.  Do not use B_ENABLE constant FALSE with EQEL.\n"));
    ram_opt_dummies = 0;
  }
}
