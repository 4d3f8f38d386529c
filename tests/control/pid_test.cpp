// PID and dead-band PID: the runtime record, its start-up and tune calls.
#include <gtest/gtest.h>

#include "dynamics_fixture.h"

namespace {

using dynfx::block;
using dynfx::count_of;

// A PID (or PID_DB) named P1 in the 10 ms group with PROP_GN 2.0, INT_GN
// 0.5, S_D_R 1.0 and the defaults; PROC, SP and FEEDBACK to be linked.
std::string pid_block(bool db, const std::string& enable = "TRUE") {
  // The dead-band variant gains a blank slot at position 9, which shifts every later field number
  // by one. It is declared with 31 fields instead of 29.
  std::vector<std::string> lines = {"\"10\"", enable, "2.0", "", "", "0.5", "", "1.0", "", "", "", "", "", "", ""};
  if (db) lines.insert(lines.begin() + 9, "");
  return block(db ? "PID_DB" : "PID", "P1", db ? 31 : 29, lines);
}

// Storage after give_storage: PID output mr_r[100], K1..K4 101-104, X1 105,
// X2 106, X3 107, X5 108, then PID: TS 109, TF 110, D_TERM 111, I_TERM 112;
// PID_DB: X6 109, TS 110, TF 111, D_TERM 112, I_TERM 113. PROP_GN and
// INT_GN are tunables at mr_r[50] and mr_r[51]; PROC, SP and FEEDBACK come
// from mr_r[10], mr_r[11] and mr_r[12].
struct pid_app {
  gen_fixture g;
  dynfx::producers p;
  ust_block* b = nullptr;
  bool db;
  // PROP_GN (field 3) and INT_GN (field 6) are made tunable so that the tune-service case appears.
  // d shifts PROC, SP and FEEDBACK by one for the dead-band form.
  pid_app(bool is_db, const std::string& extra = "", const std::string& enable = "TRUE") : db(is_db) {
    b = dynfx::read_block(g, extra + pid_block(db, enable), "P1");
    dynfx::make_tunable(fld(b, 3), "mr_r[50]");
    dynfx::make_tunable(fld(b, 6), "mr_r[51]");
    const int d = db ? 1 : 0;
    p.link(fld(b, 12 + d), "mr_r[10]");
    p.link(fld(b, 13 + d), "mr_r[11]");
    p.link(fld(b, 14 + d), "mr_r[12]");
  }
  // FEEDBACK1 is the in-control field: field 15 for PID and field 16 for PID_DB.
  ust_fld& feedback1() { return fld(b, db ? 16 : 15); }
  void run() { db ? gen_pid_db(b) : gen_pid(b); }
};

// Builds the argument tail that tune_pid shares in the set-once and tune-service files, which
// differ only in indent. The tail holds INT_GN, the record's k1..k4, the 0.01 s cycle time, the
// TF, D_TERM and I_TERM storage, then fixed flags and the record's cp_only. The dead-band form
// moves those three stores up by one because X6 takes mr_r[109].
std::string tune_args(const std::string& indent, const std::string& c, bool db) {
  const char* tf = db ? "mr_r[111]" : "mr_r[110]";
  const char* d = db ? "mr_r[112]" : "mr_r[111]";
  const char* i = db ? "mr_r[113]" : "mr_r[112]";
  return indent + "mr_r[51],\n" + indent + "&" + c + "_vars.k1,\n" + indent + "&" + c + "_vars.k2,\n" + indent + "&" +
         c + "_vars.k3,\n" + indent + "&" + c + "_vars.k4,\n" + indent + "RC_0_01,\n" + indent + tf + ",\n" + indent +
         d + ",\n" + indent + i + ",\n" + indent + "RC_0_0,\n" + indent + "RC_1_0,\n" + indent + "FALSE,\n" + indent +
         "&" + c + "_vars.cp_only,\n" + indent + "FALSE,0);\n";
}

}  // namespace

