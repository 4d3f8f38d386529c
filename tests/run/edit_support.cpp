/*
 * Locates the value lines of an application file and rewrites them for tests, then runs the coder
 * and judges what it wrote. line_walker goes through the body after END_HDR_INFO by the template
 * table, which must already be loaded: a type line, a name line, the field-count line, then one
 * line per template field. Repeat groups recurse until END_REPEAT, and the walker records each
 * value site and group site. with_value, with_edit and sweep_edits turn those sites into edited
 * texts. code, sweep_refusal_fault, plain_value_of, occurrences, comparable_files and
 * output_storages run the coder on an edited text and judge whether a value was refused, or read
 * and carried into the output.
 */
#include "edit_support.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace run_corpus {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Compares two strings letter by letter without regard to case; strings of different lengths never
// match.
bool iequals(const std::string& a, const char* b) {
  const std::string B = b;
  return a.size() == B.size() && std::equal(a.begin(), a.end(), B.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// ---------------------------------------------------------------------------
// Edit sites

bool is_comment(const std::string& l) {
  // sscanf returns at least 1 once a number follows the "!". So "!12 a comment" is a comment, but
  // "! text" is not and stays a value or type line.
  int n = 0;
  char c = 0;
  return !l.empty() && l[0] == '!' && std::sscanf(l.c_str(), "!%d%c", &n, &c) >= 1;
}

// Text and file fields of these four block types are left out of the default walk. They are walked
// only when every_line_ is set.
bool passes_by_design(const std::string& type, const fld_template* t) {
  const char letter = t->type_letter();
  return (letter == 'C' || letter == 'F') &&
         (type == "CALCULATE" || type == "CALC_PLUS" || type == "C_FUNCTION" || type == "MATLAB");
}

// If END_HDR_INFO is never found, the start lies past the end and the result is empty. The walk
// stops at the first line that names no template, such as a side section or the end of the file.
std::vector<value_line> line_walker::walk() {
  size_t i = 0;
  while (i < lines_.size() && lines_[i] != "END_HDR_INFO") ++i;
  at_ = i;
  advance();
  while (at_ < lines_.size()) {
    const std::string& l = lines_[at_];
    const blk_template* t = l.empty() ? nullptr : find_template(template_table, l);
    if (!t) break;  // the end of the body, or a side section
    type_ = t->name;
    advance();
    block_ = at_ < lines_.size() ? lines_[at_] : "";
    blocks_.emplace_back(block_, type_);
    // The count on the field-count line is not read. Fields are taken from the template's own
    // list, so a wrong count does not shift the walk.
    advance();  // the field-count line
    advance();
    fields(t->fields, "");
  }
  return out_;
}

void line_walker::advance() {
  ++at_;
  while (at_ < lines_.size() && is_comment(lines_[at_])) ++at_;
}

// A repeat group starts at its count line. Each instance is preceded by one line, which is the
// count line for the first instance and a separator line for each later one, and the walk ends at
// END_REPEAT. Instance k of a top-level group gets suffix "k", and instance j of a group nested in
// it gets "k_j". Field F of block B in the second instance is therefore at "B.F2".
void line_walker::fields(const fld_template* first, const std::string& suffix) {
  for (const fld_template* t = first; t && at_ < lines_.size(); t = t->next) {
    if (t->kind == 1) {
      group_site g;
      g.count_line = at_;
      g.where = block_ + "." + t->name + suffix;
      g.type = type_;
      g.group = t;
      g.block = block_;
      const size_t first_value = out_.size();
      const size_t slot = groups_.size();
      groups_.push_back(g);
      int k = 0;
      while (at_ < lines_.size() && lines_[at_] != "END_REPEAT") {
        advance();
        ++k;
        fields(t->sub, suffix.empty() ? std::to_string(k) : suffix + "_" + std::to_string(k));
      }
      // end_line is the END_REPEAT line, or the line count when the group has no END_REPEAT.
      // values collects every value line recorded while the group was walked, nested groups
      // included.
      groups_[slot].end_line = at_;
      for (size_t v = first_value; v < out_.size(); ++v) groups_[slot].values.push_back(out_[v].index);
      // Steps past END_REPEAT so the next template field starts on the right line.
      advance();
    } else if (t->has_line()) {
      if (every_line_ || !passes_by_design(type_, t))
        out_.push_back({at_, block_ + "." + t->name + suffix, type_, t, block_});
      advance();
    }
  }
}

// A value does not count as a constant if it is empty, a "*" or "#" tunable, has a space at either
// end, is $MP, VLSPL or EXTERN in any case, or is a link. A link starts with a letter or "_" and
// holds a point, so "A1.OUT" is a link but "1.5" is a constant.
bool holds_constant(const std::string& v) {
  if (v.empty() || v[0] == '*' || v[0] == '#' || std::isspace(static_cast<unsigned char>(v[0])) ||
      std::isspace(static_cast<unsigned char>(v.back())))
    return false;
  std::string upper;
  for (char c : v) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.rfind("$MP ", 0) == 0 || upper == "VLSPL" || upper == "EXTERN") return false;
  const bool link = (std::isalpha(static_cast<unsigned char>(v[0])) || v[0] == '_') && v.find('.') != std::string::npos;
  return !link;
}

bool plain_decimal(const std::string& v) {
  // A minus sign counts only when something follows it, so "-" alone has no digits and fails.
  size_t i = v.size() > 1 && v[0] == '-' ? 1 : 0;
  const size_t whole = i;
  while (i < v.size() && is_digit(v[i])) ++i;
  // There must be at least one whole digit, and a point must be followed by one or more digits.
  // "-3" and "2.50" pass; ".5", "3." and "-" fail.
  if (i == whole) return false;
  if (i == v.size()) return true;
  if (v[i] != '.') return false;
  const size_t frac = ++i;
  while (i < v.size() && is_digit(v[i])) ++i;
  return i == v.size() && i > frac;
}

bool numeric_field(const fld_template* f) {
  const char c = f->type_letter();
  return c == 'A' || c == 'I' || c == 'U' || c == 'R' || c == 'T';
}

bool template_range(const fld_template* f, long long& lo, long long& hi) {
  // Reads a range such as "(7 4095)" into lo 7 and hi 4095. It returns false unless both numbers
  // parse, and in that case lo and hi may be partly overwritten.
  return std::sscanf(f->range.c_str(), " (%lld %lld)", &lo, &hi) == 2;
}

// ---------------------------------------------------------------------------
// Line edits

std::string with_line(const std::vector<std::string>& lines, size_t at, const std::string& value) {
  return with_edit(lines, {at, at + 1, {value}});
}

// Lines [from, to) are replaced by `by`, which is written where `from` begins. When from equals
// to, the lines are inserted; when from lies past the end, they are appended. Every line is given
// a newline.
std::string with_edit(const std::vector<std::string>& lines, const line_edit& e) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == e.from)
      for (const std::string& l : e.by) text += l + "\n";
    if (i < e.from || i >= e.to) text += lines[i] + "\n";
  }
  if (e.from >= lines.size())
    for (const std::string& l : e.by) text += l + "\n";
  return text;
}

