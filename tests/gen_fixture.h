// In-process harness for block generators: reads a small application into
// the model, points the output handles at files of a temporary folder, runs
// a generator and hands back what it wrote.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/rc.h"
#include "core/reader.h"
#include "core/templates.h"
#include "e2e.h"
#include "run/driver.h"

class gen_fixture {
 public:
  static constexpr const char* header =
      "%% QEL 3.11%% 09/22/16 17:01:18\nSID File = From QEL, same namespace\nEND_HDR_INFO\n";

  gen_fixture() {
    reset_run();
    load_template_table();
    autorun_mode = true;
    for (auto& [f, name] : handles()) f->open((dir_.path() / name).string(), "w+");
    // The application is app in the fixture's folder, with the editor's
    // service interface definition beside it.
    app_basename = (dir_.path() / "app").string();
    dir_.write("app.qelsid", e2e::qelsid);
    sid_namespace_mode = 1;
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
    c += "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000]; struct time_event mr_t[1000]; STRNG mr_c[1000];\n";
    c += extra_decls + "\n";
    c += file("tmp_hdr.h") + "\n" + file("tmp_ram.c") + "\n" + file("tmp_rt_v.c") + "\n" + file("tmp_ee.c") + "\n" +
         file("tmp_vlsp.c") + "\n";
    c += "void test_rtinit(void) {\n int i, j; INTEGER ti1; int ps;\n" + file("tmp_rtx.c") + "\n}\n";
    c += "void test_init(void) {\n int i, j; INTEGER ti1; int ps;\n" + file("tmp_init.c") + "\n}\n";
    c += "void test_tune(ADDRESS tune_addr, int serv_num) {\n INTEGER ti1, ti2; VLBOOLEAN tb1, tb2; int ps;\n" +
         file("tmp_serv.c") + "\n}\n";
    c += "void test_task(void) {\n REAL tr1, tr2, tr3, tr4, tr5; INTEGER ti1, ti2, ti3, ti4, ti5, ti6, ti7;\n"
         " VLBOOLEAN tb1, tb2, tb3, tb4, tb5; unsigned short tus1, tus2, tus3; unsigned int tusl1, tusl2;\n"
         " REAL* tptr1; INTEGER* tpti1; uint32* tptui1;\n"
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
            {&f_ram_tmp, "ram_tmp"}, {&f_rt, "tmp_rt.c"},     {&f_hmi_pt, "HMI_PT.xls"}};
  }
  static std::string text_of(out_file& f) {
    std::fflush(f.fp());
    return e2e::read_file(f.path());
  }

  e2e::workdir dir_;
  out_file code_;
};

// Pieces the generator tests of every block family share: blocks written
// from their templates by field name, records by name, storage slots,
// feeding outputs, the dispatcher, and text and console helpers.
namespace gen_test {

using values = std::map<std::string, std::string>;
using counts = std::map<std::string, int>;

// The value line of a field a test leaves open; nullptr: an empty line, so
// that the template default applies.
using open_line = std::string (*)(const fld_template*);

inline void template_lines(std::ostringstream& s, const fld_template* first, const values& v, const counts& n,
                           const std::string& suffix, open_line open) {
  for (const fld_template* t = first; t; t = t->next) {
    if (t->kind == 1) {
      auto c = n.find(t->name + suffix);  // a count for this instance of an enclosing group
      if (c == n.end()) c = n.find(t->name);
      const int k_max = c == n.end() ? 1 : c->second;
      s << k_max << "\n";
      for (int k = 1; k <= k_max; ++k) {
        if (k > 1) s << k << "\n";
        template_lines(s, t->sub, v, n, suffix + std::to_string(k), open);
      }
      // The editor's form of a list of no entries: the count line 0 and one
      // placeholder entry of empty values.
      if (k_max == 0) template_lines(s, t->sub, {}, {}, suffix + "1", nullptr);
      s << "END_REPEAT\n";
    } else if (t->has_line()) {
      auto it = v.find(t->name + suffix);
      s << (it != v.end() ? it->second : open ? open(t) : std::string()) << "\n";
    }
  }
}

// One block as the application file holds it, built from the type's
// template: each value line takes its text from v by record name (repeat
// members with their instance number, "IN_2"), else open's line; a repeat
// group has n[group] instances (1 if not given; 0 writes the editor's list
// of no entries).
inline std::string template_block(const std::string& type, const std::string& name, const values& v,
                                  const counts& n = {}, open_line open = nullptr) {
  const blk_template* t = find_template(template_table, type);
  EXPECT_NE(t, nullptr) << type;
  if (!t) return "";
  std::ostringstream s;
  s << type << "\n" << name << "\n" << template_record_count(t) << " field count\n";
  template_lines(s, t->fields, v, n, "", open);
  return s.str();
}

// The record of a field by name (repeat members with their instance number).
inline ust_fld& rec(ust_block* b, const std::string& name) {
  for (auto& f : b->flds) {
    if (f.name == name) return f;
    for (auto& s : f.sub)
      if (s.name == name) return s;
  }
  ADD_FAILURE() << "no field " << name << " in " << b->name;
  static ust_fld none;
  return none;
}

// Calls f on every record of a block in record order, repeat members after
// their group.
template <typename F>
void each_record(std::vector<ust_fld>& recs, F&& f) {
  for (auto& r : recs) {
    f(r);
    each_record(r.sub, f);
  }
}
template <typename F>
void each_record(ust_block* b, F&& f) {
  each_record(b->flds, f);
}

// The storage array of a value type letter.
inline const char* slot_array(char letter) {
  switch (letter) {
    case 'I':
    case 'U': return "mr_i";
    case 'B': return "mr_b";
    case 'T': return "mr_t";
    case 'C': return "mr_c";
    default: return "mr_r";
  }
}

// Gives every record that keep() picks a slot of the array of its value
// type, numbered from first on in record order: mr_r[600], mr_b[601], ...
template <typename Keep>
void give_slots(ust_block* b, int first, Keep keep) {
  int next = first;
  each_record(b, [&](ust_fld& f) {
    if (f.tpl && keep(f)) f.value = std::string(slot_array(f.tpl->type_letter())) + "[" + std::to_string(next++) + "]";
  });
}

// Output and internal records: a direction with '>' or '=', and no '<'.
inline bool owns_storage(const ust_fld& f) {
  return f.tpl->dir.find_first_of(">=") != std::string::npos && f.tpl->dir.find('<') == std::string::npos;
}

// Feeding outputs for linked inputs; they live as long as the object.
class feeds {
 public:
  ust_fld& link(ust_fld& input, const std::string& storage) {
    ust_fld& out = outs_.emplace_back();
    gen_fixture::link(input, out, storage);
    return out;
  }

 private:
  std::deque<ust_fld> outs_;
};

// Runs the dispatcher on a block, as the code-generation frame will.
inline void gen(ust_block* b) { ASSERT_TRUE(function_block_codegen(b->type(), b, 0)) << b->type(); }

inline bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The console text that f prints.
template <typename F>
std::string console_of(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

}  // namespace gen_test
