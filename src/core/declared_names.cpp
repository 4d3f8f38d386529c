/*
 * Collects C identifiers from source text with a light tokenizer, in order to check the bare names
 * that block fields place in the generated code. note_bare_name drops TRUE and FALSE, VLSPL and
 * extern names, block names, real constants and runtime names, and queues the rest. Runtime names
 * are read once from the system header folder, or from the built-in runtime sources when that
 * folder yields no C source. check_declared_names later reads the generated tmp_ files and the
 * quoted headers they include, and refuses only queued names that the generated code uses and no
 * file declares. reset_declared_names clears both the cached names and the queue.
 */
#include "core/declared_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "core/coder.h"
#include "core/host.h"
#include "core/rc.h"
#include "core/storage.h"
#include "core/tool_root.h"
#include "core/util.h"
#include "core/value_checks.h"

namespace coder_runtime_headers {
// Name and text of each built-in runtime source, read by runtime_names when no header folder
// yields a C source.
const std::vector<std::pair<std::string_view, std::string_view>>& sources();
}

namespace {

namespace fs = std::filesystem;

bool ident_start(char c) { return is_ident_start(static_cast<unsigned char>(c)); }
bool ident_char(char c) { return is_ident_char(static_cast<unsigned char>(c)); }

// The text with its comments blanked and every string or character literal
// made an empty one; line ends are kept.
std::string code_only(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // An unclosed block comment runs to the end of the text. Each block comment becomes one
      // space plus its line ends, so the tokens on either side stay apart.
      const size_t end = s.find("*/", i + 2);
      const size_t stop = end == std::string_view::npos ? s.size() : end + 2;
      for (; i < stop; ++i)
        if (s[i] == '\n') out += '\n';
      out += ' ';
    } else if (c == '"' || c == '\'') {
      // A backslash skips two characters, and an unclosed literal stops at its line end. Any
      // literal becomes an empty pair of its quotes, so "a\"b" turns into "".
      ++i;
      while (i < s.size() && s[i] != c && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
      ++i;
      out += c;
      out += c;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Reads the preprocessor lines: object-like macros with a body are names;
// every directive is blanked from the text.
void read_directives(std::string& s, name_set& names) {
  // Directive lines are blanked to spaces with their line ends kept, so the declaration scan never
  // sees them.
  size_t i = 0;
  while (i < s.size()) {
    size_t line_end = s.find('\n', i);
    if (line_end == std::string::npos) line_end = s.size();
    size_t k = i;
    while (k < line_end && (s[k] == ' ' || s[k] == '\t')) ++k;
    if (k < line_end && s[k] == '#') {
      // The directive goes on over backslash line ends.
      size_t end = line_end;
      // A backslash before the line end continues the directive onto the next line.
      while (end < s.size() && end > i && s[end - 1] == '\\') {
        const size_t next = s.find('\n', end + 1);
        end = next == std::string::npos ? s.size() : next;
      }
      std::string_view d(s.data() + k + 1, end - k - 1);
      size_t p = 0;
      while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
      // Only define followed by a space or tab counts; for example, #define MAX 10 adds MAX.
      if (d.substr(p, 6) == "define" && p + 6 < d.size() && (d[p + 6] == ' ' || d[p + 6] == '\t')) {
        p += 6;
        while (p < d.size() && (d[p] == ' ' || d[p] == '\t')) ++p;
        const size_t from = p;
        while (p < d.size() && ident_char(d[p])) ++p;
        // Function-like macros are skipped, and so are macros with an empty body once backslashes
        // are removed: #define F(x) x and #define GUARD_H add nothing.
        if (p > from && ident_start(d[from]) && (p >= d.size() || d[p] != '(')) {
          std::string body(d.substr(p));
          body.erase(std::remove(body.begin(), body.end(), '\\'), body.end());
          if (!rtrim(ltrim(body)).empty()) names.emplace(d.substr(from, p - from));
        }
      }
      for (size_t m = i; m < end; ++m)
        if (s[m] != '\n') s[m] = ' ';
      i = end;
    } else {
      i = line_end + 1;
    }
  }
}

// Identifiers, numbers (as one word) and single punctuation characters;
// attribute groups (__attribute__((...)), __declspec(...)) are left out.
std::vector<std::string_view> tokens(std::string_view s) {
  // A word runs on through dots, so 1.5 or a.b is one token; every other non-space character is a
  // token of its own.
  std::vector<std::string_view> t;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (ident_start(c) || std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && (ident_char(s[j]) || s[j] == '.')) ++j;
      t.push_back(s.substr(i, j - i));
      i = j;
    } else {
      t.push_back(s.substr(i, 1));
      ++i;
    }
  }
  std::vector<std::string_view> kept;
  for (size_t i = 0; i < t.size(); ++i) {
    // The whole parenthesized group is dropped by counting depth; an unclosed group swallows the
    // rest of the text.
    if ((t[i] == "__attribute__" || t[i] == "__declspec") && i + 1 < t.size() && t[i + 1] == "(") {
      int depth = 0;
      for (++i; i < t.size(); ++i) {
        if (t[i] == "(") ++depth;
        if (t[i] == ")" && --depth == 0) break;
      }
      continue;
    }
    kept.push_back(t[i]);
  }
  return kept;
}

bool is_word(std::string_view t) { return !t.empty() && ident_start(t[0]); }

}  // namespace

