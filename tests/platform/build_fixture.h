// Runs the build driver in-process in a fresh folder with the stand-in build
// tools, and reads back what the tools were asked to do.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/control.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/platform.h"
#include "e2e.h"
#include "platform/build_driver.h"
#include "platform/platform.h"
#include "run/driver.h"

// One run of a stand-in tool as tools.log records it.
struct tool_call {
  std::string tool;
  std::vector<std::string> args;
  // Set by parse: the text inside CFLAGS=[...], "unset" when other text follows the arguments, or
  // empty when the line ends after them.
  std::string cflags;  // "unset" when CFLAGS was not set
  bool has(const std::string& a) const {
    for (const auto& x : args)
      if (x == a) return true;
    return false;
  }
  // The argument after a, or "".
  std::string after(const std::string& a) const {
    // The i + 1 bound stops at the last element, so a match in final position also gives "".
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == a) return args[i + 1];
    return "";
  }
};

struct build_outcome {
  // Stays -1 only if neither a return value nor a coder_exit_exception set it.
  int code = -1;
  std::string out;
  std::vector<tool_call> calls;
  // The source file of each compile, in order.
  std::vector<std::string> compiled() const {
    std::vector<std::string> v;
    for (const auto& c : calls)
      if (c.tool == "powerpc-linux-gnu-gcc" && c.has("-c")) v.push_back(c.args.back());
    return v;
  }
  std::vector<std::string> tools() const {
    std::vector<std::string> v;
    for (const auto& c : calls) v.push_back(c.tool);
    return v;
  }
};

class build_run : public testing::Test {
 public:
  // A fixed timestamp so output that includes run_timestamp is the same on every run.
  static constexpr const char* stamp = "2026-01-02 03.04.05";

  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path();
    // The build works in the current folder, so the test moves into its own workdir and TearDown
    // moves back before dir_ is removed.
    std::filesystem::current_path(dir_.path());
    reset_run();
    autorun_mode = true;
    app_basename = "app";
    run_timestamp = stamp;
    pf_zeph = 1;
    // Clears variables a developer's shell or an earlier test could have set, so they cannot
    // change the build.
    for (const char* v : {"CODER_SYSTEM_DIR", "CODER_NANT", "CODER_CONVERTER", "CODER_PACKAGER", "FAKE_TOOL_FAIL",
                          "FAKE_TOOL_CODE", "FAKE_TOOL_NO_MAP", "CFLAGS"})
      host::unset_env(v);
    host::set_env("CODER_TOOL_ROOT", e2e::fake_tool_root());
    host::set_env("CODER_BUILD_WAIT_MS", "0");
    set_ld({});
  }
  void TearDown() override {
    std::filesystem::current_path(saved_cwd_);
    for (const char* v : {"CODER_TOOL_ROOT", "CODER_BUILD_WAIT_MS", "CODER_NANT", "CODER_CONVERTER", "CODER_PACKAGER",
                          "FAKE_TOOL_FAIL", "FAKE_TOOL_CODE", "FAKE_TOOL_NO_MAP", "CFLAGS"})
      host::unset_env(v);
    user_c_files.clear();
    num_block_files = 0;
    // Restored because a test may swap build_set_env for its own recorder.
    build_set_env = host::set_env;
    reset_run();
  }

  // The object list as the frame writes it, and further objects.
  void set_ld(const std::vector<std::string>& more) {
    // Writes the nine default objects, then the extras, one name per line in the file "ld".
    std::string text;
    for (const char* o : {"TMP_blk.o", "TMP_serv.o", "TMP_init.o", "TMP_rt.o", "TMP_rtx.o", "TMP_rt_v.o", "TMP_vlsp.o",
                          "TMP_ee.o", "TMP_ram.o"})
      text += std::string(o) + "\n";
    for (const auto& o : more) text += o + "\n";
    dir_.write("ld", text);
  }
  void configure_all() {
    host::set_env("CODER_NANT", "nant-tool");
    host::set_env("CODER_CONVERTER", "converter-tool");
    host::set_env("CODER_PACKAGER", "packager-tool");
  }
  void fail_at(const std::string& word, int code = 1) {
    host::set_env("FAKE_TOOL_FAIL", word);
    host::set_env("FAKE_TOOL_CODE", std::to_string(code));
  }

  build_outcome build(const std::string& app = "app") {
    build_outcome r;
    testing::internal::CaptureStdout();
    try {
      // A coder exit thrown by the build is turned into the outcome's code, so stdout is always
      // collected and the log read.
      r.code = BuildApp_ZEPH(app);
    } catch (const coder_exit_exception& e) {
      r.code = e.code;
    }
    r.out = testing::internal::GetCapturedStdout();
    for (const auto& line : dir_.lines("tools.log")) r.calls.push_back(parse(line));
    return r;
  }

  // R, S and C of the build in this folder.
  static std::string root() { return e2e::fake_tool_root(); }
  static std::string sys() { return root() + "/System/101"; }
  std::string cur() const { return dir_.path().string(); }
  std::string prefix() const {
    return "\"" + root() + "\\Compiler\\GNU4.4.2\\bin\\powerpc-eabispe-gcc\" -I \"" + sys() + "\" -I \"" + sys() +
           "\\ZEPH\" -Os -fsingle-precision-constant -fno-toplevel-reorder -Wall -Wno-unused -Wno-comment -c "
           "-fmessage-length=0 -misel=yes -mspe=yes -mregnames -gdwarf-2 -Wa,-mregnames -Wa,-mbooke32 -Wa,-me500 "
           "-Wa,--defsym,FLASH_RUN=1 -mstrict-align -mcpu=8540 -mfloat-gprs=single -mhard-float -mno-string -mabi=spe "
           "-meabi ";
  }

  e2e::workdir dir_;

 private:
  // Reads "tool [a] [b] CFLAGS=[x]": p sits on each space, and an argument runs from after " [" to
  // the next "] ". For "gcc [-c] [a.c] CFLAGS=[x]" (25 characters): args "-c" and "a.c", then
  // substr(23, 1) gives "x".
  static tool_call parse(const std::string& line) {
    tool_call c;
    size_t p = line.find(' ');
    c.tool = line.substr(0, p);
    while (p != std::string::npos && p + 1 < line.size()) {
      if (line.compare(p, 2, " [") == 0) {
        size_t end = line.find("] ", p + 2);
        // A last argument with no following "] " runs up to, and drops, the final character.
        if (end == std::string::npos) end = line.size() - 1;
        c.args.push_back(line.substr(p + 2, end - p - 2));
        p = end + 1;
      } else if (line.compare(p, 9, " CFLAGS=[") == 0) {
        c.cflags = line.substr(p + 9, line.size() - p - 10);
        break;
      } else {
        c.cflags = "unset";
        break;
      }
    }
    return c;
  }
  std::filesystem::path saved_cwd_;
};