// Takes the first value line, in file order, whose TYPE.FIELD matches, and reports its
// block-qualified site through `where`. The default walk is used, so fields skipped by
// passes_by_design cannot be found. Without a match, a test failure is recorded and the text is
// returned unchanged.
std::string with_value(const std::string& text, const std::string& field, const std::string& value,
                       std::string* where) {
  const std::vector<std::string> lines = split_lines(text);
  for (const value_line& v : line_walker(lines).walk()) {
    if (v.type + "." + v.field->name != field) continue;
    if (where) *where = v.where;
    return with_line(lines, v.index, value);
  }
  ADD_FAILURE() << "no " << field;
  return text;
}

std::string with_block(const std::string& text, const std::string& block) {
  // The text must contain an END_HDR_INFO line. The block goes directly after it, ahead of the
  // first body block.
  const std::string end = "END_HDR_INFO\n";
  const size_t at = text.find(end) + end.size();
  return text.substr(0, at) + block + text.substr(at);
}

// ---------------------------------------------------------------------------
// The sweep edits

const char* sweep_kind_name(sweep_kind k) {
  switch (k) {
    case sweep_kind::false_input: return "input FALSE";
    case sweep_kind::empty_value: return "empty value";
    case sweep_kind::empty_list: return "empty list";
    case sweep_kind::emptied_list: return "emptied list";
    case sweep_kind::out_of_range: return "out of range";
  }
  return "?";
}

