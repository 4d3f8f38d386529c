// Helpers for the generator tests of the process blocks (analog processing,
// rate and ramp, ratio limiter, thermocouple monitor, PIDs, synchronizer,
// redundancy managers): blocks written from their templates by field name,
// storage for outputs and internal fields, links to feeding outputs.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "blocks/blocks.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/templates.h"
#include "gen_fixture.h"

namespace pbt {

using gen_test::count_of;
using gen_test::feeds;
using gen_test::gen;
using gen_test::has;
using gen_test::rec;
using gen_test::values;

// One block as the application file holds it, built from the type's
// template: each value line takes its text from v by record name (repeat
// members with their instance number, "P_SP_2"), else stays empty so that
// the default applies; a repeat group has counts[group] instances (1 if not
// given).
inline std::string block(const std::string& type, const std::string& name, const values& v,
                         const std::map<std::string, int>& counts = {}) {
  return gen_test::template_block(type, name, v, counts);
}

// Gives every output and internal record (repeat groups included) a slot of
// the array of its value type: mr_r[600], mr_b[601], ... in record order.
inline void store(ust_block* b, int first = 600) { gen_test::give_slots(b, first, gen_test::owns_storage); }

// One block of a type read into a harness of its own (and any more blocks
// after it), with storage given to its outputs and internals.
struct one_block {
  gen_fixture g;
  feeds f;
  ust_block* b = nullptr;
  one_block(const std::string& type, const std::string& name, const values& v,
            const std::map<std::string, int>& counts = {}, const std::string& more = "") {
    g.read(block(type, name, v, counts) + more);
    g.clear();  // only what the generator writes
    b = g.block(name);
    store(b);
  }
  // Links inputs of the block by record name to outputs held in storage.
  void links(std::initializer_list<std::pair<const char*, const char*>> ins) {
    for (const auto& [name, storage] : ins) f.link(rec(b, name), storage);
  }
  // The text with every "@" replaced by the block's C name.
  std::string c(std::string text) const {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + b->cname.size()))
      text.replace(at, 1, b->cname);
    return text;
  }
};

// The real-constant name of a value.
inline std::string rc(double v) { return rclookup(v); }

}  // namespace pbt
