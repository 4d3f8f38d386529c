// The dump listing and the memory report, in process.
#include <gtest/gtest.h>

#include "core/listings.h"
#include "core/passes.h"
#include "core/rategroups.h"
#include "gen_fixture.h"

// The ten characters run from group 9's bit on the left to group 1's bit, then a last column that
// is always '-'. Column i shows digit 8-i when bit 1<<(8-i) is set. For example, 0x40|0x80 sets
// bits 6 and 7 and gives "-76-------".
TEST(Listings, MaskText) {
  struct {
    int mask;
    const char* text;
  } cases[] = {
      {0, "----------"},
      {0x40 | 0x80, "-76-------"},  // read by _R10 and _R5
      {0x100, "8---------"},        // _R1
      {0x1 | 0x2 | 0x4, "------210-"},
      {0x1FF, "876543210-"},        // every group with a bit; _RNone has none
      {0xFE00, "----------"},       // the unnamed groups are not shown
  };
  for (const auto& c : cases) EXPECT_STREQ(rg_mask_text(c.mask), c.text) << c.mask;
}

TEST(Listings, DumpInRateGroupOrder) {
  gen_fixture g;
  // The input has one BOOL_IN block and one FBUS_BI block, whose repeated part is read twice
  // before END_REPEAT.
  g.read(
      "BOOL_IN\nSHEET1.BI\n4 field count; Block ID = 3\n\"10\"\n\"door\"\n"
      "FBUS_BI\nSHEET1.FB\n3 field count; Block ID = 4\n1\n\"40001\"\n3\n\"c1\"\nFALSE\n3\n\"c2\"\nFALSE\n"
      "END_REPEAT\n");
  ust_block* bi = g.block("SHEET1.BI");
  ust_block* fb = g.block("SHEET1.FB");
  // Reference masks and values are set by hand instead of by the passes; the dump prints each
  // field with its own mask.
  bi->refmask = 0x40 | 0x80;
  find_field(bi->flds, "BOOL_IN")->value = "mr_b[3]";
  find_field(bi->flds, "BOOL_IN")->refmask = 0x80;
  find_field(bi->flds, "BI_NOT")->value = "tbDummy";
  ust_fld* rpt = &fb->flds.back();
  ASSERT_EQ(rpt->nsub(), 6);  // BI_C_, BI_V_ and BI_D_ of two instances
  // The expected text prints this value as "mr_b[7]", without the block-name prefix.
  rpt->sub[1].value = "SHEET1.FB.mr_b[7]";
  rpt->sub[4].value = "mr_b[8]";
  // Bit 0x100 shows as '8' in the first column.
  rpt->sub[4].refmask = 0x100;

  // These stack nodes are hung on the global table and must be unhooked before they go out of
  // scope.
  rg_node n_bi{}, n_fb{};
  n_bi.blk = bi;
  n_fb.blk = fb;
  // Entry 7 is _R10 and entry 0 is _RNone, as the expected headings show.
  rate_group_table[7].blocks = &n_bi;
  rate_group_table[0].blocks = &n_fb;
  e2e::workdir w;
  // The dump file is written to app_basename with .dmp added.
  app_basename = (w / "dumptest").string();
  testing::internal::CaptureStdout();
  dump_blocks();
  std::string out = testing::internal::GetCapturedStdout();
  rate_group_table[7].blocks = nullptr;
  rate_group_table[0].blocks = nullptr;

  std::string name = app_basename + ".dmp";
  EXPECT_EQ(out, "Creating " + name + "\n");
  std::string text = w.read("dumptest.dmp");
  std::string want = "----------------------------------------------\n"
                     "Block Output Reference Maps in RateGroup Order\n"
                     "   " + name + "     " + translation_date + "     " + translation_time + "\n"
                     "----------------------------------------------\n\n";
  // An empty group prints only its count line. A group with blocks prints each block and its
  // fields first.
  for (const char* name : {"_R1", "_R5"}) want += std::string("\nNumber of ") + name + " blocks = 0\n\n";
  // A block line shows the group name, "R" with the block's mask text, then the block name and
  // type. A field line shows its value type and value with the field's own mask.
  want += "_R10 :: R-76------- : SHEET1.BI (BOOL_IN block)\n"
          "       R-7-------- : VLBOOLEAN mr_b[3]\n"
          "       R---------- : VLBOOLEAN tbDummy\n"
          "\nNumber of _R10 blocks = 1\n\n";
  for (const char* name : {"_R20", "_R40", "_R80", "_R160", "_RLL", "_RVLSPL"})
    want += std::string("\nNumber of ") + name + " blocks = 0\n\n";
  // The listing ends with one extra newline after the last group's count.
  want += "_RNone :: R---------- : SHEET1.FB (FBUS_BI block)\n"
          "       R---------- : VLBOOLEAN mr_b[7]\n"
          "       R8--------- : VLBOOLEAN mr_b[8]\n"
          "\nNumber of _RNone blocks = 1\n\n\n";
  EXPECT_EQ(text, want);
}