namespace {

// One placeholder instance of a group: an empty line a value, a nested
// group written with no entries.
void placeholder(const fld_template* first, std::vector<std::string>& out) {
  for (const fld_template* t = first; t; t = t->next) {
    if (t->kind == 1) {
      out.push_back("0");
      placeholder(t->sub, out);
      out.push_back("END_REPEAT");
    } else if (t->has_line()) {
      out.push_back("");
    }
  }
}

std::string key_of(const std::string& type, const std::string& name) { return type + "." + name; }

}  // namespace

// Every line is walked, so fields skipped by passes_by_design are swept too. Each edit carries its
// kind, its site, a TYPE.FIELD key, its block, the line edit, and the old and new text.
std::vector<sweep_edit> sweep_edits(const std::vector<std::string>& lines, sweep_kind kind) {
  line_walker walker(lines, true);
  const std::vector<value_line> values = walker.walk();
  std::vector<sweep_edit> out;
  auto one_line = [&](const value_line& v, const std::string& to) {
    out.push_back({kind, v.where, key_of(v.type, v.field->name), v.block, {v.index, v.index + 1, {to}}, lines[v.index], to});
  };
  switch (kind) {
    case sweep_kind::false_input:
      // Only boolean inputs are changed, meaning fields whose direction holds "<"; fields already
      // FALSE in any case are left alone.
      for (const value_line& v : values)
        if (v.field->dir.find('<') != std::string::npos && v.field->type_letter() == 'B' && !iequals(lines[v.index], "FALSE"))
          one_line(v, "FALSE");
      break;
    case sweep_kind::empty_value:
      for (const value_line& v : values)
        if (!lines[v.index].empty()) one_line(v, "");
      break;
    case sweep_kind::out_of_range:
      // For an integer field with a range that parses, the values tried are lo-1 and hi+1. When lo
      // is 1 or more, -1 and -2147483648 are added. "(7 4095)" gives 6, 4096, -1 and -2147483648,
      // and "(0 9)" gives only -1 and 10. Repeats are tried once, and the current value is
      // skipped.
      for (const value_line& v : values) {
        const char letter = v.field->type_letter();
        long long lo = 0, hi = 0;
        if ((letter != 'I' && letter != 'U') || !template_range(v.field, lo, hi)) continue;
        std::vector<long long> to{lo - 1, hi + 1};
        if (lo >= 1) to.insert(to.end(), {-1, -2147483648LL});
        std::set<long long> seen;
        for (long long x : to)
          if (seen.insert(x).second && lines[v.index] != std::to_string(x)) one_line(v, std::to_string(x));
      }
      break;
    case sweep_kind::empty_list:
      for (const group_site& g : walker.groups()) {
        // Groups without END_REPEAT are skipped, as are groups whose count line is already all
        // zeros such as "0" or "00". An empty count line is still swept.
        if (g.end_line >= lines.size() || (!lines[g.count_line].empty() && lines[g.count_line].find_first_not_of('0') == std::string::npos))
          continue;
        // Everything from the count line up to END_REPEAT becomes count "0" followed by one
        // placeholder instance. END_REPEAT itself is kept.
        line_edit e{g.count_line, g.end_line, {"0"}};
        placeholder(g.group->sub, e.by);
        out.push_back({kind, g.where, key_of(g.type, g.group->name), g.block, e, lines[g.count_line], "0"});
      }
      break;
    case sweep_kind::emptied_list:
      for (const group_site& g : walker.groups()) {
        // The group's layout stays, and only its value lines, nested ones included, are blanked.
        // Groups whose values are all blank already are skipped. The before and after text is left
        // empty because many lines change.
        if (g.end_line >= lines.size() || std::all_of(g.values.begin(), g.values.end(), [&](size_t i) { return lines[i].empty(); }))
          continue;
        line_edit e{g.count_line, g.end_line, {}};
        const std::set<size_t> emptied(g.values.begin(), g.values.end());
        for (size_t i = g.count_line; i < g.end_line; ++i) e.by.push_back(emptied.count(i) ? "" : lines[i]);
        out.push_back({kind, g.where, key_of(g.type, g.group->name), g.block, e, "", ""});
      }
      break;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Coding and judging a placed application

e2e::result run_as_it_says(const e2e::workdir& w, const fixture& fx, const std::string& text) {
  // Places the text for the fixture, then runs the coder with the setup the fixture itself names.
  place(w, fx, text);
  return run_placed(w, fx, run_setup_of(fx));
}

bool is_build_product(const std::string& name) {
  if (name == "tools.log") return true;
  const std::string ext = std::filesystem::path(name).extension().string();
  for (const char* e : {".o", ".elf", ".map", ".run", ".sr", ".srz", ".kirn"})
    if (ext == e) return true;
  return false;
}

// Only top-level regular files are kept. Dot-files, the given input names and build products are
// left out.
std::map<std::string, std::string> written_files(const e2e::workdir& w, const std::set<std::string>& inputs) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(w.path())) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name[0] == '.' || inputs.count(name) || is_build_product(name)) continue;
    files[name] = e2e::read_file(e.path());
  }
  return files;
}

