// The second-order digital filter DIG_FILTER.
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics_fixture.h"

namespace {

using dynfx::block;
using dynfx::count_of;

// Storage after give_storage: output mr_r[100], ALPHA 101, BETA 102, LAMBDA
// 103, MU 104, NU 105, SIGMA 106, GAIN 107, PREV_FILT 108, PREV2_FILT 109,
// PREV_IN 110, PREV2_IN 111.
std::string filter(const std::string& type_text, const std::string& rate = "10", const std::string& freq = "5.0",
                   const std::string& q = "", const std::string& enable = "TRUE") {
  // Value lines in order: the quoted group rate, the enable, 1.0, the filter type text as given
  // (quotes included), the corner frequency and the quality factor; an empty q leaves that line
  // blank.
  return block("DIG_FILTER", "DF1", 18, {"\"" + rate + "\"", enable, "1.0", type_text, freq, q});
}

// Reads one DIG_FILTER application, gives DF1 its storage from mr_r[100] on, and feeds field 3
// from a producer whose storage is mr_r[7], the slot the difference equation reads as the input
// sample.
struct filter_app {
  gen_fixture g;
  dynfx::producers p;
  ust_block* b = nullptr;
  explicit filter_app(const std::string& app) {
    b = dynfx::read_block(g, app, "DF1");
    p.link(fld(b, 3), "mr_r[7]");
  }
};

// The histories shift before the new output overwrites mr_r[100], so mr_r[108] and mr_r[109] hold
// the last two outputs; the new output is ((LAMBDA x + MU x1 + NU x2) GAIN - (ALPHA y1 + BETA y2))
// / SIGMA, and the inputs shift only after it is computed.
const std::string difference_equation =
    "   mr_r[109]=mr_r[108];\n"
    "   mr_r[108]=mr_r[100];\n"
    "   mr_r[100]=REAL_DIV(REAL_SUB(REAL_MUL(REAL_ADD(REAL_ADD(REAL_MUL(mr_r[103],mr_r[7]),\n"
    "   REAL_MUL(mr_r[104],mr_r[110])),REAL_MUL(mr_r[105],mr_r[111])),mr_r[107]),REAL_ADD(REAL_MUL(mr_r[101],"
    "mr_r[108]),REAL_MUL(mr_r[102],mr_r[109]))),mr_r[106]);\n"
    "   mr_r[111]=mr_r[110];\n"
    "   mr_r[110]=mr_r[7];\n";

// Text of 1 + tr1/q + tr1^2 assigned to field; the comparison is textual, so the operand order
// must match the generator's exactly.
std::string sum(const char* field, const char* q) {
  return std::string("   ") + field + "=REAL_ADD(RC_1_0,REAL_ADD(REAL_DIV(tr1," + q + "),REAL_MUL(tr1,tr1)));\n";
}
// Text of tr1^2 + 1 - tr1/q, the counterpart of sum() with the sign of the tr1/q term flipped.
std::string diff(const char* field, const char* q) {
  return std::string("   ") + field + "=REAL_ADD(REAL_MUL(tr1,tr1),REAL_SUB(RC_1_0,REAL_DIV(tr1," + q + ")));\n";
}
// ALPHA = 2 tr1^2 - 2, the same text for every filter kind.
const std::string alpha = "   mr_r[101]=REAL_SUB(REAL_MUL(REAL_MUL(tr1,tr1),RC_2_0),RC_2_0);\n";
// tr1 = pi * 5.0 / 100: the 5.0 Hz corner over the 100 Hz rate of the 10 ms group, about 0.157.
const std::string tr1_line = "   tr1=REAL_DIV(REAL_MUL(RC_3_14159,RC_5_0),RC_100_0);\n";

}  // namespace

