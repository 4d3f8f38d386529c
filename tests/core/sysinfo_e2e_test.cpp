// End-to-end runs: the system-information block's errors, warnings and
// declarations.
#include <gtest/gtest.h>

#include "core/app_builder.h"
#include "e2e.h"

using app::sys_info;
using e2e::contains;
using e2e::workdir;

namespace {

// The exact console text of the RAM-optimisation warning and its continue prompt. Every case that
// reaches the ZEPH check expects it character for character, so a change in its blank lines breaks
// several cases at once.
const char* const kWarning =
    "\n\n\n\nWARNING:  B_ENABLE must be a constant TRUE on ALL blocks.\n"
    "          when using RAM optimization.\n\n"
    "\nType Y to continue coding application program,\n";

}  // namespace

// Each case writes one application and runs it, with or without AUTORUN and with the given
// standard input. It then checks the exit code, every string in present and no string in absent.
// For example, RAM_OPT 2 on ZEPH under AUTORUN cannot answer the prompt, so it ends with code 4
// and enables no EQEL level; answering "n" ends with 3 and never completes.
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
      {"no SYS_INFO block", app::add_1, true, "", 2,
       {"ERROR - Cannot find SYS_INFO Block\n\n\nERROR:  Coder Error Exit Number = 2\n\n"},
       {}},
      {"RAM_OPT 1 without ZEPH", sys_info("1") + app::add_1, true, "", 2,
       {"\n\n\n\nERROR:  RAM Optimizations (\"RAM_OPT\") not allowed for this CPU\n\n\n\nERROR:  Coder Error Exit "
        "Number = 2\n\n"},
       {"WARNING"}},
      {"RAM_OPT 2 on ZEPH under AUTORUN", sys_info("2") + app::zeph + app::add_1, true, "", 4,
       {kWarning, "ERROR:  Coder Error Exit Number = 4\n\n"},
       {"EQEL level"}},
      {"RAM_OPT 1 on ZEPH, declined", sys_info("1") + app::zeph + app::add_1, false, "n\n", 3,
       {kWarning},
       {"Coder Completed", "EQEL level"}},
      {"RAM_OPT 1 on ZEPH, accepted", sys_info("1") + app::zeph + app::add_1, false, "y\n\n", 0,
       {"Coder Continuing .........\n\n\n\n\nEQEL level 1 is enabled\n\n\n\n\n"},
       {"EQEL level 2"}},
      {"RAM_OPT 2 on ZEPH, accepted", sys_info("2") + app::zeph + app::add_1, false, "Yes\n\n", 0,
       {"Coder Continuing .........\n\n\n\n\nEQEL level 1 is enabled\nEQEL level 2 is enabled\n\n\n\n\n"},
       {}},
      {"RAM_OPT 3 on ZEPH, accepted: optimised, at no level", sys_info("3") + app::zeph + app::add_1, false, "y\n\n", 0,
       {"Coder Continuing .........\n\n\n\n\n\n\n\n\n"},
       {"EQEL level"}},
      {"RAM_OPT 0 on ZEPH", sys_info("0") + app::zeph + app::add_1, true, "", 0, {}, {"WARNING", "EQEL level"}},
  };
  // Each case gets a fresh workdir, so no generated file from one run is seen by the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    workdir w;
    w.write("app.CDR", std::string(app::header) + c.body + "\n");
    std::vector<std::string> args = {"app"};
    if (c.autorun) args.push_back("AUTORUN");
    // Scratch files must be absent before the run and gone after it, whether the run ended in an
    // error or completed.
    ASSERT_TRUE(w.scratch_files().empty());
    auto r = w.run(args, c.input);
    // A ZEPH run ends with the build's result, which the driver ignores.
    EXPECT_EQ(r.code, c.code) << r.out;
    for (const auto& s : c.present) EXPECT_TRUE(contains(r.out, s)) << s << "\n---\n" << r.out;
    for (const auto& s : c.absent) EXPECT_FALSE(contains(r.out, s)) << s << "\n---\n" << r.out;
    EXPECT_TRUE(w.scratch_files().empty());
  }
}

// The three variants are a plain build (0), a ZEPH build (1) and a SIMULATE build (2). Each checks
// the order of the declarations in tmp_ram.c and tmp_hdr.h.
TEST(SysInfo, Declarations) {
  for (int variant = 0; variant < 3; ++variant) {
    bool zeph = variant == 1, sim = variant == 2;
    SCOPED_TRACE(variant);
    workdir w;
    w.write("app.CDR", app::add_app(zeph));
    // A fixed run timestamp keeps the generated files the same from run to run.
    std::vector<std::string> args = {"app", "AUTORUN", "RMS_DATE=2023-04-05 06.07.08"};
    if (sim) args.push_back("SIMULATE");
    auto r = w.run(args);
    ASSERT_TRUE(contains(r.out, "QEL Coder  program is completed.\n")) << r.out;
    std::string hdr = w.read("tmp_hdr.h"), ram = w.read("tmp_ram.c");
    // A simulation run opens its files between the first two declarations.
    EXPECT_TRUE(contains(ram, "int _CPUAffinity[10] = {0,0,0,0,0,0,0,0,0};\n"));
    // Outside simulation the _CPUAffinity definition directly precedes FT_UNIT. In simulation
    // other text comes between them, so only the lines from FT_UNIT on must be adjacent.
    EXPECT_TRUE(contains(ram, (sim ? "" : "int _CPUAffinity[10] = {0,0,0,0,0,0,0,0,0};\n") + std::string("int FT_UNIT;\n") +
                                  "int debug_tunable_enable;\nint ServPort0Sel;\nint conf_enable;\n"))
        << ram;
    // The _errno declaration is expected only in the plain variant, between FT_UNIT and
    // debug_tunable_enable.
    std::string errno_line = !zeph && !sim ? "extern int _errno;\n" : "";
    EXPECT_TRUE(contains(hdr, "extern int _CPUAffinity[];\n"));
    EXPECT_TRUE(contains(hdr, (sim ? "" : "extern int _CPUAffinity[];\n") + std::string("extern int FT_UNIT;\n") +
                                  errno_line +
                                  "extern int debug_tunable_enable;\nextern int ServPort0Sel;\nextern int conf_enable;\n"))
        << hdr;
    // The block's variables themselves are defined with the run-time variables.
    EXPECT_TRUE(contains(w.read("tmp_rt_v.c"), "VLBOOLEAN   _SYS_INFO_PS1_FLT;\n"));
    // In the ZEPH and simulation variants the header must not name _errno anywhere.
    if (errno_line.empty()) {
      EXPECT_FALSE(contains(hdr, "_errno"));
    }
  }
}
