// Helpers for the generator tests of the process blocks (analog processing,
// rate and ramp, ratio limiter, thermocouple monitor, PIDs, synchronizer,
// redundancy managers): blocks written from their templates by field name,
// storage for outputs and internal fields, links to feeding outputs.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/blocks.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/templates.h"
#include "gen_fixture.h"

namespace pbt {

using values = std::map<std::string, std::string>;

inline void field_lines(std::ostringstream& s, const fld_template* first, const values& v,
                        const std::map<std::string, int>& counts, const std::string& suffix) {
  for (const fld_template* t = first; t; t = t->next) {
    if (t->kind == 1) {
      auto c = counts.find(t->name);
      int n = c == counts.end() ? 1 : c->second;
      s << n << "\n";
      for (int k = 1; k <= n; ++k) {
        if (k > 1) s << k << "\n";
        field_lines(s, t->sub, v, counts, suffix + std::to_string(k));
      }
      s << "END_REPEAT\n";
    } else if (t->has_line()) {
      auto it = v.find(t->name + suffix);
      s << (it == v.end() ? "" : it->second) << "\n";
    }
  }
}

// One block as the application file holds it, built from the type's
// template: each value line takes its text from v by record name (repeat
// members with their instance number, "P_SP_2"), else stays empty so that
// the default applies; a repeat group has counts[group] instances (1 if not
// given).
inline std::string block(const std::string& type, const std::string& name, const values& v,
                         const std::map<std::string, int>& counts = {}) {
  const blk_template* t = find_template(template_table, type);
  EXPECT_NE(t, nullptr) << type;
  if (!t) return "";
  std::ostringstream s;
  s << type << "\n" << name << "\n" << template_record_count(t) << " field count\n";
  field_lines(s, t->fields, v, counts, "");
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

// Gives every output and internal record (repeat groups included) a slot of
// the array of its value type: mr_r[600], mr_b[601], ... in record order.
inline void store(ust_block* b, int first = 600) {
  int next = first;
  auto one = [&](ust_fld& f) {
    if (!f.tpl || f.tpl->dir.find_first_of(">=") == std::string::npos || f.tpl->dir.find('<') != std::string::npos)
      return;
    const char* arr = "mr_r";
    switch (f.tpl->type_letter()) {
      case 'I': arr = "mr_i"; break;
      case 'B': arr = "mr_b"; break;
      case 'T': arr = "mr_t"; break;
      default: break;
    }
    f.value = std::string(arr) + "[" + std::to_string(next++) + "]";
  };
  for (auto& f : b->flds) {
    one(f);
    for (auto& s : f.sub) one(s);
  }
}

// Feeding outputs for linked inputs; they live as long as the object.
class feeds {
 public:
  void link(ust_fld& input, const std::string& storage) { gen_fixture::link(input, outs_.emplace_back(), storage); }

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

// The real-constant name of a value.
inline std::string rc(double v) { return rclookup(v); }

}  // namespace pbt
