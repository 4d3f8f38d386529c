// The one type all generated text goes through: a file written with
// printf-style formats that the compiler checks.
//
// Every write is checked here: the first failure of a print, put, flush or
// close is recorded with the system's reason and ends the run (exit code 2)
// with "ERROR:  Cannot write <file>: <reason>", so that no run reports
// success over output it could not write.
//
// A scratch file belongs to the piece it was opened on: the piece removes
// the file when it lets go of it (remove_scratch, a later open, or its own
// destruction, as when a run ends early and unwinds the frame that holds
// it), so no file outlives its piece and nothing keeps a piece that is gone.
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
  // Closes without ending the run on a failure (it is only recorded), and
  // removes the piece's scratch file.
  ~out_file() { remove_scratch(); }

  // Creates or truncates the file for writing ("w") or update ("w+"). A
  // scratch file the piece held before is removed.
  bool open(const std::string& path, const char* mode = "w");
  // Opens path, a file made for this piece alone, for update as the piece's
  // scratch file; on failure the file is removed at once.
  bool open_scratch(const std::string& path);
  // Closes the piece quietly and removes its scratch file, when it holds one.
  void remove_scratch();
  bool holds_scratch() const { return scratch_; }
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
  bool open_stream(const std::string& path, const char* mode);

  FILE* fp_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // the stream's buffer, kept until it is closed
  std::string path_;
  std::string failure_;
  bool scratch_ = false;  // path_ is the piece's scratch file, still there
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
// Closes quietly and removes every scratch file a piece still holds.
void remove_scratch_files();
