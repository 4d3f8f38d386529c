// The control dispatcher and the first-order lag, lead and lead-lag filters.
#include <gtest/gtest.h>

#include <map>

#include "core/rc.h"
#include "dynamics_fixture.h"

namespace {

using dynfx::block;
using dynfx::count_of;
using dynfx::give_storage;

// A LAG block of 8 records: quoted rate, enable, 0.5 and 1.0, the rest left for storage and links.
std::string lag(const std::string& name, const std::string& rate, const std::string& enable) {
  return block("LAG", name, 8, {"\"" + rate + "\"", enable, "0.5", "1.0"});
}

// The LAG step of L1 in the 10 ms group, its input in tr3.
const std::string kLagStep =
    "tr1 = REAL_MUL(mr_r[103],\n"
    "      REAL_SUB(\n"
    "      REAL_ADD(tr3,mr_r[104]),\n"
    "      REAL_MUL(RC_2_0,mr_r[100])));\n"
    "mr_r[100] = REAL_ADD(mr_r[100],tr1);\n"
    "mr_r[101] = REAL_DIV(tr1,RC_0_01);\n";

// One block of each filter type, enabled, in the 10 ms group, every input
// constant.
std::string filter_block(const std::string& type, const std::string& enable = "TRUE") {
  const std::string r = "\"10\"";
  // Record counts differ per type and must match each type's record layout; the value lines put
  // the rate and enable first and the time constant or constants next.
  if (type == "LAG") return block(type, "F1", 8, {r, enable, "0.5", "1.0"});
  if (type == "LAG_2") return block(type, "F1", 7, {r, enable, "0.5", "1.0"});
  if (type == "LEAD") return block(type, "F1", 8, {r, enable, "0.5", "1.0"});
  if (type == "LEAD_2") return block(type, "F1", 6, {r, enable, "0.5", "1.0"});
  if (type == "LEAD_LAG") return block(type, "F1", 9, {r, enable, "0.5", "0.2", "1.0"});
  // Any type not named above gets the LEADLAG_2 shape.
  return block(type, "F1", 7, {r, enable, "0.5", "0.2", "1.0"});  // LEADLAG_2
}

using gen_fn = void (*)(ust_block*);
// Built once; std::map iterates in key order, so the loops below visit the types alphabetically.
const std::map<std::string, gen_fn>& filters() {
  static const std::map<std::string, gen_fn> m = {{"LAG", gen_lag},           {"LAG_2", gen_lag_2},
                                                  {"LEAD", gen_lead},         {"LEAD_2", gen_lead_2},
                                                  {"LEAD_LAG", gen_lead_lag}, {"LEADLAG_2", gen_leadlag_2}};
  return m;
}

// The input slot of each filter type.
int in_slot(const std::string& type) {
  // LAG, LAG_2, LEAD_LAG and LEADLAG_2 take their input in field 5, LEAD and LEAD_2 in field 4;
  // the Filters tests rely on this split.
  if (type == "LAG" || type == "LAG_2" || type == "LEADLAG_2" || type == "LEAD_LAG") return 5;
  return 4;
}

// The slot of the (first) time constant of each filter type.
int tau_slot(const std::string& type) { return type == "LAG" || type == "LAG_2" ? 4 : 3; }

}  // namespace

// The dispatcher returns true for the four SAMP_*TUNE types and false for other names, even a
// lowercase or space-padded LAG, so names match exactly.
TEST(ControlDispatcher, ClaimsItsCodedTypesByExactName) {
  dynfx::run_switches sw;
  gen_fixture g;
  // With enable FALSE the generator a claimed type reaches writes nothing.
  dynfx::read(g, lag("L1", "10", "FALSE"));  // switched off: every generator of it writes nothing
  ust_block* b = g.block("L1");
  for (const char* t : {"SAMP_TUNE", "SAMP_ITUNE", "SAMP_BTUNE", "SAMP_CTUNE"})
    EXPECT_TRUE(control_block_codegen(t, b)) << t;
  // Types coded elsewhere or later stay unclaimed, as do near misses.
  for (const char* t : {"lag", "LAG ", "PID2", "ADD", ""})
    EXPECT_FALSE(control_block_codegen(t, b)) << t;
}

