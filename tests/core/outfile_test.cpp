// The output-file type records the first write failure and ends the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/coder.h"
#include "core/outfile.h"

namespace {

struct exit_seen {
  int code = -1;
  std::string out;
};

exit_seen run_capture(const std::function<void()>& f) {
  exit_seen r;
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (const coder_exit_exception& e) {
    r.code = e.code;
  }
  r.out = testing::internal::GetCapturedStdout();
  return r;
}

}  // namespace

TEST(OutFile, AWriteToAFullDeviceEndsTheRun) {
  const std::string big(1 << 20, 'x');  // more than any stream buffer
  struct {
    const char* what;
    std::function<void(out_file&)> write;
  } cases[] = {
      {"print then flush", [](out_file& f) { f.print("%d\n", 1), f.flush(); }},
      {"put then close", [](out_file& f) { f.put("text\n"), f.close(); }},
      {"a print larger than the buffer", [&](out_file& f) { f.print("%s", big.c_str()); }},
      {"a put larger than the buffer", [&](out_file& f) { f.put(big); }},
  };
  autorun_mode = true;
  for (const auto& c : cases) {
    reset_write_failures();
    out_file f;
    ASSERT_TRUE(f.open("/dev/full"));
    exit_seen r = run_capture([&] { c.write(f); });
    EXPECT_EQ(r.code, 2) << c.what;
    EXPECT_TRUE(f.failed()) << c.what;
    EXPECT_EQ(f.failure(), "No space left on device") << c.what;
    EXPECT_NE(r.out.find("ERROR:  Cannot write /dev/full: No space left on device\n"), std::string::npos)
        << c.what << r.out;
    EXPECT_EQ(r.out.find("Coder Completed"), std::string::npos) << c.what << r.out;
  }
  autorun_mode = false;
  reset_write_failures();
}

TEST(OutFile, OnlyTheFirstFailureEndsTheRunAndCleanUpNeverThrows) {
  autorun_mode = true;
  reset_write_failures();
  out_file first, second;
  ASSERT_TRUE(first.open("/dev/full"));
  ASSERT_TRUE(second.open("/dev/full"));
  EXPECT_EQ(run_capture([&] { first.put("a"), first.close(); }).code, 2);
  // Later failures while the run ends are recorded, not reported again.
  exit_seen later = run_capture([&] { second.put("b"), second.close(); });
  EXPECT_EQ(later.code, -1);
  EXPECT_TRUE(later.out.empty()) << later.out;
  EXPECT_TRUE(second.failed());
  {
    // A file given up on its way out (destroyed with text pending) closes quietly.
    reset_write_failures();
    out_file dropped;
    ASSERT_TRUE(dropped.open("/dev/full"));
    dropped.put("pending");
  }
  EXPECT_FALSE(write_failure_reported());
  // A file that is written well records nothing.
  out_file fine;
  ASSERT_TRUE(fine.open("/dev/null"));
  EXPECT_EQ(run_capture([&] { fine.print("%s\n", "ok"), fine.close(); }).code, -1);
  EXPECT_FALSE(fine.failed());
  autorun_mode = false;
}
