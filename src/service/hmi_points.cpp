/*
 * Collects HMI points from the walk callbacks into hmi_point_list, orders and checks them, records
 * aliases on tunables, and writes the password rows of the security table to f_init.
 * add_hmi_val_point and add_hmi_point append one point per block; sort_hmi_points_by_order then
 * sorts by ORDER, refuses duplicates and gaps, and sorts the unordered tail by item name. HMI_VAL
 * points of other blocks get orders lifted by 100000, so they form a second sequence after the
 * plain orders and are checked separately. reset_hmi_points clears the list, the ordered flag and
 * the password levels for a new run.
 */
#include "service/hmi_points.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "core/coder.h"
#include "core/declared_names.h"
#include "core/files.h"
#include "core/rc.h"
#include "core/util.h"
#include "core/value_checks.h"
#include "service/handles.h"
#include "service/service.h"
#include "service/strings.h"

std::vector<hmi_point> hmi_point_list;
// Set once any appended point has a non-zero order.
bool hmi_points_ordered = false;

namespace {

// Levels already used by a password row, to refuse a duplicate.
std::unordered_set<int> password_levels;

constexpr int second_sequence = 100000;

// The source reference of an HMI block's VAR input and the source field.
ust_fld* var_source(ust_block* b, std::string* item) {
  // The item is the source's reference, else the VAR field's own text, else empty.
  ust_fld* var = own_field(b, "VAR");
  ust_fld* src = described_source(var);
  if (item) *item = src ? field_reference(src) : var ? var->value : std::string();
  return src;
}

// A missing or empty ORDER means 0, unordered.
int order_setting(ust_block* b) {
  ust_fld* f = own_field(b, "ORDER");
  return f && !f->value.empty() ? saturated_int(rc_value(f->value)) : 0;
}

void append_point(hmi_point p) {
  if (p.order != 0) hmi_points_ordered = true;
  // Ends the run once the list already holds max_hmi_points entries.
  if (static_cast<int>(hmi_point_list.size()) >= max_hmi_points) {
    con("\n\n\n\n");
    con("ERROR:  Too many HMI_PT blocks in this application.\n");
    con("        Max Number of HMI Points = %d.\n", max_hmi_points);
    con("\n\n\n\n");
    coder_exit(2);
  }
  hmi_point_list.push_back(std::move(p));
}

// Byte order of two texts compared as signed characters.
bool name_less(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The read level that an alias of block b gives; -1 for none.
int alias_read_level(ust_block* b) {
  const std::string& t = b->type();
  if (t == "HMI_PT" || t == "HMI_ENUM") return level_setting(b, "RD_SEC");
  if (t != "QSERV_HDR") return -1;
  const std::string text = b->name + " QSERV_HDR";
  for (ust_block* list : {quick_serv_block, quick_conf_block}) {
    if (!list) continue;
    std::vector<ust_fld>* rpt = repeat_records(list);
    if (!rpt) continue;
    for (const ust_fld& h : *rpt)
      if (h.value == text || strip_enclosing_quotes(h.value) == text) return level_setting(list, "RD_SEC");
  }
  return -1;
}

// The password is kept in a 32-bit word of the security table: a number
// that does not fit one would be stored as another number, and a word that
// begins like a number but is none ("12ab", "1.2.3") does not compile.
// Names (constants of the runtime), expressions and an empty text pass.
void check_password_text(ust_block* b, const ust_fld& f, const std::string& password) {
  const std::string t = rtrim(ltrim(password));
  const size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // Only texts starting with a digit or '.', after an optional sign, are checked.
  if (i >= t.size() || !(std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.')) return;
  switch (number_in_word(t)) {
    case word_fit::fits: return;
    case word_fit::too_large: refuse_field_value(b, f, why_too_large);
    case word_fit::not_number:
      // A word of only identifier characters and dots, such as "12ab" or "1.2.3", is refused,
      // while "1+2" passes as an expression.
      for (size_t k = i; k < t.size(); ++k)
        if (!is_ident_char(static_cast<unsigned char>(t[k])) && t[k] != '.') return;
      refuse_field_value(b, f, why_not_integer);
  }
}

}  // namespace

// The first field of that name; a null block gives null.
ust_fld* own_field(ust_block* b, std::string_view name) {
  if (!b) return nullptr;
  for (ust_fld& f : b->flds)
    if (f.name == name) return &f;
  return nullptr;
}

// The block's first repeat group, whatever its name.
std::vector<ust_fld>* repeat_records(ust_block* b) {
  for (ust_fld& f : b->flds)
    if (f.tpl && f.tpl->kind == 1) return &f.sub;
  return nullptr;
}

// -1 when the setting is missing or empty.
int level_setting(ust_block* b, const char* name) {
  ust_fld* f = own_field(b, name);
  return f && !f->value.empty() ? saturated_int(rc_value(f->value)) : -1;
}

void add_hmi_val_point(const std::string&, ust_block* b, void*) {
  hmi_point p;
  ust_fld* src = var_source(b, &p.item);
  p.field = src;
  p.block = b;
  p.hmi_block = b->name;
  const int order = order_setting(b);
  p.order = order;
  // HMI_VAL orders of EVENT_MGR, MOMNTARY_B and MIL outputs are dropped to 0; other HMI_VAL
  // sources move to the second sequence, so ORDER 3 becomes 100003.
  if (src && src->name == "HMI_VAL" && order != 0) {
    const std::string& t = src->blk ? src->blk->type() : std::string();
    p.order = t == "EVENT_MGR" || t == "MOMNTARY_B" || t == "MIL" ? 0 : order + second_sequence;
  }
  append_point(std::move(p));
}

void add_hmi_point(const std::string&, ust_block* b, void*) {
  hmi_point p;
  p.field = var_source(b, &p.item);
  p.block = b;
  p.hmi_block = b->name;
  p.order = order_setting(b);
  append_point(std::move(p));
}

void ignore_hmi_block(const std::string&, ust_block*, void*) {}

// An out-of-range start does nothing; only points from start on are reordered, while each slot
// keeps its order value.
void sort_hmi_points_by_name(int start) {
  if (start < 0 || start >= static_cast<int>(hmi_point_list.size())) return;
  // Orders stay in place: only data items and HMI blocks move.
  std::vector<hmi_point> tail(hmi_point_list.begin() + start, hmi_point_list.end());
  std::stable_sort(tail.begin(), tail.end(), [](const hmi_point& a, const hmi_point& b) { return name_less(a.item, b.item); });
  for (size_t i = 0; i < tail.size(); ++i) {
    hmi_point& p = hmi_point_list[static_cast<size_t>(start) + i];
    p.item = std::move(tail[i].item);
    p.hmi_block = std::move(tail[i].hmi_block);
    p.field = tail[i].field;
    p.block = tail[i].block;
  }
}

void sort_hmi_points_by_order() {
  auto& list = hmi_point_list;
  // 1. Non-zero orders ascending, then the points without order.
  std::stable_sort(list.begin(), list.end(), [](const hmi_point& a, const hmi_point& b) {
    // Points with an order come first, ascending; the stable sort keeps the unordered in their
    // list order.
    if ((a.order == 0) != (b.order == 0)) return b.order == 0;
    return a.order != 0 && a.order < b.order;
  });
  // 2. Duplicates and gaps, in one pass.
  const int n = static_cast<int>(list.size());
  int offset = 0;
  for (int i = 0; i < n; ++i) {
    const int order = list[static_cast<size_t>(i)].order;
    // At the first second-sequence point, the offset makes its expected order 100001: four plain
    // points at i = 0..3, then i = 4 gives offset 99996 and 4 + 99996 + 1 = 100001.
    if (offset == 0 && order > second_sequence) offset = second_sequence - i;
    if (i + 1 < n && order != 0 && order == list[static_cast<size_t>(i) + 1].order) {
      con("\n\n\n");
      con("ERROR:  Duplicate ORDER on HMI blocks coming from:\n");
      con("%s and %s.\n", list[static_cast<size_t>(i)].item.c_str(), list[static_cast<size_t>(i) + 1].item.c_str());
      con("\n\n\n");
      coder_exit(2);
    }
    // Orders must run 1, 2, 3… in each sequence; the message shows i as the previous point's
    // order.
    if (order != 0 && order != i + offset + 1) {
      con("\n\n\n");
      con("ERROR:  No Gaps are allowed in the hmi point order:\n");
      if (i > 0) {
        con("GAP IN ORDER: %s has an order value of %d .\n", list[static_cast<size_t>(i) - 1].hmi_block.c_str(), i);
      } else {
        con("GAP IN ORDER: The following hmi_pt contains the lowest order number\n");
        con("GAP IN ORDER: in the application and it is not 1 .\n");
      }
      con("              %s has an order value of %d.\n", list[static_cast<size_t>(i)].hmi_block.c_str(), order);
      con("\n\n\n");
      coder_exit(2);
    }
  }
  // 3. Both kinds show the order the user set.
  for (auto& p : list)
    if (p.order > second_sequence) p.order -= second_sequence;
  // 4. The points without order by name.
  for (int i = 0; i < n; ++i)
    if (list[static_cast<size_t>(i)].order == 0) {
      // Sorts only when ordered points precede the unordered ones and more than one unordered
      // point remains; a list with no orders at all keeps its walk order.
      if (i > 0 && i < n - 1) sort_hmi_points_by_name(i);
      break;
    }
}

void note_hmi_alias(ust_fld* f, ust_block* b) {
  if (!f) return;
  // A second alias of a field that has flag 2 ends the run.
  if (f->hmi_added() && (f->flags & 2)) {
    con("\n");
    con("ERROR:  A duplicate alias has been detected for the tunable \"%s.%s\".\n",
        f->blk ? f->blk->name.c_str() : "", f->name.c_str());
    con("        Only one alias is allowed for a tunable value\n");
    con("        (HMI_PT or QuickService or QuickConfigure).\n\n\n");
    coder_exit(2);
  }
  f->set_hmi_added();
  const int level = alias_read_level(b);
  // The field keeps the highest read level of its aliases.
  if (level != -1 && (f->hmi_index() == -1 || f->hmi_index() < level)) f->set_hmi_index(level);
}

void gen_password_row(const std::string&, ust_block* b, void*) {
  ust_fld* lvl = own_field(b, "PWD_LEVEL");
  ust_fld* val = own_field(b, "PWD_VAL");
  // A missing or empty PWD_LEVEL means level 0; each level may be used once.
  const int level = lvl && !lvl->value.empty() ? saturated_int(rc_value(lvl->value)) : 0;
  if (!password_levels.insert(level).second) {
    con("ERROR:  Duplicate Security Passwords have been detected.\n");
    con("        Please verify all PASSWORDS input field PWD_LEVEL is unique.\n\n\n");
    coder_exit(2);
  }
  std::string password = strip_enclosing_quotes(val ? val->value : std::string());
  if (val) check_password_text(b, *val, password);
  // The decimal value the operator types: C would read "0123" as octal.
  if (auto canonical = canonical_integer_text(ltrim(password))) password = *canonical;
  // A name must be declared where the build can see it.
  const std::string name = rtrim(ltrim(password));
  if (val && is_identifier(name)) note_bare_name(b, *val, name);
  // The password text is written as is, so a name must be known to the compiled table.
  f_init.print("   {%d, %s},\n", level, password.c_str());
}

void reset_hmi_points() {
  hmi_point_list.clear();
  hmi_points_ordered = false;
  password_levels.clear();
}
