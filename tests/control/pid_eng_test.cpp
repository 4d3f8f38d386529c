// The engine PIDs PID_ENGA and PID_ENGALG, written inline.
#include <gtest/gtest.h>

#include "dynamics_fixture.h"

namespace {

using dynfx::block;
using dynfx::count_of;

// An engine PID named E1 in the 10 ms group: MAX_PROC 1000, GAIN 2 (or
// MIN_GN 1, MAX_GN 3 and MIN_PROC 100), RESET 0.5, ACT_COMP 0.2, the
// defaults otherwise. Storage after give_storage: output mr_r[100], X1 101,
// X2 102, X3 103, X4 104, X1Z 105, X4Z 106, PIDOUTZ 107, TS_COUNT mr_i[108];
// PROC, SP and FEEDBACK come from mr_r[10], mr_r[11] and mr_r[12].
std::string eng_block(bool alg, const std::string& enable = "TRUE", const std::string& thresh = "") {
  // With alg set the block is a PID_ENGALG of 27 fields whose slots carry MIN_PROC 100, MAX_PROC
  // 1000, MIN_GN 1, MAX_GN 3, RESET 0.5 and ACT_COMP 0.2. enable fills the second slot and thresh
  // the seventh, which fld reaches below as fields 2 and 7, since fld counts from 1.
  if (alg)
    return block("PID_ENGALG", "E1", 27,
                 {"\"10\"", enable, "", "", "", "", thresh, "", "100.0", "1000.0", "1.0", "3.0", "0.5", "0.2", "", "",
                  "", ""});
  // The plain PID_ENGA has 25 fields. Its single GAIN 2 stands where the gain-schedule form keeps
  // MIN_PROC, MAX_PROC and the two gain limits, so RESET and ACT_COMP sit two slots earlier than
  // in the PID_ENGALG list.
  return block("PID_ENGA", "E1", 25,
               {"\"10\"", enable, "", "", "", "", thresh, "", "1000.0", "2.0", "0.5", "0.2", "", "", "", ""});
}

// A fresh eng_app per case gives each generation its own fixture, its own links and its own output
// files, so no generated text carries over from one case to the next.
struct eng_app {
  gen_fixture g;
  dynfx::producers p;
  ust_block* b = nullptr;
  bool alg;
  eng_app(bool is_alg, const std::string& enable = "TRUE", const std::string& thresh = "") : alg(is_alg) {
    // The bus blocks are read ahead of E1 so that LSS1, HSS1, the delays and NOT1 exist when the
    // select-bus test links the in-control field to them.
    b = dynfx::read_block(g, dynfx::bus_blocks() + eng_block(alg, enable, thresh), "E1");
    // Fields 3, 4 and 5 are PROC, SP and FEEDBACK. Linking them makes the law read mr_r[10],
    // mr_r[11] and mr_r[12] instead of constants.
    p.link(fld(b, 3), "mr_r[10]");
    p.link(fld(b, 4), "mr_r[11]");
    p.link(fld(b, 5), "mr_r[12]");
  }
  // Calls the variant's generator directly and skips the control_block_codegen dispatch by block
  // name that the first two tests exercise.
  void run() { alg ? gen_pid_engalg(b) : gen_pid_enga(b); }
};

const char* const enga_text =
    "++mr_i[108];\n"
    "\n"
    "    /* set PIDOUTZ = last PID_ENGA output value */\n"
    "    if(_finite(mr_r[100]) == FALSE) mr_r[107] = RC_0_0;\n"
    "    else mr_r[107] = mr_r[100];\n"
    "\n"
    "if(TRUE)\n"
    "  {\n"
    "    REAL proc,setpt,proc_err,abs_proc_err;\n"
    "    REAL ts,norm_fctr;\n"
    "\n"
    "    /* calculate time sample in seconds */\n"
    "    ts       = REAL_MUL(REAL_FLOAT(mr_i[108]),RC_0_01);\n"
    "\n"
    "    /* zero rate group count */\n"
    "    mr_i[108] = 0;\n"
    "\n"
    "    /* Normalize proc and setpt */\n"
    "    norm_fctr = REAL_DIV(RC_1000_0,RC_100_0);\n"
    "    proc = REAL_DIV(mr_r[10],norm_fctr);\n"
    "    setpt = REAL_DIV(mr_r[11],norm_fctr);\n"
    "\n"
    "    /* Calculate proc error value */\n"
    "    proc_err = REAL_SUB(mr_r[11],mr_r[10]);\n"
    "\n"
    "    /* Check proc against Min proc */\n"
    "    if(REAL_LES(proc,RC_7_5))\n"
    "      proc = RC_7_5;\n"
    "\n"
    "    /* X1 = proc + Reset/Ts*(proc-spdzm1) */\n"
    "    tr1 = REAL_DIV(RC_0_5,ts);\n"
    "    mr_r[101] = REAL_ADD(proc,REAL_MUL(tr1,\n"
    "                      REAL_SUB(proc,mr_r[105])));\n"
    "\n"
    "    /* Save proc as spdzm1 for next time */\n"
    "    if(_finite(proc) == FALSE) proc = RC_0_0;\n"
    "    mr_r[105] = proc;\n"
    "\n"
    "    /* X2 = setpt - X1 */\n"
    "    mr_r[102] = REAL_SUB(setpt,mr_r[101]);\n"
    "    if(_finite(mr_r[102]) == FALSE) mr_r[102] = RC_0_0;\n"
    "\n"
    "    /* Calculate gain value                             */\n"
    "    tr1 = REAL_MUL(RC_2_0,RC_0_2);\n"
    "\n"
    "    /* Calculate DYNAMIC GAIN(dg) as                    */\n"
    "    /*  if PIDOUTZ(previous pidout value) <= G_B_POINT  */\n"
    "    /*   dg = operating range gain(org)                 */\n"
    "    /*  else {                                          */\n"
    "    /*   temp2 = (((PIDOUTZ-G_B_POINT)/100)*G_SLOPE)+1) */\n"
    "    /*   if temp2 < 1/10 then temp2 = 1/10              */\n"
    "    /*   dg = org*temp2                                 */\n"
    "    /*   }                                              */\n"
    "    if(REAL_GTR(mr_r[107],RC_0_0)) {\n"
    "      tr2 = REAL_DIV(REAL_SUB(mr_r[107],RC_0_0),RC_100_0);\n"
    "      tr2 = REAL_ADD(RC_1_0,(REAL_MUL(tr2,RC_0_0)));\n"
    "      if (REAL_LES(tr2,RC_0_1)) tr2 = RC_0_1;\n"
    "      tr1 = REAL_MUL(tr2,tr1);\n"
    "    }\n"
    "\n"
    "    /* Get Absolute value of Speed Window Error       */\n"
    "    if (REAL_LES(proc_err,RC_0_0)) \n"
    "          abs_proc_err = REAL_NEG(proc_err);\n"
    "    else\n"
    "          abs_proc_err = proc_err;\n"
    "\n"
    "    /* If (abs_proc_err > err_window) dg=dg*G_RATIO */\n"
    "    if (REAL_GTR(abs_proc_err,RC_0_0))\n"
    "          tr1 = REAL_MUL(tr1,RC_1_0);\n"
    "\n"
    "    /* X3 = DYNAMIC GAIN*X2 */\n"
    "    mr_r[103] = REAL_MUL(tr1,mr_r[102]);\n"
    "    if(_finite(mr_r[103]) == FALSE) mr_r[103] = RC_0_0;\n"
    "\n"
    "    /* X4 = ((Ts/(Ts+Act_comp))*(FEEDBACK-X4Z))+X4Z  */\n"
    "    tr1 = REAL_ADD(ts,RC_0_2);\n"
    "    tr1 = REAL_DIV(ts,tr1);\n"
    "    tr2 = REAL_SUB(mr_r[12],mr_r[106]);\n"
    "    tr1 = REAL_MUL(tr1,tr2);\n"
    "    mr_r[104] = REAL_ADD(tr1,mr_r[106]);\n"
    "\n"
    "    /* Save X4 as X4Z for next time */\n"
    "    if(_finite(mr_r[104]) == FALSE) mr_r[104] = RC_0_0;\n"
    "    mr_r[106] = mr_r[104];\n"
    "\n"
    "    /* Out = X3+X4 */\n"
    "    tr1 = REAL_ADD(mr_r[103],mr_r[104]);\n"
    "\n"
    "    /* Output Limit Clamping */\n"
    "    if(REAL_GTR(tr1, RC_100_0))  tr1 = RC_100_0;\n"
    "    else if(REAL_LES(tr1, RC_0_0))  tr1 = RC_0_0;\n"
    "\n"
    "    mr_r[100] = tr1;\n"
    "  }\n";

// Start-up code zeroes TS_COUNT and the three remembered values X1Z, X4Z and PIDOUTZ, so the first
// pass begins with no history. Both variants expect this same text.
const char* const init_text = "  mr_i[108] = 0;\n  mr_r[105] = RC_0_0;\n  mr_r[106] = RC_0_0;\n  mr_r[107] = RC_0_0;\n";

}  // namespace