// The PID is not written inline. A record is declared in tmp_rt_v.c and externed in the header.
// Each cycle copies the linked inputs into it and calls pid(). tmp_rtx.c sets the constant
// members, the storage pointers and the first tune_pid once. A tune-service case repeats tune_pid
// when tune_addr matches either tunable gain.
TEST(PidBlock, RecordStartUpCallAndTuneCase) {
  dynfx::run_switches sw;
  pid_app a(false);
  EXPECT_TRUE(control_block_codegen("PID", a.b));
  // Every record name below is built from this C name.
  ASSERT_EQ(a.b->cname, "P1_1");
  EXPECT_EQ(a.g.file("tmp_rt_v.c"), "struct pid_s  P1_1_vars;\n");
  EXPECT_EQ(a.g.file("tmp_hdr.h"), "extern struct pid_s      P1_1_vars;\n");
  EXPECT_EQ(a.g.code(),
            "P1_1_vars.actual  = mr_r[10];\n"
            "P1_1_vars.ref     = mr_r[11];\n"
            "P1_1_vars.fback     = mr_r[12];\n"
            "pid(&P1_1_vars);\n");
  EXPECT_EQ(a.g.file("tmp_rtx.c"),
            "P1_1_vars.thresh   = RC_0_0;\n"
            "P1_1_vars.minout   = RC_0_0;\n"
            "P1_1_vars.maxout   = RC_100_0;\n"
            "P1_1_vars.in_cntl   = TRUE;\n"
            "P1_1_vars.x1     = &mr_r[105];\n"
            "P1_1_vars.x2     = &mr_r[106];\n"
            "P1_1_vars.x3     = &mr_r[107];\n"
            "P1_1_vars.x5     = &mr_r[108];\n"
            "P1_1_vars.output = &mr_r[100];\n"
            "P1_1_vars.type   = 0;\n"
            "P1_1_vars.rate_cntl = FALSE;\n"
            "   tune_pid(mr_r[50],\n" +
                tune_args("            ", "P1_1", false));
  // One block start-up call is counted, unlike the inline PIDs.
  EXPECT_EQ(init_blk_call, 1);
  EXPECT_EQ(a.g.file("tmp_serv.c"),
            "   if ((tune_addr == (ADDRESS)&mr_r[50]) ||\n"
            "       (tune_addr == (ADDRESS)&mr_r[51]) )\n"
            "      {\n"
            "      tune_pid(mr_r[50],\n" +
                tune_args("               ", "P1_1", false) + "   }\n");
  EXPECT_EQ(a.g.file("tmp_init.c"), "");
  EXPECT_EQ(a.g.compile_check(), "");
}

// PID_DB copies the deadband from field 10 each cycle, adds an x6 pointer and declares pid_db_s.
// Its set-once text opens with an empty line.
TEST(PidBlock, DeadBandVariant) {
  dynfx::run_switches sw;
  pid_app a(true);
  a.p.link(fld(a.b, 10), "mr_r[13]");
  EXPECT_TRUE(control_block_codegen("PID_DB", a.b));
  EXPECT_EQ(a.g.file("tmp_rt_v.c"), "struct pid_db_s  P1_1_vars;\n");
  EXPECT_EQ(a.g.file("tmp_hdr.h"), "extern struct pid_db_s      P1_1_vars;\n");
  EXPECT_EQ(a.g.code(),
            "P1_1_vars.actual    = mr_r[10];\n"
            "P1_1_vars.ref       = mr_r[11];\n"
            "P1_1_vars.fback     = mr_r[12];\n"
            "P1_1_vars.deadband  = mr_r[13];\n"
            "pid_db(&P1_1_vars);\n");
  EXPECT_EQ(a.g.file("tmp_rtx.c"),
            "\n"
            "P1_1_vars.thresh    = RC_0_0;\n"
            "P1_1_vars.minout   = RC_0_0;\n"
            "P1_1_vars.maxout   = RC_100_0;\n"
            "P1_1_vars.in_cntl   = TRUE;\n"
            "P1_1_vars.x1     = &mr_r[105];\n"
            "P1_1_vars.x2     = &mr_r[106];\n"
            "P1_1_vars.x3     = &mr_r[107];\n"
            "P1_1_vars.x5     = &mr_r[108];\n"
            "P1_1_vars.x6     = &mr_r[109];\n"
            "P1_1_vars.output = &mr_r[100];\n"
            "P1_1_vars.type   = 0;\n"
            "P1_1_vars.rate_cntl = FALSE;\n"
            "   tune_pid(mr_r[50],\n" +
                tune_args("            ", "P1_1", true));
  EXPECT_EQ(a.g.file("tmp_serv.c"),
            "   if ((tune_addr == (ADDRESS)&mr_r[50]) ||\n"
            "       (tune_addr == (ADDRESS)&mr_r[51]) )\n"
            "      {\n"
            "      tune_pid(mr_r[50],\n" +
                tune_args("               ", "P1_1", true) + "   }\n");
  EXPECT_EQ(init_blk_call, 1);
  EXPECT_EQ(a.g.compile_check(), "");
}

