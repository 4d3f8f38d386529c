// Helpers for the generator tests of the timing, unit-delay, boolean-control
// and sample-and-tune blocks: a block text built from the type's template
// with named values, storage as the storage pass gives it, links to feeding
// outputs.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>
#include <sstream>
#include <string>

#include "blocks/blocks.h"
#include "core/gen_kit.h"
#include "core/templates.h"
#include "gen_fixture.h"

namespace sbt {

using gen_test::console_of;
using gen_test::count_of;
using gen_test::gen;
using gen_test::values;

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

// One block in application-file form. vals names value lines by field name
// (repeat fields with their instance number: "IN_3"); reps gives the
// instance count of a repeat group (1 when not named).
inline std::string block(const std::string& type, const std::string& name, const values& vals = {},
                         const std::map<std::string, int>& reps = {}) {
  return gen_test::template_block(type, name, vals, reps, open_value);
}

// A tune block of limits for a '*' tunable field named ref ("BLK.TUNE").
inline std::string tune_block(const std::string& type, const std::string& ref, const std::string& lo,
                              const std::string& hi) {
  return type + "\n" + ref + "\n2 field count\n" + lo + "\n" + hi + "\n";
}

// The record of a field by name, repeat instances included.
inline ust_fld& field(ust_block* b, const std::string& name) { return gen_test::rec(b, name); }

// Storage as the storage pass leaves it: outputs and internal values get a
// permanent slot; a '*' tunable gets one too, with the tunable flag, its
// text in init_value and src pointing to itself. Slots are numbered from
// first in record order, whatever the array.
inline void store(ust_block* b, int first) {
  int next = first;
  gen_test::each_record(b, [&](ust_fld& f) {
    if (!f.tpl || f.tpl->kind == 1) return;
    const std::string& dir = f.tpl->dir;
    const bool tun = !f.value.empty() && f.value[0] == '*';
    const bool own = dir.find('>') != std::string::npos || dir == "=";
    if (!tun && !own) return;
    const std::string expr = std::string(gen_test::slot_array(f.tpl->type_letter())) + "[" + std::to_string(next++) + "]";
    if (tun) {
      f.flags |= 2;
      f.set_init_value(f.value.substr(1));
    }
    f.value = expr;
    if (tun) f.src = &f;
  });
}

// Reads an application text into g and gives the named block its storage
// from first on.
inline ust_block* read_block(gen_fixture& g, const std::string& text, const std::string& name, int first) {
  g.read(text);
  ust_block* b = g.block(name);
  if (b) store(b, first);
  return b;
}

// Feeding outputs for linked inputs; they live as long as the object.
class feeds {
 public:
  // Links the named input of b to an output held in storage.
  void link(ust_block* b, const std::string& name, const std::string& storage) {
    outs_.link(field(b, name), storage);
  }
  // Links several inputs of b by record name.
  void link(ust_block* b, std::initializer_list<std::pair<const char*, const char*>> ins) {
    for (const auto& [name, storage] : ins) link(b, name, storage);
  }

 private:
  gen_test::feeds outs_;
};

inline bool has_line(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l))
    if (l == line) return true;
  return false;
}

}  // namespace sbt
