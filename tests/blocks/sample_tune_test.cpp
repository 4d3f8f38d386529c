/*
 * Tests the code generator for the sample-and-tune blocks (real, integer, boolean and string), the
 * service-input blocks and the free-running process stubs. Each test builds a gen_fixture, reads
 * block text into it, assigns storage slots with sbt::store or sbt::read_block, links inputs to
 * named storage with sbt::feeds, and then calls one generator. It compares the emitted text of the
 * main code, the init file and the tune-hook file, and checks that the result compiles. Errors are
 * checked through the exit code and the first console line. Globals such as ram_opt_dummies and
 * pf_zeph are set to 0 again after each use.
 */
#include <gtest/gtest.h>

#include <string>

#include "blocks/sample_tune.h"
#include "core/platform.h"
#include "core/sysinfo.h"
#include "stateful_blocks_fixture.h"

namespace {

using sbt::block;
using sbt::has_line;

// SAMP_TUNE slots from 10: SAMP_TUNE 10, TUNE 11, LIMITED 12, EN_ENT_OUT 13,
// LO_LIM_OUT 14, HI_LIM_OUT 15, EDGE 16.
ust_block* samp_tune(gen_fixture& g, sbt::feeds& f, const sbt::values& v) {
  // Defaults give LO_LIM 10.0 above HI_LIM 5.0, so the limits are crossed and the flag tb1 is TRUE
  // at code time. Entries in v override these keys.
  sbt::values all{{"TUNE", "*20.0"}, {"LO_LIM", "10.0"}, {"HI_LIM", "5.0"}};
  // Caller values replace the defaults or add new fields, such as SAMPLE or B_ENABLE, before the
  // block text is built.
  for (const auto& [k, x] : v) all[k] = x;
  // The A_TUNE block bounds the tunable at 0.0..100.0, and those bounds clamp the sampled value.
  // The block's storage starts at slot 10.
  ust_block* b = sbt::read_block(
      g, block("SAMP_TUNE", "ST", all) + sbt::tune_block("A_TUNE", "ST.TUNE", "0.0", "100.0"), "ST", 10);
  // IN and ENBL_ENTER are always linked, so every caller sees mr_r[2] and mr_b[3] in the code.
  f.link(b, {{"IN", "mr_r[2]"}, {"ENBL_ENTER", "mr_b[3]"}});
  return b;
}

// Worked example with the crossed defaults: a sample of 7.0 is clamped to 5.0 by HI_LIM (tb2),
// then raised to 10.0 by LO_LIM (tb3). LIMITED ends TRUE and the output is 10.0, and HI_LIM_OUT
// takes the low limit because tb1 is TRUE.
TEST(SampleTune, RealSampleClampsToTheTuneBlockAndTheLimits) {
  gen_fixture g;
  sbt::feeds f;
  ust_block* b = samp_tune(g, f, {});
  // A linked B_ENABLE wraps the whole code in one run-time if. SAMPLE is linked, so the
  // rising-edge latch in slot 16 appears.
  f.link(b, {{"SAMPLE", "mr_b[1]"}, {"B_ENABLE", "mr_b[4]"}});
  gen_samp_tune(b);
  EXPECT_EQ(g.code(),
            "if (mr_b[4] == TRUE)  {\n"
            "if (mr_b[1] == TRUE)\n"
            "   {\n"
            "   if (mr_b[16] == FALSE)\n"
            "      {\n"
            "      mr_b[16] = TRUE;\n"
            "      tr1 = mr_r[2];\n"
            "      if (REAL_GTR(tr1,RC_100_0))\n"
            "         tr1 = RC_100_0;\n"
            "      else if (REAL_LES(tr1,RC_0_0))\n"
            "         tr1 = RC_0_0;\n"
            "      mr_r[11] = tr1;\n"
            "      }\n"
            "   }\n"
            "else\n"
            "   mr_b[16] = FALSE;\n"
            "tb1 = TRUE;\n"
            "tb2 = tb3 = FALSE;\n"
            "if ((REAL_GEQ(mr_r[11],RC_5_0)) && (AllRgExecutedwMMM == TRUE))\n"
            "   {\n"
            "   mr_r[11] = RC_5_0;\n"
            "   mr_b[12] = tb2 = TRUE;\n"
            "   }\n"
            "if ((REAL_LEQ(mr_r[11],RC_10_0)) && (AllRgExecutedwMMM == TRUE))\n"
            "   {\n"
            "   mr_r[11] = RC_10_0;\n"
            "   mr_b[12] = tb3 = TRUE;\n"
            "   }\n"
            "if ((tb2 == FALSE) && (tb3 == FALSE))\n"
            "   mr_b[12] = FALSE;\n"
            "mr_r[10] = mr_r[11];\n"
            "mr_b[13] = mr_b[3];\n"
            "mr_r[14] = RC_10_0;\n"
            "if (tb1 == FALSE)\n"
            "  mr_r[15] = RC_5_0;\n"
            "else\n"
            "  mr_r[15] = RC_10_0;\n"
            "}\n");
  // An empty string from compile_check means the generated text compiled without messages.
  EXPECT_EQ(g.compile_check(), "");
}

TEST(SampleTune, RealVariants) {
  {
    // A constant SAMPLE: no sampling; linked limits: the flag at run time.
    gen_fixture g;
    sbt::feeds f;
    // A constant TRUE SAMPLE drops the edge logic, so slot 16 must never be referenced. The
    // crossed-limit flag becomes a run-time comparison of the linked LO_LIM against HI_LIM.
    ust_block* b = samp_tune(g, f, {{"SAMPLE", "TRUE"}});
    f.link(b, "LO_LIM", "mr_r[5]");
    gen_samp_tune(b);
    std::string code = g.code();
    // rfind with position 0 returns 0 only when the code starts with the text, which makes this a
    // prefix test.
    EXPECT_EQ(code.rfind("if (REAL_GTR(mr_r[5],RC_5_0))\n   tb1 = TRUE;\nelse\n   tb1 = FALSE;\ntb2 = tb3 = FALSE;\n", 0),
              0u);
    EXPECT_EQ(sbt::count_of(code, "mr_b[16]"), 0);
    EXPECT_EQ(g.compile_check(), "");
  }
  {
    gen_fixture g;
    sbt::feeds f;
    // Uncrossed constants (5.0 below 10.0) fold the flag to a constant FALSE at the very start of
    // the code.
    ust_block* b = samp_tune(g, f, {{"LO_LIM", "5.0"}, {"HI_LIM", "10.0"}});
    gen_samp_tune(b);
    EXPECT_EQ(g.code().rfind("tb1 = FALSE;\ntb2 = tb3 = FALSE;\n", 0), 0u);
  }
}

// VOLATILE TRUE is refused for all four types with exit code 2. The code is still written before
// the run ends.
TEST(SampleTune, VolatileTrueEndsTheRunAfterTheCode) {
  for (const char* type : {"SAMP_TUNE", "SAMP_ITUNE", "SAMP_BTUNE", "SAMP_CTUNE"}) {
    gen_fixture g;
    // SAMP_ITUNE needs an I_TUNE limit block, and the other types accept an A_TUNE one.
    const char* limits = std::string(type) == "SAMP_ITUNE" ? "I_TUNE" : "A_TUNE";
    g.read(block(type, "SH.ST", {{"VOLATILE", "TRUE"}, {"TUNE", "*1"}}) +
           sbt::tune_block(limits, "SH.ST.TUNE", "0", "9"));
    ust_block* b = g.block("SH.ST");
    sbt::store(b, 10);
    int code = 0;
    // console_of captures what the generator prints, and exit_code_of captures the code the run
    // ended with.
    std::string out = sbt::console_of([&] {
      code = gen_fixture::exit_code_of([&] {
        if (std::string(type) == "SAMP_TUNE") gen_samp_tune(b);
        if (std::string(type) == "SAMP_ITUNE") gen_samp_itune(b);
        if (std::string(type) == "SAMP_BTUNE") gen_samp_btune(b);
        if (std::string(type) == "SAMP_CTUNE") gen_samp_ctune(b);
      });
    });
    EXPECT_EQ(code, 2) << type;
    // Only the first printed line is compared, up to and including its newline.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "Error on block: SH.ST.  Do not use VOLATILE constant TRUE out of Pormath.\n")
        << type;
    // The generator emits the block code before it reports the VOLATILE error, so the code is not
    // empty.
    EXPECT_NE(g.code(), "") << type << ": the code comes first";
  }
}

// Inputs without a default (the limits, the tunable of the boolean type)
// left empty are refused, unless a constant B_ENABLE switches
// the block off and nothing is written.
TEST(SampleTune, EmptyInputsWithoutADefaultAreRefusedUnlessTheBlockIsOff) {
  // Each case empties one input that has no default value. Both B_ENABLE constants are tried for
  // each case.
  const struct {
    const char* type;
    const char* field;
  } cases[] = {{"SAMP_TUNE", "LO_LIM"},  {"SAMP_TUNE", "HI_LIM"},  {"SAMP_ITUNE", "LO_LIM"},
               {"SAMP_ITUNE", "HI_LIM"}, {"SAMP_BTUNE", "TUNE"}};
  for (const auto& c : cases) {
    for (const char* enable : {"TRUE", "FALSE"}) {
      const std::string type = c.type;
      SCOPED_TRACE(type + " " + c.field + " B_ENABLE " + enable);
      gen_fixture g;
      sbt::values v{{"TUNE", "*1"}, {"B_ENABLE", enable}};
      // Setting the value to an empty string empties the field named by the case and keeps the
      // TUNE and B_ENABLE entries.
      v[c.field] = "";
      // SAMP_BTUNE gets no limit block, since its tunable is boolean.
      const std::string limits = type == "SAMP_TUNE" ? sbt::tune_block("A_TUNE", "SH.ST.TUNE", "0", "9")
                                 : type == "SAMP_ITUNE" ? sbt::tune_block("I_TUNE", "SH.ST.TUNE", "0", "9")
                                                        : "";
      ust_block* b = sbt::read_block(g, block(c.type, "SH.ST", v) + limits, "SH.ST", 10);
      int code = 0;
      const std::string out = sbt::console_of([&] {
        code = gen_fixture::exit_code_of([&] {
          if (type == "SAMP_TUNE") gen_samp_tune(b);
          if (type == "SAMP_ITUNE") gen_samp_itune(b);
          if (type == "SAMP_BTUNE") gen_samp_btune(b);
        });
      });
      // When enabled, the empty input stops the run with exit 2 and an error block that starts
      // with two blank lines. When switched off, the result is -1, the same value EnableConstants
      // expects for a block that writes nothing.
      if (std::string(enable) == "TRUE") {
        EXPECT_EQ(code, 2);
        EXPECT_EQ(out.rfind("\n\nERROR:  SH.ST." + std::string(c.field) +
                                ": '' is empty: the input needs a link or a value\n\n",
                            0),
                  0u)
            << out;
      } else {
        EXPECT_EQ(code, -1) << out;
      }
      // Neither path writes code, because the check of inputs comes before any output.
      EXPECT_EQ(g.code(), "");
    }
  }
}

TEST(SampleTune, TuneFieldWithoutTuneBlockIsRefused) {
  for (const char* type : {"SAMP_TUNE", "SAMP_ITUNE"}) {
    // Both a plain constant 5 and a tunable *5 are refused when no tune block supplies limits.
    for (const char* tune : {"5", "*5"}) {
      gen_fixture g;
      ust_block* b = sbt::read_block(g, block(type, "SH.ST", {{"TUNE", tune}}), "SH.ST", 10);
      int code = 0;
      std::string out = sbt::console_of([&] {
        code = gen_fixture::exit_code_of([&] { std::string(type) == "SAMP_TUNE" ? gen_samp_tune(b) : gen_samp_itune(b); });
      });
      EXPECT_EQ(code, 2) << type << tune;
      EXPECT_EQ(out.substr(0, out.find('\n')),
                "Error on block: SH.ST.  Its TUNE field must be a '*' tunable with low and high limits.");
    }
  }
}

// SAMP_ITUNE slots from 20: SAMP_ITUNE 20, TUNE 21, LIMITED 22, EN_ENT_OUT 23,
// LO_LIM_OUT 24, HI_LIM_OUT 25, EDGE 26.
TEST(SampleTune, IntegerSampleAndTheSmallestLowLimit) {
  // LO_LIM is set to the smallest 32-bit int, and HI_LIM is linked to mr_i[5]. B_ENABLE and
  // ENBL_ENTER stay unlinked.
  gen_fixture g;
  g.read(block("SAMP_ITUNE", "IT", {{"TUNE", "*7"}, {"LO_LIM", "-2147483648"}}) +
         sbt::tune_block("I_TUNE", "IT.TUNE", "-5", "50"));
  ust_block* b = g.block("IT");
  sbt::store(b, 20);
  sbt::feeds f;
  // Unlinked ENBL_ENTER gives EN_ENT_OUT a constant FALSE (slot 23). No B_ENABLE wrapper appears.
  f.link(b, {{"SAMPLE", "mr_b[1]"}, {"IN", "mr_i[2]"}, {"HI_LIM", "mr_i[5]"}});
  gen_samp_itune(b);
  // The low limit appears as -2147483648 in the crossing test but as 0x80000000 in the clamp and
  // the outputs. Its guard compares the constant with itself, so the low clamp is skipped. The
  // high clamp runs unless mr_i[5] equals 0x7FFFFFFF.
  EXPECT_EQ(g.code(),
            "if (mr_b[1] == TRUE)\n"
            "   {\n"
            "   if (mr_b[26] == FALSE)\n"
            "      {\n"
            "      mr_b[26] = TRUE;\n"
            "      ti1 = mr_i[2];\n"
            "      if (ti1 > 50)\n"
            "         ti1 = 50;\n"
            "      else if (ti1 < -5)\n"
            "         ti1 = -5;\n"
            "      mr_i[21] = ti1;\n"
            "      }\n"
            "   }\n"
            "else\n"
            "   mr_b[26] = FALSE;\n"
            "if (-2147483648 > mr_i[5])\n"
            "   tb1 = TRUE;\n"
            "else\n"
            "   tb1 = FALSE;\n"
            "tb2 = tb3 = FALSE;\n"
            "if( mr_i[5] != 0x7FFFFFFF){\n"
            "  //only compare hi limit, if it is not max possible value\n"
            "  if ((mr_i[21] >= mr_i[5])  && (AllRgExecutedwMMM == TRUE))\n"
            "  {\n"
            "    mr_i[21] = mr_i[5];\n"
            "    mr_b[22] = tb2 = TRUE;\n"
            "  }\n"
            "}\n"
            "if( 0x80000000 != 0x80000000){\n"
            "  //only compare lo limit, if it is not min possible value\n"
            "  if ((mr_i[21] <= 0x80000000)  && (AllRgExecutedwMMM == TRUE))\n"
            "  {\n"
            "    mr_i[21] = 0x80000000;\n"
            "    mr_b[22] = tb3 = TRUE;\n"
            "  }\n"
            "}\n"
            "if ((tb2 == FALSE) && (tb3 == FALSE))\n"
            "   mr_b[22] = FALSE;\n"
            "mr_i[20] = mr_i[21];\n"
            "mr_b[23] = FALSE;\n"
            "mr_i[24] = 0x80000000;\n"
            "if (tb1 == FALSE)\n"
            "  mr_i[25] = mr_i[5];\n"
            "else\n"
            "  mr_i[25] = 0x80000000;\n");
  EXPECT_EQ(g.compile_check(), "");
}

// Constant limits are compared as integers at code time: 10 over 5 sets the flag, while 5 under 10
// and the equal pair 5 and 5 leave it FALSE.
TEST(SampleTune, IntegerConstantLimitsCompareAsIntegers) {
  struct {
    const char* lo;
    const char* hi;
    const char* flag;
  } cases[] = {{"10", "5", "tb1 = TRUE;"}, {"5", "10", "tb1 = FALSE;"}, {"5", "5", "tb1 = FALSE;"}};
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block("SAMP_ITUNE", "IT", {{"TUNE", "*7"}, {"LO_LIM", c.lo}, {"HI_LIM", c.hi}}) +
           sbt::tune_block("I_TUNE", "IT.TUNE", "0", "50"));
    ust_block* b = g.block("IT");
    sbt::store(b, 20);
    gen_samp_itune(b);
    std::string code = g.code();
    // The flag assignment is the first line of the code, since the block has no linked SAMPLE or
    // B_ENABLE wrapper.
    EXPECT_EQ(code.substr(0, code.find('\n')), c.flag) << c.lo << " " << c.hi;
    // The low-limit guard carries the literal LO_LIM text, compared against the minimum int.
    EXPECT_TRUE(has_line(code, std::string("if( ") + c.lo + " != 0x80000000){"));
    EXPECT_EQ(g.compile_check(), "");
  }
}

