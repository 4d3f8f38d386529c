// Redundancy managers.
#include "process_blocks_fixture.h"

using pbt::block;
using pbt::feeds;
using pbt::gen;
using pbt::has;
using pbt::rec;

namespace {

// Single-block fixture named M1 whose block type and parameter values come from each test, so one
// helper serves every redundancy manager type.
struct app : pbt::one_block {
  app(const std::string& type, const pbt::values& v) : one_block(type, "M1", v) {}
};

}  // namespace

// B_3_RM 600, FLT_1 601, FLT_2 602, FLT_3 603, RST_TEMP 604, NUM_GOOD 605,
// TEMP_TIME1 606, TEMP_TIME2 607, TEMP_TIME3 608.
TEST(RedundancyManagers, TripleBooleanVote) {
  // OVRD_2 is constant TRUE and IN_3 has no override, so input 2 never counts as usable and input
  // 3 always does.
  app a("B_3_RM", {{"RATEGRP", "\"10\""}, {"OVRD_2", "TRUE"}, {"DFLT", "FALSE"}, {"DLY_TIME", "2.0"}});
  // Only OVRD_1 is linked, so it alone becomes a runtime test in the state calculation; RST is
  // linked to mr_b[5].
  a.links({{"IN_1", "mr_b[1]"}, {"IN_2", "mr_b[2]"}, {"IN_3", "mr_b[3]"}, {"OVRD_1", "mr_b[4]"}, {"RST", "mr_b[5]"}});
  gen(a.b);
  // Expected case text for two usable inputs: the output is x when x and y agree, otherwise the
  // DFLT value FALSE, and NUM_GOOD is 2.
  auto pair = [](const char* comment, const char* x, const char* y) {
    return std::string(comment) + "      {\n      if (" + x + " == " + y + ")\n         mr_b[600] = " + x +
           ";\n      else\n         mr_b[600] = FALSE;\n      mr_i[605] = 2;\n      break;\n      }\n";
  };
  // Expected case text for one usable input: the output copies it and NUM_GOOD is 1.
  auto single = [](const char* comment, const char* x) {
    return std::string(comment) + "      {\n      mr_b[600] = " + x + ";\n      mr_i[605] = 1;\n      break;\n      }\n";
  };
  // ti1 is a bit mask of usable inputs (1 for input 1, 2 for input 2, 4 for input 3), and here it
  // can only be 4 or 5, yet all eight cases are still emitted. In case 7 ti2 collects the TRUE
  // inputs and the vote is TRUE for 3, 5, 6 or 7, meaning at least two are TRUE; inputs 1 and 3 at
  // TRUE give ti2 = 5. A disagreeing input raises its timer by 0.01 per pass until it reaches
  // DLY_TIME 2.0 and sets its FLT flag, input 2 has no timer, and RST clears all three flags
  // first.
  EXPECT_EQ(a.g.code(),
            "if (mr_b[5] == TRUE)\n"
            "   mr_b[601] = mr_b[602] = mr_b[603] = FALSE;\n"
            "\n"
            "/* Calculate state (#1-7) of B_3_RM block based on OVRD_x/HW_FLT_x/FLT_x */\n"
            "ti1=0;\n"
            "if(mr_b[4] == FALSE)\n"
            "   ti1+=1;\n"
            "   ti1+=4;\n"
            "switch(ti1)\n"
            "   {\n"
            "   case 0:  /* all inputs BAD */\n"
            "      {\n"
            "      mr_b[600] = FALSE;\n"
            "      mr_i[605] = 0;\n"
            "      break;\n"
            "      }\n" +
                single("   case 1:  /* only INPUT #1 is OK */\n", "mr_b[1]") +
                single("   case 2:  /* only INPUT #2 is OK */\n", "mr_b[2]") +
                pair("   case 3:  /* Input #1 and Number 2 are OK */\n", "mr_b[1]", "mr_b[2]") +
                single("   case 4:  /* only INPUT #3 is OK */\n", "mr_b[3]") +
                pair("   case 5:  /* Input #1 and Input #3 are OK */\n", "mr_b[1]", "mr_b[3]") +
                pair("   case 6:  /* Input #2 and Input #3 are OK */\n", "mr_b[2]", "mr_b[3]") +
                "   case 7:  /* All Inputs are OK */\n"
                "      {\n"
                "      ti2 = 0;\n"
                "      if (mr_b[1] == TRUE)\n"
                "         ti2 += 1;\n"
                "      if (mr_b[2] == TRUE)\n"
                "         ti2 += 2;\n"
                "      if (mr_b[3] == TRUE)\n"
                "         ti2 += 4;\n"
                "      if ((ti2 >= 5) || (ti2 == 3))\n"
                "         mr_b[600] = TRUE;\n"
                "      else\n"
                "         mr_b[600] = FALSE;\n"
                "      mr_i[605] = 3;\n"
                "      break;\n"
                "      }\n"
                "   }\n"
                "if(mr_b[4] == FALSE)\n"
                "   {\n"
                "   if (mr_b[1] != mr_b[600])\n"
                "      {\n"
                "      if (REAL_GEQ(mr_r[606],RC_2_0))\n"
                "         mr_b[601] = TRUE;\n"
                "      else\n"
                "         mr_r[606] = REAL_ADD(mr_r[606],RC_0_01);\n"
                "      }\n"
                "   else if (mr_b[601] == FALSE)\n"
                "      mr_r[606] = RC_0_0;\n"
                "   }\n"
                "else\n"
                "   mr_r[606] = RC_0_0;\n"
                "   {\n"
                "   if (mr_b[3] != mr_b[600])\n"
                "      {\n"
                "      if (REAL_GEQ(mr_r[608],RC_2_0))\n"
                "         mr_b[603] = TRUE;\n"
                "      else\n"
                "         mr_r[608] = REAL_ADD(mr_r[608],RC_0_01);\n"
                "      }\n"
                "   else if (mr_b[603] == FALSE)\n"
                "      mr_r[608] = RC_0_0;\n"
                "   }\n");
  // The generated text must also pass the fixture's compile check without any message.
  EXPECT_EQ(a.g.compile_check(), "");
}

