// End-to-end runs: the execution order of the rate groups and the loop report.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_builder.h"
#include "e2e.h"

using app::block;
using app::name_block;
using e2e::workdir;

namespace {

using e2e::contains;

// The order listing of one group as tmp_blk.c holds it.
std::string group_listing(const std::string& group, const std::vector<std::pair<std::string, std::string>>& blocks) {
  // Builds one group's header line, then one "blkname = ... blockkind = ..." line per pair in the
  // order given. The vector's order is therefore the execution order a test expects.
  std::string s = "\nBlock exec order list for rate group " + group + "\n\n";
  for (const auto& [name, type] : blocks) s += "blkname = " + name + " blockkind = " + type + "\n";
  return s;
}

// The exact text printed when an algebraic loop is found. The tests match it verbatim, followed by
// the exit-255 error line.
const char* const loop_message =
    "\n\n\n\n\n\n"
    "  A loop in the application program has been detected.\n"
    "\n  If a loop is necessary it must be manually broken\n"
    "  by using one of the loop breaker blocks \n"
    "  ZMINUS1 or B_ZMINUS1.  All PID blocks\n"
    "  have an automatic loop breaker function with the \n"
    "  FEEDBACK inputs.  If a block is looped back\n"
    "  directly to itself, the loop is automatically broken\n"
    "  after the output and before the input."
    "\n\n\n"
    "  CHECK \"info\" file for loop information!";

// A ZMINUS1 block in group 10 whose FEEDBACK input reads in. The tests use it to break loops and
// to check pinned placement.
std::string zminus1(const std::string& name, const std::string& in) {
  return block("ZMINUS1", name, {{"RATEGRP", "\"10\""}, {"FEEDBACK", in}});
}

}  // namespace

// Every arrangement of the three blocks in the file must give the same order: C_1, then B_1, then
// A_1.
TEST(ExecOrder, ProducersComeFirstInAnyFileOrder) {
  // C_1 feeds B_1, which feeds A_1: name order is the reverse of producer order.
  std::vector<std::string> blocks = {name_block("A_NAME", "A_1", "10", "B_1.A_NAME"),
                                     name_block("A_NAME", "B_1", "10", "C_1.A_NAME"),
                                     name_block("A_NAME", "C_1", "10", "1.5")};
  // perm starts sorted, so next_permutation visits all six arrangements before it returns false.
  std::vector<int> perm = {0, 1, 2};
  do {
    // A fresh folder for each arrangement keeps output from an earlier run from satisfying the
    // checks.
    workdir w;
    std::string body;
    for (int i : perm) body += blocks[static_cast<size_t>(i)];
    w.write("app.CDR", app::file(body));
    w.write("app.qelsid", "");
    auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, e2e::generic_end) << r.out;
    // The full listing expected in tmp_blk.c: the _R10 group, then the _RNone group holding the
    // SYS_INFO block, all inside one C comment.
    const std::string want =
        "\n     /* Block exec order list for rate groups \n\n" +
        group_listing("_R10", {{"C_1", "A_NAME"}, {"B_1", "A_NAME"}, {"A_1", "A_NAME"}}) +
        group_listing("_RNone", {{"_MASTER._SYS_INFO", "SYS_INFO"}}) +
        "\n     end of exec order list for rate groups */\n\n";
    EXPECT_TRUE(contains(w.read("tmp_blk.c"), want)) << w.read("tmp_blk.c");
    // info holds the same listing, but its opening line has four spaces of indent instead of five.
    EXPECT_TRUE(contains(w.read("info"), "\n    /* Block exec order list for rate groups \n\n" +
                                             group_listing("_R10", {{"C_1", "A_NAME"}, {"B_1", "A_NAME"}, {"A_1", "A_NAME"}})))
        << w.read("info");
  } while (std::next_permutation(perm.begin(), perm.end()));
}