TEST(SampleTune, BooleanAndStringSamples) {
  {
    gen_fixture g;
    // SAMP_BTUNE 30, TUNE 31, EDGE 32
    ust_block* b = sbt::read_block(g, block("SAMP_BTUNE", "BT", {{"TUNE", "*TRUE"}}), "BT", 30);
    sbt::feeds f;
    f.link(b, {{"SAMPLE", "mr_b[1]"}, {"IN", "mr_b[2]"}});
    gen_samp_btune(b);
    // The sampled boolean is copied straight into TUNE without clamping, and the output is read
    // from TUNE on every pass.
    EXPECT_EQ(g.code(),
              "if (mr_b[1] == TRUE)\n   {\n   if (mr_b[32] == FALSE)\n      {\n      mr_b[32] = TRUE;\n"
              "      mr_b[31] = mr_b[2];\n      }\n   }\nelse\n   mr_b[32] = FALSE;\nmr_b[30] = mr_b[31];\n");
    EXPECT_EQ(g.compile_check(), "");
  }
  {
    gen_fixture g;
    ust_block* b = sbt::read_block(g, block("SAMP_CTUNE", "CT"), "CT", 40);  // SAMP_CTUNE 40, EDGE 41
    // TUNE is pointed at storage directly, so the copy goes into mr_c[42] rather than a block
    // slot.
    sbt::field(b, "TUNE").value = "mr_c[42]";
    sbt::feeds f;
    f.link(b, {{"SAMPLE", "mr_b[1]"}, {"IN", "mr_c[2]"}});
    gen_samp_ctune(b);
    // Strings are copied with memcpy of 40 bytes, both for the sample and for the output.
    EXPECT_EQ(g.code(),
              "if (mr_b[1] == TRUE)\n   {\n   if (mr_b[41] == FALSE)\n      {\n      mr_b[41] = TRUE;\n"
              "      memcpy(mr_c[42], mr_c[2], 40);\n      }\n   }\nelse\n   mr_b[41] = FALSE;\n"
              "memcpy(mr_c[40], mr_c[42], 40);\n");
    EXPECT_EQ(g.compile_check(), "");
  }
}