// The names present before the run are the inputs, so the fixture's own files are never reported
// as written. Files are gathered only on exit 0; otherwise `files` stays empty.
coded code(const fixture& fx, const std::string& text, const run_setup& how) {
  e2e::workdir w;
  w.skip_compile_check();
  place(w, fx, text);
  std::set<std::string> inputs;
  for (const auto& e : fs::directory_iterator(w.path())) inputs.insert(e.path().filename().string());
  coded c;
  c.r = run_placed(w, fx, how);
  if (c.r.code != 0) return c;
  c.files = written_files(w, inputs);
  return c;
}

// Returns an empty string when refusal_fault finds nothing. Otherwise it returns the fault
// followed by the last 2500 characters of output.
std::string fault_of_failed_run(const e2e::result& r) {
  const std::string fault = refusal_fault(r);
  return fault.empty() ? "" : fault + ":\n" + tail(r.out, 2500);
}

namespace {

// The coder's refusals that name no block: the platform, port and channel
// checks, the data log's port, the platform's alarm support, a service
// point on a value that has no storage, a model's signal types, XCP
// security levels, a file that cannot be opened and a data table a file
// does not hold.
const char* const refusals_naming_no_block[] = {
    "Invlaid ZEPH HW configuration",
    "Invalid channel number in CAN_PORT.",
    "Error in get_port_num.",
    "INTERVAL input on all AI_INTRVL blocks must be the same value.",
    "Invalid Function Type",
    "CAN port must have a network defined when XCP is defined.",
    "Event manager is not connected.",
    "OPC Alarms and Events functionality is not supported in this platform.",
    "When using the DATA_LOG block, the F_PORT must be",
    "Unknown type in ComputeMr_Address!",
    "MATLAB:  Can",  // "Can't convert input data types.", "Can not convert output data types."
    "must be unique.",
    "Unable to open file",
    "Couldn't open file",
    "was not found.",  // a curve's data table in its file
};

bool starts_with_any_case(const std::string& l, const char* p) {
  const std::string P = p;
  return l.size() >= P.size() && iequals(l.substr(0, P.size()), p);
}

// A block named in a line: by its name or its C name (the name's dots as
// underscores, a number after it).
bool names_block(const std::string& l, const std::string& b) {
  std::string c = b;
  std::replace(c.begin(), c.end(), '.', '_');
  for (const std::string& n : {b, c})
    for (size_t at = l.find(n); at != std::string::npos; at = l.find(n, at + 1)) {
      const size_t end = at + n.size();
      const bool before = at == 0 || !(std::isalnum(static_cast<unsigned char>(l[at - 1])) || l[at - 1] == '_' || l[at - 1] == '.');
      const bool after = end == l.size() || !std::isalnum(static_cast<unsigned char>(l[end]));
      if (before && after) return true;
    }
  return false;
}

}  // namespace

