// The one type all generated text goes through: a file written with
// printf-style formats that the compiler checks.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

class out_file {
 public:
  out_file() = default;
  out_file(const out_file&) = delete;
  out_file& operator=(const out_file&) = delete;
  ~out_file() { close(); }

  // Creates or truncates the file for writing ("w") or update ("w+").
  bool open(const std::string& path, const char* mode = "w");
  // Closes the file; a second close does nothing.
  void close();
  bool is_open() const { return fp_ != nullptr; }
  const std::string& path() const { return path_; }
  FILE* fp() const { return fp_; }

  // Writing to a file that is not open does nothing.
  [[gnu::format(printf, 2, 3)]] void print(const char* fmt, ...);
  void put(std::string_view text);
  // The number of bytes written so far (the file's current end).
  long size();

 private:
  FILE* fp_ = nullptr;
  std::string path_;
};