// B_ENABLE FALSE with VOLATILE TRUE: with ram_opt_dummies 0 the block is dropped before the
// VOLATILE check, so nothing is written. With ram_opt_dummies 1 the run stops on the B_ENABLE
// constant instead.
TEST(SampleTune, EnableConstants) {
  for (const char* type : {"SAMP_TUNE", "SAMP_ITUNE", "SAMP_BTUNE", "SAMP_CTUNE"}) {
    gen_fixture g;
    ust_block* b = sbt::read_block(g, block(type, "ST", {{"B_ENABLE", "FALSE"}, {"VOLATILE", "TRUE"}}), "ST", 10);
    auto run = [&] {
      if (std::string(type) == "SAMP_TUNE") gen_samp_tune(b);
      if (std::string(type) == "SAMP_ITUNE") gen_samp_itune(b);
      if (std::string(type) == "SAMP_BTUNE") gen_samp_btune(b);
      if (std::string(type) == "SAMP_CTUNE") gen_samp_ctune(b);
    };
    ram_opt_dummies = 0;
    EXPECT_EQ(gen_fixture::exit_code_of(run), -1) << type << ": a switched-off block writes nothing";
    EXPECT_EQ(g.code(), "");
    ram_opt_dummies = 1;
    std::string out = sbt::console_of([&] { EXPECT_EQ(gen_fixture::exit_code_of(run), 2); });
    // The global is set back to 0 so later tests see the default.
    ram_opt_dummies = 0;
    EXPECT_EQ(out.substr(0, out.find('\n')), "Error on block: ST.  Do not use B_ENABLE constant FALSE with EQEL.");
  }
}