// An empty result means the refusal is acceptable. General faults are checked first, then a build
// that happened before the refusal, and then the exit code. Code 2 needs a line naming a block, or
// one of the listed refusals. Codes 3 and 4 pass, code 255 passes only for a loop or a bad rate
// group, and any other code is a fault.
std::string sweep_refusal_fault(const e2e::result& r, const std::string& block, const std::vector<std::string>& blocks) {
  if (const std::string fault = refusal_fault(r); !fault.empty()) return fault;
  if (e2e::contains(r.out, "Building the generated application")) return "the run was built before it was refused";
  switch (r.code) {
    case 2: {
      // A line that names the block, or another block (the one that reads
      // it, say); or a refusal that names none.
      for (const std::string& l : split_lines(r.out)) {
        // Exit-number and "Creating " lines are skipped, so a file name in them cannot count as
        // naming the block.
        if (e2e::contains(l, "Coder Error Exit Number") || starts_with_any_case(l, "Creating ")) continue;
        for (const char* text : refusals_naming_no_block)
          if (e2e::contains(l, text)) return "";
        if (names_block(l, block)) return "";
        for (const std::string& b : blocks)
          if (names_block(l, b)) return "";
      }
      return "no line names the block " + block + " or another block";
    }
    case 3:
    case 4:
      return "";
    case 255:
      if (e2e::contains(r.out, "A loop in the application program has been detected.") ||
          e2e::contains(r.out, "Bad Rate Group >"))
        return "";
      return "the coder ended with an internal error (255)";
    default:
      return "the coder ended with " + std::to_string(r.code);
  }
}

// Lists every block, fields skipped by design included, in file order.
std::vector<std::string> block_names(const std::vector<std::string>& lines) {
  line_walker w(lines, true);
  w.walk();
  std::vector<std::string> v;
  for (const auto& [name, type] : w.blocks()) v.push_back(name);
  return v;
}

// Assigns work largest first to the least-loaded shard, with ties going to the lowest shard, and
// the stable sort keeps input order among equal work. For work {5,3,3,2} on 2 shards the owners
// are {0,1,1,0} and the loads 7 and 6. shards must be at least 1.
std::vector<int> shard_owners(const std::vector<int>& work, int shards) {
  std::vector<size_t> order(work.size());
  for (size_t a = 0; a < order.size(); ++a) order[a] = a;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work[a] > work[b]; });
  std::vector<int> owner(work.size(), 0), load(static_cast<size_t>(shards), 0);
  for (size_t a : order) {
    owner[a] = static_cast<int>(std::min_element(load.begin(), load.end()) - load.begin());
    load[static_cast<size_t>(owner[a])] += work[a];
  }
  return owner;
}

// ---------------------------------------------------------------------------
// The read check

