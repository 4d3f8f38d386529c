// The Windows back-end of the library build through a stand-in host: the
// Visual Studio search, the project file and build_dll.bat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/control.h"
#include "core/files.h"
#include "e2e.h"
#include "run/driver.h"
#include "simulation/sim_build.h"

namespace {

using e2e::contains;

// Installations are folders holding VC and VC\bin; the batch file's result is set.
class fake_windows : public windows_build_host {
 public:
  // Values that get_env hands back; any name not in the map reads as an empty string.
  std::map<std::string, std::string> env;
  // Folders in which search_path succeeds; install adds one per simulated installation.
  std::set<std::string> installs;
  bool sdk = true;
  int batch_result = 0;
  std::vector<std::string> batches;

  std::string get_env(const std::string& name) override { return env.count(name) ? env[name] : ""; }
  // Succeeds only for a folder in installs, and reports the file as folder, a backslash, then
  // name.
  bool search_path(const std::string& folder, const std::string& name, std::string& found) override {
    if (!installs.count(folder)) return false;
    found = folder + "\\" + name;
    return true;
  }
  bool windows_sdk_installed() override { return sdk; }
  // Records each batch file it is asked to run, so tests can check it ran once or never, and
  // returns batch_result as the exit code.
  int run_batch(const std::string& file) override {
    batches.push_back(file);
    return batch_result;
  }
};

// Runs the back-end in a fresh folder; hands back its result, console text,
// project file and batch file.
struct build_result {
  // code is the back-end's return value, out the captured console text, and project and batch the
  // two files' text, empty when a file was not written.
  int code;
  std::string out, project, batch;
  bool project_written;
};

class WindowsBuild : public testing::Test {
 protected:
  // Resets the run state and moves into a fresh work folder, so the project and batch files the
  // back-end writes land there and cannot leak between tests.
  void SetUp() override {
    reset_run();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // Puts the old folder back and clears the globals the tests set (user_c_files, matlab_models,
  // num_block_files), so later tests start from defaults.
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    reset_run();
    user_c_files.clear();
    matlab_models.clear();
    num_block_files = 0;
  }
  // Captures stdout around the back-end call, with the include folder "C:\Sim\101" and output
  // folder "C:\work" fixed. The project file is read only if it exists.
  build_result build(fake_windows& host, const std::string& base = "app") {
    testing::internal::CaptureStdout();
    build_result r;
    r.code = build_sim_dll_windows(host, base, "C:\\Sim\\101", "C:\\work");
    r.out = testing::internal::GetCapturedStdout();
    r.project_written = std::filesystem::exists(base + ".vcxproj");
    r.project = r.project_written ? e2e::read_file(base + ".vcxproj") : "";
    r.batch = std::filesystem::exists("build_dll.bat") ? e2e::read_file("build_dll.bat") : "";
    return r;
  }
  static void install(fake_windows& h, const char* var, const std::string& folder) {
    h.env[var] = folder + "\\Common7\\Tools\\";
    h.installs.insert(folder);
  }

