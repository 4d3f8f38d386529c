// Whole runs of the coder on applications with control-family blocks.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "dynamics_fixture.h"

namespace {

// The example application up to and including its system-information
// block, followed by the blocks given.
std::string application(e2e::workdir& w, const std::string& blocks) {
  w.add_fixture("add_lag");
  const std::string base = w.read("add_lag.CDR");
  const size_t end = base.find("ADD\nSHEET1.ADD_1\n");
  EXPECT_NE(end, std::string::npos);
  return base.substr(0, end) + blocks;
}

std::string lags(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k)
    s += dynfx::block("LAG", "SHEET1.LAG_" + std::to_string(k), 8, {"\"20\"", "TRUE", "0.5", "1.0"});
  return s;
}

}  // namespace

TEST(ControlE2e, MoreThanAHundredStartUpCallsContinueInitBlks) {
  struct {
    int blocks;
    int continuations;
  } cases[] = {{100, 0}, {101, 1}};
  for (const auto& c : cases) {
    e2e::workdir w;
    w.write("add_lag.CDR", application(w, lags(c.blocks)));
    auto r = w.run({"add_lag", "AUTORUN"});
    ASSERT_EQ(r.code, e2e::generic_end) << r.out;
    const std::string init = w.read("tmp_init.c");
    EXPECT_EQ(dynfx::count_of(init, "   tune_lag("), c.blocks);
    // The start-up function and its numbered continuations.
    EXPECT_EQ(dynfx::count_of(init, "void init_blks"), 1 + c.continuations) << c.blocks;
  }
}

TEST(ControlE2e, RefusedBlockTypesEndTheRun) {
  struct {
    std::string block;
    const char* message;
  } cases[] = {
      {dynfx::block("ETHNETSTAT", "SHEET1.ETH_1", 12, {"\"160\"", "TRUE", "", ""}),
       "\n\n\n\nERROR:  The ETHNETSTAT block -- SHEET1.ETH_1-- \n"
       "        must be connected to one of the CPU's \"ESTATPx\" inputs.\n"
       "        Connect the ETHNETSTAT to the CPU in the QEL and re-run the Coder.\n"},
      {dynfx::block("SECURE", "SHEET1.SEC_1", 13,
                    {"\"key.c\"", "\"seed.c\"", "\"key\"", "\"seed\"", "1", "0.0", "END_REPEAT", "1", "0",
                     "END_REPEAT", "1", "FALSE", "END_REPEAT", "1", "\"\"", "END_REPEAT", "", ""}),
       "\n\n\n\nError:  SECURE block -SHEET1.SEC_1- not supported in this platform.\n\n\n\n\n"},
      // Its calls left empty: no code would call them, the block is refused.
      {dynfx::block("SECURE", "SHEET1.SEC_2", 13,
                    {"\"key.c\"", "\"seed.c\"", "", "", "1", "0.0", "END_REPEAT", "1", "0", "END_REPEAT", "1",
                     "FALSE", "END_REPEAT", "1", "\"\"", "END_REPEAT", "", ""}),
       "\n\n\n\nError:  SECURE block -SHEET1.SEC_2- not supported in this platform.\n\n\n\n\n"},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"", "SIMULATE"}) {
      e2e::workdir w;
      w.write("add_lag.CDR", application(w, c.block + lags(1)));
      std::vector<std::string> args = {"add_lag", "AUTORUN"};
      if (*mode) args.push_back(mode);
      auto r = w.run(args);
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
  }
}

