// Writes the stub runtime library's sources from the stand-in runtime headers:
// a weak definition of every function and every extern variable they declare,
// so that a generated application links into a complete image.
//
//   coder_stub_runtime PREPROCESSED INCLUDE_DIR OUT_DIR [CODER_SOURCE...]
//
// PREPROCESSED is the compiler's -E output of coder_runtime.h (with line
// markers); only declarations from files under INCLUDE_DIR are taken. The
// coder's own sources add the names of the fixed "extern" declarations they
// write into the generated headers: what the generated program does not
// define itself, the runtime provides. Writes OUT_DIR/stub_functions.c and
// OUT_DIR/stub_data.c.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool starts_with_word(const std::string& s, const std::string& w) {
  return s.rfind(w, 0) == 0 && (s.size() == w.size() || !ident_char(s[w.size()]));
}

// The identifier that ends just before position end (spaces skipped).
std::string ident_before(const std::string& s, size_t end) {
  while (end > 0 && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  size_t b = end;
  while (b > 0 && ident_char(s[b - 1])) --b;
  return s.substr(b, end - b);
}

// The text of the declarations that come from the runtime's own headers.
std::string runtime_text(std::istream& in, const std::string& include_dir) {
  std::string text, line;
  bool ours = false;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0 || line.rfind("#line", 0) == 0) {
      size_t q = line.find('"');
      if (q != std::string::npos) {
        std::string file = line.substr(q + 1, line.find('"', q + 1) - q - 1);
        ours = file.rfind(include_dir, 0) == 0;
      }
      continue;
    }
    if (ours) text += line + "\n";
  }
  return text;
}

// The top-level declarations, with every brace body left out; function
// definitions (inline ones) are dropped whole.
std::vector<std::string> declarations(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  bool dropping = false;
  for (char c : text) {
    if (c == '{') {
      if (depth == 0) {
        std::string t = trim(cur);
        dropping = !t.empty() && t.back() == ')' && t.find('=') == std::string::npos;
      }
      ++depth;
    } else if (c == '}') {
      if (--depth == 0 && dropping) {
        cur.clear();
        dropping = false;
      }
    } else if (depth == 0) {
      if (c == ';') {
        out.push_back(trim(cur));
        cur.clear();
      } else {
        cur += c;
      }
    }
  }
  return out;
}

// The declarators of a declaration, split at its top-level commas; the
// first keeps the type: "int a(), b()" gives "int a()" and " b()".
std::vector<std::string> declarators(const std::string& decl) {
  std::vector<std::string> parts(1);
  int nest = 0;
  for (char c : decl) {
    if (c == '[' || c == '(' || c == '{') ++nest;
    if (c == ']' || c == ')' || c == '}') --nest;
    if (c == ',' && nest == 0)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// Sorts the name of one declarator: a function, or (declared extern) a
// variable or a pointer to a function.
void take_declarator(std::string d, bool is_extern, std::set<std::string>& functions,
                     std::set<std::string>& variables) {
  d = d.substr(0, d.find("__attribute__"));
  // The name ends where the declarator's first bracket or initialiser begins.
  size_t paren = d.find_first_of("([=");
  if (paren == std::string::npos || d[paren] != '(') {
    if (!is_extern) return;
    std::string n = ident_before(d, std::min(paren, d.size()));
    if (!n.empty()) variables.insert(n);
    return;
  }
  size_t next = d.find_first_not_of(' ', paren + 1);
  if (next != std::string::npos && d[next] == '*') {
    if (!is_extern) return;
    size_t b = next + 1;
    while (b < d.size() && !ident_char(d[b])) ++b;
    size_t e = b;
    while (e < d.size() && ident_char(d[e])) ++e;
    if (e > b) variables.insert(d.substr(b, e - b));
    return;
  }
  std::string n = ident_before(d, paren);
  if (!n.empty() && !std::isdigit(static_cast<unsigned char>(n[0])) && n != "void") functions.insert(n);
}

// The names of the fixed extern declarations in the string literals of a
// coder source: functions (followed by '(') and objects.
void scan_generated_externs(const std::string& path, std::set<std::string>& functions,
                            std::set<std::string>& objects) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // The literal may indent the declaration or open a block before it. Of a
  // declaration cut short by the end of the literal or by a format (%s) only
  // the first name counts, when '(' or '[' shows it complete; a name made
  // with a format is left to the runtime's headers.
  static const std::regex decl("\"[ \\t{]*extern ([^\"%;]*)([\"%;])");
  for (std::sregex_iterator it(text.begin(), text.end(), decl), end; it != end; ++it) {
    const std::vector<std::string> parts = declarators((*it)[1]);
    if ((*it)[2] == ";")
      for (const auto& part : parts) take_declarator(part, true, functions, objects);
    else if (parts.front().find_first_of("([") != std::string::npos)
      take_declarator(parts.front(), true, functions, objects);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: coder_stub_runtime PREPROCESSED INCLUDE_DIR OUT_DIR [CODER_SOURCE...]\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::set<std::string> functions, variables;
  for (const std::string& d : declarations(runtime_text(in, argv[2]))) {
    if (d.empty() || starts_with_word(d, "typedef") || starts_with_word(d, "static")) continue;
    const bool is_extern = starts_with_word(d, "extern");
    for (const auto& part : declarators(d)) take_declarator(part, is_extern, functions, variables);
  }

  // Objects known only from the coder's sources get a word-aligned block of
  // bytes: the link needs their address, not their type.
  std::set<std::string> raw_objects;
  for (int i = 4; i < argc; ++i) scan_generated_externs(argv[i], functions, raw_objects);
  for (const auto& n : variables) raw_objects.erase(n);
  for (const auto& n : functions) raw_objects.erase(n);

  std::string dir = argv[3];
  std::ofstream f(dir + "/stub_functions.c"), v(dir + "/stub_data.c");
  f << "/* Weak stand-ins of the runtime's functions; each returns 0. */\n";
  for (const auto& n : functions) f << "__attribute__((weak)) int " << n << "(void) { return 0; }\n";
  v << "/* Weak stand-ins of the runtime's variables. */\n#include \"coder_runtime.h\"\n";
  for (const auto& n : variables)
    if (!functions.count(n)) v << "__attribute__((weak)) __typeof__(" << n << ") " << n << ";\n";
  for (const auto& n : raw_objects) v << "__attribute__((weak, aligned(8))) char " << n << "[256];\n";
  f.close();
  v.close();
  if (!f || !v) {
    std::cerr << "cannot write the stubs in " << dir << "\n";
    return 1;
  }
  std::cout << "stub runtime: " << functions.size() << " functions, " << variables.size() + raw_objects.size()
            << " variables\n";
  return 0;
}
