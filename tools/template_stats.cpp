// Prints the figures of the built-in template table and checks its
// conventions: coder_template_stats [type-names-file]
// The optional file lists the expected types, a name and a category a line.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "core/templates.h"

namespace {
// Totals over every field template visited, nested ones included, so one instance serves all types
// of the table.
struct figures {
  int fields = 0, groups = 0, labels = 0, n_attr = 0, t_attr = 0, s_attr = 0;
};
// Walks a sibling list through next and descends into sub for each kind 1 (group) field, so fields
// inside groups are counted at any depth.
void count(const fld_template* f, figures& fig) {
  for (; f; f = f->next) {
    ++fig.fields;
    if (f->kind == 1) ++fig.groups;
    if (f->is_label()) ++fig.labels;
    if (f->attrs.find('N') != std::string::npos) ++fig.n_attr;
    if (f->attrs.find('T') != std::string::npos) ++fig.t_attr;
    if (f->attrs.find('S') != std::string::npos) ++fig.s_attr;
    if (f->kind == 1) count(f->sub, fig);
  }
}
}  // namespace

int main(int argc, char** argv) {
  try {
    load_template_table();
  } catch (const std::exception& e) {
    std::printf("LOAD ERROR: %s\n", e.what());
    return 1;
  }
  figures fig;
  int types = 0, with_rpt = 0, with_enable = 0, main_out = 0, with_rategrp = 0, problems = 0;
  std::map<std::string, int> cats;
  std::set<std::string> names;
  for (auto* t = template_table; t; t = t->next) {
    ++types;
    names.insert(t->name);
    ++cats[t->category];
    // Comparing the group total before and after counting tells whether this type holds a repeat
    // group anywhere, even a nested one.
    int before = fig.groups;
    count(t->fields, fig);
    if (fig.groups > before) ++with_rpt;
    // Only top-level fields are searched for RATEGRP and B_ENABLE here; rg_first checks just the
    // first field of the list.
    bool rg = false, rg_first = t->fields && t->fields->name == "RATEGRP";
    for (auto* f = t->fields; f; f = f->next) {
      if (f->name == "RATEGRP") rg = true;
      if (f->name == "B_ENABLE") {
        ++with_enable;
        // B_ENABLE must be an input ("<") with attributes exactly "NTCW", type letter B and
        // default TRUE; any difference counts as a problem.
        if (f->dir != "<" || f->attrs != "NTCW" || f->type_letter() != 'B' || f->dflt != "TRUE") {
          std::printf("B_ENABLE off convention: %s\n", t->name.c_str());
          ++problems;
        }
      }
      if (f->name == t->name && f->dir.find('>') != std::string::npos) ++main_out;
    }
    if (rg) ++with_rategrp;
    // Printed only: a misplaced RATEGRP does not count as a problem and leaves the exit code
    // alone.
    if (rg && !rg_first) std::printf("RATEGRP not first: %s\n", t->name.c_str());
  }
  std::printf("types %d, field templates %d, repeat groups %d in %d types, labels %d\n", types, fig.fields,
              fig.groups, with_rpt, fig.labels);
  std::printf("RATEGRP %d, B_ENABLE %d, main outputs %d, N %d, T %d, S %d\n", with_rategrp, with_enable, main_out,
              fig.n_attr, fig.t_attr, fig.s_attr);
  for (const auto& [c, n] : cats) std::printf("  %s %d\n", c.c_str(), n);
  if (argc > 1) {
    std::ifstream in(argv[1]);
    std::set<std::string> want;
    std::map<std::string, std::string> want_cat;
    // Reads whitespace-separated name and category pairs; an unreadable file gives no pairs, and a
    // repeated name keeps its last category.
    for (std::string name, cat; in >> name >> cat;) {
      want.insert(name);
      want_cat[name] = cat;
    }
    for (auto* t = template_table; t; t = t->next)
      if (want_cat.count(t->name) && want_cat[t->name] != t->category)
        std::printf("category of %s: %s, expected %s\n", t->name.c_str(), t->category.c_str(), want_cat[t->name].c_str());
    for (const auto& w : want)
      if (!names.count(w)) std::printf("missing: %s\n", w.c_str());
    for (const auto& n : names)
      if (!want.count(n)) std::printf("not expected: %s\n", n.c_str());
  }
  // Only B_ENABLE problems fail the run; category and name mismatches are reported but exit 0.
  return problems ? 1 : 0;
}