// B_2_RM 600, TEMP_TIME 601, ALM 602.
TEST(RedundancyManagers, DualBooleanTimedAndUntimed) {
  // Runs the dual boolean manager once with a constant zero delay and once with the delay linked.
  struct {
    const char* delay;  // "" linked
    std::string code;
  } cases[] = {
      {"0.0",
       "if (mr_b[1] == mr_b[2])\n{\n   mr_b[600] = mr_b[1];\n   mr_b[602] = FALSE;\n}\nelse\n{\n   mr_b[600] = TRUE;\n"
       "      mr_b[602] = TRUE;\n}\n"},
      {"",
       "if (mr_b[1] == mr_b[2])\n{\n   mr_b[600] = mr_b[1];\n   mr_b[602] = FALSE;\n   mr_r[601] = RC_0_0;\n}\n"
       "else\n{\n   mr_b[600] = TRUE;\n   if (REAL_GEQ(mr_r[601],mr_r[3]))\n      {\n      mr_b[602] = TRUE;\n"
       "            }\n         else\n            {\n            mr_r[601] = REAL_ADD(mr_r[601],RC_0_01);\n"
       "            }\n}\n"},
  };
  // Each pass builds a fresh block, so no state is carried over from the previous case.
  for (const auto& c : cases) {
    app a("B_2_RM", {{"RATEGRP", "\"10\""}, {"DFLT", "TRUE"}, {"DLY_TIME", c.delay}});
    a.links({{"IN_1", "mr_b[1]"}, {"IN_2", "mr_b[2]"}});
    // The entry with an empty delay links DLY_TIME to mr_r[3], which the timed code then compares
    // against TEMP_TIME.
    if (!*c.delay) a.f.link(rec(a.b, "DLY_TIME"), "mr_r[3]");
    gen(a.b);
    // On disagreement the output takes DFLT TRUE; the untimed form raises ALM at once, while the
    // timed form raises it only after TEMP_TIME, growing by 0.01 per pass, reaches mr_r[3].
    EXPECT_EQ(a.g.code(), c.code) << c.delay;
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

// A_2_RM 600, SPREAD 601, VALUE_1 602, VALUE_2 603, MAXDIFF_AL 604,
// IN_1_FLT 605, IN_2_FLT 606, ALL_FLT 607, LO_DLY_1 608, HI_DLY_1 609,
// LO_DLY_2 610, HI_DLY_2 611, DLY_DIFF 612, X0_1 613, X0_2 614, X1_1 615,
// X1_2 616.
TEST(RedundancyManagers, DualAnalogWithDefaults) {
  // Dual analog manager with only the spread limit 3.0 and the range 1.0..99.0 set, so no delays,
  // overrides or rate checks appear.
  app a("A_2_RM", {{"RATEGRP", "\"10\""}, {"MAXDIFF_SP", "3.0"}, {"LO_SP", "1.0"}, {"HI_SP", "99.0"}});
  a.links({{"IN_1", "mr_r[1]"}, {"IN_2", "mr_r[2]"}});
  gen(a.b);
  // Expected range check for one input: below LO_SP sets the fault and low flags, above HI_SP sets
  // the fault and high flags, and otherwise the matching delay timer is reset to 0.
  auto range = [](const char* in, const char* lo_dly, const char* hi_dly) {
    return std::string("if (REAL_LES(") + in + ",RC_1_0))\n   {\n      {\n      tb5 = TRUE;\n       tb2 = TRUE;\n"
           "      }\n   }\nelse\n   " + lo_dly + " = RC_0_0;\n" + "if (REAL_GTR(" + in +
           ",RC_99_0))\n   {\n      {\n      tb5 = TRUE;\n       tb3 = TRUE;\n      }\n   }\nelse\n   " + hi_dly +
           " = RC_0_0;\n";
  };
  // High-select output: whichever input is greater is written to the output.
  const std::string hss =
      "   if (REAL_GTR(mr_r[1],mr_r[2]))\n      mr_r[600] = mr_r[1];\n   else\n      mr_r[600] = mr_r[2];\n";
  // Each input's flags start from its latched fault bit, so a latched fault persists until reset,
  // and ti1 keeps tb1 before tb1 is widened. tr1 is the absolute spread: with inputs 5 and 9, tr1
  // = -4 becomes 4, which exceeds 3, so MAXDIFF_AL is set, the all-OK branch is skipped, and the
  // alarm branch writes a spread of 0 and an output of 9.
  EXPECT_EQ(a.g.code(),
            "tb4 = FALSE;\n"
            "tb2 = tb3 = tb5 = mr_b[605];\n" +
                range("mr_r[1]", "mr_r[608]", "mr_r[609]") +
                "tb1 = tb2 || tb3 || tb4 || FALSE;\n"
                "if (FALSE == FALSE)\n"
                "   mr_b[605] = tb1;\n"
                "else\n"
                "   tb1 = TRUE;\n"
                "mr_r[602] = mr_r[1];\n"
                "ti1 = (int)tb1 || tb5;\n"
                "tb1 = tb1 || tb5 || FALSE;\n"
                "tb4 = FALSE;\n"
                "tb2 = tb3 = tb5 = mr_b[606];\n" +
                range("mr_r[2]", "mr_r[610]", "mr_r[611]") +
                "tb2 = tb2 || tb3 || tb4 || FALSE;\n"
                "if (FALSE == FALSE)\n"
                "   mr_b[606] = tb2;\n"
                "else\n"
                "   tb2 = TRUE;\n"
                "mr_r[603] = mr_r[2];\n"
                "if (ti1==TRUE && (tb2==TRUE || tb5))\n"
                "   if((FALSE == FALSE) || (FALSE == FALSE))\n"
                "      mr_b[607] = TRUE;\n"
                "tb2 = tb2 || tb5 || FALSE;\n"
                "tr1=REAL_SUB(mr_r[1],mr_r[2]);\n"
                "if (REAL_LES(tr1,RC_0_0))\n"
                "   tr1 = REAL_NEG(tr1);\n"
                "tb3=FALSE;\n"
                "tb4=FALSE;\n"
                "tb5=tb3||tb4;\n"
                "tb3=tb4=FALSE;\n"
                "if(tb1==FALSE && tb2==FALSE && REAL_GTR(tr1,RC_3_0) && tb5==FALSE)\n"
                "   {\n"
                "   tb3 = TRUE;\n"
                "   mr_b[604] = TRUE;\n"
                "   }\n"
                "else\n"
                "   {\n"
                "   mr_r[612] = RC_0_0;\n"
                "   tb3 = FALSE;\n"
                "   }\n"
                "if (tb1==FALSE && tb2==FALSE && tb3==FALSE && mr_b[604]==FALSE)\n"
                "   { /* all OK */\n"
                "   mr_r[601] = tr1;\n" +
                hss +
                "   }\n"
                "else if (tb1==FALSE && tb2==TRUE)\n"
                "   {\n"
                "   mr_r[601] = RC_0_0;\n"
                "   mr_r[600] = mr_r[1];\n"
                "   }\n"
                "else if (tb1==TRUE && tb2==FALSE)\n"
                "   {\n"
                "   mr_r[601] = RC_0_0;\n"
                "   mr_r[600] = mr_r[2];\n"
                "   }\n"
                "else if ( (tb1==FALSE && tb2==FALSE && tb3==TRUE) ||\n"
                "         (mr_b[604]==TRUE && tb1==FALSE && tb2==FALSE) )\n"
                "   { /* in1 & in2 OK, MAX_DIF alarm */\n"
                "   mr_r[601] = RC_0_0;\n" +
                hss +
                "   }\n"
                "else\n"
                "   {\n"
                "   mr_r[601] = RC_0_0;\n"
                "   mr_r[600] = RC_0_0;\n"
                "   }\n");
  // The generated text must also pass the fixture's compile check without any message.
  EXPECT_EQ(a.g.compile_check(), "");
}

// Links the rate check, alarm delay, low override and reset, and chooses the average as the normal
// rule and the low select as the spread-alarm rule.
TEST(RedundancyManagers, DualAnalogLinkedRateDelayOverrideAndReset) {
  app a("A_2_RM", {{"RATEGRP", "\"10\""}, {"MAXDIFF_SP", "3.0"}, {"OVRD_HI", "TRUE"}, {"NORMAL_EQ", "\"AVG\""},
                   {"MAXDIFF_EQ", "\"LSS\""}});
  a.links({{"IN_1", "mr_r[1]"},
           {"IN_2", "mr_r[2]"},
           {"FAILONRATE", "mr_b[3]"},
           {"ALM_DLY", "mr_r[4]"},
           {"OVRD_LO", "mr_b[5]"},
           {"RST", "mr_b[6]"}});
  gen(a.b);
  std::string code = a.g.code();
  // Reset clears the alarm and fault bits first. With FAILONRATE on, a filtered rate is formed
  // from IN_1, its previous sample mr_r[613] and the state mr_r[615], and any nonzero rate
  // magnitude sets tb4. The low check then counts mr_r[608] up by 10.0 until it reaches ALM_DLY.
  EXPECT_EQ(code.rfind("if (mr_b[6] == TRUE)\n   {\n   mr_b[604] = FALSE;\n   mr_b[605] = FALSE;\n"
                       "   mr_b[606] = FALSE;\n   mr_b[607] = FALSE;\n   }\n"
                       "if (mr_b[3] == TRUE)\n"
                       "   {\n"
                       "   tr2=REAL_MUL(\n"
                       "       REAL_SUB(REAL_ADD(mr_r[1],mr_r[613]),REAL_MUL(RC_2_0,mr_r[615])),\n"
                       "       REAL_DIV(RC_0_01,REAL_ADD(REAL_MUL(RC_2_0,RC_0_1),RC_0_01)));\n"
                       "   mr_r[615] = REAL_ADD(mr_r[615],tr2);\n"
                       "   tr2 = REAL_DIV(tr2,RC_0_01);\n"
                       "   if (REAL_LES(tr2,RC_0_0))\n"
                       "      tr2 = REAL_NEG(tr2);\n"
                       "   if (REAL_GTR(tr2,RC_0_0))\n"
                       "      tb4 = TRUE;\n"
                       "   else\n"
                       "      tb4 = FALSE;\n"
                       "   }\n"
                       "else tb4 = FALSE;\n"
                       "mr_r[613] = mr_r[1];\n"
                       "tb2 = tb3 = tb5 = mr_b[605];\n"
                       "if (REAL_LES(mr_r[1],RC_0_0))\n"
                       "   {\n"
                       "   if (mr_b[5] == FALSE)\n"
                       "      {\n"
                       "      tb5 = TRUE;\n"
                       "      if (REAL_GEQ(mr_r[608],mr_r[4]))\n"
                       "         tb2 = TRUE;\n"
                       "      else\n"
                       "         mr_r[608] = REAL_ADD(mr_r[608],RC_10_0);\n"
                       "      }\n"
                       "   }\n"
                       "else\n"
                       "   mr_r[608] = RC_0_0;\n"
                       "tb1 = tb2 || tb3 || tb4 || FALSE;\n",
                       0),
            0u)
      << code;
  // With OVRD_HI constant TRUE, no high-limit comparison is generated for input 1.
  EXPECT_FALSE(has(code, "REAL_GTR(mr_r[1],RC_0_0)")) << code;  // high check overridden for good
  // In the spread section tb3 comes from the OVRD_LO link and tb4 is TRUE, where the default case
  // sets both to FALSE.
  EXPECT_TRUE(has(code, "tb3=mr_b[5];\ntb4=TRUE;\n")) << code;
  // With ALM_DLY linked, a spread over 3.0 sets MAXDIFF_AL only after DLY_DIFF, counting by 10.0,
  // reaches ALM_DLY.
  EXPECT_TRUE(has(code, "   tb3 = TRUE;\n   if (REAL_GEQ(mr_r[612],mr_r[4]))\n      mr_b[604] = TRUE;\n   else\n"
                        "      mr_r[612] = REAL_ADD(mr_r[612],RC_10_0);\n   }\n"))
      << code;
  // The average rule gives the mean of the two inputs, so 4 and 8 give 6.
  EXPECT_TRUE(has(code, "   mr_r[601] = tr1;\n   mr_r[600] = REAL_DIV(REAL_ADD(mr_r[1],mr_r[2]),RC_2_0);\n   }\n"))
      << code;
  // The low-select rule in the spread-alarm branch picks the output by testing whether IN_1 is
  // below IN_2.
  EXPECT_TRUE(has(code, "   mr_r[601] = RC_0_0;\n   if (REAL_LES(mr_r[1],mr_r[2]))\n")) << code;
  EXPECT_EQ(a.g.compile_check(), "");
}

// The median rule uses ALLFAIL_EQ 6.0 as a third value, and MEAN is given as the spread-alarm
// rule.
TEST(RedundancyManagers, DualAnalogMedianAndUnknownRule) {
  app a("A_2_RM", {{"RATEGRP", "\"10\""}, {"MAXDIFF_SP", "3.0"}, {"ALLFAIL_EQ", "6.0"}, {"NORMAL_EQ", "\"MEDIAN\""},
                   {"MAXDIFF_EQ", "\"MEAN\""}});
  a.links({{"IN_1", "mr_r[1]"}, {"IN_2", "mr_r[2]"}});
  gen(a.b);
  std::string code = a.g.code();
  // Worked case: inputs 9 and 2 take the first branch; 9 exceeds 6 but 2 does not, so the output
  // is 6, the middle of 9, 2 and 6.
  EXPECT_TRUE(has(code,
                  "   mr_r[601] = tr1;\n"
                  "   if(REAL_GTR(mr_r[1],mr_r[2]))\n"
                  "      {\n"
                  "      if(REAL_GTR(mr_r[1],RC_6_0))\n"
                  "         {\n"
                  "         if (REAL_GTR(mr_r[2],RC_6_0))\n"
                  "            mr_r[600] = mr_r[2];\n"
                  "         else\n"
                  "            mr_r[600] = RC_6_0;\n"
                  "         }\n"
                  "      else\n"
                  "         mr_r[600] = mr_r[1];\n"
                  "      }\n"
                  "   else\n"
                  "      {\n"
                  "      if(REAL_GTR(mr_r[2],RC_6_0))\n"
                  "         {\n"
                  "         if(REAL_GTR(mr_r[1],RC_6_0))\n"
                  "            mr_r[600] = mr_r[1];\n"
                  "         else\n"
                  "            mr_r[600] = RC_6_0;\n"
                  "         }\n"
                  "      else\n"
                  "         mr_r[600] = mr_r[2];\n"
                  "      }\n"
                  "   }\n"))
      << code;
  // With MEAN as the spread-alarm rule, that branch only zeroes the spread and writes no output.
  EXPECT_TRUE(has(code, "   { /* in1 & in2 OK, MAX_DIF alarm */\n   mr_r[601] = RC_0_0;\n   }\n")) << code;
  EXPECT_EQ(a.g.compile_check(), "");
}

// A_3_RM / T_3_RM: 600 output, SPREAD 601, VALUE_1 602, MAXDIFF_1 603,
// VALUE_2 604, MAXDIFF_2 605, VALUE_3 606, MAXDIFF_3 607, MAXDIFF_AL 608,
// ALL_FLT 609, NUM_GOOD 610, RST_TEMP 611, TEMP_TIME1..3 612..614.
TEST(RedundancyManagers, TripleAnalogRecord) {
  // Pointer assignments to the output and status records, expected at the end of tmp_rtx.c in both
  // sub-cases below.
  const char* const pointers =
      "@_vars.output    =&mr_r[600];\n"
      "@_vars.dis_value1=&mr_r[602];\n"
      "@_vars.dis_value2=&mr_r[604];\n"
      "@_vars.dis_value3=&mr_r[606];\n"
      "@_vars.spread    =&mr_r[601];\n"
      "@_vars.maxdiff_al=&mr_b[608];\n"
      "@_vars.all_flt   =&mr_b[609];\n"
      "@_vars.maxdiff_1 =&mr_b[603];\n"
      "@_vars.maxdiff_2 =&mr_b[605];\n"
      "@_vars.maxdiff_3 =&mr_b[607];\n"
      "@_vars.num_good  =&mr_i[610];\n"
      "@_vars.temptime1 =&mr_r[612];\n"
      "@_vars.temptime2 =&mr_r[613];\n"
      "@_vars.temptime3 =&mr_r[614];\n";
  {
    // Constant IN_3, spread limit, alarm delay, ALLFAIL_EQ and RST, with only two values and
    // DISABLE_2 linked.
    app a("A_3_RM", {{"RATEGRP", "\"10\""}, {"IN_3", "7.0"}, {"MAXDIFF_SP", "3.0"}, {"ALM_DLY", "100.0"},
                     {"ALLFAIL_EQ", "0.0"}, {"RST", "FALSE"}});
    a.links({{"IN_1", "mr_r[1]"}, {"IN_2", "mr_r[2]"}, {"DISABLE_2", "mr_b[3]"}});
    gen(a.b);
    // Each pass copies the linked and constant inputs into the struct and then calls a_3_rm with
    // its address.
    EXPECT_EQ(a.g.code(), a.c("@_vars.value1     =mr_r[1];\n"
                              "@_vars.value2     =mr_r[2];\n"
                              "@_vars.value3     =RC_7_0;\n"
                              "@_vars.disable2=mr_b[3];\n"
                              "a_3_rm(&@_vars);\n"));
    // Unlinked settings go to tmp_rtx.c: disables and hardware faults default to FALSE, the rule
    // codes to 1, 2, 1 and 2, and ts is RC_10_0 with RATEGRP "10".
    EXPECT_EQ(a.g.file("tmp_rtx.c"), a.c(std::string("@_vars.disable1=FALSE;\n"
                                                     "@_vars.disable3=FALSE;\n"
                                                     "@_vars.hw_flt_1=FALSE;\n"
                                                     "@_vars.hw_flt_2=FALSE;\n"
                                                     "@_vars.hw_flt_3=FALSE;\n"
                                                     "@_vars.maxdiff_sp=RC_3_0;\n"
                                                     "@_vars.alm_dly=RC_100_0;\n"
                                                     "@_vars.allgood_eq=1;\n"
                                                     "@_vars.maxdiff2eq=2;\n"
                                                     "@_vars.maxdiff3eq=1;\n"
                                                     "@_vars.twogood_eq=2;\n"
                                                     "@_vars.allfail_eq=RC_0_0;\n"
                                                     "@_vars.reset     =FALSE;\n"
                                                     "@_vars.ts        =RC_10_0;\n") +
                                         pointers));
    // The struct instance is defined in tmp_rt_v.c and declared extern in tmp_hdr.h.
    EXPECT_EQ(a.g.file("tmp_rt_v.c"), a.c("struct a_3_rm  @_vars;\n"));
    EXPECT_EQ(a.g.file("tmp_hdr.h"), a.c("extern struct a_3_rm      @_vars;\n"));
    // For A_3_RM tmp_init.c stays empty, while T_3_RM below places its constants there.
    EXPECT_EQ(a.g.file("tmp_init.c"), "");
    EXPECT_EQ(a.g.compile_check(), "");
  }
  {
    // Second sub-case: with every input linked, no constant assignments should remain in
    // tmp_rtx.c.
    app a("A_3_RM", {{"RATEGRP", "\"10\""}});
    // Each link goes to mr_r[100 + number of underscores in the name], so HW_FLT_1 maps to
    // mr_r[102]; several names share an address, which this check does not depend on.
    for (const char* n : {"IN_1", "IN_2", "IN_3", "HW_FLT_1", "DISABLE_1", "HW_FLT_2", "DISABLE_2", "HW_FLT_3",
                          "DISABLE_3", "ALLGOOD_EQ", "MAXDIFF_SP", "ALM_DLY", "MAXDIFF2EQ", "MAXDIFF3EQ", "TWOGOOD_EQ",
                          "ALLFAIL_EQ", "RST"})
      a.f.link(rec(a.b, n), std::string("mr_r[") + std::to_string(100 + pbt::count_of(n, "_")) + "]");
    gen(a.b);
    // Only ts and the pointer block are left.
    EXPECT_EQ(a.g.file("tmp_rtx.c"), a.c(std::string("@_vars.ts        =RC_10_0;\n") + pointers));
  }
}

// Triple time manager with constant times set straight into the record values.
TEST(RedundancyManagers, TripleTimeRecordWithConstantTimes) {
  app a("T_3_RM", {{"RATEGRP", "\"10\""}, {"ALM_DLY", "100.0"}, {"RST", "FALSE"}});
  a.links({{"IN_2", "mr_t[2]"}, {"IN_3", "mr_t[3]"}});
  // Constant times as the reader leaves them: milliseconds, right-aligned.
  rec(a.b, "IN_1").value = "     61500";
  // 2500 becomes 2 s and 500000 us.
  rec(a.b, "MAXDIFF_SP").value = "      2500";
  // 1001 becomes 1 s and 1000 us.
  rec(a.b, "ALLFAIL_EQ").value = "      1001";
  gen(a.b);
  // The constant IN_1 and ALLFAIL_EQ times are written field by field on each pass, next to the
  // linked time inputs.
  EXPECT_EQ(a.g.code(), a.c("@_vars.value1.sec  =61;\n"
                            "@_vars.value1.Usec =500000;\n"
                            "@_vars.value2     =mr_t[2];\n"
                            "@_vars.value3     =mr_t[3];\n"
                            "@_vars.allfail_eq.sec  =1;\n"
                            "@_vars.allfail_eq.Usec =1000;\n"
                            "t_3_rm(&@_vars);\n"));
  // For T_3_RM the other constant settings go to tmp_init.c, with the spread limit written as
  // seconds and microseconds.
  EXPECT_EQ(a.g.file("tmp_init.c"), a.c("@_vars.disable1=FALSE;\n"
                                        "@_vars.disable2=FALSE;\n"
                                        "@_vars.disable3=FALSE;\n"
                                        "@_vars.hw_flt_1=FALSE;\n"
                                        "@_vars.hw_flt_2=FALSE;\n"
                                        "@_vars.hw_flt_3=FALSE;\n"
                                        "(@_vars.maxdiff_sp).sec=2;\n"
                                        "(@_vars.maxdiff_sp).Usec=500000;\n"
                                        "@_vars.alm_dly=RC_100_0;\n"
                                        "@_vars.allgood_eq=1;\n"
                                        "@_vars.maxdiff2eq=2;\n"
                                        "@_vars.maxdiff3eq=1;\n"
                                        "@_vars.twogood_eq=2;\n"
                                        "@_vars.reset     =FALSE;\n"));
  // tmp_rtx.c starts with ts and then points the output at the time array entry mr_t[600].
  std::string rtx = a.g.file("tmp_rtx.c");
  EXPECT_EQ(rtx.rfind(a.c("@_vars.ts        =RC_10_0;\n@_vars.output    =&mr_t[600];\n"), 0), 0u) << rtx;
  EXPECT_EQ(a.g.file("tmp_rt_v.c"), a.c("struct t_3_rm  @_vars;\n"));
  EXPECT_EQ(a.g.file("tmp_hdr.h"), a.c("extern struct t_3_rm      @_vars;\n"));
  EXPECT_EQ(a.g.compile_check(), "");
}

// For each of the five manager types, a constant FALSE B_ENABLE must suppress all generated code
// and the auxiliary files.
TEST(RedundancyManagers, ConstantFalseEnable) {
  for (const char* type : {"B_3_RM", "B_2_RM", "A_2_RM", "A_3_RM", "T_3_RM"}) {
    app a(type, {{"RATEGRP", "\"10\""}, {"B_ENABLE", "FALSE"}});
    gen(a.b);
    // The per-pass code, tmp_rtx.c and tmp_hdr.h must all be empty, and the type is streamed to
    // identify any failure.
    EXPECT_EQ(a.g.code(), "") << type;
    EXPECT_EQ(a.g.file("tmp_rtx.c"), "") << type;
    EXPECT_EQ(a.g.file("tmp_hdr.h"), "") << type;
  }
}