// Each case is told apart from the others by the text the code scratch starts with.
TEST(ControlDispatcher, HandsEachTypeToItsGenerator) {
  // Each type is recognised by the first line its generator writes.
  struct {
    const char* type;
    std::string app;
    const char* first_line;
  } cases[] = {
      {"LAG", filter_block("LAG"), "   tr3 = "},
      {"LAG_2", filter_block("LAG_2"), "tr1 = REAL_DIV(\n"},
      {"LEAD", filter_block("LEAD"), "   tr3 = "},
      {"LEAD_2", filter_block("LEAD_2"), "tr1 = REAL_DIV(\n      REAL_MUL(RC_2_0"},
      {"LEAD_LAG", filter_block("LEAD_LAG"), "   tr3 = "},
      {"LEADLAG_2", filter_block("LEADLAG_2"), "tr1 = tr2 = REAL_DIV(\n"},
      {"DIG_FILTER", block("DIG_FILTER", "F1", 18, {"\"10\"", "TRUE", "1.0", "\"LOWPASS\"", "5.0", ""}),
       "   GAIN"},
      {"PID_SAMPLE",
       block("PID_SAMPLE", "F1", 20, {"\"10\"", "TRUE", "1.0", "", "", "1.0", "", "0.5", "", "", "", "", "2.0", ""}),
       "++"},
  };
  for (const auto& c : cases) {
    dynfx::run_switches sw;
    gen_fixture g;
    ust_block* b = dynfx::read_block(g, c.app, "F1");
    // Overwriting field 13 with the text GAIN makes the first line of the DIG_FILTER code start
    // with that text, unlike the other generators' first lines.
    if (std::string(c.type) == "DIG_FILTER") fld(b, 13).value = "GAIN";
    EXPECT_TRUE(control_block_codegen(c.type, b)) << c.type;
    EXPECT_EQ(g.code().rfind(c.first_line, 0), 0u) << c.type << "\n" << g.code();
  }
}

// Per cycle: tr1 = k (x + x_prev - 2 y), y += tr1, the derivative mr_r[101] = tr1 / 0.01, then x
// is kept in mr_r[104]; k in mr_r[103] is filled once by tune_lag at start-up, which raises the
// start-up call count to 1.
TEST(LagFilter, TenMsGroupWritesItsStepStartUpCallAndNoTuneCaseForAConstant) {
  dynfx::run_switches sw;
  gen_fixture g;
  ust_block* b = dynfx::read_block(g, lag("L1", "10", "TRUE"), "L1");
  dynfx::producers p;
  p.link(fld(b, 5), "mr_r[7]");
  gen_lag(b);
  EXPECT_EQ(g.code(),
            "   tr3 = mr_r[7];\n" +
                kLagStep +
            "mr_r[104] = tr3;\n");
  EXPECT_EQ(g.file("tmp_init.c"),
            "   tune_lag(mr_r[102],\n"
            "            &mr_r[103],\n"
            "            RC_0_01);\n");
  EXPECT_EQ(init_blk_call, 1);
  EXPECT_EQ(g.file("tmp_serv.c"), "");
  EXPECT_EQ(g.compile_check(), "");
}

