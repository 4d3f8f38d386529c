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
#include "core/rc.h"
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

  // Compiles what the generator wrote, as one C file with the runtime's
  // headers: declarations and tables at file scope, the start-up, tune and
  // per-cycle texts each inside a function with the locals they may use.
  // extra_decls declares storage the test named itself (mr_* arrays of 1000
  // are declared already). Returns the compiler's messages; "" when clean.
  std::string compile_check(const std::string& extra_decls = "") {
    std::string c;
    for (const char* h : {"vlos.h", "Conf.h", "Sys.h", "hardware.h", "serv.h", "SPCODE.h", "rtwTypes.h",
                          "RunOptiPID_types.h", "VLSPL.H", "s_serv.h", "mod.h"})
      c += std::string("#include \"") + h + "\"\n";
    c += "#include <math.h>\n";
    for (const auto& n : rc_table()) c += "#define " + n.name + " " + rc_fixed_text(n.value) + "\n";
    c += "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000]; VLTIMER mr_t[1000]; STRNG mr_c[1000];\n";
    c += extra_decls + "\n";
    c += file("tmp_hdr.h") + "\n" + file("tmp_ram.c") + "\n" + file("tmp_rt_v.c") + "\n" + file("tmp_ee.c") + "\n" +
         file("tmp_vlsp.c") + "\n";
    c += "void test_rtinit(void) {\n int i, j; INTEGER ti1; int ps;\n" + file("tmp_rtx.c") + "\n}\n";
    c += "void test_init(void) {\n int i, j; INTEGER ti1; int ps;\n" + file("tmp_init.c") + "\n}\n";
    c += "void test_tune(ADDRESS tune_addr, int serv_num) {\n INTEGER ti1, ti2; VLBOOLEAN tb1, tb2; int ps;\n" +
         file("tmp_serv.c") + "\n}\n";
    c += "void test_task(void) {\n REAL tr1, tr2, tr3, tr4, tr5; INTEGER ti1, ti2, ti3, ti4, ti5, ti6, ti7;\n"
         " VLBOOLEAN tb1, tb2, tb3, tb4, tb5; unsigned short tus1, tus2, tus3; unsigned int tusl1, tusl2;\n"
         " short ts1, ts2; int ps;\n" +
         code() + "\n}\n";
    dir_.write("check.c", c);
    std::string cmd = "cc -std=gnu99 -fsyntax-only -Werror=implicit-function-declaration -Wno-unused -I " +
                      e2e::quote(RUNTIME_INCLUDE) + " " + e2e::quote((dir_.path() / "check.c").string()) + " > " +
                      e2e::quote((dir_.path() / "check.out").string()) + " 2>&1";
    int status = std::system(cmd.c_str());
    std::string out = dir_.read("check.out");
    if (status != 0 && out.empty()) out = "cc failed";
    return status == 0 ? "" : out + "\n--- check.c ---\n" + c;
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
