// Moves between timed rate groups and the rewriting of connected inputs, in-process.
#include <gtest/gtest.h>

#include "pass_harness.h"

using app::block;
using app::name_block;
using app::rpt_block;

namespace {

using e2e::contains;

std::string move_function(const std::string& fast, const std::string& slow, const std::string& body) {
  return "\nvoid " + fast + slow + "_move_vals()\n/* Make up and down value moves between " + fast + " and " + slow +
         " rate groups.*/\n{\n" + body + "}\n\n";
}

}  // namespace

// S in group 10 is read by R1 and R2, both in group 160. Both readers share one download slot, so
// one assignment serves them.
TEST(Declarations, OneDownMoveServesEveryReaderOfTheSlowerGroup) {
  pass_run p;
  p.run(name_block("A_NAME", "S", "10", "1.0") + name_block("A_NAME", "R1", "160", "S.A_NAME") +
            name_block("A_NAME", "R2", "160", "S.A_NAME"),
        0);
  // The source field is rewritten to its own storage, and each reader's IN is rewritten to the
  // shared copy dn_r[0].
  EXPECT_EQ(pass_run::field("S.A_NAME")->value, "mr_r[0]");
  EXPECT_EQ(pass_run::field("R1.IN")->value, "dn_r[0]");
  EXPECT_EQ(pass_run::field("R2.IN")->value, "dn_r[0]");
  // One REAL slot and one REAL move are counted, and exactly one move is recorded between the
  // fastest and slowest used groups.
  EXPECT_EQ(dn_slots[VT_REAL], 1);
  EXPECT_EQ(download_moves[VT_REAL], 1);
  EXPECT_EQ(move_matrix[7][3], 1);
  EXPECT_EQ(rate_group_table[2].n_download, 1);
  EXPECT_EQ(rate_group_table[7].n_download, 0);
  EXPECT_EQ(rate_group_table[7].moves_done, 1);
  EXPECT_EQ(fastest_used_group, 7);
  EXPECT_EQ(slowest_used_group, 3);
  // Only the one pair that moved a value gets a written function, and the summary line counts its
  // one REAL download.
  std::string blk = p.text("tmp_blk.c");
  EXPECT_TRUE(contains(blk, move_function("_R10", "_R160", "  dn_r[0] = mr_r[0];\n"))) << blk;
  EXPECT_TRUE(contains(blk, "\n    /*** DOWNLOAD:   1 REAL ***/\n\n    /*** UPLOAD: ***/\n\n\n")) << blk;
  // The other pairs moved nothing: their functions are declared but not written.
  EXPECT_FALSE(contains(blk, "_R10_R20_move_vals")) << blk;
  // The header declares a move function for _R10 against every slower group, including those with
  // no moves. The scheduling flag is declared only for the pair that moved.
  std::string hdr = p.text("tmp_hdr.h");
  for (const char* slow : {"_R20", "_R40", "_R80", "_R160", "_RLL", "_RVLSPL"})
    EXPECT_TRUE(contains(hdr, std::string("extern void _R10") + slow + "_move_vals();\n")) << slow;
  EXPECT_TRUE(contains(hdr, "extern VLBOOLEAN sched_move_R10_R160;\n"));
  EXPECT_FALSE(contains(hdr, "sched_move_R10_R20"));
  // The flag is defined in tmp_rt_v.c and cleared in tmp_init.c, ahead of _SYS_INFO_S_PWD.
  EXPECT_TRUE(contains(p.text("tmp_rt_v.c"), "VLBOOLEAN sched_move_R10_R160;\n"));
  EXPECT_TRUE(contains(p.text("tmp_init.c"), "{\n   sched_move_R10_R160 = FALSE;\n   _SYS_INFO_S_PWD = FALSE;\n"));
}

// S sits in the slow group 160 and is read from two faster groups. Each reading group gets its own
// upload slot, which its readers share.
TEST(Declarations, UpMovesOnePerReadingGroup) {
  pass_run p;
  p.run(name_block("A_NAME", "S", "160", "1.0") + name_block("A_NAME", "A", "10", "S.A_NAME") +
            name_block("A_NAME", "B", "1", "S.A_NAME") + name_block("A_NAME", "C", "1", "S.A_NAME"),
        0);
  // _R1 (B, C) is placed first, then _R10 (A), then _R160 (S).
  EXPECT_EQ(pass_run::field("S.A_NAME")->value, "mr_r[3]");
  // B and C are both in group 1, so they read the same slot.
  EXPECT_EQ(pass_run::field("B.IN")->value, "up_r[0]");
  EXPECT_EQ(pass_run::field("C.IN")->value, "up_r[0]");
  EXPECT_EQ(pass_run::field("A.IN")->value, "up_r[1]");
  EXPECT_EQ(upload_moves[VT_REAL], 2);
  std::string blk = p.text("tmp_blk.c");
  // Both functions exist, and the one for _R1 comes before the one for _R10, in the same order in
  // which the groups were placed.
  size_t fast = blk.find(move_function("_R1", "_R160", "  up_r[0] = mr_r[3];\n"));
  size_t slow = blk.find(move_function("_R10", "_R160", "  up_r[1] = mr_r[3];\n"));
  EXPECT_NE(fast, std::string::npos) << blk;
  EXPECT_NE(slow, std::string::npos) << blk;
  EXPECT_LT(fast, slow);
  EXPECT_TRUE(contains(blk, "\n    /*** DOWNLOAD: ***/\n\n    /*** UPLOAD:   2 REAL ***/\n\n\n")) << blk;
  // The scheduling flags are cleared in that same group order.
  EXPECT_TRUE(contains(p.text("tmp_init.c"), "   sched_move_R1_R160 = FALSE;\n   sched_move_R10_R160 = FALSE;\n"));
}

