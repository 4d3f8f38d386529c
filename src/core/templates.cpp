/*
 * Parses the embedded block-type template texts into block templates, each with a linked list of
 * field templates in which repeat groups hold their own sub-field lists. It then joins all texts
 * into one table sorted by name. Templates live in function-local deques, whose elements keep
 * their addresses as more are added, so the raw links between them stay valid. load_template_table
 * must run before find_template can use the name index.
 */
#include "core/templates.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace coder_templates {
const std::vector<std::pair<std::string_view, std::string_view>>& sources();
}

blk_template* template_table = nullptr;
double template_revision = 0.0;

namespace {

std::deque<blk_template>& block_store() {
  static std::deque<blk_template> s;
  return s;
}
std::deque<fld_template>& field_store() {
  static std::deque<fld_template> s;
  return s;
}
// Keys view the names of templates held in the block store, so they stay valid while those names
// are unchanged.
std::unordered_map<std::string_view, blk_template*>& name_index() {
  static std::unordered_map<std::string_view, blk_template*> s;
  return s;
}

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// The cells of a line, views into it; cells is reused from line to line.
void split_cells(std::string_view line, std::vector<std::string_view>& cells) {
  // Each bar ends a cell, so "a | b |" gives three cells, the last one empty, and a line with no
  // bar gives one cell.
  cells.clear();
  size_t start = 0;
  while (true) {
    size_t bar = line.find('|', start);
    if (bar == std::string_view::npos) {
      cells.push_back(trim(line.substr(start)));
      break;
    }
    cells.push_back(trim(line.substr(start, bar - start)));
    start = bar + 1;
  }
}

// Type texts are separated by blanks; a quoted text keeps its blanks.
std::vector<std::string> split_type(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    size_t j = i;
    // A quoted text runs to its closing quote, quotes kept, or to the end when unclosed: r "a b" c
    // gives r, "a b" and c.
    if (s[i] == '"') {
      j = s.find('"', i + 1);
      j = (j == std::string_view::npos) ? s.size() : j + 1;
    } else {
      while (j < s.size() && s[j] != ' ') ++j;
    }
    out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

[[noreturn]] void bad(std::string_view file, int line, const std::string& why) {
  throw std::runtime_error("template table " + std::string(file) + ":" + std::to_string(line) + ": " + why);
}

}  // namespace

std::vector<blk_template*> parse_templates(std::string_view file, std::string_view text, double* revision) {
  std::vector<blk_template*> out;
  blk_template* cur = nullptr;
  // Per nesting depth, the last field template of the current level.
  std::vector<fld_template*> last;       // last field at each depth
  std::vector<fld_template*> groups;     // the repeat group that opens each depth > 0
  int lineno = 0;
  std::vector<std::string_view> cells;
  cells.reserve(9);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineno;
    const std::string_view t = trim(line);
    // Trimmed emptiness is tested first so line[0] exists; the '#' test uses the untrimmed line,
    // so only a '#' in the first column makes a comment.
    if (t.empty() || line[0] == '#') {
      if (nl == text.size()) break;
      continue;
    }
    if (t.rfind("REVISION ", 0) == 0) {
      // Every REVISION line overwrites *revision, so across several texts the last one read wins.
      if (revision) *revision = std::stod(std::string(t.substr(9)));
      continue;
    }
    if (t[0] == '@') {
      split_cells(t.substr(1), cells);
      if (cells.size() != 3 || cells[0].empty()) bad(file, lineno, "a type line needs name | category | description");
      cur = &block_store().emplace_back();
      cur->name = cells[0];
      cur->category = cells[1];
      cur->descr = cells[2];
      out.push_back(cur);
      last.assign(1, nullptr);
      groups.assign(1, nullptr);
      continue;
    }
    if (!cur) bad(file, lineno, "field line before the first type line");
    // Leading ". " marks give the nesting depth inside repeat groups.
    size_t depth = 0;
    // Depth counts ". " marks, each optionally preceded by blanks: "  . . X | ..." is at depth 2.
    std::string_view rest = line;
    while (true) {
      size_t k = 0;
      while (k < rest.size() && rest[k] == ' ') ++k;
      if (k < rest.size() && rest[k] == '.' && k + 1 < rest.size() && rest[k + 1] == ' ') {
        ++depth;
        rest = rest.substr(k + 2);
      } else {
        break;
      }
    }
    split_cells(rest, cells);
    if (cells.size() != 9) bad(file, lineno, "a field line needs 9 cells, has " + std::to_string(cells.size()));
    // last holds one entry per open level, so after a group at depth 0, depth 1 is accepted and
    // depth 2 is refused.
    if (depth >= last.size()) bad(file, lineno, "sub-field outside a repeat group");
    // Shrinking to depth + 1 closes any groups opened below when a shallower line follows.
    last.resize(depth + 1);
    groups.resize(depth + 1);
    fld_template* f = &field_store().emplace_back();
    f->name = cells[0];
    f->dir = cells[1];
    f->attrs = cells[2];
    f->type = split_type(cells[3]);
    f->dflt = cells[4];
    f->range = cells[5];
    f->mark = cells[6];
    f->descr = cells[8];
    // A non-empty eighth cell makes the field a repeat group with "min max" bounds, and such a
    // group refuses a direction.
    if (!cells[7].empty()) {
      f->kind = 1;
      if (std::sscanf(std::string(cells[7]).c_str(), "%d %d", &f->rpt_min, &f->rpt_max) != 2)
        bad(file, lineno, "repeat bounds must be two numbers");
      if (!f->dir.empty()) bad(file, lineno, "a repeat group has no direction");
    }
    // The first field at a level becomes the type's field list at depth 0, else the sub list of
    // the group that opened the level; later ones chain by prev and next.
    fld_template* prev = last[depth];
    if (prev) {
      prev->next = f;
      f->prev = prev;
    } else if (depth == 0) {
      cur->fields = f;
    } else {
      groups[depth]->sub = f;
    }
    last[depth] = f;
    // A group opens the next depth for the lines that follow it.
    if (f->kind == 1) {
      last.push_back(nullptr);
      groups.push_back(f);
    }
  }
  return out;
}

