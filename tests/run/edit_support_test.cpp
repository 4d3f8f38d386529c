// The edit sites, line edits, sweep edits and run judging that the seeded
// corpus tests share (edit_support.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/templates.h"
#include "edit_support.h"

namespace {

using namespace run_corpus;

const char* const header = "%% QEL 3.11%% 09/22/16 17:01:18\nEND_HDR_INFO\n";

// An ADD of two inputs (a repeat group) and a B_SW whose control is linked.
std::vector<std::string> small_app() {
  return split_lines(std::string(header) +
                     "!1 sheet\nADD\nS.ADD_1\n4 field count; Block ID = 17\n\"10\"\nTRUE\n2\n2.0\n2\n1.5\nEND_REPEAT\n"
                     "B_SW\nS.SW\n5 field count\n\"10\"\nS.ADD_1.ALM\nTRUE\nFALSE\n");
}

// The walker finds the value lines of a block, inside repeat groups too, and
// nothing of the header, type, name, count and END_REPEAT lines; it finds
// each repeat group with its count and END_REPEAT lines.
TEST(EditSites, ListTheValueLinesAndTheGroups) {
  load_template_table();
  const std::vector<std::string> lines = small_app();
  line_walker w(lines);
  std::vector<std::string> got;
  for (const auto& x : w.walk()) got.push_back(std::to_string(x.index) + " " + x.where);
  EXPECT_EQ(got, (std::vector<std::string>{"6 S.ADD_1.RATEGRP", "7 S.ADD_1.B_ENABLE", "9 S.ADD_1.IN_1",
                                           "11 S.ADD_1.IN_2", "16 S.SW.RATEGRP", "17 S.SW.CTRL", "18 S.SW.NC",
                                           "19 S.SW.NO"}));
  ASSERT_EQ(w.groups().size(), 1u);
  const group_site& g = w.groups()[0];
  EXPECT_EQ(g.where, "S.ADD_1.RPT");
  EXPECT_EQ(g.count_line, 8u);
  EXPECT_EQ(g.end_line, 12u);
  EXPECT_EQ(g.values, (std::vector<size_t>{9, 11}));
  EXPECT_EQ(g.block, "S.ADD_1");
}

TEST(LineEdits, ReplaceARangeOfLines) {
  const std::vector<std::string> lines{"a", "b", "c", "d"};
  EXPECT_EQ(with_line(lines, 1, "B"), "a\nB\nc\nd\n");
  EXPECT_EQ(with_edit(lines, {1, 3, {"x"}}), "a\nx\nd\n");
  EXPECT_EQ(with_edit(lines, {1, 1, {"x", "y"}}), "a\nx\ny\nb\nc\nd\n");
  EXPECT_EQ(with_edit(lines, {4, 4, {"e"}}), "a\nb\nc\nd\ne\n");
}

// Every kind of sweep edit of the small application, as the text it makes.
TEST(SweepEdits, EveryEditOfEachKind) {
  load_template_table();
  const std::vector<std::string> lines = small_app();
  auto edits = [&](sweep_kind k) {
    std::vector<std::string> v;
    for (const sweep_edit& e : sweep_edits(lines, k)) {
      const std::vector<std::string> after = split_lines(with_edit(lines, e.edit));
      std::string changed;
      for (size_t i = 6; i < after.size(); ++i) changed += after[i] + "|";
      v.push_back(e.where + " " + changed);
    }
    return v;
  };
  // B_SW's control and sides are inputs; ADD's enable is one too.
  EXPECT_EQ(edits(sweep_kind::false_input),
            (std::vector<std::string>{
                "S.ADD_1.B_ENABLE \"10\"|FALSE|2|2.0|2|1.5|END_REPEAT|B_SW|S.SW|5 field count|\"10\"|S.ADD_1.ALM|TRUE|FALSE|",
                "S.SW.CTRL \"10\"|TRUE|2|2.0|2|1.5|END_REPEAT|B_SW|S.SW|5 field count|\"10\"|FALSE|TRUE|FALSE|",
                "S.SW.NC \"10\"|TRUE|2|2.0|2|1.5|END_REPEAT|B_SW|S.SW|5 field count|\"10\"|S.ADD_1.ALM|FALSE|FALSE|"}));
  EXPECT_EQ(edits(sweep_kind::empty_value).size(), 8u);
  EXPECT_EQ(edits(sweep_kind::empty_list),
            (std::vector<std::string>{
                "S.ADD_1.RPT \"10\"|TRUE|0||END_REPEAT|B_SW|S.SW|5 field count|\"10\"|S.ADD_1.ALM|TRUE|FALSE|"}));
  EXPECT_EQ(edits(sweep_kind::emptied_list),
            (std::vector<std::string>{
                "S.ADD_1.RPT \"10\"|TRUE|2||2||END_REPEAT|B_SW|S.SW|5 field count|\"10\"|S.ADD_1.ALM|TRUE|FALSE|"}));
  // A list written with no entries is no list to empty again.
  std::vector<std::string> empty = lines;
  empty[8] = "0";
  empty.erase(empty.begin() + 10, empty.begin() + 12);
  empty[9] = "";
  EXPECT_TRUE(sweep_edits(empty, sweep_kind::empty_list).empty());
}

// Integers with a template range go one past each end; a range from 1 up
// also gets -1 and the least 32-bit integer.
TEST(SweepEdits, OutOfRangeValues) {
  load_template_table();
  const std::vector<std::string> lines = split_lines(
      std::string(header) + "I_SW\nS.I\n5 field count\n\"10\"\nTRUE\n1\n2\n");
  for (const sweep_edit& e : sweep_edits(lines, sweep_kind::out_of_range)) ADD_FAILURE() << "no range: " << e.where;
  fld_template f;
  f.type = {"I"};
  long long lo = 0, hi = 0;
  f.range = "(1 50)";
  ASSERT_TRUE(template_range(&f, lo, hi));
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 50);
  f.range = "";
  EXPECT_FALSE(template_range(&f, lo, hi));
}

