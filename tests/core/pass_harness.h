// Runs the reader, the rate-group passes and the storage passes in-process
// on an application text, with the output files in a fresh folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app_builder.h"
#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/model.h"
#include "core/passes.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/reader.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "core/templates.h"
#include "e2e.h"
#include "run/driver.h"

class pass_run {
 public:
  pass_run() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "coder-pass-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    dir_ = mkdtemp(buf.data());
    reset_run();
    autorun_mode = true;  // an error exit must not wait for ENTER
    app_basename = "app";
    load_template_table();
    for (auto [f, name] : files()) f->open((dir_ / name).string(), "w");
  }
  ~pass_run() {
    close_files();
    remove_all_tmpfiles();
    ram_opt = ram_opt_dummies = ram_opt_temps = 0;
    reset_run();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Reads the application (the body after the SYS_INFO block).
  void read(const std::string& body) {
    std::string path = (dir_ / "app.CDR").string();
    e2e::write_file(path, app::file(body));
    int fatal = 0;
    block_tree = nullptr;
    readust(path, &block_tree, template_table, &fatal);
    ASSERT_EQ(fatal, 0);
  }
  void order() {
    build_rglists();
    setup_exec_order();
  }
  // The storage decision with the RAM optimisation level 0, 1 or 2.
  void storage(int level) {
    ram_opt = level > 0;
    ram_opt_dummies = level >= 1;
    ram_opt_temps = level >= 2;
    init_vlspl_blk_mem();
    clear_move_matrix();
    do_rgexec_output_dcl();
  }
  void declare() { block_memallocation(); }
  // All passes up to the declarations.
  void run(const std::string& body, int level) {
    read(body);
    order();
    storage(level);
    declare();
  }

  // The text of an output file; closes every output file first.
  std::string text(const std::string& name) {
    close_files();
    return e2e::read_file(dir_ / name);
  }
  std::vector<std::string> lines(const std::string& name) {
    close_files();
    return e2e::read_lines(dir_ / name);
  }
  static ust_fld* field(const std::string& ref) { return find_field_ref(ref, nullptr); }
  static ust_block* blk(const std::string& name) { return find_block(block_tree, name); }
  // The block names of a group's list, in order.
  static std::vector<std::string> group(int g) {
    std::vector<std::string> v;
    for (rg_node* n = rate_group_table[g].blocks; n; n = n->next) v.push_back(n->blk->name);
    return v;
  }

 private:
  static std::vector<std::pair<out_file*, const char*>> files() {
    return {{&f_info, "info"},     {&f_blk, "tmp_blk.c"}, {&f_sym, "app.SYM"},     {&f_init, "tmp_init.c"},
            {&f_ee, "tmp_ee.c"},   {&f_hdr, "tmp_hdr.h"}, {&f_ram, "tmp_ram.c"},   {&f_rt_v, "tmp_rt_v.c"}};
  }
  std::filesystem::path dir_;
};

// Runs f, which must end the run through coder_exit; returns the exit code
// and the console text.
template <typename F>
std::pair<int, std::string> expect_exit(F&& f) {
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    f();
  } catch (const coder_exit_exception& e) {
    code = e.code;
  }
  return {code, testing::internal::GetCapturedStdout()};
}