// Flag 2 on the time constant adds a tune case keyed on its storage mr_r[55], which recomputes the
// same coefficient; the start-up call is still written only once.
TEST(LagFilter, TunableTimeConstantAddsItsTuneCase) {
  dynfx::run_switches sw;
  gen_fixture g;
  ust_block* b = dynfx::read_block(g, lag("L1", "10", "TRUE"), "L1");
  dynfx::make_tunable(fld(b, 4), "mr_r[55]");
  gen_lag(b);
  EXPECT_EQ(g.file("tmp_serv.c"),
            "   if (tune_addr == (ADDRESS)&mr_r[55])\n"
            "      tune_lag(mr_r[55],\n"
            "               &mr_r[103],\n"
            "               RC_0_01);\n");
  EXPECT_EQ(count_of(g.file("tmp_init.c"), "tune_lag("), 1);
  EXPECT_EQ(init_blk_call, 1);
  EXPECT_EQ(g.compile_check(), "");
}

// 101 LAG blocks, each given five slots (100 + 5k) so their storage does not overlap, raise the
// start-up call count once each.
TEST(LagFilter, StartUpCallsCountTowardTheSplitOfInitBlks) {
  dynfx::run_switches sw;
  gen_fixture g;
  std::string app;
  for (int k = 0; k < 101; ++k) app += lag("L" + std::to_string(k), "20", "TRUE");
  dynfx::read(g, app);
  for (int k = 0; k < 101; ++k) {
    ust_block* b = g.block("L" + std::to_string(k));
    give_storage(b, 100 + 5 * k);
    gen_lag(b);
  }
  EXPECT_EQ(init_blk_call, 101);
  EXPECT_EQ(count_of(g.file("tmp_init.c"), "   tune_lag("), 101);
}

// The 5 ms and 1 ms groups both use a cycle time of 0.005 s, in the step and in the start-up call.
TEST(LagFilter, CycleTimeOfTheFastGroupsIsFiveMs) {
  for (const char* rate : {"5", "1"}) {
    dynfx::run_switches sw;
    gen_fixture g;
    ust_block* b = dynfx::read_block(g, lag("L1", rate, "TRUE"), "L1");
    gen_lag(b);
    EXPECT_NE(g.code().find("mr_r[101] = REAL_DIV(tr1,RC_0_005);\n"), std::string::npos) << rate;
    EXPECT_NE(g.file("tmp_init.c").find("            RC_0_005);\n"), std::string::npos) << rate;
  }
}

// On simulation and zeph targets a non-finite input reads as 0, and a non-finite output or
// derivative is reset to 0 after the step, before the input is stored.
TEST(LagFilter, FloatingPointTargetsGuardTheInputOutputAndDerivative) {
  for (auto t : {dynfx::simulation, dynfx::zeph}) {
    dynfx::run_switches sw;
    gen_fixture g;
    dynfx::read(g, lag("L1", "10", "TRUE"));
    dynfx::set_target(t);
    ust_block* b = g.block("L1");
    give_storage(b);
    dynfx::producers p;
    p.link(fld(b, 5), "mr_r[7]");
    gen_lag(b);
    EXPECT_EQ(g.code(),
              "if (_finite(mr_r[7]) == FALSE)\n"
              "   tr3 = RC_0_0;\n"
              "else\n"
              "   tr3 = mr_r[7];\n" +
                  kLagStep +
              "if (_finite(mr_r[100]) == FALSE)\n"
              "   mr_r[100]=RC_0_0;\n"
              "if (_finite(mr_r[101]) == FALSE)\n"
              "   mr_r[101]=RC_0_0;\n"
              "mr_r[104] = tr3;\n")
        << t;
    EXPECT_EQ(g.compile_check(), "");
  }
}

