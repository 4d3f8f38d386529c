// The output-file type records the first write failure and ends the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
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

namespace {

// A fresh scratch folder as TMP for the test's lifetime.
class scratch_folder {
 public:
  scratch_folder() : old_(host::get_env("TMP")), had_(host::has_env("TMP")) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "coder-scratch-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    dir_ = mkdtemp(buf.data());
    host::set_env("TMP", dir_.string());
  }
  ~scratch_folder() {
    remove_all_tmpfiles();
    if (had_)
      host::set_env("TMP", old_);
    else
      host::unset_env("TMP");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  size_t files() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }

 private:
  std::filesystem::path dir_;
  std::string old_;
  bool had_;
};

}  // namespace

// A scratch file goes with its piece, however the piece is let go, and the
// run's last clean-up finds only pieces that still exist.
TEST(OutFile, AScratchFileGoesWithItsPiece) {
  autorun_mode = true;
  scratch_folder tmp;
  out_file kept;  // lives past every case, as a run's global pieces do
  ASSERT_TRUE(open_tmpfile(kept));
  kept.print("kept\n");

  // A run that ends early unwinds the frames that hold pieces, an array and a
  // container among them.
  EXPECT_EQ(run_capture([] {
              out_file files[3];
              std::vector<std::unique_ptr<out_file>> held;
              for (out_file& f : files) ASSERT_TRUE(open_tmpfile(f));
              held.push_back(std::make_unique<out_file>());
              ASSERT_TRUE(open_tmpfile(*held.back()));
              coder_exit(2);
            }).code,
            2);
  EXPECT_EQ(tmp.files(), 1u);

  // close_tmpfile removes the file; once more it does nothing.
  {
    out_file piece;
    ASSERT_TRUE(open_tmpfile(piece));
    EXPECT_EQ(tmp.files(), 2u);
    close_tmpfile(piece);
    EXPECT_FALSE(piece.holds_scratch());
    EXPECT_EQ(tmp.files(), 1u);
    close_tmpfile(piece);
    EXPECT_EQ(tmp.files(), 1u);
  }

  // A piece opened again gives up its first file; one only closed keeps it
  // until it is let go.
  {
    out_file piece;
    ASSERT_TRUE(open_tmpfile(piece));
    const std::string first = piece.path();
    ASSERT_TRUE(open_tmpfile(piece));
    EXPECT_FALSE(std::filesystem::exists(first));
    piece.close();
    EXPECT_TRUE(piece.holds_scratch());
    EXPECT_TRUE(std::filesystem::exists(piece.path()));
    EXPECT_EQ(tmp.files(), 2u);
  }
  EXPECT_EQ(tmp.files(), 1u);

  // The last clean-up closes and removes what is left.
  remove_all_tmpfiles();
  EXPECT_FALSE(kept.is_open());
  EXPECT_FALSE(kept.holds_scratch());
  EXPECT_EQ(tmp.files(), 0u);
  autorun_mode = false;
}