// Once every input is in storage, each of the seven members is assigned exactly once in the
// per-cycle code and never in the set-once file. The trailing space in the pattern stops a member
// name from matching a longer one.
TEST(PidBlock, ConstantInputsAreSetOnceAndStoredOnesEveryCycle) {
  for (bool db : {false, true}) {
    dynfx::run_switches sw;
    pid_app a(db);
    const int d = db ? 1 : 0;
    // Every input in storage: linked, or a tunable with storage of its own.
    dynfx::make_tunable(fld(a.b, 9), "mr_r[60]");
    a.p.link(fld(a.b, 10 + d), "mr_r[61]");
    a.p.link(fld(a.b, 11 + d), "mr_r[62]");
    a.p.link(a.feedback1(), "mr_b[63]");
    if (db) dynfx::make_tunable(fld(a.b, 10), "mr_r[64]");
    a.run();
    const std::string code = a.g.code(), rtx = a.g.file("tmp_rtx.c");
    for (const char* m : {"actual", "ref", "thresh", "minout", "maxout", "fback", "in_cntl"}) {
      EXPECT_EQ(count_of(code, std::string("_vars.") + m + " "), 1) << m << db;
      EXPECT_EQ(count_of(rtx, std::string("_vars.") + m + " "), 0) << m << db;
    }
    EXPECT_EQ(count_of(code, "_vars.deadband  = mr_r[64];\n"), db ? 1 : 0);
    // The alignment of the thresh line differs between the two record types.
    EXPECT_NE(code.find(db ? "P1_1_vars.thresh    = mr_r[60];\n" : "P1_1_vars.thresh  = mr_r[60];\n"),
              std::string::npos);
    EXPECT_NE(code.find("P1_1_vars.in_cntl   = mr_b[63];\n"), std::string::npos);
    EXPECT_EQ(a.g.compile_check(), "") << db;
  }
}

// The record's type member encodes what feeds FEEDBACK1: 1 for LSS1, 2 for HSS1, and 0 for the
// constant, NOT1 and DLY1. A linked source is copied into in_cntl each cycle, and only the
// constant sets it to TRUE once.
TEST(PidBlock, BusKindFromTheInControlSource) {
  struct {
    const char* source;  // block feeding FEEDBACK1; "" for the constant TRUE
    int kind;
  } cases[] = {{"", 0}, {"LSS1", 1}, {"HSS1", 2}, {"NOT1", 0}, {"DLY1", 0}};
  for (bool db : {false, true}) {
    for (const auto& c : cases) {
      dynfx::run_switches sw;
      pid_app a(db, dynfx::bus_blocks());
      const std::string src = c.source;
      // Select buses are linked through their bus-select output, NOT1 through field 2 and DLY1
      // through field 1, all at mr_b[20].
      if (src == "LSS1" || src == "HSS1")
        gen_fixture::link(a.feedback1(), dynfx::bus_select(a.g.block(src)), "mr_b[20]");
      else if (src == "NOT1")
        gen_fixture::link(a.feedback1(), fld(a.g.block(src), 2), "mr_b[20]");
      else if (src == "DLY1")
        gen_fixture::link(a.feedback1(), fld(a.g.block(src), 1), "mr_b[20]");
      a.run();
      const std::string c_name = a.b->cname;
      EXPECT_NE(a.g.file("tmp_rtx.c").find(c_name + "_vars.type   = " + std::to_string(c.kind) + ";\n"),
                std::string::npos)
          << c.source << db;
      const std::string in_cntl = c_name + "_vars.in_cntl   = ";
      EXPECT_EQ(count_of(a.g.code(), in_cntl + "mr_b[20];\n"), src.empty() ? 0 : 1) << c.source << db;
      EXPECT_EQ(count_of(a.g.file("tmp_rtx.c"), in_cntl + "TRUE;\n"), src.empty() ? 1 : 0) << c.source << db;
    }
  }
}

