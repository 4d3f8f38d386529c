// Small applications of math-family blocks for the generator tests.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/math_gen.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/sysinfo.h"
#include "gen_fixture.h"

namespace mathfx {

using gen_test::count_of;

// A repeat group: its count line, the lines of every instance (an instance
// with several lines holds them joined by "\n"), END_REPEAT.
inline std::string rpt(const std::vector<std::string>& instances) {
  std::string n = std::to_string(instances.size());
  std::string s = n + "\n";
  for (size_t k = 0; k < instances.size(); ++k) s += instances[k] + "\n" + (k + 1 < instances.size() ? n + "\n" : "");
  return s + "END_REPEAT\n";
}

// n instances "1.0", "2.0", ... (or "1", "2", ...).
inline std::vector<std::string> numbers(int n, bool real = true) {
  std::vector<std::string> v;
  for (int k = 1; k <= n; ++k) v.push_back(std::to_string(k) + (real ? ".0" : ""));
  return v;
}

inline std::string block(const std::string& type, const std::string& name, int records, const std::string& lines) {
  return type + "\n" + name + "\n" + std::to_string(records) + " field count\n" + lines;
}

// A block of each math type, every input a constant, enabled.
inline std::string any_block(const std::string& type, const std::string& name) {
  const std::string r = "\"10\"\n";
  if (type == "ABSOLUTE") return block(type, name, 3, r + "-2.5\n");
  if (type == "ADD" || type == "MULTIPLY") return block(type, name, 4, r + "TRUE\n" + rpt(numbers(3)));
  if (type == "I_ADD" || type == "I_MULTIPLY") return block(type, name, 4, r + "TRUE\n" + rpt(numbers(3, false)));
  if (type == "AND" || type == "OR" || type == "NAND" || type == "NOR")
    return block(type, name, 3, r + rpt({"TRUE", "FALSE"}));
  if (type == "CALCULATE")
    return block(type, name, 7, r + "TRUE\nFALSE\n" + rpt({"1.5\nx"}) + rpt({"x*2.0"}));
  if (type == "CALC_PLUS")
    return block(type, name, 11,
                 r + "TRUE\nFALSE\n" + rpt({"ao"}) + rpt({"io"}) + rpt({"bo"}) + rpt({"1.5\nai"}) + rpt({"3\nii"}) +
                     rpt({"TRUE\nbi"}) + rpt({"ao = ai * ii;", "io = ii + 1;", "bo = !bi;"}));
  if (type == "DIVIDE" || type == "SUBTRACT") return block(type, name, 5, r + "TRUE\n3.0\n2.0\n");
  if (type == "I_DIVIDE") return block(type, name, 6, r + "TRUE\n7\n2\n");
  if (type == "I_SUBTRACT") return block(type, name, 5, r + "TRUE\n7\n2\n");
  if (type == "E_TO_X" || type == "LOG") return block(type, name, 4, r + "TRUE\n2.0\n");
  if (type == "NEGATE" || type == "SQRT") return block(type, name, 4, r + "TRUE\n2.0\n");
  if (type == "NOT") return block(type, name, 3, r + "TRUE\n");
  if (type == "XOR" || type == "XNOR") return block(type, name, 4, r + "TRUE\nFALSE\n");
  if (type == "X_TO_Y") return block(type, name, 5, r + "TRUE\n2.0\n3.0\n");
  if (type == "RUNNING_AVG") return block(type, name, 12, r + "TRUE\nFALSE\n2.0\n0.0\n4\n1\n");
  return "";
}

inline const std::vector<std::string>& all_types() {
  static const std::vector<std::string> t = {
      "ABSOLUTE", "ADD",      "I_ADD",       "AND",      "CALCULATE",  "CALC_PLUS", "DIVIDE",   "I_DIVIDE",
      "E_TO_X",   "LOG",      "MULTIPLY",    "I_MULTIPLY", "NAND",     "NEGATE",    "NOR",      "NOT",
      "OR",       "RUNNING_AVG", "SUBTRACT", "I_SUBTRACT", "SQRT",     "XNOR",      "XOR",      "X_TO_Y"};
  return t;
}

// Gives every output and internal record (repeat groups included) a slot of
// the array of its type, as the storage pass would: mr_r, mr_i or mr_b from
// index first on.
inline void give_storage(ust_block* b, int first = 100) {
  gen_test::give_slots(b, first, [](const ust_fld& f) {
    return f.tpl->dir.find('>') != std::string::npos || f.tpl->dir == "=";
  });
}

// Reads an application into g and gives the named block its storage from
// first on.
inline ust_block* read_block(gen_fixture& g, const std::string& app, const std::string& name, int first = 100) {
  g.read(app);
  ust_block* b = g.block(name);
  if (b) give_storage(b, first);
  return b;
}

// Links an input to a fresh producer record whose storage is the text given.
using producers = gen_test::feeds;

// Clears what a test may have switched on.
struct run_switches {
  run_switches() { clear(); }
  ~run_switches() { clear(); }
  static void clear() {
    pf_zeph = 0;
    simulate_mode = false;
    ram_opt_dummies = 0;
    std::fill(std::begin(rg_stack_words), std::end(rg_stack_words), 0);
  }
};

}  // namespace mathfx
