// Whole runs of the coder on applications holding the timing, unit-delay,
// boolean-control and sample-and-tune blocks: the texts that the frame
// places, and the generated program compiles.
#include <gtest/gtest.h>

#include <string>

#include "core/templates.h"
#include "e2e.h"
#include "stateful_blocks_fixture.h"

namespace {

using e2e::workdir;
using sbt::block;

// Wraps block text in the fixture header and a fixed SYS_INFO block, which together form a
// complete application file for a run.
std::string app(const std::string& blocks) {
  load_template_table();
  return std::string(gen_fixture::header) +
         "SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n"
         "\"PLANT1\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n0\n0\n50\n0.0\n" +
         blocks + "\n";
}

// Named sources in the 10 ms group: S.R (real), S.B and S.C (boolean), S.I (integer).
std::string sources() {
  // The four named blocks give the other blocks real, boolean and integer signals to link to,
  // through references such as S.R.A_NAME.
  load_template_table();
  return block("A_NAME", "S.R", {{"IN", "1.5"}}) + block("B_NAME", "S.B", {{"IN", "TRUE"}}) +
         block("B_NAME", "S.C", {{"IN", "FALSE"}}) + block("I_NAME", "S.I", {{"IN", "3"}});
}

// Counts how often needle occurs in hay, using sbt::count_of.
int count(const std::string& hay, const std::string& needle) { return sbt::count_of(hay, needle); }

// The storage expression the symbol listing gives a field reference.
std::string storage_of(const workdir& w, const std::string& ref) {
  // Finds the first line of the symbol listing that ends with a space followed by ref. The storage
  // expression is the text from column 2 up to the next space.
  for (const auto& l : w.lines("app.SYM")) {
    const size_t at = l.find(" " + ref);
    // The length check makes ref end the line, so a reference that is only a prefix of a longer
    // name does not match.
    if (l.size() > 2 && at != std::string::npos && at + 1 + ref.size() == l.size()) {
      std::string expr = l.substr(2);
      return expr.substr(0, expr.find(' '));
    }
  }
  // A reference missing from the listing fails the test but returns a placeholder, so the caller's
  // find still runs.
  ADD_FAILURE() << "no storage for " << ref;
  return "?";
}

TEST(StatefulBlocksRun, UnitDelaysAndStepChains) {
  load_template_table();
  workdir w;
  // The delays Z.A and Z.B form a chain, and Z.C runs in the 5 ms group. Z.D is the only boolean
  // delay, and the two steps select each other.
  w.write("app.CDR", app(sources() + block("ZMINUS1", "Z.A", {{"FEEDBACK", "S.R.A_NAME"}}) +
                         block("ZMINUS1", "Z.B", {{"FEEDBACK", "Z.A.ZMINUS1"}}) +
                         block("ZMINUS1", "Z.C", {{"RATEGRP", "\"5\""}, {"FEEDBACK", "S.R.A_NAME"}}) +
                         block("ZMINUS1_B", "Z.D", {{"FEEDBACK", "S.B.B_NAME"}}) +
                         block("SFC_STEP", "Z.S1", {{"INIT", "\"active\""}, {"SF_SEL_1", "Z.S2.TRAN_1"},
                                                    {"T_COND_1", "S.B.B_NAME"}}) +
                         block("SFC_STEP", "Z.S2", {{"INIT", "\"INACTIVE\""}, {"SF_SEL_1", "Z.S1.TRAN_1"},
                                                    {"T_COND_1", "S.C.B_NAME"}})));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  std::string blk = w.read("tmp_blk.c");
  // The 5 ms group is coded first: slot 0; the 10 ms group slots 1 and 2.
  EXPECT_EQ(count(blk, "_zblock[0] = "), 1);
  size_t r5_end = blk.find("} /*** End of _R5_TASK_1() ***/");
  ASSERT_NE(r5_end, std::string::npos);
  EXPECT_LT(blk.find("_zblock[0] = "), r5_end);
  // The 5 ms group saves and restores its single slot inside its own task function.
  EXPECT_LT(blk.find(" = _zblock[0];\n"), r5_end);
  EXPECT_GT(blk.find("_zblock[1] = "), r5_end);
  EXPECT_GT(blk.find("_zblock[2] = "), r5_end);
  // The restores end the group's last task function.
  size_t r10_end = blk.find("} /*** End of _R10_TASK_1() ***/");
  ASSERT_NE(r10_end, std::string::npos);
  size_t restores = blk.find(" = _zblock[1];\n");
  ASSERT_NE(restores, std::string::npos);
  // No block code may follow the restores inside the 10 ms task, so the restores are the last
  // statements of that task.
  EXPECT_EQ(blk.substr(restores, r10_end - restores).find("BLOCK:"), std::string::npos);
  // The boolean restore follows the last real restore, just before the 10 ms task ends.
  const std::string tail =
      " = _zblock[2];\n" + storage_of(w, "Z.D.ZMINUS1_B") + " = _zblockb[0];\n} /*** End of _R10_TASK_1() ***/";
  EXPECT_NE(blk.find(tail), std::string::npos);
  EXPECT_NE(blk.find(" = _zblockb[0];\n"), std::string::npos);
  EXPECT_NE(blk.find("        || "), std::string::npos);
  // The arrays are sized by the delays found: three real slots, one boolean slot and no integer
  // array.
  EXPECT_NE(w.read("tmp_rt_v.c").find("REAL _zblock[3];\n"), std::string::npos);
  EXPECT_NE(w.read("tmp_hdr.h").find("extern REAL _zblock[3];\n"), std::string::npos);
  EXPECT_NE(w.read("tmp_rt_v.c").find("VLBOOLEAN _zblockb[1];\n"), std::string::npos);
  EXPECT_EQ(w.read("tmp_rt_v.c").find("_zblocki"), std::string::npos);
  std::string init = w.read("tmp_init.c");
  // The INIT texts "active" and "INACTIVE" set the step flags to TRUE and FALSE at start, whatever
  // their case.
  EXPECT_NE(init.find("\n   " + storage_of(w, "Z.S1.SFC_STEP") + " = TRUE;\n"), std::string::npos);
  EXPECT_NE(init.find("\n   " + storage_of(w, "Z.S2.SFC_STEP") + " = FALSE;\n"), std::string::npos);
  EXPECT_EQ(w.compile_generated(), "");
}

TEST(StatefulBlocksRun, TimingLatchingAndCounting) {
  load_template_table();
  sbt::values latch1{{"RST", "S.C.B_NAME"}, {"ACKN", "S.C.B_NAME"}};
  // LATCH1 repeats 1100 times, and its inputs alternate between the TRUE source (odd i) and the
  // FALSE source (even i).
  for (int i = 1; i <= 1100; ++i) latch1["IN_" + std::to_string(i)] = i % 2 ? "S.B.B_NAME" : "S.C.B_NAME";
  workdir w;
  w.write("app.CDR",
          app(sources() +
              block("DELAY", "T.D", {{"TRIGGER", "S.B.B_NAME"}, {"DLY_TIME", "1.0"}, {"NEG_DTIME", "0.5"}}) +
              block("ONE_SHOT", "T.O", {{"TRIGGER", "S.B.B_NAME"}, {"DLY_TIME", "1.0"}}) +
              block("JMP_RATE", "T.J", {{"IN", "S.R.A_NAME"}, {"SEL", "S.C.B_NAME"}, {"ENBL", "S.B.B_NAME"},
                                         {"JMP_U_1", "1.0"}, {"JMP_D_1", "1.0"}, {"RATE_U_1", "2.0"},
                                         {"RATE_D_1", "S.R.A_NAME"}}) +
              block("JMP_RATE_1", "T.J1", {{"FEEDBACK", "S.R.A_NAME"}, {"ENBL", "S.B.B_NAME"}, {"JMP_VAL", "*1.0"},
                                           {"RATE", "*2.0"}}) +
              block("LATCH", "T.L", {{"TRIGGER", "S.B.B_NAME"}, {"RST", "S.C.B_NAME"}}) +
              block("LATCH_R", "T.LR", {{"TRIGGER", "S.B.B_NAME"}, {"RST", "S.C.B_NAME"}}) +
              block("LATCH_F", "T.LF", {{"TRIGGER", "S.B.B_NAME"}, {"RST", "S.C.B_NAME"}}) +
              block("LATCH1", "T.L1", latch1, {{"RPT", 1100}}) +
              block("COUNTER", "T.C", {{"TRIGGER", "S.B.B_NAME"}, {"RST_VAL", "4"}, {"IN_1", "10.0"}}) +
              block("UD_COUNTER", "T.U", {{"INPUT", "S.B.B_NAME"}, {"THRESHOLD", "S.I.I_NAME"}}) +
              block("SAMP_HOLD", "T.SH", {{"TRIGGER", "S.B.B_NAME"}, {"IN_1", "S.R.A_NAME"}}) +
              block("T_FLIPFLOP", "T.T", {{"IN_1", "S.B.B_NAME"}, {"RST", "S.C.B_NAME"}})));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  std::string blk = w.read("tmp_blk.c");
  // The large LATCH1 is split out into a helper that takes the ORed inputs and is called once with
  // tb1. The helper is declared in the header.
  EXPECT_EQ(count(blk, "\nvoid LATCH1_TASK_0(VLBOOLEAN LogicalOr)\n{\n"), 1);
  EXPECT_EQ(count(blk, "\nLATCH1_TASK_0(tb1);\n}\n\n"), 1);
  EXPECT_NE(w.read("tmp_hdr.h").find("extern void LATCH1_TASK_0(VLBOOLEAN);\n"), std::string::npos);
  // COUNTER's RST_VAL of 4 is written to the block output at start as REAL_FLOAT(4).
  EXPECT_NE(w.read("tmp_init.c").find("\n" + storage_of(w, "T.C.COUNTER") + " = REAL_FLOAT(4);\n"), std::string::npos);
  EXPECT_EQ(w.compile_generated(), "");
}

TEST(StatefulBlocksRun, JumpBelowOneCycleOfRateStopsTheRun) {
  load_template_table();
  workdir w;
  // A jump of 0.1 with a rate of 10.0 in the 20 ms group does not exceed one cycle of rate change,
  // so the run must stop.
  w.write("app.CDR", app(sources() + block("JMP_RATE_1", "T.J1",
                                           {{"RATEGRP", "\"20\""}, {"FEEDBACK", "S.R.A_NAME"}, {"ENBL", "S.B.B_NAME"},
                                            {"JMP_VAL", "*0.1"}, {"RATE", "*10.0"}})));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;
  // The message is framed by four newlines on each side and wraps onto an indented second line.
  EXPECT_NE(r.out.find("\n\n\n\nError: JMP_RATE_1 block -T.J1-:The JMP_VAL must be larger than\n"
                       "        (Rate * RateGroup(mS)).\n\n\n\n"),
            std::string::npos)
      << r.out;
}

TEST(StatefulBlocksRun, BooleanControlForcingAndAlarms) {
  load_template_table();
  workdir w;
  w.write("app.CDR",
          app(sources() +
              block("AO_FORCE", "F.AO", {{"IN", "S.R.A_NAME"}, {"FME", "*FALSE"}, {"TUNE", "*0.0"}}) +
              block("A_FORCE", "F.A", {{"IN", "S.R.A_NAME"}, {"FINH", "S.C.B_NAME"}, {"FMD", "S.B.B_NAME"},
                                       {"TUNE", "*5.0"}}) +
              "A_TUNE\nF.A.TUNE\n2 field count\n0.0\n100.0\n" +
              block("BO_FORCE", "F.BO", {{"IN", "S.B.B_NAME"}, {"TUNE", "*FALSE"}}) +
              block("B_FORCE", "F.B", {{"IN", "S.B.B_NAME"}, {"FINH", "S.C.B_NAME"}, {"FMD", "S.B.B_NAME"},
                                       {"TUNE", "*FALSE"}}) +
              block("B_CTL", "F.CTL", {{"AUTO_SP", "S.B.B_NAME"}, {"SET_MAN", "S.C.B_NAME"}}) +
              block("B_CTL_T", "F.CTLT", {{"AUTO_SP", "S.B.B_NAME"}, {"MODE_TGGL", "S.C.B_NAME"}, {"MAN_SP", "*FALSE"}}) +
              block("B_MON", "F.MON", {{"MON_SP", "S.B.B_NAME"}, {"TIME_1", "1.0"}, {"TIME_0", "1.0"}}) +
              block("B_ACTION", "F.ACT", {{"D_TIME", "2.0"}, {"ACT_Q", "S.I.I_NAME"}, {"IN_1", "S.B.B_NAME"}}) +
              block("B_ALARM", "F.AL", {{"IN", "S.B.B_NAME"}, {"DLY_TIME", "1.0"}, {"RST", "S.C.B_NAME"}})));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  std::string blk = w.read("tmp_blk.c");
  // The A_FORCE tune bounds of 0.0..100.0 give the upper clamp on tr1 seen here.
  EXPECT_NE(blk.find("      if (REAL_GTR(tr1,RC_100_0))\n         tr1 = RC_100_0;\n"), std::string::npos);
  // One of the forcing or alarm blocks codes a switch statement.
  EXPECT_NE(blk.find("   switch("), std::string::npos);
  EXPECT_EQ(w.compile_generated(), "");
}

TEST(StatefulBlocksRun, SampleAndTuneAndServiceInputs) {
  load_template_table();
  // SAMP_ITUNE uses the full 32-bit range for its limits, so at run time it skips the low clamp.
  const std::string blocks =
      sources() +
      block("SAMP_TUNE", "P.ST", {{"IN", "S.R.A_NAME"}, {"TUNE", "*20.0"}, {"LO_LIM", "0.0"}, {"HI_LIM", "50.0"},
                                  {"SAMPLE", "S.B.B_NAME"}}) +
      "A_TUNE\nP.ST.TUNE\n2 field count\n0.0\n100.0\n" +
      block("SAMP_ITUNE", "P.IT", {{"IN", "S.I.I_NAME"}, {"TUNE", "*7"}, {"LO_LIM", "-2147483648"},
                                   {"HI_LIM", "2147483647"}, {"SAMPLE", "S.B.B_NAME"}}) +
      "I_TUNE\nP.IT.TUNE\n2 field count\n0\n100\n" +
      block("SAMP_BTUNE", "P.BT", {{"IN", "S.B.B_NAME"}, {"TUNE", "*FALSE"}, {"SAMPLE", "S.B.B_NAME"}}) +
      block("QU_INPUTS", "P.Q", {{"IN_1", "*FALSE"}, {"DFLT_1", "TRUE"}}) +
      block("MOMNTARY_B", "P.M", {{"IN_1", "*FALSE"}});
  {
    workdir w;
    w.write("app.CDR", app(blocks));
    auto r = w.run({"app", "AUTORUN"});
    ASSERT_EQ(r.code, e2e::generic_end) << r.out;
    std::string init = w.read("tmp_init.c");
    // At start each sample-and-tune output is copied from its TUNE storage, followed by a trailing
    // comment naming both fields.
    EXPECT_NE(init.find("\n   " + storage_of(w, "P.ST.SAMP_TUNE") + " = " + storage_of(w, "P.ST.TUNE") +
                        ";   /* SAMP_TUNE.SAMP_TUNE = SAMP_TUNE.TUNE */\n"),
              std::string::npos);
    EXPECT_NE(init.find(";   /* SAMP_ITUNE.SAMP_ITUNE = SAMP_ITUNE.TUNE */\n"), std::string::npos);
    EXPECT_NE(init.find("   FieldBusUsed = FALSE;\n"), std::string::npos);
    std::string serv = w.read("tmp_serv.c");
    // Only the two tunable service inputs, one in QU_INPUTS and one in MOMNTARY_B, get tune hooks.
    EXPECT_EQ(count(serv, "   if(tune_addr == (ADDRESS)&"), 2);
    std::string blk = w.read("tmp_blk.c");
    EXPECT_NE(blk.find("if( 0x80000000 != 0x80000000){\n"), std::string::npos);
    EXPECT_EQ(w.compile_generated(), "");
  }
  {
    workdir w;
    // Adding one SAMP_TUNE with VOLATILE TRUE stops the whole run with exit 2, even though the
    // other blocks are valid.
    w.write("app.CDR", app(blocks + block("SAMP_TUNE", "P.VT", {{"TUNE", "*1.0"}, {"VOLATILE", "TRUE"}}) +
                           "A_TUNE\nP.VT.TUNE\n2 field count\n0.0\n9.0\n"));
    auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("Error on block: P.VT.  Do not use VOLATILE constant TRUE out of Pormath.\n"),
              std::string::npos)
        << r.out;
  }
}

}  // namespace
