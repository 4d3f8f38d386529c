// Rate-group table, list building, linking and the execution order, in-process.
#include <gtest/gtest.h>

#include "pass_harness.h"

using app::block;
using app::name_block;

// Faster rates get higher indexes: "1" is entry 9, "10" is entry 7, and "NONE" is entry 0.
TEST(RateGroups, IndexOfRateText) {
  const std::pair<const char*, int> cases[] = {{"\"1\"", 9},   {"\"5\"", 8},    {"\"10\"", 7},     {"\"20\"", 6},
                                               {"\"40\"", 5},  {"\"80\"", 4},   {"\"160\"", 3},    {"\"LL\"", 2},
                                               {"\"VLSPL\"", 1}, {"\"NONE\"", 0}};
  for (const auto& [text, index] : cases) EXPECT_EQ(rate_group_index(text), index) << text;

  bool saved = autorun_mode;
  autorun_mode = true;
  // Only the exact quoted upper-case texts are accepted. Any other text, including an unquoted
  // one, a lowercase one or one with a trailing blank, ends the run with 255 and quotes the text.
  for (const char* bad : {"\"15\"", "10", "\"none\"", "", "\"10\" "}) {
    auto [code, out] = expect_exit([&] { rate_group_index(bad); });
    EXPECT_EQ(code, 255) << bad;
    EXPECT_NE(out.find(std::string("Bad Rate Group > ") + bad + " < encountered!\n"), std::string::npos) << out;
  }
  autorun_mode = saved;
}

TEST(RateGroups, IndexOfPeriod) {
  const std::pair<int, int> cases[] = {{1, 9}, {5, 8}, {10, 7}, {20, 6}, {40, 5}, {80, 4}, {160, 3}};
  for (const auto& [ms, index] : cases) EXPECT_EQ(rate_group_index_ms(ms), index) << ms;
  // Any other period names a valid entry of the table that is not a timed group.
  for (int ms : {0, 2, 15, 320, -5, 1000000}) {
    // Unknown periods still give an in-range entry outside the timed span, so the result can index
    // the table directly.
    int g = rate_group_index_ms(ms);
    EXPECT_TRUE(g >= 0 && g < num_rate_groups && (g < first_timed_group || g > last_timed_group)) << ms;
  }
}

TEST(RateGroups, TableContents) {
  reset_rate_groups();
  const char* names[] = {"_RNone", "_RVLSPL", "_RLL", "_R160", "_R80", "_R40", "_R20", "_R10", "_R5", "_R1"};
  const int periods[] = {0, 32, 32, 32, 16, 8, 4, 2, 1, 1};
  for (int g = 0; g < 10; ++g) {
    EXPECT_STREQ(rate_group_table[g].name, names[g]);
    EXPECT_EQ(rate_group_table[g].period, periods[g]);
    // Entry g > 0 owns bit 1<<(g-1), so _R10 at 7 owns 0x40; _RNone owns no bit.
    EXPECT_EQ(rate_group_table[g].bit, g == 0 ? 0 : 1 << (g - 1));
    EXPECT_EQ(rate_group_table[g].blocks, nullptr);
  }
  // Entries 10 to 15 are unnamed, which fills out the 16 bits of a mask.
  for (int g = 10; g < 16; ++g) EXPECT_STREQ(rate_group_table[g].name, "_RNA");
  EXPECT_EQ(rate_group_table[0].faster_mask, 0);
  // A faster_mask holds every bit above the group's own bit, up to bit 15. Group 1 (0x1) gives
  // 0xFFFE, group 3 (0x4) gives 0xFFF8 and group 9 (0x100) gives 0xFE00.
  EXPECT_EQ(rate_group_table[1].faster_mask, 0xFFFE);
  EXPECT_EQ(rate_group_table[3].faster_mask, 0xFFF8);
  EXPECT_EQ(rate_group_table[9].faster_mask, 0xFE00);
  int mask = 0;
  // The group's bit is ORed in: entry 7 adds 0x40, entry 3 adds 0x4 and entry 0 adds nothing,
  // giving 0x44.
  set_rg_bit(mask, 7);
  set_rg_bit(mask, 3);
  set_rg_bit(mask, 0);
  EXPECT_EQ(mask, 0x44);
}