namespace {

// The texts the plain values are made of: a prime, then another where the
// original holds the first.
const char* const plain_numbers[] = {"7919", "7907"};
const char* const plain_reals[] = {"12.375", "13.625"};
const char* const plain_texts[] = {"zq7919", "zq7907"};

// A letter, a digit or "_".
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A whole number inside [lo, hi] unlike the original: a prime where the
// range holds one, else a point five eighths of the way up.
std::optional<std::string> integer_in(long long lo, long long hi, const std::string& original) {
  for (const char* n : plain_numbers) {
    const long long v = std::atoll(n);
    if (v >= lo && v <= hi && original != n) return std::string(n);
  }
  // An empty range yields nothing.
  if (lo > hi) return std::nullopt;
  const long long v = lo + (hi - lo) * 5 / 8;
  for (long long c : {v, v + 1, v - 1, lo, hi})
    if (c >= lo && c <= hi && original != std::to_string(c)) return std::to_string(c);
  return std::nullopt;
}

// The name the reader gives a real constant ("12.375" -> "RC_12_375").
std::string real_constant_name(const std::string& text) {
  std::string digits = text[0] == '-' ? text.substr(1) : text;
  std::replace(digits.begin(), digits.end(), '.', '_');
  return (text[0] == '-' ? "RCminus_" : "RC_") + digits;
}

}  // namespace