// Checks the whole per-cycle text and the start-up text. It also checks that the header, set-once
// and tune-service files stay empty and that no block start-up call is counted, unlike the
// record-based PID.
TEST(EnginePid, WritesTheWholeLawInline) {
  dynfx::run_switches sw;
  eng_app a(false);
  EXPECT_TRUE(control_block_codegen("PID_ENGA", a.b));
  EXPECT_EQ(a.g.code(), enga_text);
  EXPECT_EQ(a.g.file("tmp_init.c"), init_text);
  // The concatenation is empty only if each of the three files is empty.
  EXPECT_EQ(a.g.file("tmp_hdr.h") + a.g.file("tmp_rtx.c") + a.g.file("tmp_serv.c"), "");
  EXPECT_EQ(init_blk_call, 0);
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(EnginePid, GainScheduleVariantGuardsMoreValues) {
  dynfx::run_switches sw;
  eng_app a(true);
  EXPECT_TRUE(control_block_codegen("PID_ENGALG", a.b));
  const std::string code = a.g.code();
  const char* expected[] = {
      "    /* set PIDOUTZ = last PID_ENGALG output value */\n",
      "    REAL proc,setpt,proc_err,abs_proc_err;\n"
      "    REAL orm,orb;\n"
      "    REAL s_max_gn,s_min_gn;\n"
      "    REAL ts,norm_fctr,min_proc_norm,max_proc_norm;\n"
      "\n",
      "    norm_fctr = REAL_DIV(RC_1000_0,RC_100_0);\n"
      "    if(_finite(mr_r[10]) == FALSE) proc = RC_0_0;\n"
      "    else proc = REAL_DIV(mr_r[10],norm_fctr);\n"
      "    if(_finite(mr_r[11]) == FALSE) setpt = RC_0_0;\n"
      "    else setpt = REAL_DIV(mr_r[11],norm_fctr);\n"
      "\n"
      "    /* Calculate normalized min_proc */\n"
      "    min_proc_norm = REAL_DIV(RC_100_0,norm_fctr);\n"
      "\n"
      "    /* Calculate normalized max_proc */\n"
      "    max_proc_norm = REAL_DIV(RC_1000_0,norm_fctr);\n"
      "\n"
      "    /* Calculate proc error value */\n"
      "    if(_finite(mr_r[10]) == FALSE) proc_err = mr_r[11];\n"
      "    else  proc_err = REAL_SUB(mr_r[11],mr_r[10]);\n"
      "    if(_finite(mr_r[11]) == FALSE) proc_err = RC_0_0;\n"
      "\n",
      "    /* Save proc as spdzm1 for next time */\n"
      "    if(_finite(proc) == FALSE) mr_r[105] = RC_0_0;\n"
      "    else mr_r[105] = proc;\n"
      "\n",
      "    if(_finite(mr_r[102]) == FALSE) mr_r[102] = RC_0_0;\n"
      "\n"
      "  /* Limit operating range gain(org) to               */\n"
      "  /*  if (MIN_PROC > 95 percent MAX_PROC              */\n"
      "  /*    then  operating range gain = MAX_GN           */\n"
      "  /*  else if (proc > MAX_PROC)                       */\n"
      "  /*    then  operating range gain = MAX_GN           */\n"
      "  /*  else if (proc < MIN_PROC)                       */\n"
      "  /*    then  operating range gain = MIN_GN           */\n"
      "  /*  else                                            */\n"
      "  /*    then  Calculate operating range gain          */\n"
      "    s_max_gn = REAL_MUL(RC_3_0,RC_0_2);\n"
      "    s_min_gn = REAL_MUL(RC_1_0,RC_0_2);\n"
      "    if(REAL_GTR(min_proc_norm,RC_95_0))\n"
      "      tr1 = s_max_gn;\n"
      "    else if(REAL_GTR(proc,RC_100_0))\n"
      "      tr1 = s_max_gn;\n"
      "    else if(REAL_LES(proc,min_proc_norm))\n"
      "      tr1 = s_min_gn;\n"
      "    else {\n"
      "  /* Calculate operating range slope(orm)             */\n"
      "  /* as                                               */\n"
      "  /*   orm = (MAX_GN-MIN_GN)/(MAX_PROC-MIN_PROC)  */\n"
      "       orm = REAL_DIV(REAL_SUB(s_max_gn,s_min_gn),\n"
      "                      REAL_SUB(RC_1000_0,RC_100_0));\n"
      "\n"
      "  /* Calculate operating range gain(org)              */\n"
      "  /*   by org = orm*(proc-MAX_PROC) + MAX_GN          */\n"
      "       tr1 = REAL_ADD(s_max_gn,REAL_MUL(orm,\n"
      "                     REAL_SUB(proc,max_proc_norm)));\n"
      "    }\n"
      "\n"
      "    /* Calculate DYNAMIC GAIN(dg) as                    */\n",
      "    tr1 = REAL_DIV(ts,tr1);\n"
      "    if(_finite(mr_r[12]) == FALSE) tr2 = RC_0_0;\n"
      "    else tr2 = REAL_SUB(mr_r[12],mr_r[106]);\n"
      "    tr1 = REAL_MUL(tr1,tr2);\n",
      "    /* Save X4 as X4Z for next time */\n"
      "    if(_finite(mr_r[104]) == FALSE) mr_r[106] = RC_0_0;\n"
      "    else mr_r[106] = mr_r[104];\n"
      "\n",
      "    else if(REAL_LES(tr1, RC_0_0))  tr1 = RC_0_0;\n"
      "\n"
      "    if(_finite(tr1) == FALSE) mr_r[100] = RC_0_0;\n"
      "    else mr_r[100] = tr1;\n"
      "  }\n",
  };
  // Each fragment is searched from the start of the previous match, so the fragments must appear
  // in this order. A missing fragment leaves at unchanged, so the rest are still checked, and the
  // failure message prints the whole code.
  size_t at = 0;
  for (const char* e : expected) {
    const size_t found = code.find(e, at);
    EXPECT_NE(found, std::string::npos) << e << "\n---\n" << code;
    if (found != std::string::npos) at = found;
  }
  // The fixed-gain step of PID_ENGA must be absent, because the schedule sets tr1 instead.
  EXPECT_EQ(count_of(code, "Calculate gain value"), 0);
  // Without an enable link or a bus override, the text ends on the closing brace of the law block.
  EXPECT_EQ(code.substr(code.size() - 4), "  }\n");
  EXPECT_EQ(a.g.file("tmp_init.c"), init_text);
  EXPECT_EQ(a.g.compile_check(), "");
}

// When a select bus feeds the in-control field and mr_b[20] is false, code after the output clamp
// forces tr1 to 101 or to -1. It writes 101 for the low-signal bus when the error is positive, and
// -1 for the high-signal bus when the error is below minus the threshold. Because this code
// follows the clamp, these values reach the output outside 0..100.
TEST(EnginePid, SelectBusOverride) {
  const std::string lss =
      "   if (!mr_b[20])\n"
      "     if (REAL_GTR(proc_err, RC_0_0))\n"
      "         tr1 = RC_101_0;\n";
  // A threshold held in storage is negated at run time by multiplying mr_r[30] by -1. A constant
  // threshold of 2.5 is instead folded into RCminus_2_5 when the code is generated.
  const std::string hss_linked =
      "   if (!mr_b[20])\n"
      "      if (REAL_LES(proc_err,\n"
      "          REAL_MUL(mr_r[30],RCminus_1_0)))\n"
      "         tr1 = RCminus_1_0;\n";
  // A delay fed by the high-signal bus gives the same override as the bus itself. A delay of a
  // constant and any other block give none.
  struct {
    const char* name;
    const char* source;  // "" constant TRUE; a bus; DLYH: a delay fed by the HSS bus; DLY2 a delay of a constant
    const char* thresh;  // "" default; a value; "link" or "tune": storage mr_r[30]
    std::string override_text;
  } cases[] = {
      {"constant", "", "", ""},
      {"low-signal bus", "LSS1", "", lss},
      {"high-signal bus, constant threshold", "HSS1", "2.5",
       "   if (!mr_b[20])\n"
       "      if (REAL_LES(proc_err,          RCminus_2_5))\n"
       "         tr1 = RCminus_1_0;\n"},
      {"high-signal bus, linked threshold", "HSS1", "link", hss_linked},
      {"high-signal bus, tunable threshold", "HSS1", "tune", hss_linked},
      {"delay of a high-signal bus", "DLYH", "link", hss_linked},
      {"delay of a constant", "DLY2", "", ""},
      {"other block", "NOT1", "", ""},
  };
  for (bool alg : {false, true}) {
    for (const auto& c : cases) {
      dynfx::run_switches sw;
      const std::string thresh = c.thresh;
      // For link and tune the threshold slot is left blank, and the field is then linked or made
      // tunable at mr_r[30]. Both give the same run-time text.
      eng_app a(alg, "TRUE", thresh == "link" || thresh == "tune" ? "" : thresh);
      // Field 8 is the in-control input. link_in_control ties it to the named source, and an empty
      // name leaves it at constant TRUE.
      ust_fld& in_ctrl = fld(a.b, 8);
      dynfx::link_in_control(a.g, in_ctrl, c.source);
      if (thresh == "link") a.p.link(fld(a.b, 7), "mr_r[30]");
      if (thresh == "tune") dynfx::make_tunable(fld(a.b, 7), "mr_r[30]");
      a.run();
      const std::string code = a.g.code();
      // Only the gain-schedule form guards the final store, so the text that must follow the
      // override differs by variant.
      const std::string end = alg ? "    if(_finite(tr1) == FALSE) mr_r[100] = RC_0_0;\n" : "    mr_r[100] = tr1;\n";
      const std::string before = "    else if(REAL_LES(tr1, RC_0_0))  tr1 = RC_0_0;\n\n";
      // The override must sit exactly between the clamp and the store, and nothing may be inserted
      // there when override_text is empty.
      EXPECT_NE(code.find(before + c.override_text + end), std::string::npos) << c.name << alg << "\n" << code;
      // Counting the override's opening line proves that at most one override is written for the
      // block.
      EXPECT_EQ(count_of(code, "   if (!"), c.override_text.empty() ? 0 : 1) << c.name << alg;
      EXPECT_EQ(a.g.compile_check(), "") << c.name << alg;
    }
  }
}

// A linked enable wraps everything in a test of mr_b[3], including the TS_COUNT increment, and its
// else branch drives the output to 0. The start-up text is unchanged.
TEST(EnginePid, EnableWrapper) {
  for (bool alg : {false, true}) {
    {
      dynfx::run_switches sw;
      eng_app a(alg);
      a.p.link(fld(a.b, 2), "mr_b[3]");
      a.run();
      const std::string code = a.g.code();
      // rfind from position 0 matches only when the code begins with this prefix.
      EXPECT_EQ(code.rfind("if (mr_b[3] == TRUE)  {\n++mr_i[108];\n", 0), 0u) << alg;
      const std::string tail = "  }\n}\nelse\n  mr_r[100] = RC_0_0;\n";
      ASSERT_GE(code.size(), tail.size());
      EXPECT_EQ(code.substr(code.size() - tail.size()), tail) << alg;
      EXPECT_EQ(a.g.file("tmp_init.c"), init_text);
      EXPECT_EQ(a.g.compile_check(), "") << alg;
    }
    {
      dynfx::run_switches sw;
      // A constant FALSE enable writes nothing at all.
      eng_app a(alg, "FALSE");
      a.run();
      EXPECT_EQ(dynfx::all_files(a.g), "") << alg;
      // With dummies PID_ENGA stops the run; PID_ENGALG still writes nothing.
      ram_opt_dummies = 1;
      testing::internal::CaptureStdout();
      EXPECT_EQ(gen_fixture::exit_code_of([&] { a.run(); }), alg ? -1 : 2);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out.find("Error on block: E1.  Do not use B_ENABLE constant FALSE with EQEL.\n") != std::string::npos,
                !alg);
      EXPECT_EQ(dynfx::all_files(a.g), "") << alg;
    }
  }
}

// Linking field 6 turns the if(TRUE) around the law into a run-time test of mr_b[40]. The law then
// runs, and TS_COUNT is cleared, only on a new sample.
TEST(EnginePid, NewSampleLinkedGatesTheLaw) {
  dynfx::run_switches sw;
  eng_app a(false);
  a.p.link(fld(a.b, 6), "mr_b[40]");
  a.run();
  EXPECT_NE(a.g.code().find("\nif(mr_b[40])\n  {\n"), std::string::npos);
  EXPECT_EQ(a.g.compile_check(), "");
}
