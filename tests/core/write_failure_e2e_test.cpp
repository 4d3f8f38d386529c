// Whole runs whose output cannot be written end with the file named, exit 2,
// no completion text and no scratch file left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e.h"

using e2e::contains;
using e2e::workdir;

namespace {

void expect_failed_run(const workdir& w, const e2e::result& r, const std::string& message) {
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(contains(r.out, message)) << r.out;
  EXPECT_TRUE(contains(r.out, "ERROR:  Coder Error Exit Number = 2\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "Coder Completed")) << r.out;
  EXPECT_TRUE(w.scratch_files().empty()) << r.out;
}

}  // namespace

// An output file that lands on a full device (as on a full disk).
TEST(WriteFailure, AFullDeviceUnderAnyOutputFileEndsTheRun) {
  for (const char* name : {"working", "info", "tmp_blk.c", "tmp_hdr.h", "add_lag.SYM", "add_lag.dmp"}) {
    workdir w;
    w.skip_compile_check();
    w.add_fixture("add_lag");
    std::filesystem::create_symlink("/dev/full", w / name);
    auto r = w.run({"add_lag", "AUTORUN"});
    expect_failed_run(w, r, std::string("ERROR:  Cannot write ") + name + ": No space left on device\n");
  }
}

// Under a file-size limit (SIGXFSZ ignored) writes fail with EFBIG, whether
// they go to an output file or to a scratch file.
TEST(WriteFailure, AFileSizeLimitEndsTheRun) {
  workdir w;
  w.skip_compile_check();
  w.add_fixture("add_lag");
  std::string cmd = "cd " + e2e::quote(w.path().string()) + " && bash -c " +
                    e2e::quote("trap '' XFSZ; ulimit -f 2; TMP=tmp exec " + e2e::quote(CODER_EXE) +
                               " add_lag AUTORUN") +
                    " < /dev/null > .stdout 2>&1";
  e2e::result r;
  r.code = (std::system(cmd.c_str()) >> 8) & 0xff;
  r.out = w.read(".stdout");
  expect_failed_run(w, r, "ERROR:  Cannot write ");
  EXPECT_TRUE(contains(r.out, ": File too large\n")) << r.out;
}