// CAN_READ blocks go first and ZMINUS1 and CAN_WRITE blocks go last, whatever their file order or
// data flow. Several CAN_READ blocks come out in reverse file order, and a chain made only of unit
// delays keeps its file order.
TEST(ExecOrder, PinnedTypes) {
  struct {
    const char* what;
    std::string body;
    std::vector<std::pair<std::string, std::string>> order;
  } cases[] = {
      {"CAN_READ first, ZMINUS1 and CAN_WRITE last",
       zminus1("A0", "M.A_NAME") + block("CAN_WRITE", "A1", {{"RATEGRP", "\"10\""}}) +
           name_block("A_NAME", "M", "10", "1.0") + block("CAN_READ", "Z9", {{"RATEGRP", "\"10\""}}),
       {{"Z9", "CAN_READ"}, {"M", "A_NAME"}, {"A0", "ZMINUS1"}, {"A1", "CAN_WRITE"}}},
      {"one CAN_READ and one CAN_WRITE",
       block("CAN_WRITE", "A", {{"RATEGRP", "\"10\""}}) + block("CAN_READ", "B", {{"RATEGRP", "\"10\""}}),
       {{"B", "CAN_READ"}, {"A", "CAN_WRITE"}}},
      {"several CAN_READ blocks end up in reverse order",
       block("CAN_READ", "R1", {{"RATEGRP", "\"10\""}}) + name_block("A_NAME", "M", "10", "1.0") +
           block("CAN_READ", "R2", {{"RATEGRP", "\"10\""}}) + block("CAN_READ", "R3", {{"RATEGRP", "\"10\""}}),
       {{"R3", "CAN_READ"}, {"R2", "CAN_READ"}, {"R1", "CAN_READ"}, {"M", "A_NAME"}}},
      {"only unit delays keep their order",
       zminus1("Z1", "1.0") + zminus1("Z2", "Z1.ZMINUS1") + zminus1("Z3", "Z2.ZMINUS1"),
       {{"Z1", "ZMINUS1"}, {"Z2", "ZMINUS1"}, {"Z3", "ZMINUS1"}}},
  };
  for (const auto& c : cases) {
    workdir w;
    w.write("app.CDR", app::file(c.body));
    w.write("app.qelsid", "");
    w.run({"app", "AUTORUN"});
    std::string blk = w.read("tmp_blk.c");
    // Appending the _RNone header makes the match require that _R10 holds exactly these blocks,
    // with nothing after them.
    EXPECT_TRUE(contains(blk, group_listing("_R10", c.order) + "\nBlock exec order list for rate group _RNone\n"))
        << c.what << "\n"
        << blk;
  }
}

// In each case the run exits with 255 and prints the loop message. info reports the loop members
// starting from B, for example B, C, A for the ring of three.
TEST(ExecOrder, AlgebraicLoops) {
  struct {
    const char* what;
    std::string body;
    std::string info;  // the loop report in info
  } cases[] = {
      {"two blocks", name_block("A_NAME", "A", "10", "B.A_NAME") + name_block("A_NAME", "B", "10", "A.A_NAME"),
       "\nNew Loop\nblkname = B blockkind = A_NAME\nblkname = A blockkind = A_NAME\n"},
      {"a ring of three",
       name_block("A_NAME", "A", "10", "C.A_NAME") + name_block("A_NAME", "B", "10", "A.A_NAME") +
           name_block("A_NAME", "C", "10", "B.A_NAME"),
       "\nNew Loop\nblkname = B blockkind = A_NAME\nblkname = C blockkind = A_NAME\nblkname = A blockkind = A_NAME\n"},
  };
  for (const auto& c : cases) {
    workdir w;
    w.write("app.CDR", app::file(c.body));
    w.write("app.qelsid", "");
    auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 255) << c.what << r.out;
    EXPECT_TRUE(contains(r.out, std::string(loop_message) + "\n\n\nERROR:  Coder Error Exit Number = 255\n\n"))
        << c.what << r.out;
    std::string info = w.read("info");
    EXPECT_TRUE(contains(info, c.info)) << c.what << "\n" << info;
    // A run stopped by a loop writes no execution-order listing to info.
    EXPECT_FALSE(contains(info, "Block exec order list for rate group")) << c.what;
    // Scratch files are removed on this error path too.
    EXPECT_TRUE(w.scratch_files().empty());
  }
}

// A loop closed through a unit delay, a PID FEEDBACK input or a block reading its own output is
// not reported, and ordering still follows the undelayed flow. For example, A runs before Z,
// because Z's output reaches A only as a delayed value.
TEST(ExecOrder, BrokenLoopsAreNoLoops) {
  struct {
    const char* what;
    std::string body;
    std::vector<std::pair<std::string, std::string>> order;
  } cases[] = {
      {"a unit delay", name_block("A_NAME", "A", "10", "Z.ZMINUS1") + zminus1("Z", "A.A_NAME"),
       {{"A", "A_NAME"}, {"Z", "ZMINUS1"}}},
      {"a PID feedback",
       block("PID_2", "P", {{"RATEGRP", "\"10\""}, {"PROP_GN", "1.0"}, {"INT_GN", "1.0"}, {"S_D_R", "1.0"},
                            {"PROC", "1.0"}, {"SP", "1.0"}, {"FEEDBACK", "A.A_NAME"}}) +
           name_block("A_NAME", "A", "10", "P.PID_2"),
       {{"P", "PID_2"}, {"A", "A_NAME"}}},
      {"a block reading itself",
       block("LAG", "L", {{"RATEGRP", "\"10\""}, {"LAG_TAU", "1.0"}, {"IN", "L.LAG"}}) +
           name_block("A_NAME", "A", "10", "L.LAG"),
       {{"L", "LAG"}, {"A", "A_NAME"}}},
  };
  for (const auto& c : cases) {
    workdir w;
    w.write("app.CDR", app::file(c.body));
    w.write("app.qelsid", "");
    auto r = w.run({"app", "AUTORUN"});
    // Each case must produce neither the console loop message nor a "New Loop" entry in info.
    EXPECT_FALSE(contains(r.out, "A loop in the application program has been detected.")) << c.what << r.out;
    EXPECT_FALSE(contains(w.read("info"), "New Loop")) << c.what;
    EXPECT_TRUE(contains(w.read("tmp_blk.c"), group_listing("_R10", c.order))) << c.what << "\n" << w.read("tmp_blk.c");
  }
}
