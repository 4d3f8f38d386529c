// Service handles and their HmiDataVals rows, target addresses and the
// block-path split of the debug points.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "gen_fixture.h"
#include "service/handles.h"

namespace {

using e2e::contains;
using gen_test::rec;

}  // namespace

TEST(ServiceHandles, LayoutRowsAndTypeCodes) {
  gen_fixture g;
  // S.A and S.B have outputs, F.A has a tunable TUNE and Q.L has a boolean LOCK_WRITE. Each test
  // sets the storage text below.
  g.read(gen_test::template_block("A_NAME", "S.A", {{"RATEGRP", "\"10\""}, {"IN", "1.0"}}) +
         gen_test::template_block("A_NAME", "S.B", {{"RATEGRP", "\"10\""}, {"IN", "1.0"}}) +
         gen_test::template_block("A_FORCE", "F.A", {{"RATEGRP", "\"10\""}, {"TUNE", "*5.0"}}) +
         gen_test::template_block("QUILLANE", "Q.L", {{"RATEGRP", "\"10\""}, {"LOCK_WRITE", "*FALSE"}}));
  ust_fld& a = rec(g.block("S.A"), "A_NAME");
  ust_fld& b = rec(g.block("S.B"), "A_NAME");
  ust_fld& tune = rec(g.block("F.A"), "TUNE");
  ust_fld& lock = rec(g.block("Q.L"), "LOCK_WRITE");
  // The handle rows take their target address from these storage texts.
  a.value = "mr_r[1]";
  b.value = "mr_r[2]";
  tune.value = "mr_r[3]";
  lock.value = "mr_b[4]";
  // An LL_VALUES MW value gets region 0xB, also with an explicit index.
  blk_template ll_tpl;
  ll_tpl.name = "LL_VALUES";
  ust_block ll;
  ll.name = "L";
  ll.tpl = &ll_tpl;
  // Copies S.A's output and moves the copy onto a hand-built LL_VALUES block.
  ust_fld mw = a;
  mw.blk = &ll;
  mw.name = "MW_R_1";
  mw.set_refname(true);  // "L.MW_R_1"
  mw.value = "mw_r[1]";
  struct {
    ust_fld* f;
    int index;
    uint32_t handle;
    int code;
  } cases[] = {
      {&a, 0, 0xC2F00000, 7},   {&b, 0, 0xC2F00001, 7},    {&a, 9, 0xC2200009, 7},
      {&mw, 0, 0xC2B00003, 7},  {&mw, 4, 0xC2B00004, 7},   {&tune, 0, 0x82F00005, 1},
      {&lock, 0, 0x81F00006, 3},
  };
  // Each call adds one HmiDataVals row, and the handle's low digits follow that row count: 0, 1,
  // and so on. The explicit index 9 goes into S.A's handle, yet its row is still row 2, as the
  // tmp_init.c text shows.
  for (const auto& c : cases) {
    int code = 0;
    EXPECT_EQ(GetSymbolHandle(c.f, &code, c.index, 2, 1, 2), c.handle) << c.f->name;
    EXPECT_EQ(code, c.code) << c.f->name;
  }
  // A type letter without a handle: no row, no count.
  EXPECT_EQ(GetSymbolHandle(&rec(g.block("S.A"), "RATEGRP"), nullptr, 0, 2, 0, 0), 0u);
  EXPECT_EQ(hmi_data_val_count, 7);
  const std::string init = g.file("tmp_init.c");
  EXPECT_TRUE(contains(init, "   {1,        2,         &mr_r[1]},//S.A.A_NAME(0)\n"
                             "   {1,        2,         &mr_r[2]},//S.B.A_NAME(1)\n"
                             "   {1,        2,         &mr_r[1]},//S.A.A_NAME(2)\n"))
      << init;
  EXPECT_TRUE(contains(init, "&mr_b[4]},//Q.L.LOCK_WRITE(6)\n"));
  EXPECT_TRUE(contains(g.file("tmp_hdr.h"), "#define QUILLANE_LOCK_WRITE_HANDLE 0x81F00006\n"));
}

