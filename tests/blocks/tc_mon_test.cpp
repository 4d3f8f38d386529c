// The thermocouple monitor and the artificial load.
#include "process_blocks_fixture.h"

using pbt::block;
using pbt::feeds;
using pbt::gen;
using pbt::has;
using pbt::rec;

namespace {

// Fixes the block name T1 and passes repeat-group instance counts through, so tests can choose how
// many inputs the monitor has.
struct app : pbt::one_block {
  app(const std::string& type, const pbt::values& v, const std::map<std::string, int>& counts = {}) : one_block(type, "T1", v, counts) {}
};

// The accept lines of input number n reading in, at the given pad.
std::string accept(const std::string& pad, const std::string& in, int n, bool median) {
  // Each accepted input is added to sum, counted, and stored at Median[num_inputs] when the median
  // is on. The first accepted input seeds both the maximum (tr1/ti1) and the minimum (tr2/ti2).
  // Later ones replace them only when strictly greater or strictly less, so ties keep the earlier
  // input number.
  std::string k = std::to_string(n);
  return pad + "sum = REAL_ADD(sum," + in + ");\n" + (median ? pad + "Median[num_inputs] = " + in + ";\n" : "") +
         pad + "num_inputs++;\n" + pad + "if (num_inputs == 1)\n" + pad + "{\n" + pad + "   tr1 = tr2 = " + in +
         ";\n" + pad + "   ti1 = ti2 = " + k + ";\n" + pad + "}\n" + pad + "else\n" + pad + "{\n" + pad +
         "   if (REAL_GTR(" + in + ",tr1))\n" + pad + "   {\n" + pad + "      tr1 = " + in + ";\n" + pad +
         "      ti1 = " + k + ";\n" + pad + "   }\n" + pad + "   if (REAL_LES(" + in + ",tr2))\n" + pad + "   {\n" +
         pad + "      tr2 = " + in + ";\n" + pad + "      ti2 = " + k + ";\n" + pad + "   }\n" + pad + "}\n";
}

// The band test of one input in the normal part.
std::string band(const std::string& test, const std::string& in, const std::string& flt_out, int n, bool median) {
  // When the fault test passes, an input strictly between low_lim and high_lim is accepted. An
  // input outside the band sets its fault latch instead, which keeps it out on later passes until
  // a reset.
  return test + "      {\n      if (REAL_GTR(" + in + ",low_lim) &&\n          REAL_LES(" + in +
         ",high_lim))\n      {\n" + accept("         ", in, n, median) + "      }\n      else\n      {\n         " +
         flt_out + " = TRUE;\n      }\n   }\n";
}

// The band is centred on the previous average TC_MON (600), extended by HI_DELTA above and
// LO_DELTA below. While COUNT (607) is positive, DELTA (608) widens both sides, then COUNT drops
// by 1 and DELTA by 20. After an override loads 100 and 2000, the first pass gives avg + 2005, and
// after 100 passes DELTA is 2000 - 100*20 = 0.
const char* const kBand =
    "   if (mr_i[607] <= 0)\n"
    "   {\n"
    "      high_lim = REAL_ADD(mr_r[600],RC_5_0);\n"
    "      low_lim = REAL_SUB(mr_r[600],RC_6_0);\n"
    "   }\n"
    "   else\n"
    "   {\n"
    "      high_lim = REAL_ADD(mr_r[600],\n"
    "                 REAL_ADD(RC_5_0,mr_r[608]));\n"
    "      low_lim = REAL_SUB(mr_r[600],\n"
    "                REAL_ADD(RC_6_0,mr_r[608]));\n"
    "      mr_i[607]--;\n"
    "      mr_r[608] = REAL_SUB(mr_r[608],RC_20_0);\n"
    "   }\n";

// If no input was accepted, the values and input numbers are zeroed. Otherwise they take the
// maximum, the minimum and sum divided by the count. NUM_IN_AVG is written in both cases.
const char* const kOutputs =
    "\n"
    "if (num_inputs < 1)\n"
    "{\n"
    "   mr_r[602] = RC_0_0;\n"
    "   mr_r[604] = RC_0_0;\n"
    "   mr_r[600] = RC_0_0;\n"
    "   mr_i[603] = 0;\n"
    "   mr_i[605] = 0;\n"
    "}\n"
    "else\n"
    "{\n"
    "   mr_r[602] = tr1;\n"
    "   mr_r[604] = tr2;\n"
    "   mr_r[600] = REAL_DIV(sum,REAL_FLOAT(num_inputs));\n"
    "   mr_i[603] = ti1;\n"
    "   mr_i[605] = ti2;\n"
    "}\n"
    "mr_i[606] = num_inputs;\n";

}  // namespace

