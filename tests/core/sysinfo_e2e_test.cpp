// End-to-end runs: the system-information block's errors, warnings and
// declarations.
#include <gtest/gtest.h>

#include "e2e.h"

using e2e::workdir;

namespace {

const char* const kHeader =
    "%% QEL 3.11%% 09/22/16 17:01:18\n"
    "CUR_REVISION = 4\n"
    "SID File = From QEL, same namespace\n"
    "END_HDR_INFO\n";

const char* const kZeph = "ZEPH\n_MASTER.ZEPH\n3 field count; Block ID = 2\n\n\n\n";

const char* const kAdd =
    "ADD\nSHEET1.ADD_1\n4 field count; Block ID = 17\n\"10\"\nTRUE\n2\n2.0\n2\n1.5\nEND_REPEAT\n";

// The 17 value lines: CTRL_ID, ALM_RST, TS_CLOCK, UPDATE_EE, LOCK_IO,
// STOP_PER, LOCK_PER, RD_SEC, WR_SEC, BROWSE_SEC, CTL_RD_SEC, CTL_WR_SEC,
// CTL_SS_SEC, RAM_OPT, FLASH_OPT, BLK_CNT, I_VAL.
std::string sys_info(const std::string& ram_opt) {
  return "SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n"
         "\"PLANT1\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n" +
         ram_opt + "\n0\n50\n0.0\n";
}

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

const char* const kWarning =
    "\n\n\n\nWARNING:  B_ENABLE must be a constant TRUE on ALL blocks.\n"
    "          when using RAM optimization.\n\n"
    "\nType Y to continue coding application program,\n";

}  // namespace

TEST(SysInfo, ErrorsWarningsAndLevels) {
  struct {
    const char* what;
    std::string body;
    bool autorun;
    std::string input;
    int code;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"no SYS_INFO block", kAdd, true, "", 2,
       {"ERROR - Cannot find SYS_INFO Block\n\n\nERROR:  Coder Error Exit Number = 2\n\n"},
       {}},
      {"RAM_OPT 1 without ZEPH", sys_info("1") + kAdd, true, "", 2,
       {"\n\n\n\nERROR:  RAM Optimizations (\"RAM_OPT\") not allowed for this CPU\n\n\n\nERROR:  Coder Error Exit "
        "Number = 2\n\n"},
       {"WARNING"}},
      {"RAM_OPT 2 on ZEPH under AUTORUN", sys_info("2") + kZeph + kAdd, true, "", 4,
       {kWarning, "ERROR:  Coder Error Exit Number = 4\n\n"},
       {"EQEL level"}},
      {"RAM_OPT 1 on ZEPH, declined", sys_info("1") + kZeph + kAdd, false, "n\n", 3,
       {kWarning},
       {"Coder Completed", "EQEL level"}},
      {"RAM_OPT 1 on ZEPH, accepted", sys_info("1") + kZeph + kAdd, false, "y\n\n", 0,
       {"Coder Continuing .........\n\n\n\n\nEQEL level 1 is enabled\n\n\n\n\n"},
       {"EQEL level 2"}},
      {"RAM_OPT 2 on ZEPH, accepted", sys_info("2") + kZeph + kAdd, false, "Yes\n\n", 0,
       {"Coder Continuing .........\n\n\n\n\nEQEL level 1 is enabled\nEQEL level 2 is enabled\n\n\n\n\n"},
       {}},
      {"RAM_OPT 3 on ZEPH, accepted: optimised, at no level", sys_info("3") + kZeph + kAdd, false, "y\n\n", 0,
       {"Coder Continuing .........\n\n\n\n\n\n\n\n\n"},
       {"EQEL level"}},
      {"RAM_OPT 0 on ZEPH", sys_info("0") + kZeph + kAdd, true, "", 0, {}, {"WARNING", "EQEL level"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    workdir w;
    w.write("app.CDR", std::string(kHeader) + c.body + "\n");
    std::vector<std::string> args = {"app"};
    if (c.autorun) args.push_back("AUTORUN");
    ASSERT_TRUE(w.scratch_files().empty());
    auto r = w.run(args, c.input);
    // A ZEPH run ends with the build's result, which the driver ignores.
    EXPECT_EQ(r.code, c.code) << r.out;
    for (const auto& s : c.present) EXPECT_TRUE(contains(r.out, s)) << s << "\n---\n" << r.out;
    for (const auto& s : c.absent) EXPECT_FALSE(contains(r.out, s)) << s << "\n---\n" << r.out;
    EXPECT_TRUE(w.scratch_files().empty());
  }
}

TEST(SysInfo, Declarations) {
  for (int variant = 0; variant < 3; ++variant) {
    bool zeph = variant == 1, sim = variant == 2;
    SCOPED_TRACE(variant);
    workdir w;
    w.write("app.CDR", std::string(kHeader) + sys_info("0") + (zeph ? kZeph : "") + kAdd + "\n");
    std::vector<std::string> args = {"app", "AUTORUN", "RMS_DATE=2023-04-05 06.07.08"};
    if (sim) args.push_back("SIMULATE");
    auto r = w.run(args);
    ASSERT_TRUE(contains(r.out, "QEL Coder  program is completed.\n")) << r.out;
    std::string hdr = w.read("tmp_hdr.h"), ram = w.read("tmp_ram.c");
    EXPECT_TRUE(contains(ram,
                         "int _CPUAffinity[10] = {0,0,0,0,0,0,0,0,0};\nint FT_UNIT;\n"
                         "int debug_tunable_enable;\nint ServPort0Sel;\nint conf_enable;\n"))
        << ram;
    std::string errno_line = !zeph && !sim ? "extern int _errno;\n" : "";
    EXPECT_TRUE(contains(hdr, "extern int _CPUAffinity[];\nextern int FT_UNIT;\n" + errno_line +
                                  "extern int debug_tunable_enable;\nextern int ServPort0Sel;\nextern int conf_enable;\n"))
        << hdr;
    // The block's variables themselves are defined with the run-time variables.
    EXPECT_TRUE(contains(w.read("tmp_rt_v.c"), "VLBOOLEAN   _SYS_INFO_PS1_FLT;\n"));
    if (errno_line.empty()) {
      EXPECT_FALSE(contains(hdr, "_errno"));
    }
  }
}
