/*
 * Parses template text and checks the loaded table. In that text, a line starting with @ opens a
 * type with its name, category and description. Field lines are pipe-separated columns, and
 * leading dots nest a line inside the enclosing repeat group. A line with an empty name is a
 * label, and a REVISION line sets the revision. The loaded table must be sorted by name, and
 * lookups are case-sensitive.
 */
#include <gtest/gtest.h>

#include "core/templates.h"

// RPT's "2 50" column gives its minimum and maximum repeat counts. ". RPTX" is a group nested in
// RPT, and ". . X_" a field inside RPTX. The nested lines do not appear at top level, where LAST
// follows RPT. The record count is 3, fewer than the eight field lines.
TEST(TemplateFormat, ParsesFieldsGroupsAndLabels) {
  const char* text =
      "# comment\n"
      "REVISION 1.01\n"
      "@T1 | MATH | Test Block\n"
      "RATEGRP | : | R | \"160\" \"5\" | | | ! | | Rate Group (Millisec)\n"
      " | | | | | | | | A label\n"
      "RPT | | | | | | | 2 50 |\n"
      ". IN_ | < | NTCW | A | | | ! | | In\n"
      ". RPTX | | | | | | | 1 3 |\n"
      ". . X_ | : | C | \"A B\" \"C\" | \"A B\" | | # | | Pick\n"
      ". OUT_ | > | X | A | | | # | | Out\n"
      "LAST | = | X | I | 7 | | # | |\n";
  double rev = 0;
  auto types = parse_templates("t.txt", text, &rev);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_DOUBLE_EQ(rev, 1.01);
  auto* t = types[0];
  EXPECT_EQ(t->name, "T1");
  EXPECT_EQ(t->category, "MATH");
  EXPECT_EQ(t->descr, "Test Block");
  auto* f = t->fields;
  EXPECT_EQ(f->name, "RATEGRP");
  ASSERT_EQ(f->type.size(), 2u);
  EXPECT_EQ(f->type[0], "\"160\"");
  f = f->next;
  EXPECT_TRUE(f->is_label());
  f = f->next;
  EXPECT_EQ(f->kind, 1);
  EXPECT_EQ(f->rpt_min, 2);
  EXPECT_EQ(f->rpt_max, 50);
  auto* s = f->sub;
  EXPECT_EQ(s->name, "IN_");
  EXPECT_EQ(s->next->kind, 1);
  EXPECT_EQ(s->next->sub->type[0], "\"A B\"");
  EXPECT_EQ(s->next->sub->dflt, "\"A B\"");
  EXPECT_EQ(s->next->next->name, "OUT_");
  EXPECT_EQ(f->next->name, "LAST");
  // Top-level fields are linked both ways: LAST points back to the RPT group.
  EXPECT_EQ(f->next->prev, f);
  EXPECT_EQ(template_record_count(t), 3);
}

// Three inputs must each throw runtime_error. The first is a field line with no type header before
// it. The second is a four-column field line after a header. The third is a dotted line with no
// repeat group above it.
TEST(TemplateFormat, RejectsMalformedLines) {
  EXPECT_THROW(parse_templates("t", "X | < | | A\n", nullptr), std::runtime_error);
  EXPECT_THROW(parse_templates("t", "@T | M | d\nX | < | | A\n", nullptr), std::runtime_error);
  EXPECT_THROW(parse_templates("t", "@T | M | d\n. X | < | | A | | | | |\n", nullptr), std::runtime_error);
}

// The strict less-than check means the table holds no two types of one name. The lookups show that
// a lower-case name does not match and that CATEGORY is not a type. B_TUNE has no records at all.
TEST(TemplateTable, LoadsSortedWithRevision) {
  load_template_table();
  EXPECT_DOUBLE_EQ(template_revision, 1.01);
  ASSERT_NE(template_table, nullptr);
  for (auto* t = template_table; t && t->next; t = t->next) EXPECT_LT(t->name, t->next->name);
  EXPECT_NE(find_template(template_table, "ADD"), nullptr);
  EXPECT_EQ(find_template(template_table, "add"), nullptr);
  EXPECT_EQ(find_template(template_table, "CATEGORY"), nullptr);
  auto* b = find_template(template_table, "B_TUNE");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(template_record_count(b), 0);
  EXPECT_EQ(template_record_count(find_template(template_table, "SYS_INFO")), 48);
  EXPECT_EQ(template_record_count(find_template(template_table, "ADD")), 4);
  EXPECT_EQ(template_record_count(find_template(template_table, "LAG")), 8);
}