// The tune-service guard lists the tunable fields 3, 4, 6, 7 and 8 in field order, and a single
// tune_pid call serves all of them.
TEST(PidBlock, TuneCaseTestsEveryTunableGainInOrder) {
  dynfx::run_switches sw;
  pid_app a(false);
  dynfx::make_tunable(fld(a.b, 4), "mr_b[52]");
  dynfx::make_tunable(fld(a.b, 7), "mr_r[53]");
  dynfx::make_tunable(fld(a.b, 8), "mr_r[54]");
  a.run();
  const std::string serv = a.g.file("tmp_serv.c");
  EXPECT_EQ(serv.rfind("   if ((tune_addr == (ADDRESS)&mr_r[50]) ||\n"
                       "       (tune_addr == (ADDRESS)&mr_b[52]) ||\n"
                       "       (tune_addr == (ADDRESS)&mr_r[51]) ||\n"
                       "       (tune_addr == (ADDRESS)&mr_r[53]) ||\n"
                       "       (tune_addr == (ADDRESS)&mr_r[54]) )\n"
                       "      {\n"
                       "      tune_pid(mr_r[50],\n",
                       0),
            0u)
      << serv;
  // Inside tune_pid the extra tunables come as fields 7, 8 and then 4, which is not the order of
  // the guard.
  EXPECT_NE(serv.find("               mr_r[53],\n               mr_r[54],\n               mr_b[52],\n"),
            std::string::npos);
  EXPECT_EQ(count_of(serv, "tune_pid("), 1);
  EXPECT_EQ(a.g.compile_check(), "");
}

// A 20 ms group makes the cycle-time argument 0.02. Rate control TRUE in field 5 sets rate_cntl
// and the last tune_pid flag. The constant PROC 1.0 and SP 2.0 are set once in the set-once file
// rather than each cycle.
TEST(PidBlock, RateControlAndCycleTimeReachTheTuningCall) {
  dynfx::run_switches sw;
  gen_fixture g;
  dynfx::read(g, block("PID", "P1", 29, {"\"20\"", "TRUE", "2.0", "", "TRUE", "0.5", "", "1.0", "", "", "", "1.0", "2.0", "",
                                 ""}));
  ust_block* b = g.block("P1");
  dynfx::give_storage(b);
  dynfx::producers p;
  p.link(fld(b, 14), "mr_r[12]");
  gen_pid(b);
  const std::string rtx = g.file("tmp_rtx.c");
  EXPECT_NE(rtx.find("P1_1_vars.rate_cntl = TRUE;\n"), std::string::npos);
  EXPECT_NE(rtx.find("            RC_0_02,\n"), std::string::npos);
  EXPECT_NE(rtx.find("            TRUE,0);\n"), std::string::npos);
  EXPECT_NE(rtx.find("P1_1_vars.actual   = RC_1_0;\n"), std::string::npos);
  EXPECT_NE(rtx.find("P1_1_vars.ref      = RC_2_0;\n"), std::string::npos);
}

// A linked enable wraps the per-cycle copies and the call, with the output set to 0 otherwise, and
// the tune-service case is still written. Mixed-case False counts as constant FALSE, so nothing is
// written and no start-up call is counted. With ram_opt_dummies set, the generator prints the EQEL
// error and exits with code 2.
TEST(PidBlock, EnableWrapperCases) {
  for (bool db : {false, true}) {
    {
      dynfx::run_switches sw;
      pid_app a(db);
      a.p.link(fld(a.b, 2), "mr_b[3]");
      a.run();
      const std::string code = a.g.code();
      EXPECT_EQ(code.rfind("if (mr_b[3] == TRUE)  {\n", 0), 0u);
      const std::string tail = std::string(db ? "pid_db" : "pid") + "(&P1_1_vars);\n}\nelse\n  mr_r[100] = RC_0_0;\n";
      ASSERT_GE(code.size(), tail.size());
      EXPECT_EQ(code.substr(code.size() - tail.size()), tail);
      EXPECT_NE(a.g.file("tmp_serv.c"), "");
      EXPECT_EQ(a.g.compile_check(), "") << db;
    }
    {
      dynfx::run_switches sw;
      pid_app a(db, "", "False");
      a.run();
      EXPECT_EQ(dynfx::all_files(a.g), "");
      EXPECT_EQ(init_blk_call, 0);
      ram_opt_dummies = 1;
      testing::internal::CaptureStdout();
      EXPECT_EQ(gen_fixture::exit_code_of([&] { a.run(); }), 2);
      EXPECT_NE(testing::internal::GetCapturedStdout().find(
                    "Error on block: P1.  Do not use B_ENABLE constant FALSE with EQEL.\n"),
                std::string::npos);
      EXPECT_EQ(dynfx::all_files(a.g), "");
    }
  }
}
