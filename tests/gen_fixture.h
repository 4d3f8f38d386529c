// In-process harness for block generators: reads a small application into
// the model, points the output handles at files of a temporary folder, runs
// a generator and hands back what it wrote.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/coder.h"
#include "core/driver.h"
#include "core/files.h"
#include "core/model.h"
#include "core/reader.h"
#include "core/templates.h"
#include "e2e.h"

class gen_fixture {
 public:
  static constexpr const char* header =
      "%% QEL 3.11%% 09/22/16 17:01:18\nSID File = From QEL, same namespace\nEND_HDR_INFO\n";

  gen_fixture() {
    reset_run();
    load_template_table();
    autorun_mode = true;
    for (auto& [f, name] : handles()) f->open((dir_.path() / name).string(), "w+");
    f_code = &code_;
    code_.open((dir_.path() / "code.c").string(), "w+");
  }
  ~gen_fixture() {
    for (auto& [f, name] : handles()) f->close();
    code_.close();
    f_code = nullptr;
    reset_run();
  }

  // Reads blocks (the text after the header) into the model.
  void read(const std::string& blocks) {
    dir_.write("app.CDR", std::string(header) + blocks + "\n");
    int error = 0;
    readust((dir_.path() / "app.CDR").string(), &block_tree, template_table, &error);
    ASSERT_EQ(error, 0);
  }

  ust_block* block(const std::string& name) {
    ust_block* b = find_block(block_tree, name);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }

  // Links an input to an output and gives the output a storage text, as
  // the storage passes would.
  static void link(ust_fld& input, ust_fld& output, const std::string& storage) {
    output.value = storage;
    input.src = &output;
    input.value = storage;
  }

  // What has been written so far into the code scratch or an output file
  // ("tmp_hdr.h", "tmp_ram.c", "tmp_rt_v.c", "tmp_rtx.c", "tmp_init.c",
  // "tmp_serv.c", "tmp_ee.c", "tmp_vlsp.c").
  std::string code() { return text_of(code_); }
  std::string file(const std::string& name) {
    for (auto& [f, n] : handles())
      if (n == name) return text_of(*f);
    ADD_FAILURE() << "no handle " << name;
    return "";
  }
  void clear() {
    code_.open(code_.path(), "w+");
    for (auto& [f, name] : handles()) f->open(f->path(), "w+");
  }

  // Runs f and returns the exit code it ended the run with (-1 if none).
  template <typename F>
  static int exit_code_of(F f) {
    try {
      f();
    } catch (const coder_exit_exception& e) {
      return e.code;
    }
    return -1;
  }

 private:
  static std::vector<std::pair<out_file*, std::string>> handles() {
    return {{&f_hdr, "tmp_hdr.h"}, {&f_ram, "tmp_ram.c"},   {&f_rt_v, "tmp_rt_v.c"}, {&f_rtx, "tmp_rtx.c"},
            {&f_init, "tmp_init.c"}, {&f_serv, "tmp_serv.c"}, {&f_ee, "tmp_ee.c"},     {&f_vlsp, "tmp_vlsp.c"},
            {&f_ram_tmp, "ram_tmp"}, {&f_rt, "tmp_rt.c"}};
  }
  static std::string text_of(out_file& f) {
    std::fflush(f.fp());
    return e2e::read_file(f.path());
  }

  e2e::workdir dir_;
  out_file code_;
};