// The first type entry decides the case: a quoted enumeration, a "%" block reference, or a type
// letter. The result holds the text to write, the token to look for in the output, and how that
// token appears there.
std::optional<plain_value> plain_value_of(const fld_template* f, const std::string& original,
                                          const std::vector<std::pair<std::string, std::string>>& blocks,
                                          const std::string& block,
                                          const std::function<bool(const std::string&)>& has_storage) {
  if (f->type.empty() || f->type[0].empty()) return std::nullopt;
  const std::string& first = f->type[0];
  if (first[0] == '"') {
    // An enumeration: another of its values.
    for (const std::string& v : f->type)
      if (v != original && v.size() >= 2) {
        const std::string bare = v.substr(1, v.size() - 2);
        const bool number = !bare.empty() && std::all_of(bare.begin(), bare.end(), is_digit);
        return plain_value{v, bare, number ? shown_by::number : shown_by::text};
      }
    return std::nullopt;
  }
  if (first[0] == '%') {
    // A block reference: another block of its types.
    std::set<std::string> types;
    for (const std::string& t : f->type) types.insert(t.substr(1));
    for (const auto& [name, type] : blocks)
      if (types.count(type) && name != original && name != block) {
        std::string cname = name;
        std::replace(cname.begin(), cname.end(), '.', '_');
        return plain_value{name, cname, shown_by::text};
      }
    return std::nullopt;
  }
  switch (first[0]) {
    case 'I':
    case 'U':
    case 'T': {
      long long lo = first[0] == 'U' ? 0 : -2147483648LL, hi = 2147483647LL;
      template_range(f, lo, hi);
      const auto v = integer_in(lo, hi, original);
      if (!v) return std::nullopt;
      return plain_value{*v, *v, shown_by::number};
    }
    case 'A': {
      // The defaults are ±1e30, and sscanf keeps each bound it cannot read.
      double lo = -1e30, hi = 1e30;
      std::sscanf(f->range.c_str(), " (%lf %lf)", &lo, &hi);
      for (const char* r : plain_reals) {
        const double v = std::atof(r);
        if (v >= lo && v <= hi && original != r) return plain_value{r, real_constant_name(r), shown_by::text};
      }
      // A narrow range: a point inside it, at three decimals.
      char text[64];
      // When neither listed real fits, the point 0.625 of the way up is written at three decimals.
      // Trailing zeros are trimmed but one digit is kept after the point, so "3.000" becomes
      // "3.0".
      std::snprintf(text, sizeof text, "%.3f", lo + (hi - lo) * 0.625);
      std::string t = text;
      while (t.size() > 1 && t.back() == '0' && t[t.size() - 2] != '.') t.pop_back();
      if (t == original) return std::nullopt;
      return plain_value{t, real_constant_name(t), shown_by::text};
    }
    case 'B':
      // The first boolean output that has storage is used, taken from any block and linked as
      // "block.output". The edited block itself is not excluded.
      for (const auto& [name, type] : blocks) {
        const blk_template* t = find_template(template_table, type);
        for (const fld_template* o = t ? t->fields : nullptr; o; o = o->next) {
          const std::string output = name + "." + o->name;
          if (o->kind == 0 && o->dir.find('>') != std::string::npos && o->type_letter() == 'B' && output != original &&
              has_storage(output))
            return plain_value{output, output, shown_by::link};
        }
      }
      return std::nullopt;
    case 'C':
    case 'S':
    case 'F':
      // The first listed text not already inside the original is used, quoted; a file field gets
      // ".c" added.
      for (const char* t : plain_texts)
        if (original.find(t) == std::string::npos)
          return plain_value{std::string("\"") + t + (first[0] == 'F' ? ".c" : "") + "\"", t, shown_by::text};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

namespace {

bool digits_at(const std::string& s, size_t at, size_t n) {
  if (at + n > s.size()) return false;
  for (size_t i = at; i < at + n; ++i)
    if (!is_digit(s[i])) return false;
  return true;
}

// The length of a date at `at` ("2026-12-14", "Dec 14, 2026"), else 0.
size_t date_at(const std::string& s, size_t at) {
  // The numeric form must have exactly four digits, a dash, two digits, a dash and two digits,
  // which makes 10 characters.
  if (digits_at(s, at, 4) && at + 10 <= s.size() && s[at + 4] == '-' && digits_at(s, at + 5, 2) && s[at + 7] == '-' &&
      digits_at(s, at + 8, 2))
    return 10;
  // The other form needs a capital and two small letters, at least one space, a day of one or two
  // digits, a comma, a space and four digits. The length returned runs through the year.
  if (at + 3 > s.size() || !std::isupper(static_cast<unsigned char>(s[at])) ||
      !std::islower(static_cast<unsigned char>(s[at + 1])) || !std::islower(static_cast<unsigned char>(s[at + 2])))
    return 0;
  size_t i = at + 3;
  if (i >= s.size() || s[i] != ' ') return 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const size_t day = i;
  while (i < s.size() && is_digit(s[i]) && i - day < 2) ++i;
  if (i == day || i + 2 > s.size() || s[i] != ',' || s[i + 1] != ' ' || !digits_at(s, i + 2, 4)) return 0;
  return i + 6 - at;
}

// A generated file's text with its times and dates left out and the
// definitions of the real constants, which name every real of the
// application file, too.
std::string comparable(const std::string& text) {
  // Times are removed before dates are looked for. Each "#define RC" line at the start of a line
  // is dropped whole, because those definitions list every real of the application file.
  const std::string s = test_cache::without_times(text);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if ((i == 0 || s[i - 1] == '\n') && s.compare(i, 10, "#define RC") == 0) {
      const size_t end = s.find('\n', i);
      i = end == std::string::npos ? s.size() : end + 1;
      continue;
    }
    if (const size_t n = date_at(s, i)) {
      i += n;
      continue;
    }
    out += s[i++];
  }
  return out;
}

bool is_c_file(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  return ext == ".c" || ext == ".h" || ext == ".cpp";
}

}  // namespace

// Counts every match, overlapping ones included, since the search resumes one character on. In
// text mode any substring counts. Link and number modes need word boundaries at word-character
// ends. A number also must not have a "." before it or a digit or "." after it, so "12" is not
// counted in "12.5" or "112".
size_t occurrences(const std::map<std::string, std::string>& files, const std::string& token, shown_by how) {
  if (token.empty()) return 0;
  size_t n = 0;
  const bool number = how == shown_by::number, words = how != shown_by::text;
  const bool word_start = words && is_word_char(token.front()), word_end = words && is_word_char(token.back());
  for (const auto& [name, text] : files) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1)) {
      const size_t end = at + token.size();
      if (at > 0 && word_start && (is_word_char(text[at - 1]) || (number && text[at - 1] == '.'))) continue;
      if (end < text.size() && word_end && (number ? is_digit(text[end]) || text[end] == '.' : is_word_char(text[end])))
        continue;
      ++n;
    }
  }
  return n;
}


