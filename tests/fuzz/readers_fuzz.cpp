// libFuzzer target of the readers of outside files: the application-file
// reader (with the template table loaded) and the curve data-table readers.
// Every input is written to a file and given to each reader in turn. A run
// may end normally or by the coder_exit exception; anything else (a crash,
// a sanitizer report, a hang, a scratch file left behind) is a finding.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks/data_table.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/reader.h"
#include "core/templates.h"
#include "run/driver.h"

namespace {

namespace fs = std::filesystem;

fs::path work;  // the input file and, under tmp/, the scratch folder

// Runs one reader; the coder_exit exception is a normal end. Every reader
// starts from the state the last one left reset (or from the fresh one).
template <typename F>
void guarded(F&& f) {
  autorun_mode = true;  // no error waits for a key
  try {
    f();
  } catch (const coder_exit_exception&) {
  }
  remove_all_tmpfiles();
  reset_run();
}

// The table name the data-table readers look for: the leading name of the
// first line that begins with a letter (so that seeds find their own table).
std::string table_name(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    if (std::isalpha(static_cast<unsigned char>(text[at]))) {
      size_t end = at;
      while (end < text.size() && end - at < 70 &&
             (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' || text[end] == '.'))
        ++end;
      return text.substr(at, end - at);
    }
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return "T";
}

void read_application(const std::string& path) {
  guarded([&] {
    load_template_table();
    int fatal = 0;
    block_tree = nullptr;
    readust(path, &block_tree, template_table, &fatal);
  });
}

void read_tables(const std::string& path, const std::string& name) {
  const row_table_names n{name, "input", "FUZZ"};
  guarded([&] {
    data_file f;
    if (!f.open(path)) return;
    std::string line;
    while (f.next_line(line))
      if (is_data_table_header(line, name)) break;
    std::vector<double> values;
    std::string units;
    double min = 0, max = 0;
    int bad = 0, given = 0;
    bool too_long = false;
    read_data_table(f, values, bad, units, min, max, given, &too_long);
  });
  guarded([&] {
    data_file f;
    if (!f.open(path)) return;
    find_row_table(f, n, false);
    read_pair_rows(f, n);
  });
  guarded([&] {
    data_file f;
    out_file out;
    if (!f.open(path) || !out.open("/dev/null")) return;
    std::string header = find_row_table(f, n, true);
    read_matrix_rows(f, header, n, out);
  });
}

void check_no_scratch_left() {
  for (const auto& e : fs::directory_iterator(work / "tmp")) {
    std::fprintf(stderr, "scratch file left behind: %s\n", e.path().c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The readers' console messages are not the fuzzer's output; no reader
  // may wait for input.
  if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "r", stdin)) std::abort();
  std::string tmpl = (fs::temp_directory_path() / "coder-fuzz-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  work = buf.data();
  fs::create_directories(work / "tmp");
  setenv("TMP", (work / "tmp").c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(work, ec);
  });
  load_template_table();
  reset_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = (work / "input.CDR").string();
  {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    if (size && std::fwrite(data, 1, size, fp) != size) std::abort();
    std::fclose(fp);
  }
  read_application(path);
  read_tables(path, table_name(text));
  check_no_scratch_left();
  return 0;
}