void add_used_names(std::string_view c_text, name_set& names) {
  const std::string s = code_only(c_text);
  for (const std::string_view t : tokens(s))
    if (is_word(t)) names.emplace(t);
}

// Finds names declared at file scope: object-like macros, enumerators, and variables outside
// typedefs and initializers. Function and type names are not collected.
void add_declared_names(std::string_view c_text, name_set& names) {
  std::string s = code_only(c_text);
  read_directives(s, names);
  const std::vector<std::string_view> t = tokens(s);
  // The kinds of the open braces: a file-scope declaration is one whose open
  // braces are all extern "C" blocks.
  enum brace_kind { other, enumeration, linkage, function };
  std::vector<brace_kind> braces;
  // Counts the open non-linkage braces; declarations are taken only while it is 0.
  int opaque = 0;  // open braces that are not linkage blocks
  int paren = 0, bracket = 0;
  bool typedef_statement = false, initializer = false;
  int enum_state = 0;  // 1 after "enum", 2 after its tag
  bool enumerator_next = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string_view w = t[i];
    const std::string_view prev = i > 0 ? t[i - 1] : std::string_view();
    const std::string_view next = i + 1 < t.size() ? t[i + 1] : std::string_view();
    const bool at_file_scope = opaque == 0 && paren == 0 && bracket == 0;
    if (w == "{") {
      brace_kind k = other;
      if (enum_state) {
        k = enumeration;
        enumerator_next = true;
      } else if (i >= 3 && t[i - 1] == "\"" && t[i - 2] == "\"" && t[i - 3] == "extern") {
        k = linkage;
      } else if (at_file_scope && prev == ")" && !initializer) {
        k = function;
      }
      braces.push_back(k);
      if (k != linkage) ++opaque;
      enum_state = 0;
      continue;
    }
    if (w == "}") {
      if (!braces.empty()) {
        const brace_kind k = braces.back();
        braces.pop_back();
        if (k != linkage) --opaque;
        // A function body ends with no ';', so leaving it resets the statement flags.
        if (k == function && opaque == 0) typedef_statement = initializer = false;
      }
      enumerator_next = !braces.empty() && braces.back() == enumeration;
      continue;
    }
    // The word after enum is its tag and is not recorded; "enum X;" then falls back to state 0 at
    // the ';'.
    if (enum_state == 1 && is_word(w)) {
      enum_state = 2;
      continue;
    }
    enum_state = w == "enum" ? 1 : 0;
    if (w == "(") ++paren;
    else if (w == ")") paren = std::max(0, paren - 1);
    else if (w == "[") ++bracket;
    else if (w == "]") bracket = std::max(0, bracket - 1);
    // Values after '=' are skipped, since only the first word after a top-level comma counts: enum
    // {A = B, C} adds A and C.
    if (!braces.empty() && braces.back() == enumeration) {
      // Enumerators: the first name of the body and the name after each
      // comma outside parentheses.
      if (w == "," && paren == 0) {
        enumerator_next = true;
      } else if (enumerator_next && is_word(w)) {
        names.emplace(w);
        enumerator_next = false;
      }
      continue;
    }
    if (opaque != 0) continue;
    if (w == ";") {
      typedef_statement = initializer = false;
    } else if (paren == 0 && bracket == 0) {
      if (w == "typedef") typedef_statement = true;
      else if (w == "=") initializer = true;
      else if (w == ",") initializer = false;
      else if (at_file_scope && !initializer && !typedef_statement && is_word(w) &&
               (next == "[" || next == "=" || next == "," || next == ";"))
        names.emplace(w);
    }
  }
}