TEST(RateGroups, ListsLinksAndCrossGroupReads) {
  pass_run p;
  // B (R160) reads A (R10); C (R10) reads A; D reads a constant; S reads a quoted reference.
  p.read(name_block("A_NAME", "A", "10", "1.0") + name_block("A_NAME", "B", "160", "A.A_NAME") +
         name_block("A_NAME", "C", "10", "A.A_NAME") + name_block("A_NAME", "D", "10", "2.0") +
         name_block("S_NAME", "S1", "10", "") + name_block("S_NAME", "S2", "10", "\"S1.S_NAME\""));
  p.order();
  ust_block* a = p.blk("A");
  ust_fld* out = p.field("A.A_NAME");
  // A is read from _R160 (0x4) and from its own _R10 (0x40), giving 0x44; the output field carries
  // the same mask.
  EXPECT_EQ(a->refmask, rate_group_table[3].bit | rate_group_table[7].bit);
  EXPECT_EQ(out->refmask, a->refmask);
  EXPECT_EQ(p.field("B.IN")->src, out);
  EXPECT_EQ(p.field("C.IN")->src, out);
  // A constant input gets no source. A quoted reference is resolved, and the value is stored
  // without its quotes.
  EXPECT_EQ(p.field("D.IN")->src, nullptr);
  EXPECT_EQ(p.field("S2.IN")->src, p.field("S1.S_NAME"));
  EXPECT_EQ(p.field("S2.IN")->value, "S1.S_NAME");
  // The cross-group read reorders nothing; the group lists keep name order otherwise.
  EXPECT_EQ(pass_run::group(3), std::vector<std::string>{"B"});
  EXPECT_EQ(pass_run::group(7), (std::vector<std::string>{"A", "C", "D", "S1", "S2"}));
  EXPECT_EQ(pass_run::group(0), std::vector<std::string>{"_MASTER._SYS_INFO"});
  // Only _R160 and _R10 count as threads, not _RNone, which holds the SYS_INFO block.
  EXPECT_EQ(rg_thread_count, 2);
}

TEST(RateGroups, ChildBlocksPrecedeTheirParentInNameOrderGroups) {
  pass_run p;
  p.read(name_block("A_NAME", "P", "LL", "1.0") + name_block("A_NAME", "P.X", "LL", "1.0") +
         name_block("A_NAME", "N", "LL", "1.0") + name_block("A_NAME", "Q", "LL", "1.0"));
  p.order();
  // P.X comes just before its parent P; the other blocks stay in name order.
  EXPECT_EQ(pass_run::group(2), (std::vector<std::string>{"N", "P.X", "P", "Q"}));
}

TEST(RateGroups, LongProducerChainIsOrderedWithoutDeepRecursion) {
  pass_run p;
  // The chain is 100000 links long, deep enough that a call per link could exhaust the stack.
  constexpr int n = 100000;
  auto nm = [](int i) {
    char b[16];
    std::snprintf(b, sizeof b, "C%06d", i);
    return std::string(b);
  };
  std::string body;
  body.reserve(static_cast<size_t>(n) * 60);
  // C000000 reads C000001, which reads C000002 ...: the whole chain is
  // walked from the first block of the list.
  for (int i = 0; i < n; ++i)
    body += "A_NAME\n" + nm(i) + "\n3 field count; Block ID = 2\n\"10\"\n" +
            (i + 1 < n ? nm(i + 1) + ".A_NAME" : std::string("1.0")) + "\n";
  p.read(body);
  p.order();
  auto order = pass_run::group(7);
  ASSERT_EQ(order.size(), static_cast<size_t>(n));
  // Producers come first, so the order is the reverse of name order, from C099999 down to C000000.
  for (int i = 0; i < n; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], nm(n - 1 - i));
  for (rg_node* x = rate_group_table[7].blocks; x; x = x->next) {
    // Every block is marked once, and each back link points to the node before it.
    ASSERT_EQ(x->blk->exec_mark, 1);
    if (x->next) {
      ASSERT_EQ(x->next->prev, x);
    }
  }
}