// Time and string values move down by copying: a time value copies its sec and Usec members, and a
// string is copied with strcpy.
TEST(Declarations, TimeAndStringMovesAndReadersOfUntimedGroups) {
  pass_run p;
  p.run(name_block("T_NAME", "T", "10", "5") + name_block("T_NAME", "TR", "160", "T.T_NAME") +
            name_block("S_NAME", "S", "10", "abc") + name_block("S_NAME", "SR", "160", "S.S_NAME") +
            name_block("I_NAME", "LL", "LL", "1") + name_block("I_NAME", "IR", "10", "LL.I_NAME"),
        0);
  // The time and string readers get their own download arrays, dn_t and dn_c.
  EXPECT_EQ(pass_run::field("TR.IN")->value, "dn_t[0]");
  EXPECT_EQ(pass_run::field("SR.IN")->value, "dn_c[0]");
  // A reader of the LL group reads the value in place, although it is also copied up.
  const std::string ll = pass_run::field("LL.I_NAME")->value;
  EXPECT_EQ(pass_run::field("IR.IN")->value, ll);
  std::string blk = p.text("tmp_blk.c");
  // Within one function, the string copy is written before the time copy.
  EXPECT_TRUE(contains(blk, move_function("_R10", "_R160",
                                          "  strcpy(dn_c[0],mr_c[0]);\n"
                                          "  dn_t[0].sec = mr_t[0].sec;\n  dn_t[0].Usec = mr_t[0].Usec;\n")))
      << blk;
  // The up move copies the LL value from its storage name into up_i[0], even though IR does not
  // read up_i[0].
  EXPECT_TRUE(contains(blk, move_function("_R10", "_RLL", "  up_i[0] = " + ll + ";\n"))) << blk;
  // The download summary lists VLTIMER before STRNG.
  EXPECT_TRUE(contains(blk, "\n    /*** DOWNLOAD:   1 VLTIMER   1 STRNG ***/\n\n    /*** UPLOAD:   1 INTEGER ***/\n\n\n"))
      << blk;
}

// All four blocks share group 10, so nothing moves between groups.
TEST(Declarations, TemporariesAndSameGroupReadsAreDirect) {
  pass_run p;
  p.run(rpt_block("ADD", "A", "10", {"1.0", "2.0"}) + rpt_block("MULTIPLY", "M", "10", {"A.ADD", "A.ADD"}) +
            rpt_block("ADD", "B", "10", {"1.0", "2.0"}) + rpt_block("MULTIPLY", "N", "10", {"B.ADD", "3.0"}),
        2);
  // In this run, A.ADD (read twice by M) keeps mr_r storage, and both of M's inputs name it
  // directly.
  EXPECT_EQ(pass_run::field("A.ADD")->value, "mr_r[0]");
  EXPECT_EQ(pass_run::field("M.IN_1")->value, "mr_r[0]");
  EXPECT_EQ(pass_run::field("M.IN_2")->value, "mr_r[0]");
  // B.ADD (read once by N) is given a per-group temporary instead, and N's constant input becomes
  // the named constant RC_3_0.
  EXPECT_EQ(pass_run::field("B.ADD")->value, "temp_r_R10[0]");
  EXPECT_EQ(pass_run::field("N.IN_1")->value, "temp_r_R10[0]");
  EXPECT_EQ(pass_run::field("N.IN_2")->value, "RC_3_0");
  // Nothing moved: no function text, summaries without counts, move arrays of one element.
  std::string blk = p.text("tmp_blk.c");
  EXPECT_FALSE(contains(blk, "_move_vals()\n")) << blk;
  EXPECT_TRUE(contains(blk, "\n    /*** DOWNLOAD: ***/\n\n    /*** UPLOAD: ***/\n\n\n"));
  // With no moves, the move arrays are still initialised and declared, each with one element.
  std::string init = p.text("tmp_init.c");
  EXPECT_TRUE(contains(init, "   init_REAL_mem(up_r, 0, RC_0_0);\n")) << init;
  EXPECT_TRUE(contains(init, "   init_REAL_mem(dn_r, 1, RC_0_0);\n")) << init;
  EXPECT_TRUE(contains(init, "   zero_mem((char *)dn_c, sizeof(STRNG)*NUM_dn_c);\n")) << init;
  std::string hdr = p.text("tmp_hdr.h");
  EXPECT_TRUE(contains(hdr, "extern REAL    up_r[1];\n#define NUM_up_r 1\n")) << hdr;
  EXPECT_TRUE(contains(hdr, "extern struct time_event dn_t[1];\n#define NUM_dn_t 1\n")) << hdr;
}

// R.IN names S.RATEGRP, a field that has no storage, so the input takes that field's text, the
// quoted group name, instead of a storage name.
TEST(Declarations, InputOfAFieldWithoutStorageKeepsItsText) {
  pass_run p;
  p.run(name_block("A_NAME", "S", "10", "1.0") + name_block("A_NAME", "R", "10", "S.RATEGRP"), 0);
  EXPECT_EQ(pass_run::field("R.IN")->value, "\"10\"");
}

// For a field already holding a storage name, do_vlspl_dcl with true leaves the sequence-language
// name equal to that storage name.
TEST(Declarations, SequenceLanguageName) {
  ust_fld f;
  f.value = "mr_r[4]";
  do_vlspl_dcl(&f, true);
  EXPECT_EQ(f.vlsplnam(), "mr_r[4]");
}