// With a linked time constant the coefficient is built each cycle: tau is raised to at least 2 dt
// / 3.14 (about 0.0064 at dt 0.01), then k = dt / (dt + 2 tau), so 0.5 gives 0.01 / 1.01; no
// start-up or tune text is written.
TEST(LagFilter, TauInputComputesItsCoefficientEveryCycle) {
  dynfx::run_switches sw;
  gen_fixture g;
  ust_block* b = dynfx::read_block(g, filter_block("LAG_2"), "F1");
  dynfx::producers p;
  p.link(fld(b, 4), "mr_r[8]");
  p.link(fld(b, 5), "mr_r[7]");
  gen_lag_2(b);
  EXPECT_EQ(g.code(),
            "tr1 = REAL_DIV(\n"
            "      REAL_MUL(RC_2_0,RC_0_01),RC_3_14);\n"
            "if (REAL_GTR(mr_r[8],tr1))\n"
            "   tr1 = mr_r[8];\n"
            "tr1 = REAL_DIV(RC_0_01,\n"
            "      REAL_ADD(RC_0_01,\n"
            "      REAL_MUL(RC_2_0,tr1)));\n"
            "   tr3 = mr_r[7];\n"
            "tr2 = REAL_MUL(tr1,\n"
            "      REAL_SUB(\n"
            "      REAL_ADD(tr3,mr_r[102]),\n"
            "      REAL_MUL(RC_2_0,mr_r[100])));\n"
            "mr_r[100] = REAL_ADD(mr_r[100],tr2);\n"
            "mr_r[101] = REAL_DIV(tr2,RC_0_01);\n"
            "mr_r[102] = tr3;\n");
  EXPECT_EQ(g.file("tmp_init.c") + g.file("tmp_serv.c"), "");
  EXPECT_EQ(init_blk_call, 0);
}

// New output = k2 (x - x_prev) + y + k1 (x + x_prev - 2 y), with k1 in mr_r[102] and k2 in
// mr_r[103] set by tune_lead from mr_r[101]; flag 2 on field 3 adds the tune case.
TEST(LeadFilter, StepStartUpCallAndTuneCase) {
  dynfx::run_switches sw;
  gen_fixture g;
  ust_block* b = dynfx::read_block(g, filter_block("LEAD"), "F1");
  dynfx::producers p;
  p.link(fld(b, 4), "mr_r[7]");
  fld(b, 3).flags |= 2;
  gen_lead(b);
  EXPECT_EQ(g.code(),
            "   tr3 = mr_r[7];\n"
            "tr4= REAL_ADD(\n"
            "     REAL_MUL(mr_r[103],\n"
            "     REAL_SUB(tr3,mr_r[104])),\n"
            "     REAL_ADD(mr_r[100],\n"
            "     REAL_MUL(mr_r[102],\n"
            "     REAL_SUB(\n"
            "     REAL_ADD(tr3,mr_r[104]),\n"
            "     REAL_MUL(RC_2_0,mr_r[100])))));\n"
            "   mr_r[100] = tr4;\n"
            "mr_r[104] = tr3;\n");
  EXPECT_EQ(g.file("tmp_init.c"),
            "   tune_lead(mr_r[101],\n"
            "             &mr_r[102],\n"
            "             &mr_r[103],\n"
            "             RC_0_01,0);\n");
  EXPECT_EQ(g.file("tmp_serv.c"),
            "   if (tune_addr == (ADDRESS)&mr_r[101])\n"
            "      tune_lead(mr_r[101],\n"
            "                &mr_r[102],\n"
            "                &mr_r[103],\n"
            "                RC_0_01,0);\n");
  EXPECT_EQ(init_blk_call, 1);
  EXPECT_EQ(g.compile_check(), "");
}

// On a floating-point target a non-finite new value saturates the output to the constant for +1e34
// or -1e34, chosen by the sign of x - x_prev; rclookup names the negative constant with the
// RCminus_ prefix.
TEST(LeadFilter, OverflowSaturatesOnFloatingPointTargets) {
  dynfx::run_switches sw;
  gen_fixture g;
  dynfx::read(g, filter_block("LEAD"));
  dynfx::set_target(dynfx::simulation);
  ust_block* b = g.block("F1");
  give_storage(b);
  gen_lead(b);
  const std::string big = rclookup(1.0e34), small = rclookup(-1.0e34);
  EXPECT_NE(g.code().find("     REAL_MUL(RC_2_0,mr_r[100])))));\n"
                          "if (_finite(tr4) == FALSE)\n"
                          "   {\n"
                          "   if (REAL_GTR(REAL_SUB(tr3,mr_r[104]),RC_0_0) == TRUE)\n"
                          "      mr_r[100] = " + big + ";\n"
                          "   else\n"
                          "      mr_r[100] = " + small + ";\n"
                          "   }\n"
                          "else\n"
                          "   mr_r[100] = tr4;\n"
                          "mr_r[104] = tr3;\n"),
            std::string::npos)
      << g.code();
  EXPECT_EQ(small.rfind("RCminus_", 0), 0u);
  EXPECT_EQ(g.compile_check(), "");
}

