// Builds application-file texts from the template table, for tests of the
// passes and whole runs.
#pragma once
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/templates.h"

namespace app {

using values = std::map<std::string, std::string>;

inline const char* const header =
    "%% QEL 3.11%% 09/22/16 17:01:18\n"
    "CUR_REVISION = 4\n"
    "SID File = From QEL, same namespace\n"
    "END_HDR_INFO\n";

// Every application file a test writes through e2e::workdir gets the
// editor's small service interface definition (e2e::qelsid) beside it.

// The system-information block with the given RAM_OPT text.
inline std::string sys_info(const std::string& ram_opt = "0") {
  return "SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n"
         "\"PLANT1\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n" +
         ram_opt + "\n0\n50\n0.0\n";
}

// Calls fn with every field template of every block type, inside repeat
// groups too (not the groups themselves).
inline void each_field(const std::function<void(const blk_template&, const fld_template&)>& fn) {
  load_template_table();
  std::function<void(const blk_template&, const fld_template*)> walk = [&](const blk_template& b,
                                                                           const fld_template* f) {
    for (; f; f = f->next) {
      if (f->kind == 1)
        walk(b, f->sub);
      else
        fn(b, *f);
    }
  };
  for (const blk_template* b = template_table; b; b = b->next) walk(*b, b->fields);
}

// One block: every value line of the type's template, taken from v (an
// empty line, the template default, for a field v does not name); the
// instances of the type's first repeat group from rpt.
inline std::string block(const std::string& type, const std::string& name, const values& v,
                         const std::vector<values>& rpt = {}, int id = 0) {
  load_template_table();
  const blk_template* t = find_template(template_table, type);
  if (!t) throw std::runtime_error("no template " + type);
  std::string s = type + "\n" + name + "\n" + std::to_string(template_record_count(t)) + " field count; Block ID = " +
                  std::to_string(id) + "\n";
  auto line = [](const values& vals, const fld_template* f) {
    auto it = vals.find(f->name);
    return (it == vals.end() ? std::string() : it->second) + "\n";
  };
  for (const fld_template* f = t->fields; f; f = f->next) {
    if (f->kind == 1) {
      const size_t n = rpt.empty() ? 1 : rpt.size();
      s += std::to_string(n) + "\n";
      for (size_t i = 0; i < n; ++i) {
        if (i > 0) s += std::to_string(i + 1) + "\n";  // the line before every further instance
        for (const fld_template* sf = f->sub; sf; sf = sf->next)
          if (sf->has_line()) s += line(rpt.empty() ? values{} : rpt[i], sf);
      }
      s += "END_REPEAT\n";
    } else if (f->has_line()) {
      s += line(v, f);
    }
  }
  return s;
}

// A naming block (A_NAME, B_NAME, I_NAME, T_NAME, S_NAME) of a group reading in.
inline std::string name_block(const std::string& type, const std::string& name, const std::string& rg,
                              const std::string& in) {
  return block(type, name, {{"RATEGRP", "\"" + rg + "\""}, {"IN", in}});
}

// A block with a repeat group of inputs IN_ (ADD, MULTIPLY, AND, ...).
inline std::string rpt_block(const std::string& type, const std::string& name, const std::string& rg,
                             const std::vector<std::string>& ins) {
  std::vector<values> inst;
  for (const auto& i : ins) inst.push_back({{"IN_", i}});
  return block(type, name, {{"RATEGRP", "\"" + rg + "\""}, {"B_ENABLE", "TRUE"}}, inst);
}

// n naming blocks S0000, S0001, ... of group 10 reading constants, and an
// ADD block SUM of group 10 reading them all.
inline std::string names_and_sum(int n) {
  std::string body;
  std::vector<std::string> ins;
  char nm[16];
  for (int i = 0; i < n; ++i) {
    std::snprintf(nm, sizeof nm, "S%04d", i);
    body += name_block("A_NAME", nm, "10", "1.0");
    ins.push_back(std::string(nm) + ".A_NAME");
  }
  return body + rpt_block("ADD", "SUM", "10", ins);
}

inline std::string file(const std::string& body, const std::string& ram_opt = "0") {
  return std::string(header) + sys_info(ram_opt) + body + "\n";
}

// A ZEPH block, and an ADD block of two constant inputs, for whole runs.
// Its main card in SLOT_1 has no pin connected.
inline const char* const zeph =
    "ZEPH\n_MASTER.ZEPH\n3 field count; Block ID = 2\n_MASTER.MAIN\n\n\n"
    "ZEPH_MAIN\n_MASTER.MAIN\n58 field count; Block ID = 3\n"
    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n1\n\nEND_REPEAT\n";
inline const char* const add_1 =
    "ADD\nSHEET1.ADD_1\n4 field count; Block ID = 17\n\"10\"\nTRUE\n2\n2.0\n2\n1.5\nEND_REPEAT\n";

// The system-information block, a ZEPH block when asked, and the ADD block.
inline std::string add_app(bool with_zeph) { return file(std::string(with_zeph ? zeph : "") + add_1); }

}  // namespace app
