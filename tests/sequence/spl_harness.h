// Compiles sequence-language sources in-process: an application with VLSPL
// blocks naming them is read and given storage, then the sequence pass runs
// with the output files in a fresh folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_builder.h"
#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/model.h"
#include "core/passes.h"
#include "core/pieces.h"
#include "core/rategroups.h"
#include "core/reader.h"
#include "core/storage.h"
#include "core/templates.h"
#include "e2e.h"
#include "run/driver.h"
#include "sequence/sequence.h"
#include "sequence/spl.h"
#include "service/dbug_tables.h"

namespace spl_test {

namespace fs = std::filesystem;

struct outcome {
  int code = 0;  // 0: the pass returned; else the coder_exit code
  std::string out;
};

// A VLSPL block whose entries name the given files.
inline std::string vlspl_block(const std::string& name, const std::vector<std::string>& paths) {
  std::vector<app::values> entries;
  for (const auto& p : paths) entries.push_back({{"FILE_", p}});
  return app::block("VLSPL", name, {}, entries);
}

class run {
 public:
  run() {
    std::string tmpl = (fs::temp_directory_path() / "coder-spl-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    dir_ = mkdtemp(buf.data());
    reset_run();
    app_basename = "app";
    reset_dbug_tables();
    load_template_table();
    // The RETURN prompts read the console: give them an empty input.
    if (!std::freopen("/dev/null", "r", stdin)) ADD_FAILURE() << "no /dev/null";
    open_outputs();
  }
  ~run() {
    close_outputs();
    remove_all_tmpfiles();
    reset_run();
    std::error_code ec;
    if (!std::getenv("KEEP_E2E")) fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

  // Writes a source file; returns its path.
  std::string source(const std::string& name, const std::string& text) const {
    e2e::write_file(dir_ / name, text);
    return (dir_ / name).string();
  }

  // Reads the application body and runs the passes before the sequence pass.
  void read(const std::string& body) {
    std::string path = (dir_ / "app.CDR").string();
    e2e::write_file(path, app::file(body));
    int fatal = 0;
    block_tree = nullptr;
    readust(path, &block_tree, template_table, &fatal);
    ASSERT_EQ(fatal, 0);
    build_rglists();
    setup_exec_order();
    init_vlspl_blk_mem();
    clear_move_matrix();
    do_rgexec_output_dcl();
  }

  // The sequence pass over the application's VLSPL blocks.
  outcome pass() {
    outcome r;
    testing::internal::CaptureStdout();
    try {
      for_each_block_of_type(block_tree, "VLSPL", spl_block_pass, nullptr);
    } catch (const coder_exit_exception& e) {
      r.code = e.code;
    }
    r.out = testing::internal::GetCapturedStdout();
    return r;
  }

  // One block naming one file with the program text, with other blocks.
  outcome compile(const std::string& program, const std::string& other_blocks = "") {
    read(other_blocks + vlspl_block("SEQ", {source("prog.spl", program)}));
    return pass();
  }

  std::string text(const std::string& name) {
    close_outputs();
    return e2e::read_file(dir_ / name);
  }
  std::vector<std::string> lines(const std::string& name) {
    close_outputs();
    return e2e::read_lines(dir_ / name);
  }
  std::string vlsp() { return text("tmp_vlsp.c"); }
  std::string hdr() { return text("tmp_hdr.h"); }
  std::string kill() { return text("kill.c"); }

  // Reopens the sequence outputs empty (a fresh compile in the same run).
  void truncate_outputs() {
    f_vlsp.close();
    f_hdr.close();
    f_kill.close();
    f_vlsp.open((dir_ / "tmp_vlsp.c").string(), "w");
    f_hdr.open((dir_ / "tmp_hdr.h").string(), "w");
    f_kill.open((dir_ / "kill.c").string(), "w");
  }

 private:
  void open_outputs() {
    for (auto [f, name] : files()) f->open((dir_ / name).string(), "w");
  }
  void close_outputs() {
    close_files();
    f_kill.close();
  }
  static std::vector<std::pair<out_file*, const char*>> files() {
    return {{&f_info, "info"},       {&f_blk, "tmp_blk.c"},   {&f_sym, "app.SYM"},       {&f_init, "tmp_init.c"},
            {&f_ee, "tmp_ee.c"},     {&f_hdr, "tmp_hdr.h"},   {&f_ram, "tmp_ram.c"},     {&f_rt_v, "tmp_rt_v.c"},
            {&f_vlsp, "tmp_vlsp.c"}, {&f_kill, "kill.c"},    {&f_serv, "tmp_serv.c"}};
  }
  fs::path dir_;
};

// The lines of a text.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      if (start < text.size()) v.push_back(text.substr(start));
      break;
    }
    v.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return v;
}

// Whether want appears in lines as consecutive lines.
inline bool has_lines(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  for (size_t i = 0; i + want.size() <= lines.size(); ++i) {
    size_t k = 0;
    while (k < want.size() && lines[i + k] == want[k]) ++k;
    if (k == want.size()) return true;
  }
  return false;
}

// The number of times a piece occurs in a text.
inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
  return n;
}

}  // namespace spl_test