  e2e::workdir dir_;
  std::filesystem::path old_cwd_;
};

// With both 2015 and 2013 present, the first case expects v140. legacy_stdio_definitions.lib is
// linked only for v140. 2012 and 2010 both get ToolsVersion 4.0, and 2013 gets the v120_xp
// toolset.
TEST_F(WindowsBuild, VersionChoosesToolsetAndLibraries) {
  struct version_case {
    std::vector<std::pair<const char*, std::string>> installs;
    const char *tools_version, *toolset;
    bool legacy_stdio;
    std::string vc;
  } cases[] = {
      {{{"VS140COMNTOOLS", "C:\\VS14"}, {"VS120COMNTOOLS", "C:\\VS12"}}, "14.0", "v140", true, "C:\\VS14\\VC"},
      {{{"VS120COMNTOOLS", "C:\\VS12"}}, "12.0", "v120_xp", false, "C:\\VS12\\VC"},
      {{{"VS110COMNTOOLS", "C:\\VS11"}}, "4.0", "v110", false, "C:\\VS11\\VC"},
      {{{"VS100COMNTOOLS", "C:\\VS10"}}, "4.0", "v100", false, "C:\\VS10\\VC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toolset);
    fake_windows h;
    for (const auto& [var, folder] : c.installs) install(h, var, folder);
    auto r = build(h);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(contains(r.project, std::string("ToolsVersion=\"") + c.tools_version + "\"")) << r.project;
    EXPECT_TRUE(contains(r.project, std::string("<PlatformToolset>") + c.toolset + "</PlatformToolset>"));
    EXPECT_EQ(contains(r.project, "\"sim_op.lib\";legacy_stdio_definitions.lib;"), c.legacy_stdio);
    EXPECT_EQ(r.batch, "call \"" + c.vc + "\\vcvarsall.bat\" x86\ncall \"msbuild\" /verbosity:m app.vcxproj /t:Build;Clean\n");
    EXPECT_EQ(h.batches, std::vector<std::string>{"build_dll.bat"});
    EXPECT_TRUE(contains(r.out, "====================================================\nSuccessful build of application "
                                "\"app\"\n  C:\\work\\debug\\app.dll:  The primary DLL program\n"));
  }
}

// Three ways to fail: no variables at all, a 2015 install without the SDK, and a variable naming a
// folder that is not an installation.
TEST_F(WindowsBuild, NoUsableInstallationGivesTheAdvice) {
  fake_windows none;
  fake_windows no_sdk;
  install(no_sdk, "VS140COMNTOOLS", "C:\\VS14");
  no_sdk.sdk = false;
  fake_windows no_vc;
  no_vc.env["VS120COMNTOOLS"] = "C:\\Missing\\Common7\\Tools\\";
  // Each failure gives exit code 1 and the same advice text, and writes no project and runs no
  // batch.
  for (fake_windows* h : {&none, &no_sdk, &no_vc}) {
    auto r = build(*h);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "\n\n\n\nCan't find Visual Studio C++ 2010/2012/2013/2015."
              "\nIf you have Windows 7 or above, it is suggested to download the free Express 2013 for Windows Desktop.\n"
              "If you have Windows XP, it is suggested to download the free Visual C++ 2010 Express.");
    EXPECT_FALSE(r.project_written);
    EXPECT_TRUE(h->batches.empty());
  }
}

// num_block_files 3 yields tmp_blk.c plus tmp_blk1.c to tmp_blk3.c. The repeated USER.C is
// compiled once. CALC.OBJ is linked as CALC.obj instead of compiled. The model engine.mdl becomes
// engine.lib.
TEST_F(WindowsBuild, SourcesObjectsAndModels) {
  fake_windows h;
  install(h, "VS140COMNTOOLS", "C:\\VS14");
  num_block_files = 3;
  user_c_files = {"USER.C", "LIMITS.c", "USER.C", "CALC.OBJ"};
  matlab_models = {{"engine.mdl", 3}};
  auto r = build(h, "a&b");
  ASSERT_EQ(r.code, 0) << r.out;
  std::string compiled;
  // Walks each ClCompile Include attribute. 20 is the length of the text <ClCompile Include=" , so
  // b points at the file name, which runs to the next quote.
  for (size_t p = r.project.find("<ClCompile Include=\""); p != std::string::npos;
       p = r.project.find("<ClCompile Include=\"", p + 1)) {
    size_t b = p + 20;
    compiled += r.project.substr(b, r.project.find('"', b) - b) + " ";
  }
  EXPECT_EQ(compiled,
            "tmp_blk.c tmp_blk1.c tmp_blk2.c tmp_blk3.c tmp_ee.c tmp_init.c tmp_ram.c tmp_rt.c tmp_rt_v.c tmp_rtx.c "
            "tmp_serv.c tmp_vlsp.c tmp_sim.cpp tmp_copy.cpp USER.C LIMITS.c ");
  EXPECT_TRUE(contains(r.project, "<AdditionalDependencies>CALC.obj;%(AdditionalDependencies)</AdditionalDependencies>"));
  EXPECT_TRUE(contains(r.project, "<AdditionalDependencies>engine.lib;%(AdditionalDependencies)</AdditionalDependencies>"));
  // The basename is escaped in the project and quoted in the batch file.
  EXPECT_TRUE(contains(r.project, "<OutputFile>debug\\a&amp;b.dll</OutputFile>"));
  EXPECT_TRUE(contains(r.batch, "call \"msbuild\" /verbosity:m \"a&b.vcxproj\" /t:Build;Clean\n"));
  EXPECT_TRUE(contains(r.project, "<AdditionalIncludeDirectories>\"C:\\Sim\\101\"</AdditionalIncludeDirectories>"));
  EXPECT_TRUE(contains(r.project, "<builtdir>$(MSBuildProjectDirectory)\\debug\\a&amp;b.tlog</builtdir>"));
  EXPECT_TRUE(contains(r.project, "<RemoveDir Directories=\"$(builtdir)\" ContinueOnError=\"True\" />"));
}

// A batch exit code of 3 makes the back-end return 2.
TEST_F(WindowsBuild, FailuresOfTheBuild) {
  fake_windows h;
  install(h, "VS120COMNTOOLS", "C:\\VS12");
  h.batch_result = 3;
  auto r = build(h);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "Error with build_dll\n");

  fake_windows many;
  install(many, "VS120COMNTOOLS", "C:\\VS12");
  // With 20 block files the last would be tmp_blk19. The back-end stops with code 1 before running
  // any batch.
  num_block_files = 20;
  r = build(many);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Error more than tmp_blk19 is not implemented\n");
  EXPECT_TRUE(many.batches.empty());
}

}  // namespace
