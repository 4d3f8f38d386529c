// PID_2, PID_OPTI and PID_HYD: parameter records filled by the member rule.
#include "core/coder.h"
#include "core/platform.h"
#include "core/sysinfo.h"
#include "process_blocks_fixture.h"

using pbt::block;
using pbt::feeds;
using pbt::gen;
using pbt::has;
using pbt::rec;

namespace {

// Gives every PID test one block named "P1" with no repeat counts; `more` is extra application
// text read after it, such as a feeding block or a ZEPH block, before the fixture clears the
// outputs and gives P1 storage from slot 600.
struct pid_app : pbt::one_block {
  pid_app(const std::string& type, const pbt::values& v, const std::string& more = "") : one_block(type, "P1", v, {}, more) {}
};

// Base values for PID_2: RATEGRP is passed as a quoted string, and the other values are plain
// constants, so each becomes a real-constant name such as RC_10_0 in the generated text; fields
// not named here take their template defaults.
const pbt::values kPid2 = {{"RATEGRP", "\"10\""}, {"PROP_GN", "2.0"}, {"INT_GN", "1.0"},  {"S_D_R", "1.5"},
                           {"PROC", "10.0"},      {"SP", "20.0"},     {"FEEDBACK", "30.0"}};

// Takes v by value, so the caller's table (such as kPid2) stays unchanged; each key in `more` is
// added, or overwrites the entry of the same name, and the merged copy is returned.
pbt::values with(pbt::values v, const pbt::values& more) {
  for (const auto& [k, x] : more) v[k] = x;
  return v;
}

}  // namespace

