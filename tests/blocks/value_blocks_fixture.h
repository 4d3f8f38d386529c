// Small helpers for the generator tests of the naming, routing, packing and
// time-value blocks: block texts in application-file form, storage for
// outputs, links to feeding outputs, and console and stdin capture.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/blocks.h"
#include "core/gen_kit.h"
#include "core/templates.h"
#include "gen_fixture.h"

namespace vbt {

using gen_test::console_of;
using gen_test::count_of;
using gen_test::feeds;
using gen_test::gen;

// One block as the application file holds it; the field count comes from
// the type's template.
inline std::string block(const std::string& type, const std::string& name, std::initializer_list<std::string> lines) {
  std::ostringstream s;
  s << type << "\n" << name << "\n"
    << template_record_count(find_template(template_table, type)) << " field count\n";
  for (const auto& l : lines) s << l << "\n";
  return s.str();
}

// A repeat group: the instance count, each instance's lines, a separator
// line between instances, END_REPEAT.
inline std::string group(const std::vector<std::vector<std::string>>& inst) {
  std::string s = std::to_string(inst.size());
  for (size_t i = 0; i < inst.size(); ++i) {
    if (i) s += "\n" + std::to_string(i + 1);
    for (const auto& l : inst[i]) s += "\n" + l;
  }
  return s + "\nEND_REPEAT";
}

// Gives every output record of the block (repeat groups included) that has
// no storage yet a slot of the array of its value type, from index 500 on.
inline void give_storage(ust_block* b) {
  gen_test::give_slots(b, 500, [](const ust_fld& f) { return f.tpl->dir.find('>') != std::string::npos && f.value.empty(); });
}

// The lines of a text.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

// Runs f with standard input read from text.
template <typename F>
void with_stdin(const std::string& text, F f) {
  e2e::workdir dir;
  dir.write("stdin.txt", text);
  ASSERT_NE(std::freopen((dir / "stdin.txt").c_str(), "r", stdin), nullptr);
  f();
}

// Builds and runs what the generators wrote: the per-cycle text becomes
// the body of cycle(), main_body drives it (setting inputs, calling
// cycle(), printing outputs). The few runtime routines the text calls get
// small definitions here. Returns what the program printed, or the
// compiler's messages after "BUILD FAILED".
inline std::string run_generated(gen_fixture& g, const std::string& main_body) {
  std::string c = "#include \"vlos.h\"\n#include <stdio.h>\n#include <stdarg.h>\n";
  for (const auto& n : rc_table()) c += "#define " + n.name + " " + rc_fixed_text(n.value) + "\n";
  c += "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000]; struct time_event mr_t[1000]; STRNG mr_c[1000];\n";
  c += g.file("tmp_hdr.h") + "\n" + g.file("tmp_ram.c") + "\n" + g.file("tmp_rt_v.c") + "\n";
  c += "int VURE_sprintf(char* buf, const char* format, ...) {\n"
       " va_list a; int n; va_start(a, format); n = vsprintf(buf, format, a); va_end(a); return n;\n}\n"
       "int TIMER_GTR(struct time_event a, struct time_event b) {\n"
       " return a.sec > b.sec || (a.sec == b.sec && a.Usec > b.Usec);\n}\n";
  c += "static void cycle(void) {\n REAL tr1, tr2, tr3, tr4, tr5; INTEGER ti1, ti2, ti3, ti4, ti5, ti6, ti7;\n"
       " VLBOOLEAN tb1, tb2, tb3, tb4, tb5; unsigned short tus1, tus2, tus3; unsigned int tusl1, tusl2;\n"
       " short ts1, ts2;\n" +
       g.code() + "\n}\n";
  c += "int main(void) {\n" + main_body + "\n return 0;\n}\n";
  e2e::workdir dir;
  dir.write("run.c", c);
  std::string exe = (dir / "run").string();
  std::string build = "cc -std=gnu99 -w -I " + e2e::quote(RUNTIME_INCLUDE) + " -o " + e2e::quote(exe) + " " +
                      e2e::quote((dir / "run.c").string()) + " > " + e2e::quote((dir / "cc.out").string()) + " 2>&1";
  if (std::system(build.c_str()) != 0) return "BUILD FAILED\n" + dir.read("cc.out") + "\n" + c;
  if (std::system((e2e::quote(exe) + " > " + e2e::quote((dir / "run.out").string())).c_str()) != 0)
    return "RUN FAILED\n" + dir.read("run.out");
  return dir.read("run.out");
}

}  // namespace vbt