// A logger, a clock and a user function in one application without a
// platform block: coded, the user file compiled with the generated files,
// and the generated C compiles (checked when the folder goes).
TEST(ControlE2e, UserCodeAndStatefulBlocksInAWholeRun) {
  e2e::workdir w;
  const std::string blocks =
      gen_test::template_block("NV_LOG", "SHEET1.NV_1", {{"RATEGRP", "\"160\""}, {"IN_1", "1.5"}, {"IN_2", "2.5"}},
                               {{"RPT", 2}}) +
      gen_test::template_block("RTC", "SHEET1.RTC_1",
                               {{"RATEGRP", "\"160\""}, {"YEAR_IN", "24"}, {"MONTH_IN", "6"}, {"DAY_IN", "15"},
                                {"DOW_IN", "7"}, {"HOUR_IN", "12"}, {"MIN_IN", "30"}, {"SEC_IN", "0"}}) +
      gen_test::template_block("C_FUNCTION", "SHEET1.CF_1",
                               {{"RATEGRP", "\"20\""}, {"FILE", "\"myfunc.c\""}, {"FUNCT", "\"myfunc\""}});
  w.write("add_lag.CDR", application(w, blocks + lags(1)));
  w.write("myfunc.c", "void myfunc(void) {}\n");
  auto r = w.run({"add_lag", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  EXPECT_NE(r.out.find("Compiling  - MYFUNC.C -"), std::string::npos) << r.out;
  EXPECT_EQ(dynfx::count_of(w.read("ld"), "MYFUNC.C\n"), 1);
  EXPECT_NE(w.read("tmp_vlsp.c").find("VLOS_PROCESS SHEET1_NV_1"), std::string::npos);
  EXPECT_NE(w.read("tmp_init.c").find("   rtc_defined = TRUE;\n"), std::string::npos);
}

// A logger switched off by a constant enable has no update routine, and the
// free-running thread of a ZEPH target calls none: the program builds.
TEST(ControlE2e, ASwitchedOffLoggerIsNotUpdated) {
  for (const char* enable : {"FALSE", "false", "TRUE"}) {
    SCOPED_TRACE(enable);
    e2e::workdir w;
    w.write("app.CDR", app::file(std::string(app::zeph) +
                                 gen_test::template_block("NV_LOG", "S.NV", {{"RATEGRP", "\"160\""}, {"B_ENABLE", enable},
                                                          {"IN_1", "1.5"}}, {{"RPT", 1}})));
    const auto r = w.run({"app", "AUTORUN"});
    ASSERT_EQ(r.code, 0) << r.out;
    const bool on = std::string(enable) == "TRUE";
    const std::string vlsp = w.read("tmp_vlsp.c");
    EXPECT_EQ(dynfx::count_of(vlsp, "UpdateNvLogS_NV_4();\n"), on ? 1 : 0) << vlsp;
    EXPECT_EQ(dynfx::count_of(vlsp, "void UpdateNvLogS_NV_4()\n"), on ? 1 : 0);
  }
}

// Values a logger or a running average cannot be coded with are refused
// before the build, naming block, field and text.
TEST(ControlE2e, ValuesTheCodeCannotHoldAreRefused) {
  const struct {
    std::string block;
    const char* message;
  } cases[] = {
      {gen_test::template_block("NV_LOG", "SHEET1.NV_1", {{"RATEGRP", "\"160\""}, {"IN_1", "1.5"}}, {{"RPT", 2}}),
       "\n\nERROR:  SHEET1.NV_1.IN_2: '' is empty: the input needs a link or a value\n\n"},
      {gen_test::template_block("RUNNING_AVG", "SHEET1.AVG", {{"RATEGRP", "\"20\""}, {"IN", "1.0"}}),
       "\n\nERROR:  SHEET1.AVG.EVENTS: '' is empty: the input needs a link or a value\n\n"},
      {gen_test::template_block("RUNNING_AVG", "SHEET1.AVG", {{"RATEGRP", "\"20\""}, {"IN", "1.0"}, {"EVENTS", "-1"}}),
       "\n\nERROR:  SHEET1.AVG.EVENTS: '-1' is outside the range (2 1000)\n\n"},
  };
  for (const auto& c : cases) {
    e2e::workdir w;
    w.write("add_lag.CDR", application(w, c.block + lags(1)));
    auto r = w.run({"add_lag", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}
