// Helpers for the generator tests of the curve, alarm-and-event latch and
// EGD blocks: blocks written from their templates by field name, storage for
// outputs and internals, feeding outputs of a chosen value type, the glue
// pieces these generators write, data-table files in the working folder and
// the console text of a run.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "blocks/blocks.h"
#include "blocks/curves.h"
#include "blocks/egd.h"
#include "blocks/latch_ae.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/sysinfo.h"
#include "core/templates.h"
#include "e2e.h"
#include "gen_fixture.h"

namespace tbt {

using gen_test::count_of;
using gen_test::gen;
using gen_test::has;
using gen_test::rec;
using gen_test::values;
using counts = gen_test::counts;

// One block as the application file holds it: value lines by record name
// (repeat members with their instance number, "IN_2"), empty (the default)
// otherwise, RATEGRP "10" unless given; group[n] instances per repeat group (1 when not given).
inline std::string block(const std::string& type, const std::string& name, const values& v, const counts& n = {}) {
  values all = v;
  all.emplace("RATEGRP", "\"10\"");  // a rate group unless one is given
  return gen_test::template_block(type, name, all, n);
}

// Gives every output and internal record a slot of the array of its type,
// counting from first: mr_r[first], mr_b[first+1], ... in record order.
inline void store(ust_block* b, int first = 600) { gen_test::give_slots(b, first, gen_test::owns_storage); }

// Feeding outputs of a block named SRC, of a given value type letter (A, I,
// B, T); they live as long as the object.
class feeds {
 public:
  feeds() { src_.name = "SRC"; }
  ust_fld& link(ust_fld& input, const std::string& storage, char type = 'A', const std::string& name = "OUT") {
    const char* owner = type == 'A' ? "EGD_A" : type == 'I' ? "EGD_I" : type == 'B' ? "LATCH_AE" : "LATCH_AE";
    const char* field = type == 'B' ? "HORN" : type == 'T' ? "RST_TIME" : owner;
    ust_fld& out = outs_.emplace_back();
    const blk_template* t = find_template(template_table, owner);
    for (const fld_template* f = t ? t->fields : nullptr; f; f = f->next)
      if (f->name == field) out.tpl = f;
    out.blk = &src_;
    out.name = name;
    gen_fixture::link(input, out, storage);
    return out;
  }

 private:
  ust_block src_;
  std::deque<ust_fld> outs_;
};

struct outcome {
  int code = -1;
  std::string out;
};
// The console text and exit code of f; the text stops before the run's
// closing lines.
template <typename F>
outcome run(F f) {
  autorun_mode = true;
  testing::internal::CaptureStdout();
  outcome o;
  o.code = gen_fixture::exit_code_of(f);
  o.out = testing::internal::GetCapturedStdout();
  size_t end = o.out.find("\n\n\nERROR:  Coder Error Exit Number");
  if (end != std::string::npos) o.out.erase(end);
  return o;
}

// A generator run in a working folder of its own, with the glue pieces and
// the UDS header open and the run-wide state of these families reset.
class app {
 public:
  gen_fixture g;

  app() {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    for (auto& [f, name] : pieces()) f->open((dir_.path() / name).string(), "w+");
    reset_curve_state();
    reset_egd_counts();
    reset_latch_ae_numbers();
    ram_opt_dummies = 0;
  }
  ~app() {
    for (auto& [f, name] : pieces()) f->close();
    reset_curve_state();
    reset_egd_counts();
    reset_latch_ae_numbers();
    std::filesystem::current_path(old_cwd_);
  }

  // Empties the glue pieces (g.clear() empties the harness's files).
  void clear_pieces() {
    for (auto& [f, name] : pieces()) f->open(f->path(), "w+");
  }

  // Copies tests/fixtures/<name>/* into the working folder.
  void add_fixture(const std::string& name) { dir_.add_fixture(name); }
  void write(const std::string& name, const std::string& text) { dir_.write(name, text); }

  // Reads the blocks; block() gives one storage from storage_from on.
  void read(const std::string& blocks) {
    g.read(blocks);
    g.clear();  // what the reader itself wrote
  }
  ust_block* block(const std::string& name, int storage_from = 600) {
    ust_block* b = g.block(name);
    if (b) store(b, storage_from);
    return b;
  }

  // Compiles everything written, the glue pieces included: the persistence
  // rows inside the AdaptCurPer frame and the start-up and shutdown pieces
  // inside a function. Returns "" when clean.
  std::string compile_check(const std::string& extra_decls = "") {
    std::string glue = text("tmp_hdr.h") + "\n" + text("tmp_UDS_Header.h") + "\n";
    glue += "const struct AcurPersistant AdaptCurPer[] = \n   {\n" + text("f_ACur") +
            "   {(REAL *)-1, (REAL *)-1, (VLBOOLEAN *)-1, 0}\n   };\n";
    glue += "void test_glue(void) {\n INTEGER ti1;\n" + text("f_Coder_New_App_ee_init") + text("f_calCurvesSim") +
            text("f_kill") + "}\n";
    return g.compile_check(extra_decls + "\n" + glue);
  }

  // "f_kill", "f_ACur", "f_calCurvesSim", "f_Coder_New_App_ee_init",
  // "tmp_UDS_Header.h", or any file of the harness.
  std::string text(const std::string& name) {
    for (auto& [f, n] : pieces())
      if (n == name) {
        std::fflush(f->fp());
        return e2e::read_file(f->path());
      }
    return g.file(name);
  }

 private:
  static std::vector<std::pair<out_file*, std::string>> pieces() {
    return {{&f_kill, "f_kill"},
            {&f_ACur, "f_ACur"},
            {&f_calCurvesSim, "f_calCurvesSim"},
            {&f_Coder_New_App_ee_init, "f_Coder_New_App_ee_init"},
            {&f_UDS_Header, "tmp_UDS_Header.h"}};
  }
  e2e::workdir dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace tbt