// Flag 2 on either time constant, field 3 or 4, gives one tune case that tests both addresses;
// with neither flagged only the start-up call is written.
TEST(LeadLagFilter, TuneCaseTestsBothAddressesWhenEitherIsTunable) {
  for (int tunable_slot : {3, 4}) {
    dynfx::run_switches sw;
    gen_fixture g;
    ust_block* b = dynfx::read_block(g, filter_block("LEAD_LAG"), "F1");
    fld(b, tunable_slot).flags |= 2;
    gen_lead_lag(b);
    EXPECT_EQ(g.file("tmp_init.c"),
              "   tune_lead_lag(mr_r[102],\n"
              "                 mr_r[101],\n"
              "                 &mr_r[103],\n"
              "                 &mr_r[104],\n"
              "                 RC_0_01,0);\n");
    EXPECT_EQ(g.file("tmp_serv.c"),
              "   if ((tune_addr == (ADDRESS)&mr_r[102]) ||\n"
              "       (tune_addr == (ADDRESS)&mr_r[101]))\n"
              "      tune_lead_lag(mr_r[102],\n"
              "                    mr_r[101],\n"
              "                    &mr_r[103],\n"
              "                    &mr_r[104],\n"
              "                    RC_0_01,0);\n")
        << tunable_slot;
    EXPECT_EQ(init_blk_call, 1);
    EXPECT_EQ(g.compile_check(), "");
  }
  dynfx::run_switches sw;
  gen_fixture g;
  ust_block* b = dynfx::read_block(g, filter_block("LEAD_LAG"), "F1");
  gen_lead_lag(b);
  EXPECT_EQ(g.file("tmp_serv.c"), "");
}

