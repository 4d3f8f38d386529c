// Helpers for the generator tests of the timing, unit-delay, boolean-control
// and sample-and-tune blocks: a block text built from the type's template
// with named values, storage as the storage pass gives it, links to feeding
// outputs.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>
#include <string>

#include "blocks/blocks.h"
#include "core/gen_kit.h"
#include "core/templates.h"
#include "gen_fixture.h"

namespace sbt {

using values = std::map<std::string, std::string>;

// A value line for a field the test leaves open: empty when the template
// has a default (the reader then takes it), else a plain value of its type.
inline std::string open_value(const fld_template* t) {
  if (t->name == "RATEGRP") return "\"10\"";
  if (!t->dflt.empty()) return "";
  switch (t->type_letter()) {
    case 'A': return "0.0";
    case 'I': return "0";
    case 'B': return "FALSE";
    case '"': return t->type[0];
    default: return "";
  }
}

inline void field_lines(std::ostringstream& s, const fld_template* first, const values& v, const std::string& suffix,
                        const std::map<std::string, int>& reps) {
  for (const fld_template* t = first; t; t = t->next) {
    if (t->kind == 1) {
      auto it = reps.find(t->name);
      const int n = it == reps.end() ? 1 : it->second;
      s << n << "\n";
      for (int i = 1; i <= n; ++i) {
        if (i > 1) s << i << "\n";
        field_lines(s, t->sub, v, std::to_string(i), reps);
      }
      s << "END_REPEAT\n";
    } else if (t->has_line()) {
      auto it = v.find(t->name + suffix);
      s << (it == v.end() ? open_value(t) : it->second) << "\n";
    }
  }
}

// One block in application-file form. vals names value lines by field name
// (repeat fields with their instance number: "IN_3"); reps gives the
// instance count of a repeat group (1 when not named).
inline std::string block(const std::string& type, const std::string& name, const values& vals = {},
                         const std::map<std::string, int>& reps = {}) {
  const blk_template* t = find_template(template_table, type);
  EXPECT_NE(t, nullptr) << type;
  std::ostringstream s;
  s << type << "\n" << name << "\n" << template_record_count(t) << " field count\n";
  field_lines(s, t->fields, vals, "", reps);
  return s.str();
}

// A tune block of limits for a '*' tunable field named ref ("BLK.TUNE").
inline std::string tune_block(const std::string& type, const std::string& ref, const std::string& lo,
                              const std::string& hi) {
  return type + "\n" + ref + "\n2 field count\n" + lo + "\n" + hi + "\n";
}

// The record of a field by name, repeat instances included.
inline ust_fld& field(ust_block* b, const std::string& name) {
  for (auto& f : b->flds) {
    if (f.name == name) return f;
    for (auto& s : f.sub)
      if (s.name == name) return s;
  }
  ADD_FAILURE() << "no field " << name << " in " << b->name;
  static ust_fld none;
  return none;
}

inline std::string array_of(const ust_fld& f) {
  switch (f.tpl->type_letter()) {
    case 'I': return "mr_i";
    case 'B': return "mr_b";
    case 'T': return "mr_t";
    case 'C': return "mr_c";
    default: return "mr_r";
  }
}

// Storage as the storage pass leaves it: outputs and internal values get a
// permanent slot; a '*' tunable gets one too, with the tunable flag, its
// text in init_value and src pointing to itself. Slots are numbered from
// first in record order, whatever the array.
inline void store(ust_block* b, int first) {
  int next = first;
  auto one = [&](ust_fld& f) {
    if (!f.tpl || f.tpl->kind == 1) return;
    const std::string& dir = f.tpl->dir;
    const bool tun = !f.value.empty() && f.value[0] == '*';
    const bool own = dir.find('>') != std::string::npos || dir == "=";
    if (!tun && !own) return;
    const std::string expr = array_of(f) + "[" + std::to_string(next++) + "]";
    if (tun) {
      f.flags |= 2;
      f.init_value = f.value.substr(1);
    }
    f.value = expr;
    if (tun) f.src = &f;
  };
  for (auto& f : b->flds) {
    one(f);
    for (auto& s : f.sub) one(s);
  }
}

// Feeding outputs for linked inputs; they live as long as the object.
class feeds {
 public:
  // Links the named input of b to an output held in storage.
  void link(ust_block* b, const std::string& name, const std::string& storage) {
    gen_fixture::link(field(b, name), outs_.emplace_back(), storage);
  }

 private:
  std::deque<ust_fld> outs_;
};

// The console text that f prints.
template <typename F>
std::string console_of(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Runs the function-block dispatcher on a block, as the frame does.
inline void gen(ust_block* b) { ASSERT_TRUE(function_block_codegen(b->type(), b, 0)) << b->type(); }

inline bool has_line(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l))
    if (l == line) return true;
  return false;
}

inline int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

}  // namespace sbt
