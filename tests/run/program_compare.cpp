// The comparison of the programs two runs wrote (see program_compare.h).
#include "program_compare.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corpus.h"
#include "test_cache.h"

namespace program_compare {

using run_corpus::split_lines;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

}  // namespace

// ---------------------------------------------------------------------------
// Time stamps

bool word_at(const std::string& s, size_t at, const char* const* words, size_t n) {
  if (at + 3 > s.size() || (at > 0 && is_ident_char(s[at - 1]))) return false;
  for (size_t i = 0; i < n; ++i)
    if (s.compare(at, 3, words[i]) == 0) return true;
  return false;
}

// The run's time (test_cache::without_times) and date as the coder writes
// them: "2026-12-14", "Dec 14, 2026", "Mon Dec 14 11:45:45 2026".
std::string without_stamps(std::string s) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  s = test_cache::without_times(std::move(s));
  auto digits = [&](size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = 0; i < n; ++i)
      if (!is_digit(s[at + i])) return false;
    return true;
  };
  auto mask = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
      if (s[k] != ' ' && s[k] != ',') s[k] = '#';
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if ((i == 0 || !is_digit(s[i - 1])) && digits(i, 4) && i + 10 <= s.size() && s[i + 4] == '-' &&
        digits(i + 5, 2) && s[i + 7] == '-' && digits(i + 8, 2)) {
      mask(i, i + 10);
      // and the time after it, "2026-12-14_12_15_36" in file names
      const size_t t = i + 11;
      if (t + 8 <= s.size() && (s[i + 10] == '_' || s[i + 10] == ' ') && digits(t, 2) &&
          (s[t + 2] == '_' || s[t + 2] == ':' || s[t + 2] == '.') && digits(t + 3, 2) && s[t + 5] == s[t + 2] &&
          digits(t + 6, 2))
        mask(t, t + 8);
      i += 9;
      continue;
    }
    if (!word_at(s, i, months, 12) || i + 3 >= s.size() || s[i + 3] != ' ') continue;
    size_t j = i + 3;
    while (j < s.size() && s[j] == ' ') ++j;
    const size_t day = j;
    while (j < s.size() && j - day < 2 && is_digit(s[j])) ++j;
    if (j == day || (j < s.size() && is_ident_char(s[j]))) continue;
    size_t from = i;
    if (i >= 4 && s[i - 1] == ' ' && word_at(s, i - 4, days, 7)) from = i - 4;
    size_t k = j;
    while (k < s.size() && k - j < 16 && (s[k] == ' ' || s[k] == ',' || s[k] == '#')) ++k;
    if (k > j && digits(k, 4) && (k + 4 == s.size() || !is_ident_char(s[k + 4]))) mask(k, k + 4);
    mask(from, j);
    i = j;
  }
  return s;
}

// ---------------------------------------------------------------------------
// The service description, a gzip stream whose text holds the run's stamp

// The text of a gzip stream, whose trailer ends with the text's length.
std::optional<std::string> gunzip(std::string_view bytes) {
  if (bytes.size() < 18) return std::nullopt;
  uint32_t length = 0;
  for (size_t k = bytes.size(); k-- > bytes.size() - 4;) length = length << 8 | static_cast<unsigned char>(bytes[k]);
  std::string text(length, '\0');
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(text.data());
  z.avail_out = static_cast<uInt>(text.size());
  const int rc = inflate(&z, Z_FINISH);
  const bool whole = rc == Z_STREAM_END && z.total_out == length;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return text;
}

const std::string sid_array_head = "const int SidZipBuffer[] = {";

// tmp_ram.c with SidZipBuffer's words (most significant byte first, the
// target's order) shown as the text they inflate to.
std::string with_sid_inflated(const std::string& text) {
  const size_t at = text.find(sid_array_head);
  if (at == std::string::npos) return text;
  const size_t close = text.find("};", at);
  const std::string size_head = "const int SidZipBufferSize = ";
  const size_t size_at = close == std::string::npos ? close : text.find(size_head, close);
  const size_t semi = size_at == std::string::npos ? size_at : text.find(';', size_at);
  if (semi == std::string::npos) return text;
  std::string bytes;
  for (size_t p = text.find("0x", at); p != std::string::npos && p < close; p = text.find("0x", p + 2)) {
    const unsigned long w = std::strtoul(text.c_str() + p + 2, nullptr, 16);
    for (int k = 3; k >= 0; --k) bytes += static_cast<char>((w >> (8 * k)) & 0xff);
  }
  const long n = std::atol(text.c_str() + size_at + size_head.size());
  if (n < 0 || static_cast<size_t>(n) > bytes.size()) return text;
  bytes.resize(static_cast<size_t>(n));
  const std::optional<std::string> plain = gunzip(bytes);
  if (!plain) return text;
  return text.substr(0, at) + "SidZipBuffer, inflated:\n" + *plain + "\n" + text.substr(semi + 1);
}