// Lowpass and highpass share GAIN 1 and Q 0.7071 in SIGMA and BETA and differ only in the
// numerator (tr1^2, 2 tr1^2, tr1^2 against 1, -2, 1); bandpass uses GAIN 0.1 and 8.0 in the
// denominator; bandstop uses 0.707 in its numerator; the lone "\n" pieces are blank lines the
// generator writes.
TEST(DigFilter, EachKindWritesItsCoefficientsAndTheDifferenceEquation) {
  struct {
    const char* type_text;
    std::string coefficients;
  } cases[] = {
      {"\"LOWPASS\"", "   mr_r[107]=RC_1_0;\n" + tr1_line + sum("mr_r[106]", "RC_0_7071") + alpha +
                          diff("mr_r[102]", "RC_0_7071") + "\n" +
                          "   mr_r[103]=REAL_MUL(tr1,tr1);\n"
                          "   mr_r[104]=REAL_MUL(RC_2_0,mr_r[103]);\n"
                          "   mr_r[105]=mr_r[103];\n"},
      {"\"HIGHPASS\"", "   mr_r[107]=RC_1_0;\n" + tr1_line + sum("mr_r[106]", "RC_0_7071") + alpha +
                           diff("mr_r[102]", "RC_0_7071") + "\n" +
                           "   mr_r[103]=RC_1_0;\n"
                           "   mr_r[104]=RCminus_2_0;\n"
                           "   mr_r[105]=RC_1_0;\n"},
      {"\"BANDPASS\"", "   mr_r[107]=RC_0_1;\n" + tr1_line + sum("mr_r[106]", "RC_8_0") + alpha +
                           diff("mr_r[102]", "RC_8_0") + sum("mr_r[103]", "RC_0_7071") + "   mr_r[104]=mr_r[101];\n" +
                           diff("mr_r[105]", "RC_0_7071") + "\n"},
      {"\"BANDSTOP\"", "   mr_r[107]=RC_1_0;\n" + tr1_line + sum("mr_r[106]", "RC_0_7071") + alpha +
                           diff("mr_r[102]", "RC_0_7071") + sum("mr_r[103]", "RC_0_707") +
                           "   mr_r[104]=mr_r[101];\n" + diff("mr_r[105]", "RC_0_707") + "\n"},
  };
  for (const auto& c : cases) {
    dynfx::run_switches sw;
    filter_app a(filter(c.type_text));
    gen_dig_filter(a.b);
    EXPECT_EQ(a.g.code(), c.coefficients + difference_equation) << c.type_text;
    // The start-up text zeroes the four history slots, inputs before outputs; no tune call is
    // written and the start-up call count stays 0.
    EXPECT_EQ(a.g.file("tmp_init.c"), "\t\tmr_r[110]=0;\n\t\tmr_r[111]=0;\n\t\tmr_r[108]=0;\n\t\tmr_r[109]=0;\n");
    EXPECT_EQ(a.g.file("tmp_serv.c"), "");
    EXPECT_EQ(init_blk_call, 0);
    EXPECT_EQ(a.g.compile_check(), "") << c.type_text;
  }
}

// A Q of 3.5 appears twice, in the SIGMA-style and difference-style numerator terms of bandstop,
// replacing its 0.707; the other kinds keep their fixed constants and ignore Q.
TEST(DigFilter, QualityFactorEntersTheBandStopFilterOnly) {
  for (const char* type : {"\"LOWPASS\"", "\"HIGHPASS\"", "\"BANDPASS\"", "\"BANDSTOP\""}) {
    dynfx::run_switches sw;
    filter_app a(filter(type, "10", "5.0", "3.5"));
    gen_dig_filter(a.b);
    EXPECT_EQ(count_of(a.g.code(), "RC_3_5"), std::string(type) == "\"BANDSTOP\"" ? 2 : 0) << type;
  }
}

// Group rate in ms to sample rate: 10 gives 100 Hz and 160 gives 6.25 Hz, while the 1 ms group
// uses 200 Hz like the 5 ms group.
TEST(DigFilter, SampleRateOfTheGroup) {
  struct {
    const char* rate;
    const char* fs;
  } cases[] = {{"10", "RC_100_0"}, {"5", "RC_200_0"}, {"1", "RC_200_0"}, {"160", "RC_6_25"}};
  for (const auto& c : cases) {
    dynfx::run_switches sw;
    filter_app a(filter("\"LOWPASS\"", c.rate));
    gen_dig_filter(a.b);
    EXPECT_NE(a.g.code().find(std::string("   tr1=REAL_DIV(REAL_MUL(RC_3_14159,RC_5_0),") + c.fs + ");\n"),
              std::string::npos)
        << c.rate << "\n"
        << a.g.code();
  }
}

// Linked FREQ and Q_FACTOR are limited in the producer's own storage, FREQ to 0.01..32 and Q to
// 0.707..25, and these lines come first; rfind(x, 0) == 0 tests that the code starts with x.
TEST(DigFilter, ConnectedInputsAreClampedInTheirProducersStorage) {
  const std::string freq_clamp =
      "   if (REAL_GTR(mr_r[9],RC_32_0) == TRUE)\n"
      "      mr_r[9] = RC_32_0;\n"
      "   if (REAL_LES(mr_r[9],RC_0_01) == TRUE)\n"
      "      mr_r[9] = RC_0_01;\n";
  const std::string q_clamp =
      "   if (REAL_GTR(mr_r[11],RC_25_0) == TRUE)\n"
      "      mr_r[11] = RC_25_0;\n"
      "   if (REAL_LES(mr_r[11],RC_0_707) == TRUE)\n"
      "      mr_r[11] = RC_0_707;\n";
  {
    // Both connected: FREQ first, then Q_FACTOR, before the coefficients.
    dynfx::run_switches sw;
    filter_app a(filter("\"BANDSTOP\""));
    a.p.link(fld(a.b, 5), "mr_r[9]");
    a.p.link(fld(a.b, 6), "mr_r[11]");
    gen_dig_filter(a.b);
    EXPECT_EQ(a.g.code().rfind(freq_clamp + q_clamp + "   mr_r[107]=RC_1_0;\n", 0), 0u) << a.g.code();
    EXPECT_EQ(a.g.compile_check(), "");
  }
  {
    // A constant of 50 is used as it stands; tunables are not clamped.
    dynfx::run_switches sw;
    // A constant 50 above the 32 limit reaches tr1 unchanged, and a tunable Q (flag 2) adds no
    // clamp.
    filter_app a(filter("\"LOWPASS\"", "10", "50.0"));
    dynfx::make_tunable(fld(a.b, 6), "mr_r[11]");
    gen_dig_filter(a.b);
    EXPECT_EQ(a.g.code().rfind("   mr_r[107]=RC_1_0;\n   tr1=REAL_DIV(REAL_MUL(RC_3_14159,RC_50_0),RC_100_0);\n", 0),
              0u);
    EXPECT_EQ(count_of(a.g.code(), "RC_32_0") + count_of(a.g.code(), "RC_25_0"), 0);
  }
  {
    dynfx::run_switches sw;
    filter_app a(filter("\"LOWPASS\""));
    a.p.link(fld(a.b, 5), "mr_r[9]");
    // A linked FREQ that also carries flag 2 is not clamped either.
    fld(a.b, 5).flags |= 2;
    gen_dig_filter(a.b);
    EXPECT_EQ(count_of(a.g.code(), "RC_32_0"), 0);
  }
}

