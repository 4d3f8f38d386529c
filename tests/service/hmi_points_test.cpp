// The HMI point list: the two sorts with their duplicate and gap checks, the
// aliases and the security rows.
#include <gtest/gtest.h>

#include "gen_fixture.h"
#include "service/hmi_points.h"

namespace {

using e2e::contains;

// A code of -1 means the sort did not end the run.
struct sort_result {
  int code = -1;
  std::string out;
  std::vector<hmi_point> list;
};

// Points named P<i> on items I<i>, with the given orders, sorted as build_sid does.
sort_result sort_points(const std::vector<std::pair<std::string, int>>& points) {
  reset_hmi_points();
  for (const auto& [item, order] : points) {
    // Each point gets item `item`, name "H_" + item and the given order. Any nonzero order
    // switches the sort to ordered mode.
    hmi_point_list.push_back({item, "H_" + item, order});
    if (order != 0) hmi_points_ordered = true;
  }
  sort_result r;
  testing::internal::CaptureStdout();
  r.code = gen_fixture::exit_code_of([] {
    if (hmi_points_ordered)
      sort_hmi_points_by_order();
    else
      sort_hmi_points_by_name(0);
  });
  r.out = testing::internal::GetCapturedStdout();
  r.list = hmi_point_list;
  // The global list is cleared again, so no points carry over to the next case.
  reset_hmi_points();
  return r;
}

// Lists the points in order as "item:order ", for easy comparison.
std::string sequence(const std::vector<hmi_point>& list) {
  std::string s;
  for (const auto& p : list) s += p.item + ":" + std::to_string(p.order) + " ";
  return s;
}

}  // namespace

TEST(HmiPoints, SortedByOrderThenByName) {
  struct {
    std::vector<std::pair<std::string, int>> in;
    std::string want;
  } cases[] = {
      {{{"c", 0}, {"b", 0}, {"a", 0}}, "a:0 b:0 c:0 "},
      {{{"x", 2}, {"y", 1}, {"d", 0}, {"c", 0}}, "y:1 x:2 c:0 d:0 "},
      // The second sequence (ORDER + 100000) runs 1, 2, ... again after the first.
      {{{"s2", 100002}, {"p1", 1}, {"s1", 100001}, {"z", 0}}, "p1:1 s1:1 s2:2 z:0 "},
      // Names compare byte by byte; a prefix comes first.
      {{{"AB", 0}, {"A", 0}, {"A.B", 0}}, "A:0 A.B:0 AB:0 "},
  };
  for (const auto& c : cases) {
    sort_result r = sort_points(c.in);
    EXPECT_EQ(r.code, -1) << r.out;
    EXPECT_EQ(sequence(r.list), c.want);
  }
}

TEST(HmiPoints, DuplicateAndMissingOrdersEndTheRun) {
  struct {
    std::vector<std::pair<std::string, int>> in;
    std::vector<std::string> lines;
  } cases[] = {
      {{{"a", 1}, {"b", 2}, {"c", 4}},
       {"ERROR:  No Gaps are allowed in the hmi point order:\n", "GAP IN ORDER: H_b has an order value of 2 .\n",
        "              H_c has an order value of 4.\n"}},
      {{{"a", 1}, {"c", 3}}, {"GAP IN ORDER: H_a has an order value of 1 .\n", "H_c has an order value of 3.\n"}},
      {{{"a", 2}},
       {"GAP IN ORDER: The following hmi_pt contains the lowest order number\n",
        "GAP IN ORDER: in the application and it is not 1 .\n", "              H_a has an order value of 2.\n"}},
      {{{"a", 1}, {"b", 1}}, {"ERROR:  Duplicate ORDER on HMI blocks coming from:\n", "a and b.\n"}},
      // The duplicate is reported before the gap of the same point.
      {{{"a", 2}, {"b", 2}}, {"Duplicate ORDER"}},
  };
  for (const auto& c : cases) {
    sort_result r = sort_points(c.in);
    EXPECT_EQ(r.code, 2) << r.out;
    for (const auto& l : c.lines) EXPECT_TRUE(contains(r.out, l)) << l << "\n" << r.out;
  }
}

TEST(HmiPoints, AliasesAndPasswordRows) {
  gen_fixture g;
  g.read(gen_test::template_block("HMI_PT", "H.P", {{"RD_SEC", "3"}}) +
         gen_test::template_block("HMI_PT", "H.Q", {{"RD_SEC", "5"}}) +
         gen_test::template_block("HMI_ENUM", "H.E", {}) +
         gen_test::template_block("PASSWORD", "S.P1", {{"PWD_LEVEL", "1"}, {"PWD_VAL", "\"4321\""}}) +
         gen_test::template_block("PASSWORD", "S.P2", {{"PWD_LEVEL", "2"}, {"PWD_VAL", "77"}}));
  ust_fld value;
  // Each alias raises the value's HMI index to the highest RD_SEC seen. H.E has none, so the index
  // stays at 3.
  note_hmi_alias(&value, g.block("H.P"));
  note_hmi_alias(&value, g.block("H.E"));  // no read level
  EXPECT_EQ(value.hmi_index(), 3);
  note_hmi_alias(&value, g.block("H.Q"));  // the highest level wins
  EXPECT_EQ(value.hmi_index(), 5);
  EXPECT_TRUE(value.hmi_added());
  value.flags = 2;  // a tunable takes one alias only
  testing::internal::CaptureStdout();
  EXPECT_EQ(gen_fixture::exit_code_of([&] { note_hmi_alias(&value, g.block("H.P")); }), 2);
  EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), "ERROR:  A duplicate alias has been detected"));

  // Each PASSWORD block writes a row of {level, value}, with the quotes of "4321" removed.
  for_each_block_of_type(block_tree, "PASSWORD", gen_password_row, nullptr);
  EXPECT_TRUE(contains(g.file("tmp_init.c"), "   {1, 4321},\n   {2, 77},\n"));
  testing::internal::CaptureStdout();
  // Writing S.P1 again counts as a duplicate and ends the run. The error text never shows the
  // password itself.
  EXPECT_EQ(gen_fixture::exit_code_of([] { gen_password_row("PASSWORD", find_block(block_tree, "S.P1"), nullptr); }), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(contains(out, "ERROR:  Duplicate Security Passwords have been detected.\n"));
  EXPECT_FALSE(contains(out, "4321"));
}