// LEAD_2 with tau 0.5: tr1 = max(2 dt / 3.14, 0.1 tau) = 0.05 and tr2 = max(6 dt / 3.14, tau) =
// 0.5, then tr1 = 0.01 + 0.1 = 0.11, tr2 = 1.0 / 0.11 (about 9.09) and tr1 = 0.01 / 0.11 (about
// 0.091); the shared tail is the lead step on these.
TEST(LeadFilter, TauInputsComputeTheCoefficientsEveryCycle) {
  const std::string tail =
      "tr1 = REAL_ADD(RC_0_01,\n"
      "      REAL_MUL(RC_2_0,tr1));\n"
      "tr2 = REAL_DIV(\n"
      "      REAL_MUL(RC_2_0,tr2),tr1);\n"
      "tr1 = REAL_DIV(RC_0_01,tr1);\n"
      "   tr3 = mr_r[7];\n"
      "tr4= REAL_ADD(\n"
      "     REAL_MUL(tr2,\n"
      "     REAL_SUB(tr3,mr_r[101])),\n"
      "     REAL_ADD(mr_r[100],\n"
      "     REAL_MUL(tr1,\n"
      "     REAL_SUB(\n"
      "     REAL_ADD(tr3,mr_r[101]),\n"
      "     REAL_MUL(RC_2_0,mr_r[100])))));\n"
      "   mr_r[100] = tr4;\n"
      "mr_r[101] = tr3;\n";
  {
    dynfx::run_switches sw;
    gen_fixture g;
    ust_block* b = dynfx::read_block(g, filter_block("LEAD_2"), "F1");
    dynfx::producers p;
    p.link(fld(b, 3), "mr_r[8]");
    p.link(fld(b, 4), "mr_r[7]");
    gen_lead_2(b);
    EXPECT_EQ(g.code(),
              "tr1 = REAL_DIV(\n"
              "      REAL_MUL(RC_2_0,RC_0_01),RC_3_14);\n"
              "tr2 = REAL_DIV(\n"
              "      REAL_MUL(RC_6_0,RC_0_01),RC_3_14);\n"
              "if (REAL_GTR(REAL_MUL(mr_r[8],RC_0_1),tr1))\n"
              "   tr1 = REAL_MUL(mr_r[8],RC_0_1);\n"
              "if (REAL_GTR(mr_r[8],tr2))\n"
              "   tr2 = mr_r[8];\n" +
                  tail);
    EXPECT_EQ(g.file("tmp_init.c") + g.file("tmp_serv.c"), "");
    EXPECT_EQ(g.compile_check(), "");
  }
  {
    dynfx::run_switches sw;
    gen_fixture g;
    // LEADLAG_2 limits both its linked time constants by the same 2 dt / 3.14 and then runs the
    // same tail as LEAD_2.
    ust_block* b = dynfx::read_block(g, filter_block("LEADLAG_2"), "F1");
    dynfx::producers p;
    p.link(fld(b, 3), "mr_r[8]");
    p.link(fld(b, 4), "mr_r[9]");
    p.link(fld(b, 5), "mr_r[7]");
    gen_leadlag_2(b);
    EXPECT_EQ(g.code(),
              "tr1 = tr2 = REAL_DIV(\n"
              "            REAL_MUL(RC_2_0,RC_0_01),RC_3_14);\n"
              "if (REAL_GTR(mr_r[8],tr1))\n"
              "   tr1 = mr_r[8];\n"
              "if (REAL_GTR(mr_r[9],tr2))\n"
              "   tr2 = mr_r[9];\n" +
                  tail);
    EXPECT_EQ(g.compile_check(), "");
  }
}

// The generic target writes no _finite guard; the others write one per guarded value, so the count
// per type follows the comment above.
TEST(Filters, FiniteGuardsOnlyOnFloatingPointTargets) {
  // Guards per type: the input sample, then the outputs (lag) or the new value (lead).
  const std::map<std::string, int> guards = {{"LAG", 3},    {"LAG_2", 3},    {"LEAD", 2},
                                             {"LEAD_2", 2}, {"LEAD_LAG", 2}, {"LEADLAG_2", 2}};
  for (const auto& [type, gen] : filters()) {
    for (auto t : {dynfx::generic, dynfx::simulation, dynfx::zeph}) {
      dynfx::run_switches sw;
      gen_fixture g;
      dynfx::read(g, filter_block(type));
      dynfx::set_target(t);
      ust_block* b = g.block("F1");
      give_storage(b);
      gen(b);
      EXPECT_EQ(count_of(g.code(), "_finite("), t == dynfx::generic ? 0 : guards.at(type)) << type << " " << t;
      EXPECT_EQ(g.compile_check(), "") << type << " " << t;
    }
  }
}

