// The one type all generated text goes through: a file written with
// printf-style formats that the compiler checks.
//
// Every write is checked here: the first failure of a print, put, flush or
// close is recorded with the system's reason and ends the run (exit code 2)
// with "ERROR:  Cannot write <file>: <reason>", so that no run reports
// success over output it could not write.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class out_file {
 public:
  out_file() = default;
  out_file(const out_file&) = delete;
  out_file& operator=(const out_file&) = delete;
  // Closes without ending the run on a failure (it is only recorded).
  ~out_file() { close_quietly(); }

  // Creates or truncates the file for writing ("w") or update ("w+").
  bool open(const std::string& path, const char* mode = "w");
  // Closes the file; a second close does nothing.
  void close();
  // Closes the file and only records a failure (for clean-up paths).
  void close_quietly();
  // Writes buffered text out to the file.
  void flush();
  bool is_open() const { return fp_ != nullptr; }
  const std::string& path() const { return path_; }
  // For reading a file back; writes go through print and put.
  FILE* fp() const { return fp_; }

  // Writing to a file that is not open does nothing.
  [[gnu::format(printf, 2, 3)]] void print(const char* fmt, ...);
  void put(std::string_view text);
  // The number of bytes written so far (the file's current end).
  long size();

  // The first write failure since the file was opened, with its reason.
  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // Records a failure with the reason of errno (err) and ends the run
  // unless quiet.
  void record_failure(int err, bool quiet = false);

 private:
  void finish(bool quiet);

  FILE* fp_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // the stream's buffer, kept until it is closed
  std::string path_;
  std::string failure_;
};

// Reports a write failure of a file: ends the run with exit code 2 after the
// message, unless a failure was reported before (the first one stands).
void write_failed(const std::string& path, const std::string& reason);
// Whether a write failure ended (or is ending) the run; cleared by
// reset_write_failures for the next run.
bool write_failure_reported();
void reset_write_failures();
// Closes, checked, every file still open (the run's end: nothing it wrote
// may be left unflushed).
void close_open_files();
