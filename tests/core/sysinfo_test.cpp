// The system-information pass in process: the settings it reads and the run timestamp.
#include <gtest/gtest.h>

#include <regex>

#include "core/passes.h"
#include "core/rategroups.h"
#include "core/sysinfo.h"
#include "gen_fixture.h"

namespace {

// The 17 value lines, in the template's order.
std::string sys_info(std::vector<std::string> values) {
  // Builds the block text the reader takes: type line, instance name, a field-count line of 48
  // with block ID 1, then one line per value. An empty value becomes a blank line, which the
  // reader fills with the template default.
  std::string s = "SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n";
  for (const auto& v : values) s += v + "\n";
  return s;
}

// Seventeen values by position: index 0 is CTRL_ID, 8 WR_SEC, 10 CTL_RD_SEC, 14 FLASH_OPT, 15
// BLK_CNT and 16 I_VAL, as the next test marks them.
std::vector<std::string> defaults() {
  return {"\"PLANT1\"", "FALSE", "", "FALSE", "FALSE", "FALSE", "FALSE", "1", "2", "3", "4", "5", "6",
          "0",        "0",     "50", "0.0"};
}

}  // namespace

// The process_sys_info pass stores each setting in a global. A blank WR_SEC reads as 0 and a blank
// BLK_CNT as 50. The real 1.5 becomes the name RC_1_5, its dot replaced by an underscore. All
// RAM-optimisation globals stay 0.
TEST(SysInfoPass, ReadsTheSettings) {
  gen_fixture g;
  auto v = defaults();
  v[8] = "";       // WR_SEC blank
  v[10] = "7";     // CTL_RD_SEC
  v[14] = "3";     // FLASH_OPT
  v[15] = "";      // BLK_CNT: the template default
  v[16] = "1.5";   // I_VAL
  g.read(sys_info(v));
  process_sys_info(g.block("_MASTER._SYS_INFO"), nullptr);
  EXPECT_EQ(default_read_security, 1);
  EXPECT_EQ(default_write_security, 0);
  EXPECT_EQ(browse_security, 3);
  EXPECT_EQ(control_read_security, 7);
  EXPECT_EQ(control_write_security, 5);
  EXPECT_EQ(control_start_stop_security, 6);
  EXPECT_EQ(flash_opt, 3);
  EXPECT_EQ(blocks_per_task, 50);
  EXPECT_EQ(block_init_value, "RC_1_5");
  EXPECT_EQ(ram_opt, 0);
  EXPECT_EQ(ram_opt_dummies, 0);
  EXPECT_EQ(ram_opt_temps, 0);
  EXPECT_EQ(ram_opt_allowed, 0);
  EXPECT_EQ(control_id, "\"PLANT1\"");
  // Rate groups 3 to 8 get periods that halve at each step; for example group 5 reads periods[2],
  // which is 8.
  const int periods[] = {32, 16, 8, 4, 2, 1};  // _R160 to _R5
  for (int g3 = 3; g3 <= 8; ++g3) EXPECT_EQ(rate_group_table[g3].period, periods[g3 - 3]) << g3;
}

// Under autorun the text given is kept, cut to 27 characters. A null pointer takes the current
// time in the form checked by the regex. Outside autorun the text is ignored and the current time
// is used.
TEST(SysInfoPass, RunTimestamp) {
  gen_fixture g;
  g.read(sys_info(defaults()));
  ust_block* b = g.block("_MASTER._SYS_INFO");
  std::regex now("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\\.[0-9]{2}\\.[0-9]{2}");

  autorun_mode = true;
  process_sys_info(b, "2024-01-02 03.04.05");
  EXPECT_EQ(run_timestamp, "2024-01-02 03.04.05");
  process_sys_info(b, "0123456789012345678901234567890123456789");
  // A 40-character text keeps only its first 27 characters.
  EXPECT_EQ(run_timestamp, "012345678901234567890123456");  // 27 characters kept
  process_sys_info(b, nullptr);
  EXPECT_TRUE(std::regex_match(run_timestamp, now)) << run_timestamp;

  // Outside an automatic run the text is not used.
  autorun_mode = false;
  process_sys_info(b, "2024-01-02 03.04.05");
  EXPECT_TRUE(std::regex_match(run_timestamp, now)) << run_timestamp;
}

// CTRL_ID is given a source field, so it counts as linked. Outside simulation the linked name is
// kept as written; in simulation the control id becomes an empty quoted string. simulate_mode is
// reset after each pass so later tests start outside simulation.
TEST(SysInfoPass, LinkedControlIdentity) {
  for (bool sim : {false, true}) {
    gen_fixture g;
    g.read(sys_info(defaults()));
    ust_block* b = g.block("_MASTER._SYS_INFO");
    ust_fld* id = find_field(b->flds, "CTRL_ID");
    ASSERT_NE(id, nullptr);
    ust_fld* source = find_field(b->flds, "SYS_ALM");
    id->value = "OTHER.NAME";
    id->src = source;
    simulate_mode = sim;
    process_sys_info(b, nullptr);
    EXPECT_EQ(control_id, sim ? "\"\"" : "OTHER.NAME");
    simulate_mode = false;
  }
}