// Only LAG, LEAD and LEAD_LAG write start-up calls and, with a tunable time constant, tune cases;
// LEAD_LAG's single tune case holds two tune_addr tests.
TEST(Filters, EnableWrapperCases) {
  for (const auto& [type, gen] : filters()) {
    const bool has_startup = type == "LAG" || type == "LEAD" || type == "LEAD_LAG";
    {
      // Connected: only the per-cycle text is wrapped.
      dynfx::run_switches sw;
      gen_fixture g;
      ust_block* b = dynfx::read_block(g, filter_block(type), "F1");
      // The time constant is made tunable so that the start-up and tune texts exist and can be
      // shown to stay outside the wrapper.
      fld(b, tau_slot(type)).flags |= 2;
      dynfx::producers p;
      p.link(fld(b, 2), "mr_b[4]");
      gen(b);
      const std::string code = g.code();
      EXPECT_EQ(code.rfind("if (mr_b[4] == TRUE)  {\n", 0), 0u) << type;
      EXPECT_EQ(code.substr(code.size() - 2), "}\n") << type;
      EXPECT_EQ(count_of(g.file("tmp_init.c"), "   tune_"), has_startup ? 1 : 0) << type;
      EXPECT_EQ(count_of(g.file("tmp_serv.c"), "tune_addr"), has_startup ? (type == "LEAD_LAG" ? 2 : 1) : 0) << type;
      EXPECT_EQ(g.compile_check(), "") << type;
    }
    {
      // Constant true in any case: no wrapper.
      dynfx::run_switches sw;
      gen_fixture g;
      // A constant lowercase true still counts as on: code is written without any enable test.
      ust_block* b = dynfx::read_block(g, filter_block(type, "true"), "F1");
      gen(b);
      EXPECT_EQ(g.code().find("if (mr_b"), std::string::npos) << type;
      EXPECT_NE(g.code(), "") << type;
    }
    {
      // Constant false: nothing at all, or the EQEL error with dummies.
      dynfx::run_switches sw;
      gen_fixture g;
      ust_block* b = dynfx::read_block(g, filter_block(type, "FALSE"), "F1");
      // Even with a tunable time constant, a constant FALSE suppresses the start-up and tune texts
      // and the start-up count.
      fld(b, tau_slot(type)).flags |= 2;
      gen(b);
      EXPECT_EQ(dynfx::all_files(g), "") << type;
      EXPECT_EQ(init_blk_call, 0) << type;
      ram_opt_dummies = 1;
      testing::internal::CaptureStdout();
      // In C++17 a lambda cannot capture a structured binding, so gen is bound to a plain
      // reference first.
      const auto& generate = gen;
      EXPECT_EQ(gen_fixture::exit_code_of([&] { generate(b); }), 2) << type;
      EXPECT_NE(testing::internal::GetCapturedStdout().find(
                    "Error on block: F1.  Do not use B_ENABLE constant FALSE with EQEL.\n"),
                std::string::npos)
          << type;
      EXPECT_EQ(dynfx::all_files(g), "") << type;
    }
  }
}

// Each type must read its input sample from the field in_slot names, exactly once.
TEST(Filters, InputSampleReadsTheInputSlot) {
  for (const auto& [type, gen] : filters()) {
    dynfx::run_switches sw;
    gen_fixture g;
    ust_block* b = dynfx::read_block(g, filter_block(type), "F1");
    dynfx::producers p;
    p.link(fld(b, in_slot(type)), "mr_r[77]");
    gen(b);
    EXPECT_EQ(count_of(g.code(), "   tr3 = mr_r[77];\n"), 1) << type;
  }
}

// Runs the generator end to end on the add_lag application: it must end normally, recognise the
// LAG block, write its step with the 10 ms cycle time, and give its tunable LAG_TAU one start-up
// call and one tune case.
TEST(LagFilter, ExampleApplicationCodesTheAddAndTheLag) {
  e2e::workdir w;
  w.add_fixture("add_lag");
  auto r = w.run({"add_lag", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  EXPECT_EQ(r.out.find("Unrecognized Block"), std::string::npos) << r.out;
  const std::string code = w.read("tmp_blk.c");
  EXPECT_NE(code.find("/*** BLOCK: SHEET1.LAG_1  TYPE: LAG ***/\n   tr3 = "), std::string::npos) << code;
  EXPECT_NE(code.find(" = REAL_DIV(tr1,RC_0_01);\n"), std::string::npos) << code;
  // LAG_TAU is a tunable: a start-up call and a tune case on its storage.
  EXPECT_EQ(count_of(w.read("tmp_init.c"), "   tune_lag("), 1);
  EXPECT_EQ(count_of(w.read("tmp_serv.c"), "      tune_lag("), 1);
}
