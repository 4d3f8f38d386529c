#include "core/outfile.h"

#include <cstdarg>

bool out_file::open(const std::string& path, const char* mode) {
  close();
  fp_ = std::fopen(path.c_str(), mode);
  if (!fp_) return false;
  path_ = path;
  return true;
}

void out_file::close() {
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
  }
}

void out_file::print(const char* fmt, ...) {
  if (!fp_) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(fp_, fmt, ap);
  va_end(ap);
}

void out_file::put(std::string_view text) {
  if (fp_ && !text.empty()) std::fwrite(text.data(), 1, text.size(), fp_);
}

long out_file::size() {
  if (!fp_) return 0;
  long here = std::ftell(fp_);
  std::fseek(fp_, 0, SEEK_END);
  long end = std::ftell(fp_);
  std::fseek(fp_, here, SEEK_SET);
  return end;
}
