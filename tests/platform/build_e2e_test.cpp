// Whole runs that end with the build: with the stand-in tools, and with the
// installed PowerPC cross toolchain.
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_builder.h"
#include "core/host.h"
#include "e2e.h"
#include "platform/build_tools.h"

namespace {

using e2e::contains;
namespace fs = std::filesystem;

// The tools named in tools.log, in order.
std::vector<std::string> tools_run(const e2e::workdir& w) {
  // A line with no space yields the whole line as the tool name, since find returns npos and
  // substr then takes everything.
  std::vector<std::string> v;
  for (const auto& l : w.lines("tools.log")) v.push_back(l.substr(0, l.find(' ')));
  return v;
}

// With CODER_CONVERTER and CODER_PACKAGER set, the run must go through every stage and end with
// the success line.
TEST(BuildRun, ZephApplicationGoesThroughEveryTool) {
  e2e::workdir w;
  w.write("app.CDR", app::add_app(true));
  auto r = w.run({"app", "AUTORUN"}, "", "CODER_CONVERTER=converter-tool CODER_PACKAGER=packager-tool");
  ASSERT_EQ(r.code, 0) << r.out;
  // Ten compiles followed by objcopy, converter and packager, compared in order, so an added,
  // dropped or reordered step fails the test.
  std::vector<std::string> want(10, "powerpc-linux-gnu-gcc");
  want.insert(want.end(), {"powerpc-linux-gnu-objcopy", "converter-tool", "packager-tool"});
  EXPECT_EQ(tools_run(w), want);
  // Matched exactly, including the double space after "Coder" and the space before the newline.
  EXPECT_TRUE(contains(r.out, "QEL Coder  program is completed.\n\nBuilding the generated application for VLX "
                              "PowerPC 55xx with the GNU tools \n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "Successful build of application \"app\"\n")) << r.out;
  EXPECT_TRUE(fs::is_directory(w / "Objs"));
}

// add_app(false) is built without those variables set, so the run stops after compiling and no ELF
// is written.
TEST(BuildRun, GenericApplicationIsCompiledThenStopsAtTheChassisCheck) {
  e2e::workdir w;
  w.write("app.CDR", app::add_app(false));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
  // Nine compiles and no objcopy, one compile fewer than the Zeph run.
  EXPECT_EQ(tools_run(w), std::vector<std::string>(9, "powerpc-linux-gnu-gcc")) << "every compile, no link";
  EXPECT_FALSE(fs::exists(w / "app.elf"));
}

// FAKE_TOOL_FAIL names the source file or tool whose step should fail; each case expects exit code
// 2, its step's own message and the common coder error exit line.
TEST(BuildRun, StepFailureEndsTheRunWithItsResult) {
  struct {
    const char* fail;
    int code;
    const char* message;
  } cases[] = {
      {"tmp_serv.c", 2, "Error compiling tmp_serv.c: 1; Cancelling build\n"},
      {"powerpc-linux-gnu-objcopy", 2, "Error building GNU application run file---\n"},
  };
  for (const auto& c : cases) {
    // A fresh folder per case keeps one case's tools.log and outputs out of the next.
    e2e::workdir w;
    w.skip_compile_check();
    w.write("app.CDR", app::add_app(true));
    auto r = w.run({"app", "AUTORUN"}, "", std::string("FAKE_TOOL_FAIL=") + c.fail);
    EXPECT_EQ(r.code, c.code) << c.fail;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    EXPECT_TRUE(contains(r.out, "ERROR:  Coder Error Exit Number = 2\n")) << r.out;
  }
}

// The real cross build ----------------------------------------------------

bool run_ok(const std::vector<std::string>& argv) { return host::run_process(argv, true, true) == 0; }

// Every compile option with a non-null passed form goes to the installed compiler, and -Werror
// turns any warning from the profile into a failed run.
TEST(CrossToolchain, CompilerAcceptsTheMappedOptionProfile) {
  e2e::workdir w;
  // A float multiplied by a double literal, so an option that warns about that mix fails the
  // compile under -Werror.
  w.write("probe.c", "float half(float x) { return x * 0.5; }\n");
  std::vector<std::string> argv = {"powerpc-linux-gnu-gcc", "-Werror"};
  for (const auto& o : compile_options)
    if (o.passed) argv.push_back(o.passed);
  argv.insert(argv.end(), {"-o", (w / "probe.o").string(), (w / "probe.c").string()});
  EXPECT_TRUE(run_ok(argv)) << "the installed cross compiler refuses the option profile";
}

TEST(CrossToolchain, ExampleBuildsIntoABigEndianPowerPcElfAndSRecords) {
  // cross_toolchain_missing returns the missing tools' names, or an empty string when all are
  // installed.
  if (!e2e::cross_toolchain_missing().empty()) GTEST_SKIP() << "no cross toolchain: " << e2e::cross_toolchain_missing();
  e2e::workdir w;
  w.use_default_tool_root();
  w.write("pump.CDR", e2e::read_file(fs::path(FIXTURE_DIR) / "../../examples/pump/pump.CDR"));
  auto r = w.run({"pump", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(contains(r.out, "warning:")) << r.out;
  // With no converter or packager configured, the build names the files it could not make instead
  // of failing.
  EXPECT_TRUE(contains(r.out, "Image converter not configured (CODER_CONVERTER): pump.sr and pump.srz not made.\n"));
  EXPECT_TRUE(contains(r.out, "Package builder not configured (CODER_PACKAGER): pump.kirn not made.\n"));
  // The full success line is kept for complete builds, and this partial build must print the
  // "Built application" summary instead.
  EXPECT_FALSE(contains(r.out, "Successful build of application"));
  EXPECT_TRUE(contains(r.out, "Built application \"pump\" in " + w.path().string() +
                                  ": pump.elf, pump.map, pump.run made; pump.sr, pump.srz, pump.kirn not made "
                                  "(tools not configured).\n"))
      << r.out;

  // Changing into the folder keeps readelf's output file beside pump.elf; ASSERT stops the test if
  // readelf fails, because elf.txt would then not hold a header.
  std::string cmd = "cd " + e2e::quote(w.path().string()) + " && powerpc-linux-gnu-readelf -h pump.elf > elf.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << w.read("elf.txt");
  std::string elf = w.read("elf.txt");
  EXPECT_TRUE(contains(elf, "ELF32")) << elf;
  EXPECT_TRUE(contains(elf, "big endian")) << elf;
  EXPECT_TRUE(contains(elf, "Machine:                           PowerPC")) << elf;
  // srec_info exits nonzero if pump.run does not parse as S-records; EXPECT still lets the map
  // check run.
  cmd = "cd " + e2e::quote(w.path().string()) + " && srec_info pump.run > srec.txt 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << w.read("srec.txt");
  EXPECT_TRUE(contains(w.read("pump.map"), "TMP_blk.o")) << "the map lists the application's objects";
}

// Applications of tests/fixtures/zeph_link, each of which once failed to
// compile or link: ports on the main card and Ethernet, a J1939 network and
// messages enabled by a lower-case "true", a clock with constant inputs, and
// the platform without any timed block. Each builds without a warning into a
// big-endian PowerPC ELF.
class ZephLink : public testing::TestWithParam<const char*> {};

TEST_P(ZephLink, BuildsWithoutAWarningIntoAPowerPcElf) {
  if (!e2e::cross_toolchain_missing().empty()) GTEST_SKIP() << "no cross toolchain: " << e2e::cross_toolchain_missing();
  const std::string app = GetParam();
  e2e::workdir w;
  w.use_default_tool_root();
  // Each parameter names a fixture file zeph_link/<name>.CDR, and the built ELF takes the same
  // base name.
  w.write(app + ".CDR", e2e::read_file(fs::path(FIXTURE_DIR) / "zeph_link" / (app + ".CDR")));
  auto r = w.run({app, "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(contains(r.out, "warning:")) << r.out;
  EXPECT_TRUE(e2e::is_powerpc_elf(w / (app + ".elf")));
  // Only "untimed" checks the generated source: tmp_vlsp.c must define ProcessControlID with
  // exactly this spacing.
  if (app == "untimed") {  // the free-running thread's call has its routine
    EXPECT_TRUE(contains(w.read("tmp_vlsp.c"), "void ProcessControlID() \n{\n"));
  }
}

// The parameter text becomes the test name, so each value must be a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Fixtures, ZephLink, testing::Values("ports_can", "rtc", "untimed"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
