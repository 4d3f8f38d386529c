// The edit sites, line edits, sweep edits and run judging that the seeded
// corpus tests share (edit_support.h).
#include <gtest/gtest.h>

#include <functional>
#include <map>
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

// The read check's plain values: a number inside the field's range and
// unlike the original, a real (shown by the name the reader gives it), a
// text, another value of an enumeration, another block of a reference's
// types, a link to the first boolean output with storage.
TEST(ReadCheck, PlainValueOfEachKind) {
  load_template_table();
  const std::vector<std::pair<std::string, std::string>> blocks{
      {"S.ADD_1", "ADD"}, {"S.SW", "B_SW"}, {"S.A", "A_2_RM"}, {"S.B", "A_2_RM"}};
  const auto none = [](const std::string&) { return true; };
  const auto value = [&](std::vector<std::string> type, const char* range, const std::string& original,
                         const std::function<bool(const std::string&)>& storage = nullptr) {
    fld_template f;
    f.type = std::move(type);
    f.range = range;
    const auto v = plain_value_of(&f, original, blocks, "S.A", storage ? storage : none);
    return v ? v->line + " " + v->token + " " + std::to_string(static_cast<int>(v->shown)) : std::string("none");
  };
  EXPECT_EQ(value({"I"}, "", "5"), "7919 7919 0");
  EXPECT_EQ(value({"I"}, "", "7919"), "7907 7907 0");
  EXPECT_EQ(value({"U"}, "(1 4)", "2"), "3 3 0");
  EXPECT_EQ(value({"I"}, "(0 1)", "0"), "1 1 0");
  EXPECT_EQ(value({"I"}, "(3 3)", "3"), "none");
  EXPECT_EQ(value({"T"}, "(0 2147483647)", ""), "7919 7919 0");
  EXPECT_EQ(value({"A"}, "", "1.0"), "12.375 RC_12_375 1");
  EXPECT_EQ(value({"A"}, "(0.0 2.0)", "1.0"), "1.25 RC_1_25 1");
  EXPECT_EQ(value({"C"}, "", "\"x\""), "\"zq7919\" zq7919 1");
  EXPECT_EQ(value({"F"}, "", "\"zq7919.c\""), "\"zq7907.c\" zq7907 1");
  EXPECT_EQ(value({"\"160\"", "\"80\"", "\"10\""}, "", "\"160\""), "\"80\" 80 0");
  EXPECT_EQ(value({"\"MSB\"", "\"LSB\""}, "", "\"MSB\""), "\"LSB\" LSB 1");
  EXPECT_EQ(value({"%A_2_RM"}, "", "S.A"), "S.B S_B 1");
  EXPECT_EQ(value({"%A_2_RM"}, "", "S.B"), "none");
  // A_2_RM's first boolean output with storage; none without storage.
  EXPECT_EQ(value({"B"}, "", "TRUE", [](const std::string& o) { return o != "S.SW.B_SW"; }),
            "S.A.MAXDIFF_AL S.A.MAXDIFF_AL 2");
  EXPECT_EQ(value({"B"}, "", "TRUE", [](const std::string&) { return false; }), "none");
}

// Where the read check finds a plain value in the generated files.
TEST(ReadCheck, FindsTheValueInTheFiles) {
  const std::map<std::string, std::string> files = comparable_files({
      {"tmp_blk.c", "   mr_i[3] = 7919;\n   x = 17919 + 7919.5 + 79190;\n   mr_b[12] = mr_b[1];\n"
                    "   s = \"zq7919\";\n/*** tmp_blk.c: Dec 14, 2026  21:07:19 ***/\n"},
      {"tmp_hdr.h", "#define RC_12_375        RC(    12.375, 0x000C6000)\n   y = RC_12_375;\n"},
      {"app.SYM", "  mr_b[12]   S.A.MAXDIFF_AL\n  mr_r[4]    S.A.A_2_RM\n"},
      {"tmp_init.c", "   {1,        2,         &mr_b[2224]},//_MASTER._SYS_INFO.SYS_ALM(2227)\n"},
      {"app 2026-12-14 21.07.19.sid", std::string("x\0 7919 1", 10)},
      {"app 2026-12-14 21.07.19.unzipped.sid", "<S Identifier=\"app 2026-12-14 21.07.19\"/>\n"},
  });
  EXPECT_EQ(occurrences(files, "7919", shown_by::number), 1u);
  EXPECT_EQ(occurrences(files, "21", shown_by::number), 0u);  // a time is no value
  EXPECT_EQ(occurrences(files, "RC_12_375", shown_by::text), 1u);
  EXPECT_EQ(occurrences(files, "zq7919", shown_by::text), 1u);
  EXPECT_EQ(occurrences(files, "mr_b[1]", shown_by::link), 1u);
  EXPECT_EQ(output_storages(files), (std::map<std::string, std::string>{{"S.A.MAXDIFF_AL", "mr_b[12]"},
                                                                         {"S.A.A_2_RM", "mr_r[4]"},
                                                                         {"_MASTER._SYS_INFO.SYS_ALM", "mr_b[2224]"}}));
  // The C differs in its code, not in its times or its real constants.
  std::map<std::string, std::string> other = {
      {"tmp_blk.c", "   mr_i[3] = 7919;\n   x = 17919 + 7919.5 + 79190;\n   mr_b[12] = mr_b[1];\n"
                    "   s = \"zq7919\";\n/*** tmp_blk.c: Dec 15, 2026  00:00:01 ***/\n"},
      {"tmp_hdr.h", "#define RC_1_5        RC(    1.5, 0x00018000)\n"
                    "#define RC_12_375        RC(    12.375, 0x000C6000)\n   y = RC_12_375;\n"},
      {"app.SYM", "  mr_b[12]   S.A.MAXDIFF_AL\n"},
      {"tmp_init.c", "   {1,        2,         &mr_b[2224]},//_MASTER._SYS_INFO.SYS_ALM(2227)\n"},
  };
  EXPECT_FALSE(c_files_differ(files, comparable_files(other)));
  other["tmp_blk.c"] += "   mr_i[4] = 1;\n";
  EXPECT_TRUE(c_files_differ(files, comparable_files(other)));
}

// The line a refusal names, by block, field and instance.
TEST(ReadCheck, TheLineARefusalNames) {
  std::vector<value_line> values(3);
  values[0].where = "S.IA.IN_1";
  values[1].where = "S.IA.IN_10";
  values[2].where = "S.IA.IN_2";
  EXPECT_EQ(refused_line("\n\nERROR:  S.IA.IN_10: is empty: the block's code needs a value\n\n", values), 1);
  EXPECT_EQ(refused_line("\n\nERROR:  S.IA.IN_1: '' is empty: the input needs a link or a value\n\n", values), 0);
  EXPECT_EQ(refused_line("\n\nERROR:  S.IA.RPT: has no entries: the block needs at least 1\n\n", values), -1);
}

// The applications with the most work go first, each to the shard with
// the least work so far.
TEST(SweepShards, SpreadTheWork) {
  EXPECT_EQ(shard_owners({5, 1, 4, 2, 3}, 2), (std::vector<int>{0, 0, 1, 0, 1}));
  EXPECT_EQ(shard_owners({0, 0, 7}, 3), (std::vector<int>{1, 1, 0}));
  EXPECT_TRUE(shard_owners({}, 6).empty());
}

}  // namespace