// QU_INPUTS slots from 50: per input SEL_, IN_, T_TIME_, DUMMY1_..3_.
TEST(ServiceInputs, ToggleInputsWithTimeOut) {
  gen_fixture g;
  // RPT 2 repeats the six slots per input: input 1 uses 50..55 and input 2 uses 56..61.
  g.read(block("QU_INPUTS", "Q1", {{"TIME_OUT", "2.0"}, {"IN_1", "*FALSE"}, {"IN_2", "*FALSE"}, {"DFLT_1", "TRUE"}},
               {{"RPT", 2}}));
  ust_block* b = g.block("Q1");
  sbt::store(b, 50);
  sbt::feeds f;
  f.link(b, "DFLT_2", "mr_b[3]");
  sbt::gen(b);
  // At start the timers are set to TIME_OUT, so both inputs begin expired and their SEL values
  // start at the default.
  EXPECT_EQ(g.file("tmp_init.c"),
            "   mr_b[50] = TRUE;\n"
            "   mr_r[52] = RC_2_0;\n"
            "   mr_b[56] = mr_b[3];\n"
            "   mr_r[58] = RC_2_0;\n");
  // Once a timer reaches TIME_OUT, SEL and IN are set back to the default. Otherwise the timer
  // grows by 0.01 and SEL follows IN. With TIME_OUT 2.0, a restarted timer needs 200 passes to
  // expire.
  EXPECT_EQ(g.code(),
            "if (REAL_GEQ(mr_r[52],RC_2_0))\n"
            "   {\n"
            "   mr_b[50] = TRUE;\n"
            "   mr_b[51] = TRUE;\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_r[52] = REAL_ADD(mr_r[52],RC_0_01);\n"
            "   mr_b[50] = mr_b[51];\n"
            "   }\n"
            "if (REAL_GEQ(mr_r[58],RC_2_0))\n"
            "   {\n"
            "   mr_b[56] = mr_b[3];\n"
            "   mr_b[57] = mr_b[3];\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_r[58] = REAL_ADD(mr_r[58],RC_0_01);\n"
            "   mr_b[56] = mr_b[57];\n"
            "   }\n");
  // When a tool writes an input, the timer restarts at 0.0, unless the written value equals the
  // default. In that case the timer is set expired at TIME_OUT.
  EXPECT_EQ(g.file("tmp_serv.c"),
            "   if(tune_addr == (ADDRESS)&mr_b[51])\n"
            "      {\n"
            "      if(mr_b[51] == TRUE)\n"
            "         mr_r[52] = RC_2_0;\n"
            "      else\n"
            "         mr_r[52] = RC_0_0;\n"
            "      }\n"
            "   if(tune_addr == (ADDRESS)&mr_b[57])\n"
            "      {\n"
            "      if(mr_b[57] == mr_b[3])\n"
            "         mr_r[58] = RC_2_0;\n"
            "      else\n"
            "         mr_r[58] = RC_0_0;\n"
            "      }\n");
  EXPECT_EQ(g.compile_check(), "");
}