// TC_MON 600, TC_MED 601, HI_VAL 602, HI_NUM 603, LO_VAL 604, LO_NUM 605,
// NUM_IN_AVG 606, COUNT 607, DELTA 608, FLT_OUT_1.. from 609.
TEST(ThermocoupleMonitor, LinkedOverrideAndResetWithoutMedian) {
  // FLT_IN_1 is linked, so input 1 is tested on the external fault and its latch 609. FLT_IN_2 is
  // the constant FALSE, so only latch 610 is tested in the normal part, while the override part
  // keeps "!FALSE". During override, COUNT and DELTA are reloaded, and inputs skip the band test
  // and check only their external faults.
  app a("TC_MON", {{"RATEGRP", "\"80\""}, {"HI_DELTA", "5.0"}, {"LO_DELTA", "6.0"}, {"FLT_IN_2", "FALSE"}},
        {{"RPT", 2}});
  a.links({{"OVRD", "mr_b[1]"}, {"RST", "mr_b[2]"}, {"IN_1", "mr_r[3]"}, {"FLT_IN_1", "mr_b[4]"}, {"IN_2", "mr_r[5]"}});
  gen(a.b);
  EXPECT_EQ(a.g.code(), std::string("{\n"
                                    "REAL sum;\n"
                                    "int num_inputs;\n"
                                    "REAL high_lim, low_lim;\n"
                                    "sum = RC_0_0;\n"
                                    "num_inputs = 0;\n"
                                    "if (!mr_b[1])\n"
                                    "{\n") +
                            kBand + band("   if (!mr_b[4] && !mr_b[609])\n", "mr_r[3]", "mr_b[609]", 1, false) +
                            band("   if (!mr_b[610])\n", "mr_r[5]", "mr_b[610]", 2, false) +
                            "}\n"
                            "else\n"
                            "{\n"
                            "   mr_i[607] = 100;\n"
                            "   mr_r[608] = RC_2000_0;\n"
                            "   if (!mr_b[4])\n"
                            "   {\n" +
                            accept("      ", "mr_r[3]", 1, false) +
                            "   }\n"
                            "   if (!FALSE)\n"
                            "   {\n" +
                            accept("      ", "mr_r[5]", 2, false) +
                            "   }\n"
                            "}\n"
                            "if (mr_b[2])\n"
                            "{\n"
                            "   mr_b[609] = FALSE;\n"
                            "   mr_b[610] = FALSE;\n"
                            "}\n" +
                            kOutputs +
                            "mr_r[601] = 0;// Median Value\n"
                            "}\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

// The constant FALSE override writes the normal part without a wrapping if. FLT_IN_3 is TRUE, so
// input 3 gets no lines. Median is sized to the 3 instances. With two accepted inputs, num_inputs
// becomes 1, the sort loop runs zero times, and indices 0 and 1 give the mean of the two.
TEST(ThermocoupleMonitor, MedianAndInputsKnownFaulty) {
  app a("TC_MON",
        {{"RATEGRP", "\"80\""}, {"OVRD", "FALSE"}, {"RST", "FALSE"}, {"HI_DELTA", "5.0"}, {"LO_DELTA", "6.0"},
         {"MED_ENABLE", "TRUE"}, {"FLT_IN_1", "FALSE"}, {"FLT_IN_2", "FALSE"}, {"FLT_IN_3", "TRUE"}},
        {{"RPT", 3}});
  a.links({{"IN_1", "mr_r[3]"}, {"IN_2", "mr_r[5]"}, {"IN_3", "mr_r[7]"}});
  gen(a.b);
  std::string code = a.g.code();
  EXPECT_EQ(code, std::string("{\n"
                              "REAL sum;\n"
                              "int num_inputs;\n"
                              "REAL high_lim, low_lim;\n"
                              "int Low,High;\n"
                              "REAL Temp;\n"
                              "REAL Median[3];\n"
                              "sum = RC_0_0;\n"
                              "num_inputs = 0;\n") +
                      kBand + band("   if (!mr_b[609])\n", "mr_r[3]", "mr_b[609]", 1, true) +
                      band("   if (!mr_b[610])\n", "mr_r[5]", "mr_b[610]", 2, true) + kOutputs +
                      "if(num_inputs == 0)\n"
                      "   mr_r[601] = 0;// Median Value\n"
                      "else {\n"
                      "   num_inputs--;//Set to Max array value\n"
                      "   for(Low = 0;Low < (num_inputs/2); Low++){\n"
                      "      for(High = num_inputs-Low;High > Low; High--){\n"
                      "         if(REAL_LES(Median[High],Median[Low])){\n"
                      "            Temp = Median[Low];\n"
                      "            Median[Low] = Median[High];\n"
                      "            Median[High] = Temp;\n"
                      "            }\n"
                      "         if(REAL_GTR(Median[High],Median[num_inputs-Low])){\n"
                      "            Temp = Median[num_inputs-Low];\n"
                      "            Median[num_inputs-Low] = Median[High];\n"
                      "            Median[High] = Temp;\n"
                      "            }\n"
                      "         }\n"
                      "      }\n"
                      "   mr_r[601] = REAL_ADD(Median[(num_inputs)/2],REAL_DIV(REAL_SUB(Median[(num_inputs+1)/2],"
                      "Median[(num_inputs)/2]),RC_2_0));\n"
                      "   }\n"
                      "}\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

// The constant TRUE override drops the band part entirely. RST given as lowercase "true" still
// counts as set, so the latch clear is written without a test.
TEST(ThermocoupleMonitor, ConstantOverrideAndReset) {
  app a("TC_MON", {{"RATEGRP", "\"80\""}, {"OVRD", "TRUE"}, {"RST", "true"}, {"FLT_IN_1", "TRUE"}}, {{"RPT", 1}});
  a.f.link(rec(a.b, "IN_1"), "mr_r[3]");
  gen(a.b);
  std::string code = a.g.code();
  EXPECT_FALSE(has(code, "high_lim =")) << code;
  EXPECT_TRUE(has(code, "num_inputs = 0;\n   mr_i[607] = 100;\n   mr_r[608] = RC_2000_0;\n   if (!TRUE)\n   {\n"))
      << code;
  EXPECT_TRUE(has(code, "   }\n   mr_b[609] = FALSE;\n\nif (num_inputs < 1)\n")) << code;
  EXPECT_EQ(a.g.compile_check(), "");
}

// LOAD_VAR 600, ATEMP1 601, ATEMP2 602, ATEMP3 603, BTEMP1 604.
TEST(ArtificialLoad, FixedLoad) {
  // Without RAMP, the load stays at IN_LOW. The loop runs REAL_TRUNC(1000.0) times, and each pass
  // executes the work line twice on ATEMP2 (602).
  app a("LOAD_VAR", {{"RATEGRP", "\"10\""}, {"IN_LOW", "1000"}, {"IN_HIGH", "2000"}, {"RAMP_RATE", "1.0"}});
  gen(a.b);
  const std::string work = "   mr_r[602] = mr_r[602] * mr_r[602] / mr_r[602] + mr_r[602] - mr_r[602];\n";
  EXPECT_EQ(a.g.code(), "mr_r[602] = RC_44_44;\n"
                        "mr_r[600] = RC_1000_0;\n"
                        "for (ti1=REAL_TRUNC(RC_1000_0); ti1>0; ti1--)\n"
                        "   {\n" +
                            work + work + "   }\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

// Checks the three forms of the sweep step: a linked rate is guarded against zero before dividing,
// a constant rate divides directly, and a constant zero skips the division.
TEST(ArtificialLoad, SweepStepForms) {
  struct {
    // An empty rate marks the case where RAMP_RATE is linked to mr_r[3] instead of given a value.
    const char* rate;  // "" linked
    std::string step;
  } cases[] = {
      {"", "if (REAL_EQU(mr_r[3],RC_0_0) == TRUE)\n   tr2 = RC_0_0;\nelse tr2=REAL_DIV(0.010000000,mr_r[3]);\n"},
      {"10.0", "tr2=REAL_DIV(0.010000000,RC_10_0);\n"},
      {"0.0", "tr2=RC_0_0;\n"},
  };
  for (const auto& c : cases) {
    app a("LOAD_VAR", {{"RATEGRP", "\"10\""}, {"IN_LOW", "1.0"}, {"IN_HIGH", "2.0"}, {"RAMP", "TRUE"},
                       {"RAMP_RATE", c.rate}});
    if (!*c.rate) a.f.link(rec(a.b, "RAMP_RATE"), "mr_r[3]");
    gen(a.b);
    std::string code = a.g.code();
    // ATEMP1 (601) moves by the step in the direction set by BTEMP1 (604), and reverses when it
    // crosses 1 or 0. It is then scaled into the input range. For example, tr1 = 0.5 gives 1 +
    // 0.5*(2 - 1) = 1.5.
    EXPECT_EQ(code.rfind("mr_r[602] = RC_44_44;\n" + c.step +
                             "if (mr_b[604] == TRUE)\n"
                             "   tr1=mr_r[601]=REAL_SUB(mr_r[601],tr2);\n"
                             "else\n"
                             "   tr1=mr_r[601]=REAL_ADD(mr_r[601],tr2);\n"
                             "if (REAL_GTR(tr1, RC_1_0))\n"
                             "   tr1=RC_1_0,mr_b[604]=TRUE;\n"
                             "else if (REAL_LES(tr1, RC_0_0))\n"
                             "   tr1=RC_0_0,mr_b[604]=FALSE;\n"
                             "tr1 = REAL_ADD(RC_1_0,REAL_MUL(tr1,REAL_SUB(RC_2_0,RC_1_0)));\n"
                             "mr_r[600] = tr1;\n"
                             "for (ti1=REAL_TRUNC(tr1); ti1>0; ti1--)\n"
                             "   {\n",
                         0),
              0u)
        << code;
    EXPECT_EQ(a.g.compile_check(), "");
  }
}