// The compressed .sid file: a header of 10 bytes and the gzip stream.
std::string sid_file_inflated(const std::string& bytes) {
  if (bytes.size() < 12 || static_cast<unsigned char>(bytes[10]) != 0x1f || static_cast<unsigned char>(bytes[11]) != 0x8b)
    return bytes;
  const std::optional<std::string> plain = gunzip(std::string_view(bytes).substr(10));
  return plain ? bytes.substr(0, 10) + "inflated:\n" + *plain : bytes;
}

// ---------------------------------------------------------------------------
// Respelling: the same files

std::string as_compared(const std::string& name, const std::string& text) {
  if (name == "tmp_ram.c") return without_stamps(with_sid_inflated(text));
  if (ends_with(name, ".sid") && !ends_with(name, ".unzipped.sid")) return without_stamps(sid_file_inflated(text));
  return without_stamps(text);
}

std::string excerpt(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < lines.size(); ++i) s += "    " + std::to_string(i + 1) + ": " + lines[i].substr(0, 300) + "\n";
  return s;
}

// The first line where two texts part, with a few lines around it.
std::string first_difference(const std::string& a, const std::string& b) {
  const std::vector<std::string> la = split_lines(a), lb = split_lines(b);
  size_t i = 0;
  while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
  const size_t from = i >= 2 ? i - 2 : 0;
  return "  V:\n" + excerpt(la, from, i + 3) + "  edited:\n" + excerpt(lb, from, i + 3);
}

// Where the files of two runs differ; "" when they are the same.
std::string file_difference(const std::map<std::string, std::string>& v, const std::map<std::string, std::string>& w) {
  // The second run's files by name with the stamp masked, as v's are.
  std::map<std::string, const std::string*> w_files;
  for (const auto& [n, t] : w) w_files[without_stamps(n)] = &t;
  std::string s;
  int shown = 0;
  std::set<std::string> names;
  for (const auto& [n, t] : v) names.insert(n);
  for (const auto& [n, t] : w_files) names.insert(n);
  for (const std::string& n : names) {
    const auto a = v.find(n);
    const auto b = w_files.find(n);
    if (a == v.end() || b == w_files.end()) {
      s += n + " is written for " + (a == v.end() ? "the edit" : "V") + " alone\n";
      continue;
    }
    const std::string other = as_compared(n, *b->second);
    if (a->second != other && shown++ < 3) s += n + " differs:\n" + first_difference(a->second, other);
  }
  if (shown > 3) s += "and " + std::to_string(shown - 3) + " more files differ\n";
  return s;
}

// ---------------------------------------------------------------------------
// Tunable: the same program

// The storage arrays, whose slots shift when a tunable takes one.
bool is_storage_array(std::string_view id) {
  auto letters_after = [&](std::string_view p) {
    if (id.size() <= p.size() || !starts_with(id, p)) return false;
    for (char c : id.substr(p.size()))
      if (c < 'a' || c > 'z') return false;
    return true;
  };
  return letters_after("mr_") || letters_after("mw_") || letters_after("up_") || letters_after("dn_") ||
         (starts_with(id, "temp_") && id.size() > 5) || (starts_with(id, "_uv") && id.size() > 3) ||
         (starts_with(id, "_ee") && id.size() > 3);
}

const char* const marker = "@TUNABLE@";
const char* const count_key = "@COUNT@";

enum class tk { ident, number, literal, storage, punct };

struct token {
  std::string raw;
  std::string key;  // what is compared: slots and counts masked
  tk kind;
};

// A constant as a compound literal, "&(VLBOOLEAN){TRUE}": its length, or 0.
size_t compound_literal(std::string_view s, size_t at) {
  size_t before = at;
  while (before > 0 && (s[before - 1] == ' ' || s[before - 1] == '\t')) --before;
  if (before > 0 && std::string_view("&=,(").find(s[before - 1]) == std::string_view::npos) return 0;
  size_t i = at + 1;
  auto blanks = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  auto word = [&] {
    const size_t from = i;
    while (i < s.size() && (is_ident_char(s[i]) || s[i] == '.')) ++i;
    return i > from;
  };
  blanks();
  if (!word()) return 0;
  blanks();
  if (i >= s.size() || s[i] != ')') return 0;
  ++i;
  blanks();
  if (i >= s.size() || s[i] != '{') return 0;
  ++i;
  blanks();
  if (i < s.size() && s[i] == '-') ++i;
  if (!word()) return 0;
  blanks();
  if (i >= s.size() || s[i] != '}') return 0;
  return i + 1 - at;
}