// Off ZEPH the address is 0. On ZEPH, for example, mr_i[2] sits after 8 bytes of padded booleans,
// 40 bytes for 10 reals of 4 bytes and 8 bytes for two integers. A time takes 8 bytes, so mr_c[0]
// comes 16 bytes after the times begin.
TEST(ServiceHandles, TargetAddresses) {
  gen_fixture g;
  struct {
    bool zeph;
    const char* text;
    int code;
    uint32_t address;
  } cases[] = {
      {false, "mr_r[5]", 7, 0},
      // Booleans 5 (padded to 8), reals 10, integers 3, times 2, strings 1.
      {true, "mr_r[5]", 7, 0x3F101600 + 8 + 20},
      {true, "mr_b[6]", 9, 0x3F101600 + 6},
      {true, "mr_i[2]", 8, 0x3F101600 + 8 + 40 + 8},
      {true, "mr_t[1]", 10, 0x3F101600 + 8 + 40 + 12 + 8},
      {true, "mr_c[0]", 12, 0x3F101600 + 8 + 40 + 12 + 16},
      // mr_b[3] has tunable slot 0: after 2 + 1 reals and 3 integers.
      {true, "mr_b[3]", 3, 0x20000 + 12 + 12},
      // The mw_ region follows the whole permanent region.
      {true, "mw_i[2]", 8, 0x3F101600 + 8 + 40 + 12 + 16 + 40 + 4 + 4 + 8},
  };
  for (const auto& c : cases) {
    pf_zeph = c.zeph;
    // The counts are set again before each case, so every case sees the same layout.
    mr_count[VT_BOOL] = 5, mr_count[VT_REAL] = 10, mr_count[VT_INT] = 3, mr_count[VT_TIME] = 2;
    mr_count[VT_STRING] = 1;
    ee_count[VT_REAL] = 2, cal_count[VT_REAL] = 1, ee_count[VT_INT] = 3;
    xcp_ee_index[VT_BOOL].assign(xcp_slot_limit, 0);
    xcp_ee_index[VT_BOOL][3] = 1;
    EXPECT_EQ(ComputeMr_Address(c.text, c.code), c.address) << c.text;
  }
  uint32_t v = 0;
  // The tunable boolean region symbol resolves to the same address as mr_b[3].
  ASSERT_TRUE(tunable_region_lookup("uvVLBOOLEAN_ADDRESS", &v));
  EXPECT_EQ(v, 0x20000u + 12 + 12);
  testing::internal::CaptureStdout();
  // An unknown storage prefix ends the run with code 2.
  EXPECT_EQ(gen_fixture::exit_code_of([] { ComputeMr_Address("x_r[1]", 7); }), 2);
  EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), "x_r[1] Unknown type in ComputeMr_Address!\n"));
}

TEST(ServiceHandles, LevelsAndBlockPaths) {
  gen_fixture g;
  g.read(gen_test::template_block("A_NAME", "TOP", {{"RATEGRP", "\"10\""}, {"IN", "1.0"}}));
  struct {
    const char* block;
    const char* category;
    const char* group;
  } paths[] = {{"TOP", "TOP", ""}, {"S.G.X", "S", "G"}};
  for (const auto& p : paths) {
    std::string category, group;
    ust_block b;
    b.name = p.block;
    split_block_path(&b, category, group);
    EXPECT_EQ(category, p.category);
    EXPECT_EQ(group, p.group);
  }
  default_read_security = 2;
  default_write_security = 4;
  ust_fld& out = rec(g.block("TOP"), "A_NAME");
  ust_fld& in = rec(g.block("TOP"), "IN");
  // With no HMI index set, the output takes the default levels.
  EXPECT_EQ(debug_read_level(&out), 2);
  EXPECT_EQ(debug_write_level(&out), 4);
  // Index 6 raises both levels of an output. An input's write level stays at the default 4, and a
  // null field also gets the default.
  out.set_hmi_index(6);  // an alias's read level
  EXPECT_EQ(debug_read_level(&out), 6);
  EXPECT_EQ(debug_write_level(&out), 6);
  in.set_hmi_index(6);
  EXPECT_EQ(debug_write_level(&in), 4);
  EXPECT_EQ(debug_write_level(nullptr), 4);
}