TEST(Listings, DumpFileThatCannotBeCreated) {
  gen_fixture g;
  // The folder does not exist, so opening fails; dump_blocks prints a message and returns instead
  // of ending the run.
  app_basename = "no-such-folder/x";
  testing::internal::CaptureStdout();
  dump_blocks();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open output file no-such-folder/x.dmp\n");
}

TEST(Listings, MemoryReport) {
  // The figures are filled in directly, so the report is checked without running the passes.
  memory_figures m;
  m.mr_count[VT_REAL] = 1000;
  m.mr_count[VT_BOOL] = 500;
  m.mr_count[VT_TIME] = 3;  // timers and strings are not counted in the memory used
  // String up-slots are listed as up_c: 2 × 40 = 80 = 0x50.
  m.up_slots[VT_STRING] = 2;
  // Two rate-group threads appear on the threads line; the freerun count stays 0.
  m.rg_threads = 2;
  m.coded_blocks = 12;
  m.output_fields = 17;
  m.updown_loads = 4;
  m.tmp_gets[VT_BOOL][7] = 5;
  m.tmp_puts[VT_BOOL][7] = 4;
  m.tmp_max[VT_BOOL][7] = 2;
  e2e::workdir w;
  out_file f;
  ASSERT_TRUE(f.open((w / "info").string()));
  write_memory_report(f, m);
  f.close();
  std::string text = w.read("info");

  // QEL Blocks is 1000 × 4 + 500 × 1 = 4500. The total is 4500 + 1000 + 10000 = 15500, and 15500 /
  // 360 = 43. The block line pairs coded_blocks 12 with 4500 / 360 = 12 after truncation.
  std::string want =
      "\n\n\nVariable     Number of values              RamSpace\n\n"
      " mr_r               1000                  4000 - 0xFA0 \n"
      " mr_b                500                   500 - 0x1F4 \n"
      " mr_i                  0                     0 - 0x0 \n"
      " mr_t                  3                    24 - 0x18 \n"
      " mr_c                  0                     0 - 0x0 \n"
      " up_r                  0                     0 - 0x0 \n"
      " dn_r                  0                     0 - 0x0 \n"
      " up_b                  0                     0 - 0x0 \n"
      " dn_b                  0                     0 - 0x0 \n"
      " up_i                  0                     0 - 0x0 \n"
      " dn_i                  0                     0 - 0x0 \n"
      " up_t                  0                     0 - 0x0 \n"
      " dn_t                  0                     0 - 0x0 \n"
      " up_c                  2                    80 - 0x50 \n"
      " dn_c                  0                     0 - 0x0 \n"
      "  0 Freerun Threads   2 RateGroup Threads\n\n"
      "\n\n Memory Used Breakdown:\n"
      "    QEL Blocks      4500 \n"
      "    RTOS Overhead + 1000 \n"
      "    Reserved      + 10000 \n"
      "    RG Stacks     + 0 \n"
      "    FR Stacks     + 0 \n"
      "                    _____\n"
      "    total           15500 \n\n"
      "    available       36000 \n"
      "    used            15500 \n\n"
      "    Percent Used    43\n\n\n"
      "    12 QEL blocks   4500 mem used  12 percent\n\n"
      "   Output Fields (Total)                                     = 17\n"
      "   REAL Output Fields                                        = 0\n"
      "   REALs in this Application                                 = 0\n"
      "   INT Output Fields                                         = 0\n"
      "   INTs in this Application                                  = 0\n"
      "   BOOL Output Fields                                        = 0\n"
      "   BOOLs in this Application                                 = 0\n"
      "   Fields with No connections           (Level 1)            = 0\n"
      "   Fields with No Connections(Tunables)                      = 0\n"
      "   Fields with One connections          (Level 2)            = 0\n"
      "   Fields with More than one connections                     = 0\n"
      "   Fields with    One Connection Special  (Breakdown of > 1) = 0\n"
      "   Fields with    Two connections Real    (Breakdown of > 1) = 0\n"
      "   Fields with    Three connections Real  (Breakdown of > 1) = 0\n"
      "   Fields with    Four connections Real   (Breakdown of > 1) = 0\n"
      "   Fields with    >four connections Real  (Breakdown of > 1) = 0\n"
      "   Fields with    Up/Down loads Real      (Breakdown of > 1) = 4\n";
  // Each of the five pools gets a heading and ten lines, one per group index 0 to 9.
  const struct {
    const char* heading;
    char letter;
  } pools[] = {{"REALS", 'R'}, {"BOOLEANS", 'B'}, {"INTEGERS", 'I'}, {"STRINGS", 'S'}, {"TIMERS", 'T'}};
  for (const auto& p : pools) {
    want += std::string("\n ") + p.heading + "\n";
    for (int g = 0; g < 10; ++g) {
      // Only the BOOLEAN line for group 7 carries the figures set above; every other line is zero.
      bool b7 = p.letter == 'B' && g == 7;
      char line[128];
      std::snprintf(line, sizeof line, "   NumTmpGets%c[%d]=%d,NumTmpPuts%c[%d]=%d,MaxValue%c[%d]=%d\n", p.letter, g,
                    b7 ? 5 : 0, p.letter, g, b7 ? 4 : 0, p.letter, g, b7 ? 2 : 0);
      want += line;
    }
  }
  EXPECT_EQ(text, want);
}