// MOMNTARY_B slots from 60: HMI_VAL 60, OUT_1 61, IN_1 62, T_TIME_1 63.
TEST(ServiceInputs, MomentaryInputs) {
  gen_fixture g;
  // HMI_VAL in slot 60 is not referenced by any of the emitted texts checked below.
  ust_block* b = sbt::read_block(g, block("MOMNTARY_B", "M1", {{"TIME_OUT", "1.0"}, {"IN_1", "*FALSE"}}), "M1", 60);
  sbt::gen(b);
  // The MOMNTARY_B default is FALSE, and the output and timer start released and expired.
  EXPECT_EQ(g.file("tmp_init.c"), "   mr_b[61] = FALSE;\n   mr_r[63] = RC_1_0;\n");
  EXPECT_EQ(g.code(),
            "if (REAL_GEQ(mr_r[63],RC_1_0))\n"
            "   {\n"
            "   mr_b[61] = FALSE;\n"
            "   mr_b[62] = FALSE;\n"
            "   }\n"
            "else\n"
            "   {\n"
            "   mr_r[63] = REAL_ADD(mr_r[63],RC_0_01);\n"
            "   mr_b[61] = mr_b[62];\n"
            "   }\n");
  EXPECT_EQ(g.file("tmp_serv.c"),
            "   if(tune_addr == (ADDRESS)&mr_b[62])\n"
            "      {\n"
            "      if(mr_b[62] == FALSE)\n"
            "         mr_r[63] = RC_1_0;\n"
            "      else\n"
            "         mr_r[63] = RC_0_0;\n"
            "      }\n");
  EXPECT_EQ(g.compile_check(), "");
}