std::map<std::string, std::string> comparable_files(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> out;
  for (const auto& [name, text] : files) {
    // The compressed service definition: its bytes follow the run's time
    // stamp, and its unzipped copy holds the same text.
    if (name.ends_with(".sid") && !name.ends_with(".unzipped.sid")) continue;
    out[name] = comparable(text);
  }
  return out;
}

// Only .c, .h and .cpp files are compared. A different set of names, or any byte that differs,
// counts as a difference.
bool c_files_differ(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::map<std::string, const std::string*> ca, cb;
  for (const auto& [name, text] : a)
    if (is_c_file(name)) ca[name] = &text;
  for (const auto& [name, text] : b)
    if (is_c_file(name)) cb[name] = &text;
  if (ca.size() != cb.size()) return true;
  for (const auto& [name, text] : ca) {
    const auto it = cb.find(name);
    if (it == cb.end() || *text != *it->second) return true;
  }
  return false;
}

std::map<std::string, std::string> output_storages(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> storages;
  for (const auto& [name, text] : files) {
    if (fs::path(name).extension() != ".SYM") continue;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      std::istringstream words(l);
      std::string storage, what, more;
      // A line of a .SYM file with exactly two words maps the second word, the output, to the
      // first, its storage. emplace keeps the first mapping found, so entries from the symbol
      // files win over the service tables.
      if (words >> storage >> what && !(words >> more)) storages.emplace(what, storage);
    }
  }
  // An output outside the rate groups (the system block's, say) has a row
  // in the service tables: "&<storage>},//<output>(".
  for (const auto& [name, text] : files)
    for (size_t at = text.find("},//"); at != std::string::npos; at = text.find("},//", at + 1)) {
      const size_t from = at + 4, end = text.find('(', from), amp = text.rfind('&', at);
      // The storage is taken only when the "&" before "},//" is on the same line as the "(" that
      // ends the output name.
      if (end != std::string::npos && amp != std::string::npos && text.find('\n', amp) > end)
        storages.emplace(text.substr(from, end - from), text.substr(amp + 1, at - amp - 1));
    }
  return storages;
}

// Returns the index into values of the first site that an ERROR line starts with, followed by a
// colon, as in "ERROR:  B.F: '-1' ...". Lines are checked in output order, so the earliest such
// line decides, and -1 means none.
int refused_line(const std::string& out, const std::vector<value_line>& values) {
  const std::string head = "ERROR:  ";
  for (const std::string& l : split_lines(out)) {
    const size_t at = l.find(head);
    if (at == std::string::npos) continue;
    const std::string rest = l.substr(at + head.size());
    for (size_t i = 0; i < values.size(); ++i)
      if (rest.compare(0, values[i].where.size() + 1, values[i].where + ":") == 0) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The hand compile

const std::string& cross_compiler() {
  // The choice is made once. The PowerPC cross compiler is used when the shell finds it, and plain
  // cc otherwise. Either one checks syntax only, as gnu99, with implicit function declarations
  // made errors.
  static const std::string cc = [] {
    const std::string flags = " -std=gnu99 -fsyntax-only -Werror=implicit-function-declaration";
    if (std::system("command -v powerpc-linux-gnu-gcc > /dev/null 2>&1") == 0) return "powerpc-linux-gnu-gcc" + flags;
    return "cc" + flags;
  }();
  return cc;
}

std::string hand_compile(const e2e::workdir& w) { return w.compile_generated(cross_compiler()); }

}  // namespace run_corpus
