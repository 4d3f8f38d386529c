/*
 * Tests the global block model. Names go into sorted sibling chains, and a dotted name goes into
 * its parent's child tree when the parent already exists. The top level is then balanced into a
 * tree. The tests also cover lookup by name and by type, pre-order walks, C-name generation, and
 * field and reference lookups. reset_model starts each case from an empty block_tree, and add()
 * gives each block a template that carries only a type name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model.h"

namespace {

// The static vector keeps every template alive for the whole process, so blocks' tpl pointers stay
// valid.
blk_template* fake_type(const char* name) {
  static std::vector<std::unique_ptr<blk_template>> keep;
  keep.push_back(std::make_unique<blk_template>());
  keep.back()->name = name;
  return keep.back().get();
}

ust_block* add(const char* name, const char* type = "ADD") {
  ust_block* b = insert_ust_block(name);
  b->tpl = fake_type(type);
  return b;
}

std::vector<std::string> walk_order() {
  std::vector<std::string> names;
  walk_blocks(block_tree, [&](ust_block* b) { names.push_back(b->name); });
  return names;
}

}  // namespace

TEST(Model, ChildTreesAndLookups) {
  reset_model();
  add("A");
  add("A.B");
  // Inserting a name that already exists returns the existing block, not a second one.
  EXPECT_EQ(find_block(block_tree, "A.B"), insert_ust_block("A.B"));
  EXPECT_NE(find_block(block_tree, "A"), nullptr);

  reset_model();
  add("A.B");
  add("A");
  // A.B was read first, so it went in at the top level rather than under A.
  balance_block_tree(&block_tree);
  // Read before its parent, A.B stays at the top level, where a search
  // that descends into A's child tree does not find it.
  EXPECT_EQ(find_block(block_tree, "A.B"), nullptr);
  EXPECT_NE(find_block(block_tree, "A"), nullptr);

  reset_model();
  add("A");
  add("B");
  add("A.Z");
  add("A.B");
  ust_block* a = find_block(block_tree, "A");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->child, nullptr);
  // A.Z was inserted before A.B, yet the child chain is kept sorted and linked through right.
  EXPECT_EQ(a->child->name, "A.B");
  EXPECT_EQ(a->child->right->name, "A.Z");
  EXPECT_NE(find_block(block_tree, "B"), nullptr);
  EXPECT_NE(find_block(block_tree, "A.Z"), nullptr);
}

TEST(Model, FindBlockNameForms) {
  reset_model();
  add("PUMP");
  add("SHEET1");
  add("SHEET1.PID_3");
  add("SHEET1.PID_3.GAIN", "A_TUNE");
  balance_block_tree(&block_tree);
  // A lookup accepts a leading "_R10." prefix and ignores words after a blank.
  EXPECT_NE(find_block(block_tree, "_R10.PUMP"), nullptr);
  EXPECT_NE(find_block(block_tree, "PUMP more words"), nullptr);
  EXPECT_NE(find_block(block_tree, "SHEET1.PID_3.GAIN"), nullptr);
  EXPECT_EQ(find_block(block_tree, "SHEET1.PID_4.GAIN"), nullptr);
  EXPECT_EQ(find_block(block_tree, "NOPE"), nullptr);
  int found = 0;
  // found reads 1 after the one match and stays 0 when there is none.
  EXPECT_EQ(find_block_of_type(block_tree, "A_TUNE", &found)->name, "SHEET1.PID_3.GAIN");
  EXPECT_EQ(found, 1);
  found = 0;
  EXPECT_EQ(find_block_of_type(block_tree, "LAG", &found), nullptr);
  EXPECT_EQ(found, 0);
}

TEST(Model, InsertionKeepsLevelsSortedAndBalancesTheTop) {
  reset_model();
  for (const char* n : {"M", "C", "X", "A", "P", "E", "Z", "B"}) add(n);
  std::vector<std::string> chain;
  // Before balancing, the top level is one chain in sorted order, whatever the insertion order.
  for (ust_block* b = block_tree; b; b = b->right) chain.push_back(b->name);
  EXPECT_EQ(chain, (std::vector<std::string>{"A", "B", "C", "E", "M", "P", "X", "Z"}));
  // The call returns 1 after balancing eight blocks and 0 for a level of two, which stays a chain.
  EXPECT_EQ(balance_block_tree(&block_tree), 1);
  // Root at position count/2, each half balanced the same way (a half of two
  // stays a chain); pre-order walk: node, left, child, right.
  EXPECT_EQ(block_tree->name, "M");
  // The eight blocks A B C E M P X Z give root M at index 4. The left half A B C E gives C at
  // index 2, with chain A→B on its left and E on its right. The right half P X Z gives X at index
  // 1, with P and Z under it.
  EXPECT_EQ(walk_order(), (std::vector<std::string>{"M", "C", "A", "B", "E", "X", "P", "Z"}));
  reset_model();
  add("A");
  add("B");
  EXPECT_EQ(balance_block_tree(&block_tree), 0);
}

TEST(Model, ForEachBlockOfTypeVisitsInPreOrder) {
  reset_model();
  // The top level is A B C D E F, six blocks, so D is the root. B heads the left half with A and C
  // under it, and E→F stays a chain. Pre-order visits B's child B.X after A and before C, and
  // skips E, which is an ADD.
  for (const char* n : {"D", "B", "F", "A", "C"}) add(n, "LAG");
  add("B.X", "LAG");
  add("E", "ADD");
  balance_block_tree(&block_tree);
  std::vector<std::string> seen;
  for_each_block_of_type(
      block_tree, "LAG", [](const std::string&, ust_block* b, void* arg) {
        // The pointer passed as the fourth argument comes back here as arg.
        static_cast<std::vector<std::string>*>(arg)->push_back(b->name);
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"D", "B", "A", "B.X", "C", "F"}));
}

TEST(Model, CNames) {
  reset_model();
  ust_block* a = add("my-block.x");
  make_block_cnames(a);
  // '-' and '.' become '_', and a running number is added; ucname is the upper-case form.
  EXPECT_EQ(a->cname, "my_block_x_1");
  EXPECT_EQ(a->ucname, "MY_BLOCK_X_1");
  ust_block* l = add("L1", "LATCH_AE");
  make_block_cnames(l);
  // The LATCH_AE block keeps its plain name and does not use up a number, so S.b gets _2.
  EXPECT_EQ(block_cname(l), "L1");
  ust_block* b = add("S.b");
  make_block_cnames(b);
  EXPECT_EQ(b->cname, "S_b_2");
}

TEST(Model, FieldsReferencesAndTypes) {
  reset_model();
  // The ">" and "<" templates are an output and an input. Kind 1 makes a repeat group whose
  // sub-fields hold the inputs. Types "A", "S" and "B" map to REAL, STRING and BOOL.
  fld_template out_t, in_t, grp_t, sub_t, s_t, b_t;
  out_t.name = "ADD";
  out_t.dir = ">";
  out_t.type = {"A"};
  in_t.name = "IN_";
  in_t.dir = "<";
  in_t.type = {"A"};
  grp_t.name = "RPT";
  grp_t.kind = 1;
  s_t.type = {"S"};
  b_t.type = {"B"};
  blk_template add_t;
  add_t.name = "ADD";
  ust_block* blk = insert_ust_block("ADD_1");
  blk->tpl = &add_t;
  blk->flds.resize(2);
  blk->flds[0].tpl = &out_t;
  blk->flds[0].name = "ADD";
  blk->flds[1].tpl = &grp_t;
  blk->flds[1].name = "RPT";
  blk->flds[1].sub.resize(2);
  blk->flds[1].sub[0].tpl = &in_t;
  blk->flds[1].sub[0].name = "IN_1";
  blk->flds[1].sub[1].tpl = &in_t;
  blk->flds[1].sub[1].name = "IN_2";

  // The search ignores letter case and descends into the repeat group, but never returns the group
  // itself.
  EXPECT_EQ(find_field(blk->flds, "in_1"), &blk->flds[1].sub[0]);
  EXPECT_EQ(find_field(blk->flds, "IN_2"), &blk->flds[1].sub[1]);
  EXPECT_EQ(find_field(blk->flds, "RPT"), nullptr);
  // A bare block name finds the block's output field, the same one as naming it explicitly.
  EXPECT_EQ(find_output_ref("ADD_1"), &blk->flds[0]);
  EXPECT_EQ(find_output_ref("ADD_1.ADD"), &blk->flds[0]);
  ust_block* owner = nullptr;
  EXPECT_EQ(find_field_ref("ADD_1.IN_2", &owner), &blk->flds[1].sub[1]);
  EXPECT_EQ(owner, blk);
  // An empty reference gives null and also clears owner.
  EXPECT_EQ(find_field_ref("", &owner), nullptr);
  EXPECT_EQ(owner, nullptr);

  std::string text = "A.B.FIELD", field;
  // The split is made at the last dot; with no dot, the whole text becomes the field and text is
  // left empty.
  split_ref(text, field);
  EXPECT_EQ(text, "A.B");
  EXPECT_EQ(field, "FIELD");
  text = "NODOT";
  split_ref(text, field);
  EXPECT_EQ(text, "");
  EXPECT_EQ(field, "NODOT");

  ust_fld f;
  f.value = "mr_r[3].x";
  // The part after the last dot is returned, or the whole value when it has no dot.
  EXPECT_EQ(value_field_part(&f), "x");
  f.value = "plain";
  EXPECT_EQ(value_field_part(&f), "plain");

  ust_fld s;
  s.tpl = &s_t;
  EXPECT_EQ(field_valuetype(&s), VT_STRING);
  ust_fld src;
  src.tpl = &b_t;
  s.src = &src;
  // A field with a source takes the source's type, so a STRING field linked to a BOOL source
  // reports BOOL.
  EXPECT_EQ(field_valuetype(&s), VT_BOOL);
  EXPECT_EQ(field_valuetype(&blk->flds[0]), VT_REAL);
}
