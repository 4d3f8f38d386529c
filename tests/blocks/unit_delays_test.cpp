/*
 * Tests the unit-delay and SFC_STEP generators: each block is read into a gen_fixture, given
 * storage and feeding outputs, then coded in two halves, a per-block pass and an end-of-task pass
 * run by unit_delay_task_end, and the C text they write is compared line by line. The delay slots
 * come from module-wide counters, one per value type, which every test resets through
 * counters_reset so its slot numbers start at 0. Most tests end by compiling the generated text
 * against kArrays, which declares the three slot arrays.
 */
#include <gtest/gtest.h>

#include <string>

#include "blocks/unit_delays.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "stateful_blocks_fixture.h"

namespace {

using sbt::block;

// Declarations of the real, boolean and integer slot arrays, ten slots each, that compile_check
// puts ahead of the generated text so its references to them compile.
const char* const kArrays = "REAL _zblock[10]; VLBOOLEAN _zblockb[10]; int _zblocki[10];";

// Resets the unit-delay counters on entry and on exit, so a test neither sees nor leaves slot
// counts from another.
struct counters_reset {
  counters_reset() { reset_unit_delay_counters(); }
  ~counters_reset() { reset_unit_delay_counters(); }
};

TEST(UnitDelays, SlotsFollowTheGroupsInCodingOrder) {
  counters_reset r;
  gen_fixture g;
  g.read(block("ZMINUS1", "A", {{"RATEGRP", "\"10\""}}) + block("ZMINUS1", "B", {{"RATEGRP", "\"10\""}}) +
         block("ZMINUS1", "C", {{"RATEGRP", "\"5\""}}));
  ust_block* a = g.block("A");
  ust_block* b = g.block("B");
  ust_block* c = g.block("C");
  sbt::feeds f;
  // Each block gets storage 10 * k and feeds from mr_r[k]: A is 10 and mr_r[1], B is 20 and
  // mr_r[2], C is 30 and mr_r[3].
  int k = 1;
  for (ust_block* x : {a, b, c}) {
    sbt::store(x, 10 * k);
    f.link(x, "FEEDBACK", "mr_r[" + std::to_string(k) + "]");
    ++k;
  }
  // The 5 ms group is coded first: its blocks, then its end pass; then the
  // 10 ms group.
  sbt::gen(c);
  EXPECT_TRUE(unit_delay_task_end(c));
  sbt::gen(a);
  sbt::gen(b);
  EXPECT_TRUE(unit_delay_task_end(a));
  EXPECT_TRUE(unit_delay_task_end(b));
  // Slots go out in call order, not name order: C, coded first, takes _zblock[0], then A takes 1
  // and B takes 2, and each end pass copies its slot back into the block's own storage.
  EXPECT_EQ(g.code(),
            "_zblock[0] = mr_r[3];\n"
            " mr_r[30] = _zblock[0];\n"
            "_zblock[1] = mr_r[1];\n"
            "_zblock[2] = mr_r[2];\n"
            " mr_r[10] = _zblock[1];\n"
            " mr_r[20] = _zblock[2];\n");
  // All three delays are real, so only the real counters move, and every stored slot was also
  // restored.
  EXPECT_EQ(zblock_count_r, 3);
  EXPECT_EQ(zblock_restore_r, 3);
  EXPECT_EQ(zblock_count_b, 0);
  EXPECT_EQ(zblock_count_i, 0);
  EXPECT_EQ(g.compile_check(kArrays), "");
}

TEST(UnitDelays, RealRestoreGuardsOnFloatingPointPlatforms) {
  struct {
    bool simulate;
    std::string restore;
  } cases[] = {
      {false, " mr_r[10] = _zblock[0];\n"},
      {true, "if (_finite(_zblock[0]) == FALSE)\n mr_r[10] = RC_0_0;\nelse\n mr_r[10] = _zblock[0];\n"},
  };
  for (const auto& c : cases) {
    counters_reset r;
    gen_fixture g;
    g.read(block("ZMINUS1", "A"));
    // simulate_mode is a global that changes the restore text; it is set only around the one call
    // that generates.
    simulate_mode = c.simulate;
    ust_block* a = g.block("A");
    sbt::store(a, 10);
    // Only the end half is run here, and its restore still reads slot 0 of the real array.
    gen_zminus1_task_end(a);
    // Cleared before the checks, so a failed expectation does not leave simulation on for later
    // tests.
    simulate_mode = false;
    EXPECT_EQ(g.code(), c.restore);
    EXPECT_EQ(g.compile_check(kArrays), "");
  }
}

TEST(UnitDelays, BooleanAndIntegerDelays) {
  counters_reset r;
  gen_fixture g;
  // Boolean, integer and real delays mixed, to show that each type numbers its own array from 0.
  g.read(block("ZMINUS1_B", "B1") + block("ZMINUS1_I", "I1") + block("ZMINUS1_B", "B2") + block("ZMINUS1", "R1"));
  sbt::feeds f;
  const char* names[] = {"B1", "I1", "B2", "R1"};
  const char* feeds[] = {"mr_b[1]", "mr_i[2]", "mr_b[3]", "mr_r[4]"};
  for (int i = 0; i < 4; ++i) {
    ust_block* x = g.block(names[i]);
    sbt::store(x, 10 * (i + 1));
    f.link(x, "FEEDBACK", feeds[i]);
    sbt::gen(x);
  }
  for (const char* n : names) EXPECT_TRUE(unit_delay_task_end(g.block(n)));
  // B1 and B2 take _zblockb[0] and [1] while I1 and R1 each take slot 0 of their own arrays; only
  // the real restore line starts with a space.
  EXPECT_EQ(g.code(),
            "_zblockb[0] = mr_b[1];\n"
            "_zblocki[0] = mr_i[2];\n"
            "_zblockb[1] = mr_b[3];\n"
            "_zblock[0] = mr_r[4];\n"
            "mr_b[10] = _zblockb[0];\n"
            "mr_i[20] = _zblocki[0];\n"
            "mr_b[30] = _zblockb[1];\n"
            " mr_r[40] = _zblock[0];\n");
  EXPECT_EQ(zblock_count_b, 2);
  EXPECT_EQ(zblock_count_i, 1);
  EXPECT_EQ(zblock_count_r, 1);
  EXPECT_EQ(g.compile_check(kArrays), "");
}

TEST(UnitDelays, OtherTypesHaveNoEndHalf) {
  gen_fixture g;
  g.read(block("LATCH", "L1"));
  // A block that is not a unit delay returns false and writes nothing, so callers can pass any
  // block to unit_delay_task_end.
  EXPECT_FALSE(unit_delay_task_end(g.block("L1")));
  EXPECT_EQ(g.code(), "");
}

// SFC_STEP slots from 50: SFC_STEP 50, ACTIVETIME 51, TRAN_1 52, TRAN_2 53,
// TRAN_3 54, TRAN_INT 55.
TEST(SfcStep, StepLogicAndEndHalf) {
  gen_fixture g;
  // RPTs gives two SF_SEL inputs and RPTt three T_COND inputs; the INIT value is lower case, so
  // the match is not case-sensitive.
  g.read(block("SFC_STEP", "S1", {{"INIT", "\"active\""}}, {{"RPTs", 2}, {"RPTt", 3}}));
  ust_block* s = g.block("S1");
  sbt::store(s, 50);
  sbt::feeds f;
  f.link(s, "SF_SEL_1", "mr_b[1]");
  f.link(s, "SF_SEL_2", "mr_b[2]");
  f.link(s, "T_COND_1", "mr_b[3]");
  f.link(s, "T_COND_2", "mr_b[4]");
  f.link(s, "T_COND_3", "mr_b[5]");
  // One pass writes the initial state into tmp_init.c and the step logic into the per-cycle code.
  sbt::gen(s);
  EXPECT_EQ(g.file("tmp_init.c"), "   mr_b[50] = TRUE;\n");
  EXPECT_EQ(g.code(),
            "   if (mr_b[50] == TRUE)\n"
            "      {\n"
            "      if (mr_b[3] == TRUE)\n"
            "         {\n"
            "         mr_b[55] = FALSE;\n"
            "         mr_b[52] = TRUE;\n"
            "         mr_b[53] = FALSE;\n"
            "         mr_b[54] = FALSE;\n"
            "         }\n"
            "      else if (mr_b[4] == TRUE)\n"
            "         {\n"
            "         mr_b[55] = FALSE;\n"
            "         mr_b[52] = FALSE;\n"
            "         mr_b[53] = TRUE;\n"
            "         mr_b[54] = FALSE;\n"
            "         }\n"
            "      else if (mr_b[5] == TRUE)\n"
            "         {\n"
            "         mr_b[55] = FALSE;\n"
            "         mr_b[52] = FALSE;\n"
            "         mr_b[53] = FALSE;\n"
            "         mr_b[54] = TRUE;\n"
            "         }\n"
            "      else\n"
            "         {\n"
            "         mr_b[55] = TRUE;\n"
            "         mr_b[52] = FALSE;\n"
            "         mr_b[53] = FALSE;\n"
            "         mr_b[54] = FALSE;\n"
            "         }\n"
            "      }\n"
            "   else\n"
            "      {\n"
            "      mr_b[55] = FALSE;\n"
            "      mr_b[52] = FALSE;\n"
            "      mr_b[53] = FALSE;\n"
            "      mr_b[54] = FALSE;\n"
            "      }\n"
            "   /* Update ACTIVETIME output */\n"
            "   if(mr_b[50] == TRUE)\n"
            "      mr_r[51] = REAL_ADD(mr_r[51],RC_0_01);\n"
            "   else\n"
            "      mr_r[51] = RC_0_0;\n"
            "\n");
  // Cleared so that only the end half is compared below.
  g.clear();
  EXPECT_TRUE(unit_delay_task_end(s));
  // The end half makes the step active again when it stayed (mr_b[55]) or when any SF_SEL input is
  // true.
  EXPECT_EQ(g.code(), "   mr_b[50] =\n        (  mr_b[55]\n        || mr_b[1]\n        || mr_b[2]);\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(SfcStep, InitialState) {
  struct {
    const char* init;
    const char* line;
  } cases[] = {{"\"ACTIVE\"", "   mr_b[50] = TRUE;\n"},
               {"\"Active\"", "   mr_b[50] = TRUE;\n"},
               {"\"INACTIVE\"", "   mr_b[50] = FALSE;\n"},
               {"ACTIVE", "   mr_b[50] = FALSE;\n"}};  // the choice is written quoted
  // An INIT that is not written quoted does not match ACTIVE and leaves the step inactive.
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block("SFC_STEP", "S1", {{"INIT", c.init}}));
    ust_block* s = g.block("S1");
    sbt::store(s, 50);
    sbt::gen(s);
    // On failure the message shows the INIT text as the reader stored it.
    EXPECT_EQ(g.file("tmp_init.c"), c.line) << c.init << " read as " << sbt::field(s, "INIT").value;
  }
}

}  // namespace
