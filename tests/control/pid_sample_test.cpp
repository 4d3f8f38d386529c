// The sampled PID PID_SAMPLE, written inline.
#include <gtest/gtest.h>

#include "dynamics_fixture.h"

namespace {

using dynfx::block;
using dynfx::count_of;

// A PID_SAMPLE named S1 in the 10 ms group: PROP_GN 2, INT_GN 0.5, the
// S_D_R and RATE_CTRL given, defaults otherwise. Storage after
// give_storage: output mr_r[100], X1 101, X2 102, X3 103, X5 104, TS_COUNT
// mr_i[105]; PROC, SP and FEEDBACK come from mr_r[10], mr_r[11], mr_r[12].
struct sample_app {
  gen_fixture g;
  dynfx::producers p;
  ust_block* b = nullptr;
  // Builds S1 after the bus blocks with PROP_GN 2 and INT_GN 0.5. The given S_D_R, rate-control
  // and enable strings land in fields 8, 5 and 2 as fld numbers them.
  explicit sample_app(const std::string& sdr, const std::string& rate_ctrl = "", const std::string& enable = "TRUE") {
    b = dynfx::read_block(
        g,
        dynfx::bus_blocks() + block("PID_SAMPLE", "S1", 20,
                                    {"\"10\"", enable, "2.0", "", rate_ctrl, "0.5", "", sdr, "", "", "", "", "", ""}),
        "S1");
    // Fields 10, 12 and 13 are PROC, SP and FEEDBACK.
    p.link(fld(b, 10), "mr_r[10]");
    p.link(fld(b, 12), "mr_r[11]");
    p.link(fld(b, 13), "mr_r[12]");
  }
};

// Shared opening of the law. mr_i[105] counts 10 ms passes and is cleared once the law runs, so
// after one pass ts = 0.01 and ts_recip = 100.
const std::string head =
    "++mr_i[105];\n"
    "if(TRUE)\n"
    "  {\n"
    "  REAL pid_d, pid_iprime, pid_tf;\n"
    "  REAL k1, k2, k3, k4, ts, ts_recip;\n"
    "\n"
    "    ts       = REAL_MUL(REAL_FLOAT(mr_i[105]), RC_0_01);\n"
    "    ts_recip = REAL_DIV(RC_1_0, ts);\n"
    "\n"
    "    mr_i[105] = 0;\n";

// Branch for an S_D_R of at most 1. A non-positive INT_GN becomes 0.001 before any division. pid_d
// is 1/INT_GN = 2 and pid_iprime is INT_GN/S_D_R. For S_D_R 1.0, pid_iprime = 0.5 is not above
// ts_recip 100, so pid_tf = 0.2 × 2 × 1.0 = 0.4. A ratio at or below 0.01, or a pid_iprime above
// 1/ts, sets pid_tf = 0.05 × pid_d and pid_iprime = 1/pid_tf instead.
std::string branch_a(const std::string& sdr) {
  return "      pid_iprime = RC_0_5;\n"
         "      if (REAL_LEQ(pid_iprime,RC_0_0))\n"
         "          pid_iprime = RC_0_001;\n"
         "      pid_d = REAL_DIV(RC_1_0,pid_iprime);\n"
         "      pid_iprime = REAL_DIV(pid_iprime," +
         sdr +
         ");\n"
         "      if (REAL_LEQ(" +
         sdr +
         ",RC_0_01) || REAL_GTR(pid_iprime, ts_recip))\n"
         "      {\n"
         "         pid_tf = REAL_MUL(pid_d,RC_0_05);\n"
         "         pid_iprime = REAL_DIV(RC_1_0,pid_tf);\n"
         "      }\n"
         "      else\n"
         "         pid_tf = REAL_MUL(RC_0_2,\n"
         "                  REAL_MUL(pid_d," +
         sdr + "));\n";
}

// Branch for an S_D_R above 1. pid_d = 1/(S_D_R × INT_GN), so S_D_R 1.5 gives 1/0.75 ≈ 1.333 and
// pid_tf = 0.2 × 1.333 ≈ 0.267. A ratio of 100 or more, or a pid_d shorter than ts, drops pid_d to
// 0 and sets pid_tf = 1/(20 × 0.5) = 0.1.
std::string branch_b(const std::string& sdr) {
  return "      pid_iprime = RC_0_5;\n"
         "      if (REAL_LEQ(pid_iprime,RC_0_0))\n"
         "          pid_iprime = RC_0_001;\n"
         "      pid_d = REAL_DIV(RC_1_0,\n"
         "              REAL_MUL(" +
         sdr +
         ",pid_iprime));\n"
         "      if (REAL_GEQ(" +
         sdr +
         ",RC_100_0) || REAL_LES(pid_d, ts))\n"
         "      {\n"
         "         pid_d = RC_0_0;\n"
         "         pid_tf = REAL_DIV(RC_1_0,\n"
         "                  REAL_MUL(RC_20_0,pid_iprime));\n"
         "      }\n"
         "      else\n"
         "         pid_tf = REAL_MUL(pid_d,RC_0_2);\n";
}

std::string tail(bool rate_ctrl, const std::string& override_open = "", bool close_override = false) {
  return std::string(
             "   if (REAL_LES(pid_tf, ts))\n"
             "      pid_tf = ts;\n"
             "   if (REAL_GTR(pid_iprime, ts_recip))\n"
             "      pid_iprime = ts_recip;\n"
             "   if (FALSE && REAL_LEQ(RC_0_5,RC_0_0))\n"
             "   {\n"
             "      tb1 = TRUE;\n"
             "      pid_d = RC_0_0;\n"
             "      pid_tf = REAL_DIV(ts, RC_2_0);\n"
             "      k2 = RC_2_0;\n"
             "   }\n"
             "   else\n"
             "   {\n"
             "      tb1 = FALSE;\n"
             "      k2 = REAL_MUL(\n"
             "           REAL_MUL(RC_2_0,RC_0_5),\n"
             "           REAL_ADD(REAL_DIV(ts, RC_2_0),\n"
             "           REAL_DIV(RC_1_0,pid_iprime)));\n") +
         (rate_ctrl ? "   k2 = REAL_MUL(k2, ts);\n" : "") +
         "   }\n"
         "   tr1 = REAL_ADD(ts, REAL_MUL(RC_2_0,pid_tf));\n"
         "   k1  = REAL_DIV(ts, tr1);\n"
         "   k3  = REAL_DIV(REAL_MUL(RC_2_0, pid_d), tr1);\n"
         "   tr2 = REAL_DIV(REAL_MUL(pid_iprime, ts), RC_2_0);\n"
         "   k4  = REAL_DIV(\n"
         "          REAL_SUB(RC_1_0,tr2),\n"
         "          REAL_ADD(RC_1_0,tr2));\n"
         "   tr1 = REAL_SUB(mr_r[11],mr_r[10]);\n"
         "   if (REAL_NEQ(k3,RC_0_0))\n"
         "      mr_r[102] = REAL_ADD(\n"
         "           REAL_ADD(mr_r[102],\n"
         "           REAL_MUL(k3,\n"
         "           REAL_SUB(tr1,mr_r[101]))),\n"
         "           REAL_MUL(k1,\n"
         "           REAL_ADD(tr1,\n"
         "           REAL_SUB(mr_r[101],\n"
         "           REAL_MUL(RC_2_0,mr_r[102])))));\n"
         "   else\n"
         "      mr_r[102] = tr1;\n"
         "   if(_finite(mr_r[102]) == FALSE) mr_r[102] = RC_0_0;\n"
         "   mr_r[101] = tr1;\n"
         "   if(_finite(mr_r[101]) == FALSE) mr_r[101] = RC_0_0;\n" +
         (rate_ctrl ? "      mr_r[103] = REAL_ADD(\n"
                      "           REAL_SUB(mr_r[12],mr_r[104]),\n"
                      "           REAL_ADD(mr_r[12],\n"
                      "           REAL_MUL(k4,\n"
                      "           REAL_SUB(mr_r[103],mr_r[12]))));\n"
                    : "      mr_r[103] = REAL_ADD(mr_r[12],\n"
                      "           REAL_MUL(k4,\n"
                      "           REAL_SUB(mr_r[103],mr_r[12])));\n") +
         "   if(_finite(mr_r[103]) == FALSE) mr_r[103] = RC_0_0;\n"
         "   mr_r[104] = mr_r[12];\n"
         "   if(_finite(mr_r[104]) == FALSE) mr_r[104] = RC_0_0;\n" +
         override_open +
         "      tr1 = REAL_MUL(k2,mr_r[102]);\n"
         "      if (!tb1)\n"
         "         tr1 = REAL_ADD(tr1,mr_r[103]);\n"
         "      if (REAL_GTR(tr1,RC_100_0))\n"
         "         tr1 = RC_100_0;\n"
         "      if (REAL_LES(tr1,RC_0_0))\n"
         "         tr1 = RC_0_0;\n"
         "      mr_r[100] = tr1;\n" +
         (close_override ? "   }\n" : "") + "}\n";
}

}  // namespace