void load_template_table() {
  if (template_table) return;
  std::vector<blk_template*> all;
  for (const auto& [file, text] : coder_templates::sources()) {
    auto part = parse_templates(file, text, &template_revision);
    all.insert(all.end(), part.begin(), part.end());
  }
  // std::string's operator< sorts in byte order and puts equal names side by side, so one
  // neighbour comparison finds any duplicate.
  std::sort(all.begin(), all.end(), [](const blk_template* a, const blk_template* b) { return a->name < b->name; });
  for (size_t i = 0; i < all.size(); ++i) {
    if (i + 1 < all.size() && all[i]->name == all[i + 1]->name)
      throw std::runtime_error("template table: type " + all[i]->name + " defined twice");
    all[i]->next = i + 1 < all.size() ? all[i + 1] : nullptr;
    name_index()[all[i]->name] = all[i];
  }
  template_table = all.empty() ? nullptr : all.front();
}

blk_template* find_template(const blk_template* head, std::string_view name) {
  // Only the table built by the loader uses the index; any other head is scanned along its next
  // links.
  if (head && head == template_table) {
    auto it = name_index().find(name);
    return it == name_index().end() ? nullptr : it->second;
  }
  for (auto* t = const_cast<blk_template*>(head); t; t = t->next)
    if (t->name == name) return t;
  return nullptr;
}

bool is_tunable_field(const fld_template* f) {
  // Any of the letters T, S or P in the attributes makes a field tunable.
  return f && !f->attrs.empty() && f->attrs.find_first_of("TSP") != std::string::npos;
}

int template_record_count(const blk_template* t) {
  int n = 0;
  // Only top-level entries count: labels are skipped and a group's sub-fields are not counted.
  for (auto* f = t ? t->fields : nullptr; f; f = f->next)
    if (f->kind == 1 || !f->dir.empty()) ++n;
  return n;
}
