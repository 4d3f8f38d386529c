#include "core/outfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <set>

#include "core/coder.h"
#include "core/host.h"

namespace {
bool reported = false;

// Every file open now; never destroyed, so that files closing at the
// program's end still find it.
std::set<out_file*>& open_files() {
  static auto* files = new std::set<out_file*>;
  return *files;
}

// Every piece that holds a scratch file; a piece leaves it when it removes
// its file, at the latest when it is destroyed. Never destroyed, like the
// set above.
std::set<out_file*>& scratch_pieces() {
  static auto* pieces = new std::set<out_file*>;
  return *pieces;
}
}  // namespace

void close_open_files() {
  while (!open_files().empty()) (*open_files().begin())->close();
}

void remove_scratch_files() {
  while (!scratch_pieces().empty()) (*scratch_pieces().begin())->remove_scratch();
}

bool write_failure_reported() { return reported; }
void reset_write_failures() { reported = false; }

void write_failed(const std::string& path, const std::string& reason) {
  if (reported) return;
  reported = true;
  con("\nERROR:  Cannot write %s: %s\n", path.c_str(), reason.c_str());
  coder_exit(2);
}

bool out_file::open(const std::string& path, const char* mode) {
  // What an earlier open left is given up; only its failure is kept in mind.
  remove_scratch();
  return open_stream(path, mode);
}

bool out_file::open_scratch(const std::string& path) {
  remove_scratch();
  // Held before the open, so that the file goes with the piece whatever happens.
  path_ = path;
  scratch_ = true;
  scratch_pieces().insert(this);
  if (open_stream(path, "w+")) return true;
  remove_scratch();
  return false;
}

void out_file::remove_scratch() {
  close_quietly();
  if (!scratch_) return;
  scratch_ = false;
  scratch_pieces().erase(this);
  host::remove_file(path_);
}

bool out_file::open_stream(const std::string& path, const char* mode) {
  failure_.clear();
  fp_ = std::fopen(path.c_str(), mode);
  if (!fp_) return false;
  // Generated files run to hundreds of megabytes: a large buffer keeps the
  // number of system calls down.
  constexpr size_t buffer_size = 64 * 1024;
  buffer_.reset(new char[buffer_size]);
  if (std::setvbuf(fp_, buffer_.get(), _IOFBF, buffer_size) != 0) buffer_.reset();
  open_files().insert(this);
  path_ = path;
  return true;
}

void out_file::record_failure(int err, bool quiet) {
  if (failed()) return;
  // A stream error without an errno (never expected) still has a reason.
  failure_ = err ? std::strerror(err) : "Input/output error";
  if (!quiet) write_failed(path_, failure_);
}

void out_file::close() { finish(false); }

void out_file::close_quietly() { finish(true); }

void out_file::finish(bool quiet) {
  if (!fp_) return;
  FILE* fp = fp_;
  fp_ = nullptr;
  open_files().erase(this);
  // A stream already in error, or a last flush that fails, loses text.
  bool bad = std::ferror(fp) != 0;
  errno = 0;
  const bool closed = std::fclose(fp) == 0;
  const int err = errno;
  buffer_.reset();
  if (!closed || bad) record_failure(err, quiet);
}

void out_file::flush() {
  if (!fp_) return;
  errno = 0;
  if (std::fflush(fp_) != 0 || std::ferror(fp_)) record_failure(errno);
}

void out_file::print(const char* fmt, ...) {
  if (!fp_) return;
  host::advise_heap_large_pages();
  va_list ap;
  va_start(ap, fmt);
  errno = 0;
  int n = std::vfprintf(fp_, fmt, ap);
  va_end(ap);
  if (n < 0) record_failure(errno);
}

void out_file::put(std::string_view text) {
  if (!fp_ || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), fp_) != text.size()) record_failure(errno);
}

long out_file::size() {
  if (!fp_) return 0;
  long here = std::ftell(fp_);
  std::fseek(fp_, 0, SEEK_END);
  long end = std::ftell(fp_);
  std::fseek(fp_, here, SEEK_SET);
  return end;
}