// How the sweeps judge a run that did not end with 0.
TEST(SweepJudge, TakesRefusalsThatNameTheBlock) {
  auto run = [](int code, const std::string& out) { return e2e::result{code, out}; };
  const std::string exit2 = "\n\nERROR:  Coder Error Exit Number = 2\n";
  EXPECT_EQ(sweep_refusal_fault(run(2, "\n\nERROR:  S.SW.CTRL: '' is empty\n" + exit2), "S.SW"), "");
  EXPECT_EQ(sweep_refusal_fault(run(2, "\n\nError:  Block S.SW of type B_SW: ...\n" + exit2), "S.SW"), "");
  EXPECT_NE(sweep_refusal_fault(run(2, "\n\nERROR:  S.OTHER.X: '' is empty\n" + exit2), "S.SW"), "");
  // By its C name, in a warning, or in a refusal of the coder's that names no block.
  EXPECT_EQ(sweep_refusal_fault(run(2, "ERROR:In S_SW_11 block ID 3 not found\n" + exit2), "S.SW"), "");
  EXPECT_NE(sweep_refusal_fault(run(2, "ERROR:In S_SW2_11 block ID 3 not found\n" + exit2), "S.SW"), "");
  EXPECT_EQ(sweep_refusal_fault(run(2, "WARNING:  When using CUSTOM_NTW block CAN_READ - S.SW\n" + exit2), "S.SW"), "");
  EXPECT_EQ(sweep_refusal_fault(run(2, "ERROR:  Invalid channel number in CAN_PORT.\n" + exit2), "S.SW"), "");
  EXPECT_NE(sweep_refusal_fault(run(2, exit2), "S.SW"), "");
  EXPECT_EQ(sweep_refusal_fault(run(2, "The ANALOG_1 input for block S.SW is blank\n" + exit2), "S.SW"), "");
  // The block that reads the edited one may be the one named.
  EXPECT_EQ(sweep_refusal_fault(run(2, "\n\nERROR:S.READER Not found in Parent.\n" + exit2), "S.SW", {"S.READER"}), "");
  EXPECT_EQ(sweep_refusal_fault(run(255, "Reading Application file ....Bad Rate Group >  < encountered!\n"
                                         "ERROR:  Coder Error Exit Number = 255\n"),
                                "S.SW"),
            "");
  EXPECT_NE(sweep_refusal_fault(run(2, "Building the generated application\nS.SW\n" + exit2), "S.SW"), "");
  EXPECT_EQ(sweep_refusal_fault(run(4, "\nERROR:  Coder Error Exit Number = 4\n"), "S.SW"), "");
  EXPECT_EQ(sweep_refusal_fault(
                run(255, "  A loop in the application program has been detected.\nERROR:  Coder Error Exit Number = 255\n"),
                "S.SW"),
            "");
  EXPECT_NE(sweep_refusal_fault(run(255, "Error 1 in reorder_blocks\nERROR:  Coder Error Exit Number = 255\n"), "S.SW"),
            "");
  EXPECT_NE(sweep_refusal_fault(run(139, ""), "S.SW"), "");
}

// The applications with the most work go first, each to the shard with
// the least work so far.
TEST(SweepShards, SpreadTheWork) {
  EXPECT_EQ(shard_owners({5, 1, 4, 2, 3}, 2), (std::vector<int>{0, 0, 1, 0, 1}));
  EXPECT_EQ(shard_owners({0, 0, 7}, 3), (std::vector<int>{1, 1, 0}));
  EXPECT_TRUE(shard_owners({}, 6).empty());
}

}  // namespace