// A constant S_D_R picks one branch when the code is generated: 1.0 and 0.5 take the first, while
// 1.5 and 100 take the second. name is how the constant is spelled inside the emitted code.
TEST(SampledPid, ConstantRatioWritesOneBranch) {
  struct {
    const char* sdr;
    const char* name;
    bool branch_a;
  } cases[] = {{"1.0", "RC_1_0", true}, {"0.5", "RC_0_5", true}, {"1.5", "RC_1_5", false}, {"100.0", "RC_100_0", false}};
  for (const auto& c : cases) {
    dynfx::run_switches sw;
    sample_app a(c.sdr);
    EXPECT_TRUE(control_block_codegen("PID_SAMPLE", a.b));
    EXPECT_EQ(a.g.code(), head + (c.branch_a ? branch_a(c.name) : branch_b(c.name)) + tail(false)) << c.sdr;
    // Only TS_COUNT needs start-up code. No header, set-once or tune-service text is produced, and
    // no block start-up call is counted.
    EXPECT_EQ(a.g.file("tmp_init.c"), "  mr_i[105] = 0;\n");
    EXPECT_EQ(a.g.file("tmp_hdr.h") + a.g.file("tmp_rtx.c") + a.g.file("tmp_serv.c"), "");
    EXPECT_EQ(init_blk_call, 0);
    EXPECT_EQ(a.g.compile_check(), "") << c.sdr;
  }
}