// An input the author leaves at the template's FALSE (or sets to another
// constant) cannot be written by a service tool: it is neither reset nor
// watched by the tune hook, and only the tunable inputs are.
TEST(ServiceInputs, ConstantInputsAreNeitherResetNorWatched) {
  // Only M's IN_2 is tunable. M's IN_1 keeps the template's FALSE, Q's IN_2 is the constant TRUE,
  // and Q's IN_1 stays at its default.
  gen_fixture g;
  // MOMNTARY_B slots from 60: HMI_VAL 60, OUT_1 61, T_TIME_1 62, OUT_2 63,
  // IN_2 64, T_TIME_2 65; QU_INPUTS from 70: SEL_1 70, T_TIME_1 71,
  // DUMMY1_1..3_1 72-74, SEL_2 75, T_TIME_2 76, DUMMY 77-79.
  g.read(block("MOMNTARY_B", "M", {{"TIME_OUT", "1.0"}, {"IN_2", "*FALSE"}}, {{"RPT", 2}}) +
         block("QU_INPUTS", "Q", {{"TIME_OUT", "2.0"}, {"IN_2", "TRUE"}}, {{"RPT", 2}}));
  sbt::store(g.block("M"), 60);
  sbt::store(g.block("Q"), 70);
  EXPECT_EQ(sbt::field(g.block("M"), "IN_1").value, "FALSE") << "the template's default";
  sbt::gen(g.block("M"));
  sbt::gen(g.block("Q"));
  const std::string code = g.code(), serv = g.file("tmp_serv.c");
  for (const char* constant : {"FALSE", "TRUE"}) {
    // No line may assign to a bare constant, and the tune hook must never take a constant's
    // address.
    EXPECT_FALSE(has_line(code, std::string("   ") + constant + " = FALSE;")) << code;
    EXPECT_FALSE(e2e::contains(serv, std::string("&") + constant)) << serv;
  }
  // The constant inputs show the default; the tunable one is reset and watched.
  EXPECT_TRUE(has_line(code, "   mr_b[61] = FALSE;"));
  EXPECT_TRUE(has_line(code, "   mr_b[64] = FALSE;"));
  // Q's second select shows its constant input TRUE directly, with no timer logic.
  EXPECT_TRUE(has_line(code, "   mr_b[75] = TRUE;")) << code;
  // Exactly one tune hook is written, for the single tunable input at slot 64.
  EXPECT_EQ(serv,
            "   if(tune_addr == (ADDRESS)&mr_b[64])\n"
            "      {\n"
            "      if(mr_b[64] == FALSE)\n"
            "         mr_r[65] = RC_1_0;\n"
            "      else\n"
            "         mr_r[65] = RC_0_0;\n"
            "      }\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(FreeRunningProcesses, FieldBusAlwaysEgdStubsOffZeph) {
  // pf_zeph switches between the two stub sets. It is set back to 0 right after generation so
  // later tests see the default.
  for (bool zeph : {false, true}) {
    gen_fixture g;
    pf_zeph = zeph;
    gen_freerun_processes();
    pf_zeph = 0;
    std::string hdr = g.file("tmp_hdr.h");
    std::string ram = g.file("tmp_ram.c");
    std::string init = g.file("tmp_init.c");
    // The zeph build declares only FieldBusUsed. The other build also declares the EGD flag, the
    // EGD file name and a 10-char command buffer, and initialises the flag.
    if (zeph) {
      EXPECT_EQ(hdr, "extern int FieldBusUsed;\n");
      EXPECT_EQ(ram, "int FieldBusUsed;\n");
      EXPECT_EQ(init, "   FieldBusUsed = FALSE;\n");
    } else {
      EXPECT_EQ(hdr,
                "extern int FieldBusUsed;\nextern int HasEgdBlock;\nextern STRNG EgdFileName;\n"
                "extern char EgdFileCmd[];\n");
      EXPECT_EQ(ram, "int FieldBusUsed;\nint HasEgdBlock;\nSTRNG EgdFileName;\nchar EgdFileCmd[10];\n");
      EXPECT_EQ(init, "   FieldBusUsed = FALSE;\n   HasEgdBlock = FALSE;\n");
    }
    EXPECT_EQ(g.compile_check(), "");
  }
}

}  // namespace
