// Service block collection, the tune index lists, prompt cutting and the
// number inside a storage name.
#include <gtest/gtest.h>

#include <climits>

#include "core/pieces.h"
#include "core/platform.h"
#include "gen_fixture.h"
#include "service/dbug_tables.h"
#include "service/service.h"
#include "service/service_process.h"
#include "service/strings.h"
#include "service/tune_tables.h"

// Two QUICKSERV blocks are read in order Q.S1 then Q.S2, so the global quick_serv_block is
// expected to end up holding the later one.
TEST(ServiceCollection, TuneAndQuickBlocksAreClaimedTheLastQuickListKept) {
  gen_fixture g;
  g.read(gen_test::template_block("QUICKSERV", "Q.S1", {}) + gen_test::template_block("QUICKSERV", "Q.S2", {}) +
         gen_test::template_block("QUICKCONF", "Q.C", {}));
  struct {
    const char* type;
    const char* block;
    bool claimed;
  } cases[] = {{"A_TUNE", nullptr, true},    {"I_TUNE", nullptr, true},    {"B_TUNE", nullptr, true},
               {"S_TUNE", nullptr, true},    {"T_TUNE", nullptr, true},    {"QSERV_HDR", nullptr, true},
               {"QUICKSERV", "Q.S1", true},  {"QUICKSERV", "Q.S2", true},  {"QUICKCONF", "Q.C", true},
               {"INTERFACE", nullptr, false}, {"A_TUNEX", nullptr, false}};
  for (const auto& c : cases) {
    // Types listed without a block pass a null block, so collect_service_block must decide from
    // the type text alone for them.
    ust_block* b = c.block ? g.block(c.block) : nullptr;
    // A_TUNEX is refused while A_TUNE is claimed, so the type must match whole, not by prefix.
    EXPECT_EQ(collect_service_block(c.type, b), c.claimed) << c.type;
  }
  EXPECT_EQ(quick_serv_block, g.block("Q.S2"));
  EXPECT_EQ(quick_conf_block, g.block("Q.C"));
}

TEST(ServiceCollection, ExtractNumberStopsAtTheTextsEndAndSaturates) {
  struct {
    const char* text;
    int value;
  } cases[] = {{"mr_r[123]", 123}, {"a1b22", 1}, {"abc", 0}, {"", 0}, {"x99999999999999", INT_MAX}, {"RCminus_7", 7}};
  for (const auto& c : cases) EXPECT_EQ(extract_number(c.text), c.value) << c.text;
}

TEST(TuneLists, EqualValueTextsShareOneIndexInOrderOfFirstUse) {
  // The tune lists are global and outlive a test, so they are cleared first to make numbering
  // start at 0.
  reset_tune_lists();
  std::vector<ust_fld> limits(2);
  EXPECT_EQ(get_an_tune_index(limits, "mr_r[4]"), 0);
  EXPECT_EQ(get_an_tune_index(limits, "mr_r[9]"), 1);
  // A value text already listed gets its first index back instead of a new entry.
  EXPECT_EQ(get_an_tune_index(limits, "mr_r[4]"), 0);
  // Each list numbers its own entries.
  EXPECT_EQ(get_int_tune_index(limits, "mr_r[4]"), 0);
  EXPECT_EQ(get_tmr_tune_index(limits, "mr_t[1]"), 0);
  EXPECT_EQ(get_an_cal_index(limits, "mc_r[1]"), 0);
  EXPECT_EQ(get_int_cal_index(limits, "mc_i[1]"), 0);
  // mr_r[4] and mr_r[9] took 0 and 1 in the analog tune list; entries added to the other lists do
  // not advance it, so the new text gets 2.
  EXPECT_EQ(get_an_tune_index(limits, "mr_r[5]"), 2);
  reset_tune_lists();
  // After a reset the same text that had index 2 is numbered from 0 again.
  EXPECT_EQ(get_an_tune_index(limits, "mr_r[5]"), 0);
}

// Without simulation the limit is 27 and 29 characters pass, so a 30-character prompt is cut to
// 29; with simulation 40 pass. A quoted prompt of 31 characters keeps its opening quote, 27
// characters and its closing quote.
TEST(DebugRows, PromptsLongerThanTheLimitPlusTwoAreCut) {
  const std::string p29(29, 'a'), p40(40, 'b');
  struct {
    bool sim;
    std::string prompt, kept;
  } cases[] = {
      {false, p29, p29},
      {false, p29 + "c", p29},
      {false, "\"" + std::string(29, 'q') + "\"", "\"" + std::string(27, 'q') + "\""},
      {true, p40, p40},
      {true, p40 + "c", p40},
  };
  for (const auto& c : cases) {
    // simulate_mode is global and picks the length limit, so it is set per case and restored after
    // the loop.
    simulate_mode = c.sim;
    std::string kept;
    const std::string out = gen_test::console_of([&] { kept = cut_service_prompt(c.prompt); });
    EXPECT_EQ(kept, c.kept) << c.prompt;
    // Only a prompt that was cut prints the warning; an unchanged prompt prints nothing.
    EXPECT_EQ(out.empty(), c.kept == c.prompt) << out;
    if (!out.empty()) {
      EXPECT_EQ(out, "WARNING! Service prompt string too long.\n" + c.prompt + "\nReduced to: " + c.kept + "\n");
    }
  }
  simulate_mode = false;
}

TEST(HmiIndexTables, WithXcpATypeWithoutSlotsGetsTheInvalidRow) {
  gen_fixture g;
  // The platform flags are globals and are cleared at the end so later tests see them off.
  pf_zeph = 1;
  pf_xcp = 1;
  ASSERT_TRUE(open_tmpfile(f_InitEthPorts));
  write_service_tables();
  const std::string init = g.file("tmp_init.c");
  for (const char* s : {"r", "i", "b", "t", "s"})
    EXPECT_TRUE(gen_test::has(init, std::string("const Uint16 mr_") + s + "_hmi_index[]=\n{\n//hmi_data_val+1\n"
                                                                         "   0, //-invalid, not used\n};\n"))
        << s;
  // The analog limits table holds only the invalid row, while no boolean limits table is written
  // at all.
  EXPECT_TRUE(gen_test::has(init, "const Uint16 mr_r_limits_index[]=\n{\n//tun_limits_index+1\n   0, //-invalid, not used\n"));
  EXPECT_FALSE(gen_test::has(init, "mr_b_limits_index"));
  EXPECT_TRUE(gen_test::has(init, "const Uint16 mr_s_init_index[]=\n{\n//associated mr_x index\n   0, //-invalid"));
  pf_zeph = pf_xcp = 0;
}