// When S_D_R lives in storage, whether linked or tunable, both branches are emitted under a
// run-time test of mr_r[13] against 1. This matches the split the constant cases make.
TEST(SampledPid, RatioInStorageWritesBothBranchesUnderARunTimeTest) {
  for (bool tunable : {false, true}) {
    dynfx::run_switches sw;
    sample_app a("");
    if (tunable)
      dynfx::make_tunable(fld(a.b, 8), "mr_r[13]");
    else
      a.p.link(fld(a.b, 8), "mr_r[13]");
    gen_pid_sample(a.b);
    EXPECT_EQ(a.g.code(), head + "   if (mr_r[13] <= RC_1_0)\n   {\n" + branch_a("mr_r[13]") +
                              "   }\n   else\n   {\n" + branch_b("mr_r[13]") + "   }\n" + tail(false))
        << tunable;
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

// The rate-control flag is read when the code is generated, in either letter case, and it changes
// only the text of the tail.
TEST(SampledPid, RateControlIsFixedAtGenerationTime) {
  for (const char* rc : {"TRUE", "true"}) {
    dynfx::run_switches sw;
    sample_app a("1.0", rc);
    gen_pid_sample(a.b);
    EXPECT_EQ(a.g.code(), head + branch_a("RC_1_0") + tail(true)) << rc;
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

// Only a direct link from LSS1 or HSS1 adds the override. A delay of the high-signal bus, NOT1 and
// the constant give none, unlike the engine PID. The override tests the sign of X2 in mr_r[102]
// and writes 101 or -1 straight to the output in place of the normal computation. The high-signal
// threshold defaults to 0, hence the product with RC_0_0.
TEST(SampledPid, SelectBusOverrideOnlyForADirectLink) {
  const std::string lss =
      "   if (!mr_b[20] && REAL_GTR(mr_r[102],RC_0_0))\n"
      "      mr_r[100] = RC_101_0;\n"
      "   else\n"
      "   {\n";
  const std::string hss =
      "   if (!mr_b[20] && REAL_LES(mr_r[102],REAL_MUL(RCminus_1_0,RC_0_0)))\n"
      "      mr_r[100] = RCminus_1_0;\n"
      "   else\n"
      "   {\n";
  struct {
    const char* source;
    std::string open;
  } cases[] = {{"LSS1", lss}, {"HSS1", hss}, {"DLYH", ""}, {"NOT1", ""}, {"", ""}};
  for (const auto& c : cases) {
    dynfx::run_switches sw;
    sample_app a("1.0");
    ust_fld& in_ctrl = fld(a.b, 14);
    dynfx::link_in_control(a.g, in_ctrl, c.source);
    gen_pid_sample(a.b);
    EXPECT_EQ(a.g.code(), head + branch_a("RC_1_0") + tail(false, c.open, !c.open.empty())) << c.source;
    EXPECT_EQ(a.g.compile_check(), "") << c.source;
  }
}

// A linked enable wraps the whole law in a test of mr_b[3], and the output is set to 0 otherwise.
// A constant FALSE writes nothing. With ram_opt_dummies set, the generator prints the EQEL error
// and exits with code 2.
TEST(SampledPid, EnableWrapper) {
  {
    dynfx::run_switches sw;
    sample_app a("1.0");
    a.p.link(fld(a.b, 2), "mr_b[3]");
    gen_pid_sample(a.b);
    EXPECT_EQ(a.g.code(), "if (mr_b[3] == TRUE)  {\n" + head + branch_a("RC_1_0") + tail(false) +
                              "}\nelse\n  mr_r[100] = RC_0_0;\n");
    EXPECT_EQ(a.g.file("tmp_init.c"), "  mr_i[105] = 0;\n");
    EXPECT_EQ(a.g.compile_check(), "");
  }
  {
    dynfx::run_switches sw;
    sample_app a("1.0", "", "FALSE");
    gen_pid_sample(a.b);
    EXPECT_EQ(dynfx::all_files(a.g), "");
    ram_opt_dummies = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gen_fixture::exit_code_of([&] { gen_pid_sample(a.b); }), 2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Error on block: S1.  Do not use B_ENABLE constant FALSE with EQEL.\n"),
              std::string::npos);
  }
}

TEST(SampledPidBehaviour, ProportionalIntegralOutputStaysWithinItsRange) {
  // A sample every cycle, set point above the process value: the output
  // is positive and never leaves 0..100.
  dynfx::run_switches sw;
  sample_app a("1.0");
  gen_pid_sample(a.b);
  // The given statements feed PROC 40, SP 50 and the previous output as FEEDBACK, which closes the
  // loop. host_run returns the 300 recorded values of mr_r[100].
  const auto y = dynfx::host_run(a.g, "    mr_r[10] = 40.0; mr_r[11] = 50.0; mr_r[12] = mr_r[100];", "mr_r[100]", 300);
  ASSERT_EQ(y.size(), 300u);
  // A positive error of 10 must push the first output above 0.
  EXPECT_GT(y[0], 0.0);
  for (double v : y) {
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 100.0);
  }
}