namespace {

// The extension is compared case-insensitively.
bool is_c_source_name(const fs::path& p) {
  std::string e = p.extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".h" || e == ".c" || e == ".cpp" || e == ".hpp" || e == ".cc";
}

std::string read_whole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Walks the folder tree; any filesystem error ends the walk without a report. found becomes true
// once any C source is read.
void add_header_folder(const fs::path& dir, name_set& names, bool& found) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec) || !is_c_source_name(it->path())) continue;
    add_declared_names(read_whole(it->path()), names);
    found = true;
  }
}

// A name to look up at the end, with what its refusal names (the field
// records may have moved by then).
struct pending_name {
  std::string block, field, name;
  bool password;
};

struct names_state {
  bool runtime_read = false;
  name_set runtime;
  std::vector<pending_name> pending;
};

// A function-local static, built on first use and shared by every function below.
names_state& state() {
  static names_state s;
  return s;
}

}  // namespace

// Read once per run, until reset_declared_names: the simulation system folder in simulation,
// otherwise its ZEPH subfolder.
const name_set& runtime_names() {
  names_state& st = state();
  if (st.runtime_read) return st.runtime;
  st.runtime_read = true;
  bool found = false;
  if (simulate_mode) {
    add_header_folder(simulation_system_folder(), st.runtime, found);
  } else {
    add_header_folder(fs::path(coder_system_folder()) / "ZEPH", st.runtime, found);
  }
  if (!found) {
    // The project's own runtime, which fills the default system folders.
    for (const auto& [name, text] : coder_runtime_headers::sources())
      if (simulate_mode || name.rfind("sim/", 0) != 0) add_declared_names(text, st.runtime);
  }
  return st.runtime;
}

void note_bare_name(const ust_block* b, const ust_fld& f, std::string_view name) {
  if (name == "TRUE" || name == "FALSE" || is_vlspl_or_extern(name)) return;
  // A field that takes no constant names a block its family looks up.
  if (f.tpl && f.tpl->attrs.find('C') == std::string::npos && find_block(block_tree, name)) return;
  // Each check is cheaper than the runtime lookup that follows, and the first call to
  // runtime_names reads the headers.
  if (rc_find(name)) return;
  if (runtime_names().count(name)) return;
  // Copies of the names are kept, together with whether the field is a password field.
  state().pending.push_back({b->name, f.name, std::string(name), is_password_field(b, f)});
}

void check_declared_names() {
  names_state& st = state();
  // With nothing queued, no file is read at all.
  if (st.pending.empty()) return;
  name_set declared, used;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(".", ec)) {
    const std::string n = e.path().filename().string();
    // Only files in the current folder whose names start with tmp_ and have a C extension.
    if (n.rfind("tmp_", 0) == 0 && is_c_source_name(e.path())) files.push_back(e.path().filename());
  }
  // Only these generated files are scanned for uses; included headers add only declarations.
  const size_t generated = files.size();
  // With the headers of the application's folder they include (the user
  // code's headers among them), once each.
  std::set<fs::path> read;
  // files grows while the loop runs, and the set keeps any path from being read twice.
  for (size_t k = 0; k < files.size(); ++k) {
    if (!read.insert(files[k]).second) continue;
    const std::string text = read_whole(files[k]);
    add_declared_names(text, declared);
    if (k < generated) add_used_names(text, used);
    for (size_t at = text.find("#include"); at != std::string::npos; at = text.find("#include", at + 8)) {
      const size_t q = text.find_first_not_of(" \t", at + 8);
      // Only quoted includes are followed, resolved against the including file's folder; files
      // that do not exist are skipped.
      if (q == std::string::npos || text[q] != '"') continue;
      const size_t end = text.find('"', q + 1);
      if (end == std::string::npos) continue;
      const fs::path inc = files[k].parent_path() / text.substr(q + 1, end - q - 1);
      if (fs::is_regular_file(inc, ec)) files.push_back(inc);
    }
  }
  // A name that never reached the code (the value of a block switched off,
  // say) cannot fail to compile.
  for (const pending_name& p : st.pending)
    if (used.count(p.name) && !declared.count(p.name)) refuse_bare_name(p.block, p.field, p.password, p.name);
}

// Replacing the state makes the next runtime_names call read the headers again.
void reset_declared_names() {
  state() = names_state();
}