// PID_2 600, X1 601, X2 602, X3 603, X5 604.
TEST(Pid2, AllInputsConstantLeaveOnlyFeedbackAndCall) {
  // With every input constant, the per-cycle code only reloads FEEDBACK into fback and calls pid2;
  // PROC, SP, the gains, the template defaults and the pointers to the output and internal slots
  // are all written once into tmp_rtx.c.
  pid_app a("PID_2", kPid2);
  gen(a.b);
  // a.c puts the block's C name in place of each "@", so the expectation follows whatever C name
  // the generator gives P1.
  EXPECT_EQ(a.g.code(), a.c("@_vars.fback      = RC_30_0;\npid2(&@_vars);\n"));
  EXPECT_EQ(a.g.file("tmp_rtx.c"), a.c("\n"
                                       "@_vars.actual     = RC_10_0;\n"
                                       "@_vars.ref        = RC_20_0;\n"
                                       "@_vars.i_gain     = RC_1_0;\n"
                                       "@_vars.p_gain     = RC_2_0;\n"
                                       "@_vars.sdr        = RC_1_5;\n"
                                       "@_vars.i_gain_min = RC_0_0;\n"
                                       "@_vars.x1         = &mr_r[601];\n"
                                       "@_vars.x2         = &mr_r[602];\n"
                                       "@_vars.x3         = &mr_r[603];\n"
                                       "@_vars.x5         = &mr_r[604];\n"
                                       "@_vars.output     = &mr_r[600];\n"
                                       "@_vars.thresh     = RC_0_0;\n"
                                       "@_vars.minout   = RC_0_0;\n"
                                       "@_vars.maxout   = RC_100_0;\n"
                                       "@_vars.time_inc   = RC_0_01;\n"
                                       "@_vars.type       = 0;\n"
                                       "@_vars.rate_cntl  = FALSE;\n"
                                       "@_vars.in_cntl    = TRUE;\n"
                                       "@_vars.p_only     = FALSE;\n"));
  // tmp_rt_v.c defines the block's struct variable, and tmp_hdr.h declares it extern for the other
  // generated files.
  EXPECT_EQ(a.g.file("tmp_rt_v.c"), a.c("struct pid_2   @_vars;\n"));
  EXPECT_EQ(a.g.file("tmp_hdr.h"), a.c("extern struct pid_2   @_vars;\n"));
  // PID_2 writes nothing to tmp_init.c, so its start values come only from the tmp_rtx.c
  // assignments above.
  EXPECT_EQ(a.g.file("tmp_init.c"), "");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(Pid2, LinkedInputsEveryCycleAndDisabledOutput) {
  // RATE_CTRL is still a constant, so it only changes the once-written rate_cntl value in
  // tmp_rtx.c (checked at the end), not the per-cycle code.
  pid_app a("PID_2", with(kPid2, {{"RATE_CTRL", "TRUE"}}));
  // A linked B_ENABLE wraps the cycle code in an if whose else branch writes 0 to the output slot
  // 600. Each other linked input moves its assignment from tmp_rtx.c into that branch: PROC to
  // actual, MAX_VAL to maxout, FEEDBACK1 to in_cntl and PROP_ONLY to p_only.
  a.links({{"B_ENABLE", "mr_b[1]"},
           {"PROC", "mr_r[2]"},
           {"MAX_VAL", "mr_r[3]"},
           {"FEEDBACK1", "mr_b[4]"},
           {"PROP_ONLY", "mr_b[5]"}});
  gen(a.b);
  EXPECT_EQ(a.g.code(), a.c("if (mr_b[1] == TRUE)  {\n"
                            "@_vars.actual     = mr_r[2];\n"
                            "@_vars.maxout   = mr_r[3];\n"
                            "@_vars.fback      = RC_30_0;\n"
                            "@_vars.in_cntl    = mr_b[4];\n"
                            "@_vars.p_only     = mr_b[5];\n"
                            "pid2(&@_vars);\n"
                            "}\n"
                            "else\n"
                            "  mr_r[600] = RC_0_0;\n"));
  std::string rtx = a.g.file("tmp_rtx.c");
  // PROC is linked here, so actual must no longer be set once in tmp_rtx.c; it is set each cycle
  // inside the enable branch instead.
  EXPECT_FALSE(has(rtx, "actual")) << rtx;
  EXPECT_TRUE(has(rtx, a.c("@_vars.rate_cntl  = TRUE;\n"))) << rtx;
  EXPECT_EQ(a.g.compile_check(), "");
}

// The type field depends on which block feeds FEEDBACK1. An LSS_BUS source gives 1 and an HSS_BUS
// source gives 2. Any other source, A_MIN here, or no link at all, gives 0.
TEST(Pid2, ControllerTypeFromTheInControlSource) {
  struct {
    const char* source_type;  // "" unlinked
    int type;
  } cases[] = {{"LSS_BUS", 1}, {"HSS_BUS", 2}, {"A_MIN", 0}, {"", 0}};
  for (const auto& c : cases) {
    // For a linked case a second block S1 of the source type is appended with only RATEGRP set;
    // the unlinked case adds nothing.
    std::string more = *c.source_type ? block(c.source_type, "S1", {{"RATEGRP", "\"10\""}}) : "";
    pid_app a("PID_2", kPid2, more);
    if (*c.source_type) {
      ust_block* s = a.g.block("S1");
      ust_fld* out = nullptr;
      // S1's first field whose template direction is ">" is taken as the output that feeds the
      // PID.
      for (auto& r : s->flds)
        if (r.tpl->dir == ">") {
          out = &r;
          break;
        }
      ASSERT_NE(out, nullptr);
      // Links P1's FEEDBACK1 to that output, with mr_b[9] as its storage, so the generator can
      // look up the source block's type.
      gen_fixture::link(rec(a.b, "FEEDBACK1"), *out, "mr_b[9]");
    }
    gen(a.b);
    // Only the type line is checked; the source type is streamed so a failing case names itself.
    EXPECT_TRUE(has(a.g.file("tmp_rtx.c"), a.c("@_vars.type       = " + std::to_string(c.type) + ";\n")))
        << c.source_type;
  }
}

namespace {

// Base values for PID_OPTI. PROC_TYPE 8 is above the clamp range written with it, so the
// once-written code must store 8 and then pull it down to 4.
const pbt::values kOpti = {{"RATEGRP", "\"10\""}, {"PROP_GN", "2.0"}, {"INT_GN", "1.0"},   {"S_D_R", "1.5"},
                           {"PROC", "10.0"},      {"SP", "20.0"},     {"FEEDBACK", "7.0"}, {"LSS_HSS", "0"},
                           {"PROC_TYPE", "8"}};

}  // namespace

// With constant inputs the cycle code is a bare scope that reloads feedback and calls pid_opti
// with 0. tmp_rtx.c holds every constant and every pointer: outputs in slots 600–608, internals
// from 612 on. It also clears x_init (mr_b[612]), points the stack data at the persistent data,
// and points RunOptiPID_UseRef at the separate UseRef variable.
TEST(PidOpti, ConstantInputsAtStartUp) {
  pid_app a("PID_OPTI", kOpti);
  gen(a.b);
  EXPECT_EQ(a.g.code(), a.c("   {\n"
                            "   @_vars.feedback     = RC_7_0;\n"
                            "   pid_opti(&@_vars, 0);  // NOT_REDUNDANT\n"
                            "   }\n"));
  EXPECT_EQ(a.g.file("tmp_rtx.c"), a.c("\n"
                                       "@_vars.proc     = RC_10_0;\n"
                                       "@_vars.sp        = RC_20_0;\n"
                                       "@_vars.droop     = RC_0_0;\n"
                                       "@_vars.drp_mvt_check    = FALSE;\n"
                                       "   @_vars.int_gn     = RC_1_0;\n"
                                       "@_vars.prop_gn     = RC_2_0;\n"
                                       "@_vars.sdr        = RC_1_5;\n"
                                       "@_vars.type_var_1   = RC_0_0;\n"
                                       "@_vars.type_var_2    = RC_0_0;\n"
                                       "@_vars.type_var_3     = RC_0_0;\n"
                                       "@_vars.x1              = &mr_r[613];\n"
                                       "@_vars.x2              = &mr_r[614];\n"
                                       "@_vars.x3              = &mr_r[615];\n"
                                       "@_vars.x5              = &mr_r[616];\n"
                                       "@_vars.lasty1          = &mr_r[617];\n"
                                       "@_vars.lastouty1       = &mr_r[618];\n"
                                       "@_vars.last_clr_state  = &mr_b[619];\n"
                                       "@_vars.last_en_opti    = &mr_b[620];\n"
                                       "@_vars.last_opti_fault = &mr_i[621];\n"
                                       "@_vars.pid_opti_output = &mr_r[600];\n"
                                       "@_vars.calc_p          = &mr_r[602];\n"
                                       "@_vars.calc_i          = &mr_r[603];\n"
                                       "@_vars.calc_sdr        = &mr_r[604];\n"
                                       "@_vars.opti_status     = &mr_i[605];\n"
                                       "@_vars.opti_alarm      = &mr_i[606];\n"
                                       "@_vars.opti_fault      = &mr_i[607];\n"
                                       "@_vars.proc_err        = &mr_r[601];\n"
                                       "@_vars.opti_mon        = &mr_r[608];\n"
                                       "@_vars.x_init          = &mr_b[612];\n"
                                       "mr_b[612] = FALSE;\n"
                                       "@_sData.pd = &@_pData;\n"
                                       "@_vars.SD        = &@_sData;\n"
                                       "@_pData.x1_not_empty = FALSE;\n"
                                       "@_vars.opti_fault_last    = 0;\n"
                                       "@_vars.clr_state_last    = 0;\n"
                                       "@_vars.en_opti_last    = 0;\n"
                                       "@_vars.RunOptiPID_UseRef = (void*)&@_vars_UseRef;\n"
                                       "   @_vars.thresh      = RC_900000000000000000000_0;\n"
                                       "@_vars.time_inc   = RC_0_01;\n"
                                       "@_vars.rate_ctrl  = FALSE;\n"
                                       "@_vars.feedback1    = TRUE;\n"
                                       "@_vars.clr_state    = FALSE;\n"
                                       "@_vars.en_opti      = FALSE;\n"
                                       "@_vars.prc_mv_lmt   = RC_0_0;\n"
                                       "@_vars.out_mv_lmt   = RC_20_0;\n"
                                       "@_vars.drp_mv_lmt   = RC_0_0;\n"
                                       "@_vars.drp_ref   = RC_0_0;\n"
                                       "@_vars.resp_tm_lmt      = RC_10_0;\n"
                                       "@_vars.p_pi_pid     = 3;\n"
                                       "@_vars.fast_slow    = RC_50_0;\n"
                                       "@_vars.proc_type    = 8;\n"
                                       "   if (@_vars.proc_type  > 4) @_vars.proc_type  = 4;\n"
                                       "   if (@_vars.proc_type  < 1) @_vars.proc_type  = 1;\n"
                                       "@_vars.lss_hss    = 0;\n"
                                       "@_vars.act_fb    = RC_0_0;\n"));
  // Each generated object of PID_OPTI is declared extern in tmp_hdr.h. The three helper objects
  // (persistent data, stack data, UseRef) are also defined in tmp_ram.c, while the struct itself
  // is defined in tmp_rt_v.c as for PID_2.
  EXPECT_EQ(a.g.file("tmp_rt_v.c"), a.c("struct pid_opti_st   @_vars;\n"));
  EXPECT_EQ(a.g.file("tmp_hdr.h"), a.c("extern struct pid_opti_st   @_vars;\n"
                                       "extern RunOptiPIDPersistentData @_pData;\n"
                                       "extern RunOptiPIDStackData @_sData;\n"
                                       "extern double @_vars_UseRef;\n"));
  EXPECT_EQ(a.g.file("tmp_ram.c"), a.c("RunOptiPIDPersistentData @_pData;\n"
                                       "RunOptiPIDStackData @_sData;\n"
                                       "double @_vars_UseRef;\n"));
  EXPECT_EQ(a.g.compile_check(), "");
}

// Linked inputs are reloaded each cycle and clamped: INT_GN to [0.00001, 50], P_PI_PID to [1, 3],
// PROC_TYPE to [1, 4] and LSS_HSS to [0, 2]. For example, 7 on mr_i[4] becomes 3 before the call.
TEST(PidOpti, LinkedInputsWithRangeChecks) {
  pid_app a("PID_OPTI", kOpti);
  a.links({{"B_ENABLE", "mr_b[1]"},
           {"INT_GN", "mr_r[2]"},
           {"PROC", "mr_r[3]"},
           {"P_PI_PID", "mr_i[4]"},
           {"LSS_HSS", "mr_i[5]"},
           {"PROC_TYPE", "mr_i[6]"},
           {"DROOP", "mr_r[7]"},
           {"THRESH", "mr_r[8]"}});
  // THRESH is linked as well, so with this flag it is copied each cycle with no REAL_GTR/REAL_LES
  // pair after it.
  rec(a.b, "THRESH").flags = 2;  // tuned: no range check
  gen(a.b);
  EXPECT_EQ(a.g.code(), a.c("if (mr_b[1] == TRUE)   {\n"
                            "   @_vars.proc     = mr_r[3];\n"
                            "   @_vars.droop     = mr_r[7];\n"
                            "   @_vars.int_gn     = mr_r[2];\n"
                            "   if (REAL_GTR(@_vars.int_gn, RC_50_0)) @_vars.int_gn = RC_50_0;\n"
                            "   if (REAL_LES(@_vars.int_gn, RC_0_00001)) @_vars.int_gn = RC_0_00001;\n"
                            "   @_vars.thresh       = mr_r[8];\n"
                            "   @_vars.feedback     = RC_7_0;\n"
                            "   @_vars.p_pi_pid     = mr_i[4];\n"
                            "   if (@_vars.p_pi_pid > 3) @_vars.p_pi_pid = 3;\n"
                            "   if (@_vars.p_pi_pid < 1) @_vars.p_pi_pid = 1;\n"
                            "   @_vars.proc_type    = mr_i[6];\n"
                            "   if (@_vars.proc_type  > 4) @_vars.proc_type  = 4;\n"
                            "   if (@_vars.proc_type  < 1) @_vars.proc_type  = 1;\n"
                            "   @_vars.lss_hss    = mr_i[5];\n"
                            "   if (@_vars.lss_hss  > 2) @_vars.lss_hss  = 2;\n"
                            "   if (@_vars.lss_hss  < 0) @_vars.lss_hss  = 0;\n"
                            "   pid_opti(&@_vars, 0);  // NOT_REDUNDANT\n"
                            "   }\n"
                            "else\n"
                            "  mr_r[600] = RC_0_0;\n"));
  std::string rtx = a.g.file("tmp_rtx.c");
  // A linked DROOP turns drp_mvt_check to TRUE in the once-written code; with DROOP constant it is
  // FALSE, as in the previous test.
  EXPECT_TRUE(has(rtx, a.c("@_vars.drp_mvt_check    = TRUE;\n"))) << rtx;
  // PROC_TYPE is linked, so neither its value nor its clamp lines stay in tmp_rtx.c; they appear
  // only in the per-cycle code.
  EXPECT_FALSE(has(rtx, "proc_type")) << rtx;
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(PidOpti, EnableConstantFalseWritesNothingEvenWithDummies) {
  // A constant FALSE enable switches the whole block off: no cycle code and no file output at all.
  pid_app a("PID_OPTI", with(kOpti, {{"B_ENABLE", "FALSE"}}));
  // Even with dummy outputs on, PID_OPTI neither stops nor writes anything. The flag is a global,
  // so it is set back to 0 right after gen to keep later tests unaffected.
  ram_opt_dummies = 1;
  gen(a.b);
  ram_opt_dummies = 0;
  for (const char* f : {"tmp_rtx.c", "tmp_rt_v.c", "tmp_hdr.h", "tmp_ram.c"}) EXPECT_EQ(a.g.file(f), "") << f;
  EXPECT_EQ(a.g.code(), "");
}

TEST(PidOpti, ReferenceStoreByPlatform) {
  struct {
    bool simulate, zeph;
    std::string ram, hdr_ref;
  } cases[] = {
      {true, false,
       "#pragma bss_seg(\".StateData\");\nRunOptiPIDPersistentData @_pData;\n#pragma bss_seg();\n"
       "RunOptiPIDStackData @_sData;\n#pragma bss_seg(\".StateData\");\ndouble @_vars_UseRef;\n#pragma bss_seg();\n",
       "extern double @_vars_UseRef;\n"},
      {true, true,
       "#pragma bss_seg(\".StateData\");\nRunOptiPIDPersistentData @_pData;\n#pragma bss_seg();\n"
       "RunOptiPIDStackData @_sData;\n#pragma bss_seg(\".StateData\");\ndouble @_vars_UseRef;\n#pragma bss_seg();\n",
       "extern double @_vars_UseRef;\n"},
      {false, true, "RunOptiPIDPersistentData @_pData;\nRunOptiPIDStackData @_sData;\nfloat @_vars_UseRef;\n",
       "extern float @_vars_UseRef;\n"},
  };
  for (const auto& c : cases) {
    pid_app a("PID_OPTI", kOpti);
    simulate_mode = c.simulate;
    // Both platform globals are set together from one flag, as a ZEPH block in the application
    // sets pf_eval5553_class in the PID_HYD test below.
    pf_zeph = pf_eval5553_class = c.zeph ? 1 : 0;
    gen(a.b);
    EXPECT_EQ(a.g.file("tmp_ram.c"), a.c(c.ram)) << c.simulate << c.zeph;
    EXPECT_TRUE(has(a.g.file("tmp_hdr.h"), a.c(c.hdr_ref)));
    // On ZEPH the upper clamp of proc_type in tmp_rtx.c is 6, where the other platforms keep 4;
    // the result must match c.zeph in both directions.
    EXPECT_EQ(has(a.g.file("tmp_rtx.c"), "proc_type  > 6) "), c.zeph);
    // The globals are restored at the end of each case, so the next case and later tests start
    // from non-simulated, non-ZEPH settings.
    simulate_mode = false;
    pf_zeph = pf_eval5553_class = 0;
  }
}

// PID_HYD 600, X0 601 .. X3 604.
TEST(PidHyd, CodedWithoutZephRefusedWithIt) {
  // I_INPUT has a constant value here but is also linked in the first scope; the link wins and
  // i_gain is reloaded each cycle.
  const pbt::values v = {{"RATEGRP", "\"10\""}, {"H_REF", "5.0"}, {"FEEDBACK", "1.0"},
                         {"P_INPUT", "2.0"},    {"I_INPUT", "3.0"}, {"D_INPUT", "4.0"}};
  {
    // Without a ZEPH block PID_HYD is coded. Linked H_INPUT and I_INPUT go to actual and i_gain
    // each cycle, and FEEDBACK is reloaded as fback. H_REF, P_INPUT and D_INPUT become ref, p_gain
    // and d_gain once in tmp_rtx.c, beside the pointers to output 600 and X0..X3 (601–604).
    pid_app a("PID_HYD", v);
    a.links({{"B_ENABLE", "mr_b[1]"}, {"H_INPUT", "mr_r[2]"}, {"I_INPUT", "mr_r[3]"}});
    gen(a.b);
    EXPECT_EQ(a.g.code(), a.c("if (mr_b[1] == TRUE)  {\n"
                              "@_vars.actual  = mr_r[2];\n"
                              "@_vars.fback      = RC_1_0;\n"
                              "@_vars.i_gain  = mr_r[3];\n"
                              "pid_hyd(&@_vars);\n"
                              "}\n"
                              "else\n"
                              "  mr_r[600] = RC_0_0;\n"));
    EXPECT_EQ(a.g.file("tmp_rtx.c"), a.c("@_vars.ref      = RC_5_0;\n"
                                         "@_vars.p_gain   = RC_2_0;\n"
                                         "@_vars.d_gain   = RC_4_0;\n"
                                         "@_vars.x0         = &mr_r[601];\n"
                                         "@_vars.x1         = &mr_r[602];\n"
                                         "@_vars.x2         = &mr_r[603];\n"
                                         "@_vars.x3         = &mr_r[604];\n"
                                         "@_vars.output     = &mr_r[600];\n"
                                         "@_vars.time_inc   = RC_0_01;\n"));
    EXPECT_EQ(a.g.file("tmp_rt_v.c"), a.c("struct pid_hyd   @_vars;\n"));
    EXPECT_EQ(a.g.file("tmp_hdr.h"), a.c("extern struct pid_hyd   @_vars;\n"));
    EXPECT_EQ(a.g.compile_check(), "");
  }
  {
    // Reading a ZEPH block into the application sets pf_eval5553_class to 1, which the next line
    // confirms before generating.
    pid_app a("PID_HYD", v, block("ZEPH", "Z1", {}));
    EXPECT_EQ(pf_eval5553_class, 1);
    testing::internal::CaptureStdout();
    // The generator stops the run with exit code 2 and the error text on stdout. The captured
    // output is checked, and neither the cycle code nor tmp_rtx.c got any text.
    int code = gen_fixture::exit_code_of([&] { gen(a.b); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, "\n\n\n\nError:  PID_HYD block -P1- not supported in this platform.\n\n\n\n")) << out;
    EXPECT_EQ(a.g.code(), "");
    EXPECT_EQ(a.g.file("tmp_rtx.c"), "");
  }
}