TEST(RateGroups, PinnedTypesOfTheRemoteNodes) {
  pass_run p;
  p.read(block("JV_BO_16C", "NODE_BO", {{"NODE_ID", "5"}}) + name_block("A_NAME", "A", "10", "1.0") +
         block("RT_CAN_NTW", "NET", {}) + block("ZMINUS1", "Z", {{"RATEGRP", "\"10\""}, {"FEEDBACK", "A.A_NAME"}}) +
         block("JV_AIO_10C", "NODE_AIO", {}) + name_block("A_NAME", "B", "10", "1.0"));
  // The node-rate passes would put the node and network blocks in the group of their channels.
  for (const char* n : {"NODE_BO", "NET", "NODE_AIO"}) p.blk(n)->rg = 7;
  p.order();
  // A and B keep name order. The node and network blocks follow them, not in name order, and the
  // ZMINUS1 block comes last even though it reads A.
  EXPECT_EQ(pass_run::group(7), (std::vector<std::string>{"A", "B", "NODE_AIO", "NODE_BO", "NET", "Z"}));
}

TEST(RateGroups, ReorderErrors) {
  pass_run p;
  p.read(name_block("A_NAME", "A", "10", "1.0") + name_block("A_NAME", "B", "10", "1.0") +
         name_block("A_NAME", "C", "20", "1.0"));
  // Only the lists are built, so reorder_blocks is tried on lists that are still in name order.
  build_rglists();
  ust_block* a = p.blk("A");
  ust_block* b = p.blk("B");
  ust_block* c = p.blk("C");
  struct {
    ust_block* src;
    ust_block* reader;
    const char* msg;
  } cases[] = {{a, a, "Error 1 in reorder_blocks\n"}, {a, c, "Error 2 in reorder_blocks\n"}};
  for (const auto& k : cases) {
    auto [code, out] = expect_exit([&] { reorder_blocks(k.src, k.reader); });
    EXPECT_EQ(code, 255);
    EXPECT_NE(out.find(k.msg), std::string::npos) << out;
  }
  // Moving source B ahead of its reader A puts B first in _R10.
  reorder_blocks(b, a);
  EXPECT_EQ(pass_run::group(7), (std::vector<std::string>{"B", "A"}));
}

TEST(RateGroups, NumericBlockList) {
  pass_run p;
  // The last argument is the Block ID. Two blocks share ID 7 and keep their reading order (Z then
  // B) in the list, while the A_TUNE block with ID 2 is absent.
  p.read(block("A_NAME", "Z", {{"RATEGRP", "\"10\""}, {"IN", "*1.0"}}, {}, 7) +
         block("A_NAME", "M", {{"RATEGRP", "\"10\""}, {"IN", "1.0"}}, {}, 3) +
         block("A_TUNE", "Z.IN", {}, {}, 2) + block("A_NAME", "B", {{"RATEGRP", "\"10\""}, {"IN", "1.0"}}, {}, 7));
  build_numeric_block_list();
  write_numeric_block_list();
  std::string info = p.text("info");
  // The ID is written two wide and the kind right-aligned nine wide, sorted by ID.
  EXPECT_NE(info.find("\n\n\n*****************************************************\n"
                      "List of all block by Numeric Value\n"
                      "   ID= 1, Kind=  SYS_INFO Block=_MASTER._SYS_INFO\n"
                      "   ID= 3, Kind=    A_NAME Block=M\n"
                      "   ID= 7, Kind=    A_NAME Block=Z\n"
                      "   ID= 7, Kind=    A_NAME Block=B\n"
                      "*****************************************************\n"),
            std::string::npos)
      << info;
}
