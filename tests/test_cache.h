// What one test run has already proved about the coder's output, shared by
// the test processes of the run: a check of the same content passes again
// without being made again. An entry is a file named by the hash of
// everything the check's result depends on; it is written only when the
// check passed, so a failure is always made (and reported) again.
//
// The folder (TEST_CACHE_DIR) is emptied when a ctest run starts; the keys
// also hold the time stamps of the programs and files the checks use, so a
// later run of the test program alone never trusts an entry made by another
// coder or runtime.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace test_cache {

namespace fs = std::filesystem;

// Two independent 64-bit FNV-1a hashes of everything fed in.
class hasher {
 public:
  hasher& add(std::string_view s) {
    // The length first, so that the parts cannot run into each other.
    const uint64_t n = s.size();
    feed(std::string_view(reinterpret_cast<const char*>(&n), sizeof n));
    feed(s);
    return *this;
  }
  std::string hex() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a_),
                  static_cast<unsigned long long>(b_));
    return buf;
  }

 private:
  void feed(std::string_view s) {
    for (unsigned char c : s) {
      a_ = (a_ ^ c) * 0x100000001b3ULL;
      b_ = (b_ ^ c) * 0x00000100000001b3ULL + 0x9e3779b97f4a7c15ULL;
    }
  }
  uint64_t a_ = 0xcbf29ce484222325ULL;
  uint64_t b_ = 0x84222325cbf29ce4ULL;
};

// The modification times and sizes of a file, or of every file below a folder.
inline std::string stamp(const fs::path& p) {
  std::error_code ec;
  std::string s;
  auto one = [&](const fs::path& f) {
    const auto t = fs::last_write_time(f, ec).time_since_epoch().count();
    const auto n = fs::is_regular_file(f, ec) ? fs::file_size(f, ec) : 0;
    s += f.string() + ":" + std::to_string(t) + ":" + std::to_string(n) + ";";
  };
  if (fs::is_directory(p, ec)) {
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec)) one(it->path());
  } else {
    one(p);
  }
  return s;
}

// Generated files carry the time of their run in their prologue
// ("Dec 14, 2026  06:08:56") and the run's time stamp ("2026-12-14
// 06.08.56"); both are masked, so that two runs of the same application
// share their entries.
inline std::string without_times(std::string s) {
  auto digits = [&](size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = 0; i < n; ++i)
      if (s[at + i] < '0' || s[at + i] > '9') return false;
    return true;
  };
  for (size_t i = 0; i + 8 <= s.size(); ++i) {
    // hh:mm:ss and hh.mm.ss
    if (digits(i, 2) && (s[i + 2] == ':' || s[i + 2] == '.') && digits(i + 3, 2) && s[i + 5] == s[i + 2] &&
        digits(i + 6, 2)) {
      for (size_t k = 0; k < 8; ++k) s[i + k] = '#';
      i += 7;
    }
  }
  return s;
}

inline fs::path folder() { return fs::path(TEST_CACHE_DIR); }

inline bool has(std::string_view kind, const std::string& key) {
  std::error_code ec;
  return fs::exists(folder() / std::string(kind) / key, ec);
}

// Records a passed check; written under another name and renamed, so that a
// test process never sees half an entry.
inline void put(std::string_view kind, const std::string& key) {
  std::error_code ec;
  const fs::path dir = folder() / std::string(kind);
  fs::create_directories(dir, ec);
  const fs::path tmp = dir / (key + "." + std::to_string(::getpid()));
  { std::ofstream(tmp) << "passed\n"; }
  fs::rename(tmp, dir / key, ec);
  if (ec) fs::remove(tmp, ec);
}

}  // namespace test_cache
