// Helpers for the tests of the event manager and its consumers: blocks
// written from their templates, storage for their outputs, a ZEPH (or other)
// application, the glue pieces these generators write, and host runs of
// generated C.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "blocks/table_blocks_fixture.h"
#include "core/coder.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "diagnostics/diagnostics.h"
#include "e2e.h"
#include "gen_fixture.h"

namespace evt {

using gen_test::count_of;
using gen_test::has;
using gen_test::rec;
using gen_test::values;
using counts = gen_test::counts;

// An EVENT_MGR block of the 10 ms group with n events; v names value lines
// by record name ("ID_2", "MAX_EVENTS").
inline std::string event_mgr(const std::string& name, int n, values v = {}) {
  v.emplace("RATEGRP", "\"10\"");
  return gen_test::template_block("EVENT_MGR", name, v, {{"RPTin", n}});
}

// The console text and exit code of f, without the run's closing lines.
using tbt::run;

// A generator run on a ZEPH application unless told otherwise, with the
// event pieces of the driver open.
class app {
 public:
  gen_fixture g;
  gen_test::feeds feeds;

  explicit app(bool zeph = true, bool simulate = false) : zeph_(zeph), simulate_(simulate) {
    flags();
    f_UpdateEventEE.open((dir_.path() / "f_UpdateEventEE").string(), "w+");
    f_Coder_New_App_ee_init.open((dir_.path() / "f_Coder_New_App_ee_init").string(), "w+");
  }
  ~app() {
    f_UpdateEventEE.close();
    f_Coder_New_App_ee_init.close();
  }

  // Reads the blocks; every output and internal record of the named blocks
  // gets a slot of its type's array, from 600 on for the first, 700 for the
  // second, and so on.
  void read(const std::string& blocks, const std::vector<std::string>& names) {
    g.read(blocks);
    g.clear();  // what the reader itself wrote
    flags();
    int next = 600;
    for (const auto& n : names)
      if (ust_block* b = g.block(n)) {
        gen_test::give_slots(b, next, gen_test::owns_storage);
        next += 100;
        cnames_.emplace_back(b->cname, b->name);
      }
  }
  ust_block* block(const std::string& name) { return g.block(name); }

  // "f_UpdateEventEE", "f_Coder_New_App_ee_init", "code" or a harness file,
  // with the C names of the blocks read written as their names ("EM" for
  // "EM_1"), so that expected texts do not depend on the numbering.
  std::string text(const std::string& name) {
    std::string t = raw(name);
    for (const auto& [cname, plain] : cnames_)
      for (size_t at = t.find(cname); at != std::string::npos; at = t.find(cname, at + plain.size()))
        t.replace(at, cname.size(), plain);
    return t;
  }

  // Compiles everything written, the event pieces inside functions (after
  // the declarations they use).
  std::string compile_check(const std::string& extra_decls = "") {
    return g.compile_check(extra_decls + raw("tmp_hdr.h") + "void test_ee(void) {\n int TempCnt;\n" + raw("f_UpdateEventEE") + "}\n" +
                           "void test_ee_init(void) {\n int ti1;\n" + raw("f_Coder_New_App_ee_init") + "}\n");
  }

  std::string file_path(const std::string& name) { return (dir_.path() / name).string(); }

  // Builds a C program from text in the working folder with the stand-in
  // runtime and runs it; returns its output.
  std::string run_c(const std::string& source) {
    dir_.write("host.c", source);
    const std::string exe = (dir_.path() / "host").string();
    std::string cmd = "cc -std=gnu99 -w -I " + e2e::quote(RUNTIME_INCLUDE) + " -o " + e2e::quote(exe) + " " +
                      e2e::quote((dir_.path() / "host.c").string()) + " > " +
                      e2e::quote((dir_.path() / "host.out").string()) + " 2>&1 && " + e2e::quote(exe) + " > " +
                      e2e::quote((dir_.path() / "host.out").string());
    int status = std::system(cmd.c_str());
    EXPECT_EQ(status, 0) << dir_.read("host.out") << "\n--- host.c ---\n" << source;
    return dir_.read("host.out");
  }

 private:
  std::string raw(const std::string& name) {
    for (out_file* f : {&f_UpdateEventEE, &f_Coder_New_App_ee_init})
      if (f->path() == (dir_.path() / name).string()) {
        std::fflush(f->fp());
        return e2e::read_file(f->path());
      }
    return name == "code" ? g.code() : g.file(name);
  }
  void flags() {
    pf_zeph = zeph_ ? 1 : 0;
    simulate_mode = simulate_;
  }
  bool zeph_, simulate_;
  std::vector<std::pair<std::string, std::string>> cnames_;
  e2e::workdir dir_;
};

}  // namespace evt