// Lowercase, unquoted, unknown and empty types each end the run with exit code 2 and the boxed
// error naming the block, whether or not the enable is connected.
TEST(DigFilter, InvalidFilterTypeEndsTheRun) {
  for (const char* type : {"\"lowpass\"", "LOWPASS", "\"NOTCH\"", "\"\""}) {
    for (bool linked_enable : {false, true}) {
      dynfx::run_switches sw;
      filter_app a(filter(type));
      if (linked_enable) a.p.link(fld(a.b, 1), "mr_b[3]");
      testing::internal::CaptureStdout();
      EXPECT_EQ(gen_fixture::exit_code_of([&] { gen_dig_filter(a.b); }), 2) << type;
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out.rfind("\n\n\n\n\n\n"
                          "ERROR:  The DIG_FILTER block has an invalid FILT_TYPE\n"
                          "        BlockName= -DF1-  \n"
                          "\n\n\n\n\n\n",
                          0),
                0u)
          << out;
      // Only the enable line of a connected B_ENABLE is written by then.
      EXPECT_EQ(dynfx::all_files(a.g), linked_enable ? "if (mr_b[3] == TRUE)  {\n" : "") << type;
    }
  }
}

// A connected enable wraps the whole per-cycle text, coefficients through the last input shift, in
// one if block; the start-up text is still written.
TEST(DigFilter, EnableWrapper) {
  {
    dynfx::run_switches sw;
    filter_app a(filter("\"LOWPASS\""));
    a.p.link(fld(a.b, 1), "mr_b[3]");
    gen_dig_filter(a.b);
    const std::string code = a.g.code();
    EXPECT_EQ(code.rfind("if (mr_b[3] == TRUE)  {\n   mr_r[107]=RC_1_0;\n", 0), 0u);
    const std::string tail = "   mr_r[110]=mr_r[7];\n}\n";
    ASSERT_GE(code.size(), tail.size());
    EXPECT_EQ(code.substr(code.size() - tail.size()), tail);
    EXPECT_NE(a.g.file("tmp_init.c"), "");
    EXPECT_EQ(a.g.compile_check(), "");
  }
  {
    dynfx::run_switches sw;
    // With enable FALSE nothing is written and the bad type goes unnoticed, but with
    // ram_opt_dummies set the same block ends the run with the EQEL message.
    filter_app a(filter("\"BADTYPE\"", "10", "5.0", "", "FALSE"));
    gen_dig_filter(a.b);  // switched off before the type is looked at
    EXPECT_EQ(dynfx::all_files(a.g), "");
    ram_opt_dummies = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gen_fixture::exit_code_of([&] { gen_dig_filter(a.b); }), 2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Do not use B_ENABLE constant FALSE with EQEL."),
              std::string::npos);
  }
}

// At DC the lowpass numerator sums to 4 tr1^2, as does SIGMA + ALPHA + BETA, so a unit step
// settles at 1; the highpass numerator 1 - 2 + 1 is 0, so it settles at 0.
TEST(DigFilterBehaviour, LowPassPassesAndHighPassBlocksASteadyInput) {
  // 10 ms group (100 Hz), corner 5 Hz, unit step.
  struct {
    const char* type;
    double settles_at;
  } cases[] = {{"\"LOWPASS\"", 1.0}, {"\"HIGHPASS\"", 0.0}};
  for (const auto& c : cases) {
    dynfx::run_switches sw;
    filter_app a(filter(c.type));
    gen_dig_filter(a.b);
    // The setup line holds the input at 1.0 before each cycle's generated code runs, and mr_r[100]
    // is read after it.
    const auto y = dynfx::host_run(a.g, "    mr_r[7] = 1.0;", "mr_r[100]", 400);
    ASSERT_EQ(y.size(), 400u) << c.type;
    EXPECT_NEAR(y.back(), c.settles_at, 1e-6) << c.type;
    for (double v : y) EXPECT_TRUE(std::isfinite(v)) << c.type;
  }
}