std::vector<token> tokenize(std::string_view s) {
  std::vector<token> v;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const size_t from = i;
    tk kind = tk::punct;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (i < s.size() && is_ident_char(s[i])) ++i;
      kind = tk::ident;
      if (i < s.size() && s[i] == '[' && is_storage_array(s.substr(from, i - from))) {
        size_t j = i + 1;
        while (j < s.size() && is_digit(s[j])) ++j;
        if (j > i + 1 && j < s.size() && s[j] == ']') {
          i = j + 1;
          kind = tk::storage;
        }
      }
    } else if (is_digit(c) || (c == '.' && i + 1 < s.size() && is_digit(s[i + 1]))) {
      const bool hex = c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X');
      ++i;
      while (i < s.size() && (is_ident_char(s[i]) || s[i] == '.' ||
                              (!hex && (s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
        ++i;
      kind = tk::number;
    } else if (c == '"') {
      ++i;
      while (i < s.size() && s[i] != '"' && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, s.size());
      kind = tk::literal;
    } else if (c == '\'') {
      size_t j = i + 1;
      while (j < s.size() && j - i <= 5 && s[j] != '\'' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      if (j < s.size() && s[j] == '\'' && j > i + 1) {
        i = j + 1;
        kind = tk::literal;
      } else {
        ++i;
      }
    } else if (c == '(' && compound_literal(s, i) > 0) {
      i += compound_literal(s, i);
      kind = tk::literal;
    } else {
      ++i;
    }
    std::string raw(s.substr(from, i - from));
    if (kind == tk::literal && c == '(') raw.erase(std::remove_if(raw.begin(), raw.end(), [](char x) { return x == ' ' || x == '\t'; }), raw.end());
    v.push_back({raw, raw, kind});
  }
  return v;
}

// The keys of a line's tokens: the tunable's storage as the marker, other
// slots masked, and the storage counts masked.
void set_keys(std::vector<token>& t, const std::set<std::string>& tunables) {
  for (token& x : t)
    if (x.kind == tk::storage)
      x.key = tunables.count(x.raw) ? marker : x.raw.substr(0, x.raw.find('[')) + "[#]";
  auto at = [&](size_t i, std::string_view k) { return i < t.size() && t[i].raw == k; };
  auto number = [&](size_t i) { return i < t.size() && t[i].kind == tk::number; };
  for (size_t i = 0; i < t.size(); ++i) {
    // #define _SIZE_EETAB 2, #define _NUM_EEREAL 1
    if (at(i, "#") && at(i + 1, "define") && i + 3 < t.size() &&
        (t[i + 2].raw == "_SIZE_EETAB" || starts_with(t[i + 2].raw, "_NUM_")) && number(i + 3))
      t[i + 3].key = count_key;
    // const int NUM_mr_i=22; const int _NumEEREAL = 1; const int SidZipBufferSize = 251;
    if (at(i, "const") && at(i + 1, "int") && i + 4 < t.size() && at(i + 3, "=") && number(i + 4) &&
        (starts_with(t[i + 2].raw, "NUM_") || starts_with(t[i + 2].raw, "_Num") || t[i + 2].raw == "SidZipBufferSize"))
      t[i + 4].key = count_key;
    // init_REAL_mem(mr_r, 13, RC_0_0);
    if (t[i].kind == tk::ident && starts_with(t[i].raw, "init_") && ends_with(t[i].raw, "_mem") && at(i + 1, "(") &&
        at(i + 3, ",") && number(i + 4))
      t[i + 4].key = count_key;
  }
}

// A listing line: its text and its number in the file.
struct src_line {
  std::string text;
  int no;
};
using listing = std::vector<src_line>;

// The storage an EE init table row points at:
//  {1, (char *)&_uvINTEGER[3], (char *)&_eeINTEGER[3], (char *)&mr_i[14]},
std::optional<std::string> ee_row_storage(const std::string& l) {
  const size_t ee = l.find("(char *)&_ee");
  const size_t last = l.rfind("(char *)&");
  if (ee == std::string::npos || last == ee || l.find("(char *)&_uv") == std::string::npos) return std::nullopt;
  const size_t from = last + 9;
  const size_t close = l.find('}', from);
  if (close == std::string::npos) return std::nullopt;
  return l.substr(from, close - from);
}

// A slot's row of a per-slot index table, "   35        , //15": its value.
std::optional<long> slot_row(const std::string& l) {
  const size_t comma = l.find(',');
  const size_t slash = comma == std::string::npos ? comma : l.find("//", comma);
  if (slash == std::string::npos || slash + 2 >= l.size() || !is_digit(l[slash + 2])) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(l.c_str(), &end, 10);
  if (end == l.c_str() || static_cast<size_t>(end - l.c_str()) > comma) return std::nullopt;
  return value;
}

// A file's lines with the tables that list the tunables set aside and their
// slots masked (see the head of this file). The tunable's own rows of the
// EE init table and of the per-slot tables are rows the "*V" side adds.
listing set_aside(const std::string& text) {
  enum { none, sid, uv, slot_table, tcp } in = none;
  bool init_table = false;
  listing out;
  int no = 0;
  for (const std::string& l : split_lines(text)) {
    ++no;
    if (in == sid || in == uv) {
      if (starts_with(l, "};")) {
        if (in == uv) out.push_back({l, no});
        in = none;
      }
      continue;
    }
    if (in == slot_table || in == tcp) {
      if (starts_with(l, "};")) {
        in = none;
        out.push_back({l, no});
      } else if (in == tcp && starts_with(l, "{") && l.find("/*") != std::string::npos) {
        // {kind,port slot,unit slot}, /* block */
        out.push_back({l.substr(0, l.find(',')) + ",#,#" + l.substr(l.find('}')), no});
      } else if (in == slot_table && l.find("-invalid, not used") != std::string::npos) {
        // the placeholder of a table without rows
      } else if (const std::optional<long> value = in == slot_table ? slot_row(l) : std::nullopt) {
        // The comment numbers the slot; an init table's value is a slot too.
        out.push_back({init_table ? "#," : std::to_string(*value) + ",", no});
      } else {
        out.push_back({l, no});
      }
      continue;
    }
    if (starts_with(l, sid_array_head)) {
      out.push_back({sid_array_head + "};", no});
      if (l.find("};") == std::string::npos) in = sid;
    } else if (starts_with(l, "const ") && l.find(" _uv") != std::string::npos && ends_with(l, "= {")) {
      out.push_back({l, no});
      in = uv;
    } else if (starts_with(l, "const Uint16 mr_") && l.find("_index[]=") != std::string::npos) {
      init_table = l.find("_init_index[]=") != std::string::npos;
      out.push_back({l, no});
      in = slot_table;
    } else if (starts_with(l, "struct TCPaccept TCPMods[] = {")) {
      out.push_back({l, no});
      in = tcp;
    } else if (!starts_with(l, "#define RC_") && !starts_with(l, "#define RCminus_")) {
      out.push_back({l, no});
    }
  }
  return out;
}

// The tokens of a line before its comment.
std::vector<token> code_tokens(const std::string& l) {
  std::vector<token> t = tokenize(l);
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i].raw == "/" && (t[i + 1].raw == "/" || t[i + 1].raw == "*")) {
      t.resize(i);
      break;
    }
  return t;
}

bool is_constant_word(const std::string& w) {
  return w == "TRUE" || w == "FALSE" || starts_with(w, "RC_") || starts_with(w, "RCminus_");
}

// An expression that is one constant, with a sign or not.
bool constant_expression(const std::vector<token>& t, size_t from, size_t to) {
  if (from < to && (t[from].raw == "-" || t[from].raw == "+")) ++from;
  return to == from + 1 && (t[from].kind == tk::number || t[from].kind == tk::literal ||
                            (t[from].kind == tk::ident && is_constant_word(t[from].raw)));
}

// "NAME = constant;" at the start of a line's code: the constant's tokens.
std::optional<std::pair<std::string, std::vector<token>>> constant_assignment(const std::string& l) {
  const std::vector<token> t = code_tokens(l);
  if (t.size() < 4 || t[0].kind != tk::ident || t[1].raw != "=" || t.back().raw != ";" ||
      !constant_expression(t, 2, t.size() - 1))
    return std::nullopt;
  return std::make_pair(t[0].raw, std::vector<token>(t.begin() + 2, t.end() - 1));
}

// A declaration of NAME, "[extern] TYPE... NAME [= ...];".
std::optional<std::string> declared_name(const std::vector<token>& t) {
  size_t i = 0;
  while (i < t.size() && t[i].kind == tk::ident) ++i;
  if (i < 2 || i >= t.size() || (t[i].raw != "=" && t[i].raw != ";") || t.back().raw != ";") return std::nullopt;
  return t[i - 1].raw;
}

program program_of(const std::map<std::string, std::string>& files) {
  program p;
  for (const auto& [name, text] : files) {
    if (starts_with(name, "tmp_") && (ends_with(name, ".c") || ends_with(name, ".h"))) p.files[name] = without_stamps(text);
    if (ends_with(name, ".SYM")) p.sym = text;
  }
  return p;
}

// The storage of each name of a .SYM file: "  mr_i[14]    SHEET1.NET.RCV_BF_SZ".
std::map<std::string, std::string> symbols(const std::string& sym) {
  std::map<std::string, std::string> m;
  for (const std::string& l : split_lines(sym)) {
    if (l.empty() || l[0] != ' ') continue;
    const std::vector<token> t = tokenize(l);
    if (t.size() >= 2 && t[0].kind == tk::storage && l.find('=') == std::string::npos) {
      const size_t at = l.find(t[0].raw) + t[0].raw.size();
      const size_t from = l.find_first_not_of(" \t", at);
      if (from != std::string::npos) m[l.substr(from, l.find_last_not_of(" \t\r") + 1 - from)] = t[0].raw;
    }
  }
  return m;
}

// The tunable storage sets to try: what the .SYM of "*V" adds, else each
// storage of its EE init table.
std::vector<std::set<std::string>> storage_candidates(const program& v, const program& t) {
  const std::map<std::string, std::string> before = symbols(v.sym), after = symbols(t.sym);
  std::set<std::string> added;
  for (const auto& [name, storage] : after)
    if (!before.count(name)) added.insert(storage);
  if (!added.empty()) return {added};
  std::vector<std::set<std::string>> v_sets;
  const auto init = t.files.find("tmp_init.c");
  if (init != t.files.end())
    for (const std::string& l : split_lines(init->second))
      if (const auto s = ee_row_storage(l)) v_sets.push_back({*s});
  if (v_sets.empty()) v_sets.push_back({});
  return v_sets;
}

std::set<std::string> identifiers(const program& p) {
  std::set<std::string> s;
  for (const auto& [name, text] : p.files)
    for (const token& t : tokenize(text))
      if (t.kind == tk::ident) s.insert(t.raw);
  return s;
}

// The names that count as constants on the V side: those V defines as
// constants, and those the "*V" program no longer has that V only ever
// gives a constant (gone: their declarations and assignments are dropped).
struct constant_names {
  std::set<std::string> all, gone;
};

constant_names constants_of(const program& v, const program& t) {
  constant_names c;
  const std::set<std::string> in_t = identifiers(t);
  std::map<std::string, bool> assigned;  // name -> only constants so far
  for (const auto& [name, text] : v.files) {
    for (const std::string& l : split_lines(text)) {
      const std::vector<token> k = code_tokens(l);
      for (size_t i = 0; i + 2 < k.size(); ++i) {
        if (k[i].kind != tk::ident || k[i + 1].raw != "=" || k[i + 2].raw == "=") continue;
        if (i > 0 && (k[i - 1].raw == "." || k[i - 1].raw == ">" || k[i - 1].raw == "*" || k[i - 1].raw == "!" ||
                      k[i - 1].raw == "<" || k[i - 1].raw == "=" || k[i - 1].raw == "&" || k[i - 1].raw == "|"))
          continue;
        size_t end = i + 2;
        while (end < k.size() && k[end].raw != ";" && k[end].raw != ",") ++end;
        const bool constant = constant_expression(k, i + 2, end);
        if (i > 0 && k[0].raw == "const" && constant) c.all.insert(k[i].raw);
        if (!in_t.count(k[i].raw)) {
          auto [it, fresh] = assigned.emplace(k[i].raw, constant);
          if (!fresh) it->second = it->second && constant;
        }
      }
    }
  }
  for (const auto& [name, only_constants] : assigned)
    if (only_constants) {
      c.gone.insert(name);
      c.all.insert(name);
    }
  return c;
}

listing without_gone(const listing& l, const std::set<std::string>& gone) {
  if (gone.empty()) return l;
  listing out;
  for (const src_line& s : l) {
    const std::vector<token> t = code_tokens(s.text);
    const std::optional<std::string> declared = declared_name(t);
    const auto assignment = constant_assignment(s.text);
    if ((declared && gone.count(*declared)) || (assignment && gone.count(assignment->first))) continue;
    out.push_back(s);
  }
  return out;
}

// The matched pairs of a shortest edit script of a and b (Myers), past
// their common head and tail; nullopt when they differ in more than max_d
// lines.
std::optional<std::vector<std::pair<int, int>>> common_lines(const std::vector<int>& a, const std::vector<int>& b,
                                                            int max_d) {
  int head = 0;
  while (head < static_cast<int>(std::min(a.size(), b.size())) && a[head] == b[head]) ++head;
  int end_a = static_cast<int>(a.size()), end_b = static_cast<int>(b.size());
  while (end_a > head && end_b > head && a[end_a - 1] == b[end_b - 1]) --end_a, --end_b;
  const int n = end_a - head, m = end_b - head;
  const int limit = std::min(max_d, n + m);
  const int offset = limit + 1;
  // v[offset + k]: the furthest x on diagonal k; trace[d][d + k]: the same
  // before step d, for k from -d to d.
  std::vector<int> v(2 * offset + 1, 0);
  std::vector<std::vector<int>> trace;
  auto down = [](auto at, int k, int d) { return k == -d || (k != d && at(k - 1) < at(k + 1)); };
  int found = -1;
  for (int d = 0; d <= limit && found < 0; ++d) {
    trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
    auto at = [&](int k) { return v[offset + k]; };
    for (int k = -d; k <= d; k += 2) {
      int x = down(at, k, d) ? at(k + 1) : at(k - 1) + 1;
      int y = x - k;
      while (x < n && y < m && a[head + x] == b[head + y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return std::nullopt;
  std::vector<std::pair<int, int>> pairs;
  for (int i = static_cast<int>(a.size()) - 1; i >= end_a; --i) pairs.push_back({i, i - end_a + end_b});
  int x = n, y = m;
  for (int d = found; d > 0; --d) {
    const std::vector<int>& w = trace[d];
    auto at = [&](int k) { return w[d + k]; };
    const int k = x - y;
    const int prev_k = down(at, k, d) ? k + 1 : k - 1;
    const int prev_x = at(prev_k);
    const int snake_x = prev_k == k + 1 ? prev_x : prev_x + 1;
    while (x > snake_x) --x, --y, pairs.push_back({head + x, head + y});
    x = prev_x;
    y = prev_x - prev_k;
  }
  while (x > 0 && y > 0) --x, --y, pairs.push_back({head + x, head + y});
  for (int i = head - 1; i >= 0; --i) pairs.push_back({i, i});
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

// Whether t, the token at of a, is a constant: "-" and "+" count as its
// sign where they follow no operand.
bool is_constant(const std::vector<token>& a, size_t at, const std::set<std::string>& names) {
  const token& t = a[at];
  if (t.raw == "-" || t.raw == "+") {
    const token* before = at > 0 ? &a[at - 1] : nullptr;
    return !before || (before->kind == tk::punct && before->raw != ")" && before->raw != "]");
  }
  return t.kind == tk::number || t.kind == tk::literal ||
         (t.kind == tk::ident && (is_constant_word(t.raw) || names.count(t.raw)));
}

// Whether the V tokens a and the "*V" tokens b differ only where a constant
// of V became the tunable's storage, and by what "*V" adds.
bool tokens_agree(const std::vector<token>& a, const std::vector<token>& b, const std::set<std::string>& names) {
  const size_t n = a.size(), m = b.size();
  if (n * m > 4000000) return false;
  // lcs[i][j]: the length of the longest common subsequence of a[i..] and b[j..]
  std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      at(i, j) = a[i].key == b[j].key ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  std::vector<const token*> gap_a, gap_b;
  auto gap_ok = [&] {
    bool ok = gap_a.empty();
    if (!ok) {
      std::set<std::string> marked;
      for (const token* t : gap_b)
        if (t->key == marker) marked.insert(t->raw);
      ok = !marked.empty() && std::all_of(gap_a.begin(), gap_a.end(), [&](const token* t) {
        return is_constant(a, static_cast<size_t>(t - a.data()), names) || (t->kind == tk::storage && marked.count(t->raw));
      });
    }
    gap_a.clear();
    gap_b.clear();
    return ok;
  };
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i].key == b[j].key && at(i, j) == at(i + 1, j + 1) + 1) {
      if (!gap_ok()) return false;
      ++i, ++j;
    } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
      gap_b.push_back(&b[j++]);
    } else {
      gap_a.push_back(&a[i++]);
    }
  }
  return gap_ok();
}

std::vector<token> tokens_of(const std::vector<const src_line*>& lines, const std::set<std::string>& tunables) {
  std::vector<token> t;
  for (const src_line* l : lines) {
    std::vector<token> x = tokenize(l->text);
    set_keys(x, tunables);
    t.insert(t.end(), x.begin(), x.end());
  }
  return t;
}

struct hunk {
  std::string file;
  const listing* a;
  const listing* b;
  size_t a_from, a_to, b_from, b_to;
};

// A V-side temporary given a constant and used after it in the hunk
// ("tr1 = RC_0_0;" then "&tr1"): the constant stands where it is used.
std::vector<token> with_temporaries_replaced(const std::vector<const src_line*>& lines) {
  std::map<std::string, std::vector<token>> held;
  std::vector<token> out;
  for (const src_line* l : lines) {
    if (const auto a = constant_assignment(l->text)) {
      held[a->first] = a->second;
      continue;
    }
    std::vector<token> x = tokenize(l->text);
    set_keys(x, {});
    for (const token& t : x) {
      const auto h = t.kind == tk::ident ? held.find(t.raw) : held.end();
      if (h == held.end())
        out.push_back(t);
      else
        out.insert(out.end(), h->second.begin(), h->second.end());
    }
  }
  return out;
}

// Whether a changed hunk is what the tunable accounts for.
bool hunk_agrees(const hunk& h, const std::set<std::string>& tunables, const std::set<std::string>& names,
                 const std::vector<std::vector<token>>& marked_added) {
  std::vector<const src_line*> la, lb;
  for (size_t i = h.a_from; i < h.a_to; ++i) la.push_back(&(*h.a)[i]);
  for (size_t j = h.b_from; j < h.b_to; ++j) lb.push_back(&(*h.b)[j]);
  const std::vector<token> tb = tokens_of(lb, tunables);
  if (tokens_agree(tokens_of(la, {}), tb, names)) return true;
  if (tokens_agree(with_temporaries_replaced(la), tb, names)) return true;
  // V lines that reappear elsewhere with the marker in their constant's place.
  std::vector<const src_line*> rest;
  for (const src_line* l : la) {
    const std::vector<token> t = tokens_of({l}, {});
    if (std::none_of(marked_added.begin(), marked_added.end(),
                     [&](const std::vector<token>& added) { return tokens_agree(t, added, names); }))
      rest.push_back(l);
  }
  return rest.size() < la.size() && tokens_agree(with_temporaries_replaced(rest), tb, names);
}

std::string line_key(const std::string& text, const std::set<std::string>& tunables) {
  std::vector<token> t = tokenize(text);
  set_keys(t, tunables);
  std::string k;
  for (const token& x : t) k += x.key + '\x1f';
  return k;
}

std::string show_hunk(const hunk& h) {
  auto no = [](const listing& l, size_t from, size_t to) {
    if (from == to) return std::string("none");
    return std::to_string(l[from].no) + (to - from > 1 ? "-" + std::to_string(l[to - 1].no) : "");
  };
  std::string s = h.file + ", V line " + no(*h.a, h.a_from, h.a_to) + ", edited line " + no(*h.b, h.b_from, h.b_to) + ":\n";
  for (size_t i = h.a_from >= 2 ? h.a_from - 2 : 0; i < h.a_from; ++i) s += "      " + (*h.a)[i].text + "\n";
  for (size_t i = h.a_from; i < h.a_to && i < h.a_from + 8; ++i) s += "    - " + (*h.a)[i].text.substr(0, 300) + "\n";
  if (h.a_to - h.a_from > 8) s += "    - ...\n";
  for (size_t j = h.b_from; j < h.b_to && j < h.b_from + 8; ++j) s += "    + " + (*h.b)[j].text.substr(0, 300) + "\n";
  if (h.b_to - h.b_from > 8) s += "    + ...\n";
  return s;
}

// The hunks of the two programs that the tunable does not account for; with
// must_read, also a program that never reads the tunable.
std::vector<std::string> unexplained(const std::map<std::string, listing>& v, const std::map<std::string, listing>& tl,
                                     const std::set<std::string>& tunables, const std::set<std::string>& names,
                                     bool must_read) {
  std::vector<hunk> hunks;
  std::vector<std::string> out;
  std::unordered_map<std::string, int> ids;
  auto id = [&](const std::string& k) { return ids.emplace(k, static_cast<int>(ids.size())).first->second; };
  for (const auto& file : v) {
    // Named apart: a lambda below takes them, which a structured binding
    // cannot give every compiler.
    const std::string& name = file.first;
    const listing& a = file.second;
    const listing& b = tl.at(name);
    std::vector<int> ka, kb;
    for (const src_line& l : a) ka.push_back(id(line_key(l.text, {})));
    for (const src_line& l : b) kb.push_back(id(line_key(l.text, tunables)));
    const auto pairs = common_lines(ka, kb, 3000);
    if (!pairs) {
      out.push_back(name + ": the listings differ in more than 3000 lines");
      continue;
    }
    size_t i = 0, j = 0;
    const size_t first = hunks.size();
    // Hunks a few equal lines apart are judged as one: a line of a brace
    // alone matches a brace of the other side and would part them.
    auto flush = [&](size_t to_i, size_t to_j) {
      if (to_i == i && to_j == j) return;
      if (hunks.size() > first && i - hunks.back().a_to <= 3) {
        hunks.back().a_to = to_i;
        hunks.back().b_to = to_j;
      } else {
        hunks.push_back({name, &a, &b, i, to_i, j, to_j});
      }
    };
    for (const auto& [pi, pj] : *pairs) {
      flush(static_cast<size_t>(pi), static_cast<size_t>(pj));
      i = static_cast<size_t>(pi) + 1;
      j = static_cast<size_t>(pj) + 1;
    }
    flush(a.size(), b.size());
  }
  std::vector<std::vector<token>> marked_added;
  for (const hunk& h : hunks)
    for (size_t j = h.b_from; j < h.b_to; ++j) {
      std::vector<token> x = tokens_of({&(*h.b)[j]}, tunables);
      if (std::any_of(x.begin(), x.end(), [](const token& k) { return k.key == marker; })) marked_added.push_back(x);
    }
  for (const hunk& h : hunks)
    if (!hunk_agrees(h, tunables, names, marked_added)) out.push_back(show_hunk(h));
  if (must_read && marked_added.empty()) out.push_back("the program never reads the tunable's storage\n");
  return out;
}

// Where the program for "*V" differs from the program for V beyond the
// tunable's storage; "" when it does not. With must_read, the program for
// "*V" must also read the tunable.
std::string program_difference(const program& v, const program& t, bool must_read) {
  std::set<std::string> vn, tn;
  for (const auto& [n, x] : v.files) vn.insert(n);
  for (const auto& [n, x] : t.files) tn.insert(n);
  if (vn != tn) {
    std::string s = "the C files differ:";
    for (const std::string& n : vn)
      if (!tn.count(n)) s += " " + n + " (V alone)";
    for (const std::string& n : tn)
      if (!vn.count(n)) s += " " + n + " (edit alone)";
    return s + "\n";
  }
  const constant_names names = constants_of(v, t);
  std::map<std::string, listing> vl, tl;
  for (const auto& [name, text] : v.files) vl[name] = without_gone(set_aside(text), names.gone);
  for (const auto& [name, text] : t.files) tl[name] = set_aside(text);
  std::vector<std::string> best;
  std::set<std::string> best_storage;
  bool first = true;
  for (const std::set<std::string>& tunables : storage_candidates(v, t)) {
    std::vector<std::string> u = unexplained(vl, tl, tunables, names.all, must_read);
    if (u.empty()) return "";
    if (first || u.size() < best.size()) {
      best = std::move(u);
      best_storage = tunables;
      first = false;
    }
  }
  std::string s = "the program differs beyond the tunable's storage (";
  for (const std::string& x : best_storage) s += x + " ";
  s += "as " + std::string(marker) + "):\n";
  for (size_t k = 0; k < best.size() && k < 4; ++k) s += "  " + best[k];
  if (best.size() > 4) s += "  ... and " + std::to_string(best.size() - 4) + " more changed places\n";
  return s;
}

bool is_false_text(const std::string& v) {
  return v.size() == 5 && std::equal(v.begin(), v.end(), "FALSE", [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

// A tunable that starts FALSE keeps what a constant FALSE lets the coder
// drop (a switched-off block with its messages, table rows and stack):
// when its program is not the one for FALSE, it must be the one for TRUE
// that reads the tunable.
std::string tunable_difference(const program& v, const program& t, const std::string& from,
                               const std::function<std::optional<program>()>& program_for_true) {
  const std::string d = program_difference(v, t);
  if (d.empty() || !is_false_text(from)) return d;
  const std::optional<program> on = program_for_true();
  if (!on) return d + "(TRUE is refused here)\n";
  const std::string e = program_difference(*on, t, true);
  return e.empty() ? "" : d + "and against the program for TRUE, " + e;
}

// Inputs whose constant and whose linked or tunable values make programs of
// their own by design: a CALCULATE alarm is latched until RST only when
// RST can change (a constant RST shows each cycle's fault alone). A tunable
// there is judged by whether the block's code reads it.
bool constant_is_a_program_of_its_own(const std::string& field) { return field == "CALCULATE.RST"; }

// Whether the task code of the "*V" program (the block files) reads the
// tunable's storage.
bool task_code_reads_tunable(const program& v, const program& t) {
  for (const std::set<std::string>& tunables : storage_candidates(v, t))
    for (const auto& [name, text] : t.files) {
      if (!starts_with(name, "tmp_blk")) continue;
      for (const token& k : tokenize(text))
        if (tunables.count(k.raw)) return true;
    }
  return false;
}


}  // namespace program_compare
