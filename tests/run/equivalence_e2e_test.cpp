// Seeded equivalence of value spellings over the complete applications of
// the corpus (tests/run/corpus.h). A value line that holds a constant V is
// edited, and the run of the edit is set against the run of the unedited
// application, coded once per fixture and test process. Each seed picks a
// field (block type and field name) of the corpus first, then one of its
// lines, so that the edits spread over the fields.
//
// * Tunable: "*V" where the field's template takes a tunable. The coder
//   refuses it (a refusal before the build, not a crash), or it writes the
//   program it writes for V with the tunable's storage where V stood. The
//   fault this catches: a setting the coder reads as a number while it
//   writes the program reads, for a tunable, its storage name, and writes
//   0 or the slot number where V stood.
//
//   The program is the generated C (tmp_*.c, tmp_*.h); the service-tool
//   files list the tunable as an entry of its own and are not compared, nor
//   is the service description the program embeds (SidZipBuffer). The
//   tunable's storage is what the .SYM of the "*V" run lists that the .SYM
//   of the V run does not; some blocks do not list their tunables there,
//   and then each storage of the EE init table (_eeinittab) of the "*V" run
//   is tried in turn, the edit passing when one accounts for every
//   difference.
//
//   Both sides are normalised: the run's time and date; the slot of every
//   storage array (mr_r[14] -> mr_r[#]; also mw_, up_, dn_, temp_, _uv and
//   _ee) and the tunable's storage as a marker; the storage counts
//   (_SIZE_EETAB, _NUM_EE*, NUM_mr_*, _NumEE*, init_*_mem, SidZipBufferSize,
//   the slots in the rows of the TCP Modbus accept table). Set aside: the
//   initial-value arrays of tmp_ee.c (_uvREAL[] ..., with the placeholder
//   row of a type that has no tunable), the slot numbers of the per-slot
//   tables of tmp_init.c (mr_*_hmi_index, mr_*_limits_index: the comments
//   that number the rows, as every slot after the new one shifts;
//   mr_*_init_index: its values, which are slots) with their placeholder
//   row, and the real-constant pool (#define RC_...), whose users are
//   compared. The tunable's own rows in these tables are rows the "*V"
//   side adds.
//
//   The listings are diffed by lines (Myers; hunks a few lines apart are
//   one), and each changed hunk by tokens (an LCS of identifiers, numbers,
//   literals and punctuation, blanks aside). In each gap of that alignment
//   the "*V" side may add anything: a tunable enable adds its if (...), a
//   tunable selector its run-time switch, inside which the V side's
//   statement is found. The V side may lose tokens only where the "*V" side
//   has the marker in the same gap, and only constants: numbers, literals
//   (also "(VLBOOLEAN){TRUE}"), TRUE/FALSE, RC_ names, a sign, names V
//   defines as constants ("const int X = 5;"), names the "*V" program no
//   longer has that V only ever gives constants (a curve's point variable;
//   their declarations and assignments are dropped), or the very storage
//   the marker stands for (a dummy row that points at the first slot). A
//   hunk that fails so is tried again with a V-side temporary that holds a
//   constant ("tr1 = RC_0_0;") replaced by the constant where it is used,
//   and then without the V lines that reappear elsewhere with the marker
//   (a start-up assignment the tunable moves into the cycle).
//
//   A tunable that starts FALSE may keep what a constant FALSE lets the
//   coder drop (a switched-off block, its messages and stack): its program
//   passes too when it is the program for TRUE and reads the tunable.
//
// * Respelling: for V a plain decimal number in a numeric field, "+V",
//   "V.0" (V whole), "0V" (a leading zero after the sign) or "Ve0". The
//   coder refuses it, or every file it writes equals the file for V byte
//   for byte, the run's time and date aside (in file names too), with the
//   service description inflated from its gzip streams, whose bytes carry
//   the time stamp. Not compared: the stand-in build tools' products and
//   log, and the console text.
//
// The table test TunableSettingEquivalence takes every setting (direction
// ":") of the template table that takes a tunable, in the first application
// that holds a block of its type: the corpus first, then the applications
// of tests/fixtures/settings/, which hold the blocks the corpus cannot and
// are run (V, "*V" and the program for TRUE alike) with the options and
// answers their coder.run gives (tests/run/corpus.h); a setting no
// application holds fails, naming it. V is the line's constant, else the
// field's default, else a value of its type; a V that reads as zero is
// followed by one that does not (a tunable read as a number reads as 0). A
// line's constant is the application as it stands, which must code. Where
// no constant codes (a field that takes tunables alone), "*V" must code or
// be refused.
//
// Settings: CODER_EQUIV_TUNABLE_EDITS (default 300), CODER_EQUIV_RESPELLINGS
// (default 300), CODER_EQUIV_SEED (the first seed, default 1); respelling
// seeds count from a million above it. CODER_EQUIV_REPLAY=<seed> runs that
// one seed alone, as a tunable edit and as a respelling. The sanitizer build
// skips these tests: it judges the coder's memory in the other e2e tests.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/templates.h"
#include "corpus.h"
#include "e2e.h"
#include "test_cache.h"

namespace {

using namespace run_corpus;
using e2e::workdir;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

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
// Runs

// What a run wrote: the coder's files, by name with the run's stamp masked.
// The inputs, the stand-in build tools' products and log and the test's own
// files are left out.
struct coded {
  e2e::result r;
  std::map<std::string, std::string> files;
};

bool is_build_product(const std::string& name) {
  if (name == "tools.log") return true;
  const std::string ext = fs::path(name).extension().string();
  for (const char* e : {".o", ".elf", ".map", ".run", ".sr", ".srz", ".kirn"})
    if (ext == e) return true;
  return false;
}

coded code(const fixture& fx, const std::string& text, const run_setup& how = {}) {
  workdir w;
  w.skip_compile_check();
  place(w, fx, text);
  std::set<std::string> inputs;
  for (const auto& e : fs::directory_iterator(w.path())) inputs.insert(e.path().filename().string());
  coded c;
  c.r = run_placed(w, fx, how);
  if (c.r.code != 0) return c;
  for (const auto& e : fs::directory_iterator(w.path())) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name[0] == '.' || inputs.count(name) || is_build_product(name)) continue;
    c.files[without_stamps(name)] = e2e::read_file(e.path());
  }
  return c;
}

// A run that did not end with 0: "" for a refusal before the build, else
// what is wrong with it and the end of its console text.
std::string fault_of_failed_run(const e2e::result& r) {
  const std::string fault = refusal_fault(r);
  return fault.empty() ? "" : fault + ":\n" + tail(r.out, 2500);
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
std::string file_difference(const std::map<std::string, std::string>& v, const coded& w) {
  std::string s;
  int shown = 0;
  std::set<std::string> names;
  for (const auto& [n, t] : v) names.insert(n);
  for (const auto& [n, t] : w.files) names.insert(n);
  for (const std::string& n : names) {
    const auto a = v.find(n);
    const auto b = w.files.find(n);
    if (a == v.end() || b == w.files.end()) {
      s += n + " is written for " + (a == v.end() ? "the edit" : "V") + " alone\n";
      continue;
    }
    const std::string other = as_compared(n, b->second);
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

// The program of a run: its C files, stamps masked, and its symbol list.
struct program {
  std::map<std::string, std::string> files;
  std::string sym;
};

program program_of(const coded& c) {
  program p;
  for (const auto& [name, text] : c.files) {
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
std::string program_difference(const program& v, const program& t, bool must_read = false) {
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

// ---------------------------------------------------------------------------
// The edits

// A constant on a value line: not empty, no mark, no link to another
// block's output, not VLSPL or EXTERN.
bool holds_constant(const std::string& v) {
  if (v.empty() || v[0] == '*' || v[0] == '#' || std::isspace(static_cast<unsigned char>(v[0])) ||
      std::isspace(static_cast<unsigned char>(v.back())))
    return false;
  std::string upper;
  for (char c : v) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (starts_with(upper, "$MP ") || upper == "VLSPL" || upper == "EXTERN") return false;
  const bool link = (std::isalpha(static_cast<unsigned char>(v[0])) || v[0] == '_') && v.find('.') != std::string::npos;
  return !link;
}

// -?digits or -?digits.digits
bool plain_decimal(const std::string& v) {
  size_t i = v.size() > 1 && v[0] == '-' ? 1 : 0;
  const size_t whole = i;
  while (i < v.size() && is_digit(v[i])) ++i;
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

// Other spellings of the same number.
std::vector<std::string> respellings(const std::string& v) {
  const bool negative = v[0] == '-';
  const std::string digits = negative ? v.substr(1) : v;
  std::vector<std::string> r;
  if (!negative) r.push_back("+" + v);
  if (v.find('.') == std::string::npos) r.push_back(v + ".0");
  r.push_back((negative ? "-0" : "0") + digits);
  r.push_back(v + "e0");
  return r;
}

enum class edit_kind { tunable, respelling };

struct site {
  size_t line;
  std::string where;
  std::string field;  // TYPE.FIELD
};

// A fixture's text and the lines each kind of edit may change.
struct fixture_sites {
  fixture fx;
  std::vector<std::string> lines;
  std::vector<site> tunable, respelling;
};

fixture_sites sites_of(const fixture& fx) {
  fixture_sites s{fx, split_lines(e2e::read_file(fx.file())), {}, {}};
  for (const value_line& v : line_walker(s.lines).walk()) {
    const std::string& value = s.lines[v.index];
    if (!holds_constant(value)) continue;
    const site here{v.index, v.where, v.type + "." + v.field->name};
    if (is_tunable_field(v.field)) s.tunable.push_back(here);
    if (numeric_field(v.field) && plain_decimal(value)) s.respelling.push_back(here);
  }
  return s;
}

std::string with_line(const std::vector<std::string>& lines, size_t at, const std::string& value) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == at ? value : lines[i]) + "\n";
  return text;
}

struct equiv_edit {
  size_t fixture;  // in the corpus
  edit_kind kind;
  site at;
  std::string from, to;

  std::string describe(const fixture_sites& f, unsigned long long seed) const {
    return "seed " + std::to_string(seed) + (kind == edit_kind::tunable ? ", tunable, " : ", respelling, ") +
           f.fx.file().string() + ":\n  line " + std::to_string(at.line + 1) + " " + at.where + " (" + at.field +
           "): '" + from + "' -> '" + to + "'\n";
  }
};

// The unedited fixture's output, coded on first use.
struct base_output {
  bool made = false;
  std::string fault;  // why the unedited fixture does not code
  std::map<std::string, std::string> compared;  // its files as the respellings compare them
  program prog;
};

#ifdef CODER_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

constexpr int shards = 6;

class Equivalence : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (sanitized) GTEST_SKIP() << "the sanitizer build judges the coder's memory in the other e2e tests";
    load_template_table();
    for (const fixture& fx : corpus()) sites_.push_back(sites_of(fx));
    std::map<std::string, std::vector<std::pair<size_t, size_t>>> tunable, respelling;
    for (size_t f = 0; f < sites_.size(); ++f) {
      for (size_t k = 0; k < sites_[f].tunable.size(); ++k) tunable[sites_[f].tunable[k].field].push_back({f, k});
      for (size_t k = 0; k < sites_[f].respelling.size(); ++k)
        respelling[sites_[f].respelling[k].field].push_back({f, k});
    }
    for (auto& [field, at] : tunable) by_field_[0].push_back(std::move(at));
    for (auto& [field, at] : respelling) by_field_[1].push_back(std::move(at));
    ASSERT_FALSE(by_field_[0].empty());
    ASSERT_FALSE(by_field_[1].empty());
    bases_.resize(sites_.size());
  }

  // A field first, then one of its lines, so that the edits spread over the
  // fields rather than crowd on the long repeat groups.
  equiv_edit make_edit(edit_kind kind, unsigned long long seed) const {
    std::mt19937_64 rng(seed);
    const auto& fields = by_field_[kind == edit_kind::tunable ? 0 : 1];
    const auto& lines = fields[rng() % fields.size()];
    const auto [f, k] = lines[rng() % lines.size()];
    const site& s = (kind == edit_kind::tunable ? sites_[f].tunable : sites_[f].respelling)[k];
    const std::string& from = sites_[f].lines[s.line];
    std::string to = "*" + from;
    if (kind == edit_kind::respelling) {
      const std::vector<std::string> r = respellings(from);
      to = r[rng() % r.size()];
    }
    return {f, kind, s, from, to};
  }

  base_output& base(size_t f) {
    base_output& b = bases_[f];
    if (b.made) return b;
    b.made = true;
    const coded c = code(sites_[f].fx, with_line(sites_[f].lines, sites_[f].lines.size(), ""));
    if (c.r.code != 0) {
      b.fault = "the unedited application does not code (exit " + std::to_string(c.r.code) + "):\n" + tail(c.r.out, 2500);
      return b;
    }
    for (const auto& [name, text] : c.files) b.compared[name] = as_compared(name, text);
    b.prog = program_of(c);
    return b;
  }

  // Runs one edit: "" when it is refused or codes as the constant does.
  std::string check(const equiv_edit& e, bool& refused) {
    base_output& b = base(e.fixture);
    if (!b.fault.empty()) return b.fault;
    const coded c = code(sites_[e.fixture].fx, with_line(sites_[e.fixture].lines, e.at.line, e.to));
    refused = c.r.code != 0;
    if (refused) return fault_of_failed_run(c.r);
    if (e.kind == edit_kind::respelling) return file_difference(b.compared, c);
    if (constant_is_a_program_of_its_own(e.at.field))
      return task_code_reads_tunable(b.prog, program_of(c)) ? "" : "the block's code never reads the tunable\n";
    return tunable_difference(b.prog, program_of(c), e.from, [&]() -> std::optional<program> {
      const coded on = code(sites_[e.fixture].fx, with_line(sites_[e.fixture].lines, e.at.line, "TRUE"));
      if (on.r.code != 0) return std::nullopt;
      return program_of(on);
    });
  }

  void run(const equiv_edit& e, unsigned long long seed, int (&counts)[2]) {
    bool refused = false;
    const std::string fault = check(e, refused);
    ++counts[0];
    counts[1] += refused;
    if (!fault.empty()) ADD_FAILURE() << e.describe(sites_[e.fixture], seed) << fault;
  }

  // The shard of each fixture: the fixtures with the most edits first, each
  // to the shard with the least work so far (an edit, or the fixture's
  // unedited run).
  std::vector<int> owners(const std::vector<std::pair<unsigned long long, equiv_edit>>& edits) const {
    std::vector<int> work(sites_.size(), 0);
    for (const auto& [seed, e] : edits) work[e.fixture] += work[e.fixture] == 0 ? 2 : 1;
    std::vector<size_t> order(sites_.size());
    for (size_t f = 0; f < order.size(); ++f) order[f] = f;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work[a] > work[b]; });
    std::vector<int> owner(sites_.size(), 0), load(shards, 0);
    for (size_t f : order) {
      owner[f] = static_cast<int>(std::min_element(load.begin(), load.end()) - load.begin());
      load[owner[f]] += work[f];
    }
    return owner;
  }

  std::vector<fixture_sites> sites_;
  // For each kind of edit, each field's lines: (fixture, site).
  std::vector<std::vector<std::pair<size_t, size_t>>> by_field_[2];
  std::vector<base_output> bases_;
};

// Each shard takes the edits of the fixtures it holds, so that it codes
// each of those once unedited.
TEST_P(Equivalence, TunableOrRespelledConstantCodesAsTheConstant) {
  int tunable[2] = {0, 0}, respelled[2] = {0, 0};  // edits made, refused
  if (const char* replay = std::getenv("CODER_EQUIV_REPLAY"); replay && *replay) {
    if (GetParam() != 0) GTEST_SKIP() << "replaying one seed";
    const unsigned long long seed = std::stoull(replay);
    run(make_edit(edit_kind::tunable, seed), seed, tunable);
    run(make_edit(edit_kind::respelling, seed), seed, respelled);
    return;
  }
  const unsigned long long first = std::stoull(env_or("CODER_EQUIV_SEED", "1"));
  const int tunables = std::stoi(env_or("CODER_EQUIV_TUNABLE_EDITS", "300"));
  const int respellings = std::stoi(env_or("CODER_EQUIV_RESPELLINGS", "300"));
  std::vector<std::pair<unsigned long long, equiv_edit>> edits;
  for (int i = 0; i < tunables; ++i) edits.emplace_back(first + i, make_edit(edit_kind::tunable, first + i));
  for (int i = 0; i < respellings; ++i) {
    const unsigned long long seed = first + 1000000 + i;
    edits.emplace_back(seed, make_edit(edit_kind::respelling, seed));
  }
  const std::vector<int> owner = owners(edits);
  for (const auto& [seed, e] : edits)
    if (owner[e.fixture] == GetParam()) run(e, seed, e.kind == edit_kind::tunable ? tunable : respelled);
  std::cout << "[ EQUIV    ] shard " << GetParam() << ": " << tunable[0] << " tunable edits (" << tunable[1]
            << " refused), " << respelled[0] << " respellings (" << respelled[1] << " refused)\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, Equivalence, ::testing::Range(0, shards));

// The comparison on small programs of the shapes the coder writes: it
// flags a constant the tunable's text turned into 0, its slot or another
// storage, and passes what a sound tunable does with the value. The "*V"
// program's .SYM names mr_i[14] as the tunable.
TEST(EquivalenceComparison, FlagsAConstantTheTunableChangedAndPassesItsStorage) {
  struct row {
    const char* what;
    std::map<std::string, std::string> v, t;
    bool same;
  };
  const row rows[] = {
      {"a buffer size read as 0",
       {{"tmp_hdr.h", "#define CANA_MAX_IN              (  15\\\n   + 2)\n"}},
       {{"tmp_hdr.h", "#define CANA_MAX_IN              (  0\\\n   + 2)\n"}},
       false},
      {"a number read as the slot",
       {{"tmp_vlsp.c", "   Buff[0] = (uint8)100;\n"}},
       {{"tmp_vlsp.c", "   Buff[0] = (uint8)14;\n"}},
       false},
      {"a constant that became another storage",
       {{"tmp_blk.c", "if (mr_i[3] >= 1000)  // OLD >= TIMEOUT\n"}},
       {{"tmp_blk.c", "if (mr_i[3] >= mr_i[4])  // OLD >= TIMEOUT\n"}},
       false},
      {"a constant that lost its operator's sign",
       {{"tmp_blk.c", "   mr_r[2] = REAL_SUB(mr_r[1], 5);\n   x = a - 5;\n"}},
       {{"tmp_blk.c", "   mr_r[2] = REAL_SUB(mr_r[1], mr_i[14]);\n   x = a + mr_i[14];\n"}},
       false},
      {"a fixed branch of a run-time switch that is not V's",
       {{"tmp_init.c", "  InitSpeedInput(0, 60, 16, 5);\n"}},
       {{"tmp_init.c", "  if (mr_i[14] == 1) {\n    InitSpeedInput(0, 60, 8, 5);\n  }\n"}},
       false},
      {"the comparison reads the storage; slots shift and counts grow",
       {{"tmp_blk.c", "if (mr_i[3] >= 1000)\n   mr_i[14] = 0;\n"}, {"tmp_ram.c", "const int NUM_mr_i=22;\n"}},
       {{"tmp_blk.c", "if (mr_i[3] >= mr_i[14])\n   mr_i[15] = 0;\n"}, {"tmp_ram.c", "const int NUM_mr_i=23;\n"}},
       true},
      {"a negative constant",
       {{"tmp_blk.c", "   x = -5;\n"}},
       {{"tmp_blk.c", "   x = mr_i[14];\n"}},
       true},
      {"a run-time switch around V's set-up",
       {{"tmp_init.c", "  mr_i[2]=1;\n  InitSpeedInput(0, 60, 16, 5,FALSE,1);\n"}},
       {{"tmp_init.c",
         "  mr_i[2]=mr_i[14];\n  if(mr_i[14] == 1) {\n    InitSpeedInput(0, 60, 16, 5, FALSE, 1);\n    }\n"
         "  else {\n    InitSpeedInput(0, 60, 8, 5, FALSE, 1);\n    }\n"}},
       true},
      {"a named constant the runtime record pointed at",
       {{"tmp_ram.c", "const int EM_zero = 0;\nconst int EMpend5 = 5;\n{(int*)&EMpend5,  (int*)&EM_zero},\n"}},
       {{"tmp_ram.c", "const int EM_zero = 0;\n{(int*)&mr_i[14], (int*)&EM_zero},\n"}},
       true},
      {"a temporary that held the constant",
       {{"tmp_blk.c", "   tr1 = RC_0_0; // DEF\n   tp = (INTEGER*)&tr1;\n   x = tr1;\n"}},
       {{"tmp_blk.c", "   tp = (INTEGER*)&mr_i[14];\n   x = tr1;\n"}},
       true},
      {"a start-up assignment the tunable moves into the cycle",
       {{"tmp_rtx.c", "P_vars.k1 = &mr_r[1];\nP_vars.thresh     = RC_0_0;\n"}, {"tmp_blk.c", "P_vars.fback = mr_r[5];\n"}},
       {{"tmp_rtx.c", "P_vars.k1 = &mr_r[2];\n"}, {"tmp_blk.c", "P_vars.thresh     = mr_i[14];\nP_vars.fback = mr_r[6];\n"}},
       true},
      {"a sum V folded into one constant",
       {{"tmp_hdr.h", "#define RC_2_5          RC(       2.5, 0x00028000)\n"},
        {"tmp_blk.c", "   if (REAL_GEQ(RC_1_0,RC_2_5))\n      {\n      mr_b[0] = TRUE;\n      }\n"}},
       {{"tmp_hdr.h", ""},
        {"tmp_blk.c",
         "if (REAL_GEQ(mr_i[14],RC_0_0))\n   {\n   if (REAL_GEQ(RC_1_0,\n       REAL_ADD(RC_2_0,mr_i[14])))\n"
         "      {\n      mr_b[0] = TRUE;\n      }\n   }\n"}},
       true},
  };
  for (const row& r : rows) {
    program v{r.v, ""}, t{r.t, "  mr_i[14]    S.NET.RCV_BF_SZ\n"};
    const std::string d = program_difference(v, t);
    EXPECT_EQ(d.empty(), r.same) << r.what << ":\n" << d;
  }
}

// A tunable that starts FALSE may be the program for TRUE that reads it,
// not one that ignores it.
TEST(EquivalenceComparison, TunableFalseMayKeepWhatTheConstantDrops) {
  const program off{{{"tmp_blk.c", "mr_b[3] = FALSE;\n"}}, ""};
  const program on{{{"tmp_blk.c", "Manager();\nmr_b[3] = TRUE;\n"}}, ""};
  const program read{{{"tmp_blk.c", "if (mr_b[0] == TRUE) {\nManager();\n}\nmr_b[4] = mr_b[0];\n"}},
                     "  mr_b[0]    S.M.ENABLE\n"};
  const program ignored{{{"tmp_blk.c", "Manager();\nmr_b[4] = TRUE;\n"}}, "  mr_b[0]    S.M.ENABLE\n"};
  EXPECT_EQ(tunable_difference(off, read, "FALSE", [&] { return std::optional<program>(on); }), "");
  EXPECT_NE(tunable_difference(off, ignored, "FALSE", [&] { return std::optional<program>(on); }), "");
  // One that starts TRUE and codes as FALSE does (read as 0) is judged
  // against TRUE alone.
  const program as_false{{{"tmp_blk.c", "mr_b[4] = FALSE;\n"}}, "  mr_b[0]    S.M.ENABLE\n"};
  EXPECT_NE(tunable_difference(on, as_false, "TRUE", [&] { return std::optional<program>(off); }), "");
}

// ---------------------------------------------------------------------------
// Every tunable setting of the template table

struct setting {
  std::string type, field;
};

void PrintTo(const setting& s, std::ostream* os) { *os << s.type << "." << s.field; }

void settings_of(const std::string& type, const fld_template* first, std::vector<setting>& out) {
  for (const fld_template* f = first; f; f = f->next) {
    if (f->kind == 1)
      settings_of(type, f->sub, out);
    else if (f->dir == ":" && is_tunable_field(f))
      out.push_back({type, f->name});
  }
}

std::vector<setting> tunable_settings() {
  load_template_table();
  std::vector<setting> v;
  for (const blk_template* b = template_table; b; b = b->next) settings_of(b->name, b->fields, v);
  return v;
}

// Whether a constant reads as zero (or false, or empty): a setting read as
// a number gives 0 for a tunable, which such a V would not show.
bool reads_as_zero(const std::string& v) {
  if (is_false_text(v) || v == "\"\"") return true;
  if (v.empty() || !(is_digit(v[0]) || v[0] == '-' || v[0] == '.')) return false;
  char* end = nullptr;
  return std::strtod(v.c_str(), &end) == 0.0 && *end == '\0';
}

// A value of the field's type that does not read as zero, within its range.
std::string nonzero_value(const fld_template* f) {
  const char c = f->type_letter();
  if (c == 'B') return "TRUE";
  if (c == 'C') return "\"x\"";
  double lo = -1e300, hi = 1e300;
  if (std::sscanf(f->range.c_str(), " (%lf %lf)", &lo, &hi) != 2) lo = -1e300, hi = 1e300;
  const std::vector<std::string> tries =
      c == 'I' ? std::vector<std::string>{"5", "3", "2", "1"} : std::vector<std::string>{"2.5", "1.5", "0.5"};
  for (const std::string& t : tries)
    if (std::atof(t.c_str()) >= lo && std::atof(t.c_str()) <= hi) return t;
  return tries.back();
}

// The values V to try, in turn, until one codes: the line's constant, else
// the field's default, else one of its type.
std::vector<std::string> values_for(const fld_template* f, const std::string& line) {
  if (holds_constant(line)) return {line};
  std::vector<std::string> v;
  if (!f->dflt.empty()) v.push_back(f->dflt);
  switch (f->type_letter()) {
    case 'B': v.push_back("TRUE"); break;
    case 'C': v.push_back("\"x\""); break;
    case 'I': v.push_back("1"); break;
    default: v.push_back("1.0");
  }
  return v;
}

// The applications the table looks in, in turn: the corpus, run as the
// seeded edits run it, then those of tests/fixtures/settings/.
std::vector<runnable> table_applications() {
  std::vector<runnable> v;
  for (fixture& fx : corpus()) v.push_back({std::move(fx), {}});
  for (runnable& a : settings_applications()) v.push_back(std::move(a));
  return v;
}

class TunableSettingEquivalence : public ::testing::TestWithParam<setting> {};

TEST_P(TunableSettingEquivalence, IsRefusedOrReadAtRunTime) {
  if (sanitized) GTEST_SKIP() << "the sanitizer build judges the coder's memory in the other e2e tests";
  const setting& s = GetParam();
  std::optional<fixture_sites> app;
  run_setup how;
  const value_line* at = nullptr;
  std::vector<value_line> lines;
  for (const runnable& a : table_applications()) {
    fixture_sites f{a.fx, split_lines(e2e::read_file(a.fx.file())), {}, {}};
    lines = line_walker(f.lines).walk();
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const value_line& v) { return v.type == s.type && v.field->name == s.field; });
    if (it != lines.end()) {
      app = std::move(f);
      how = a.how;
      at = &*it;
      break;
    }
  }
  if (!app)
    FAIL() << "no application of the corpus or of tests/fixtures/settings/ holds a " << s.type << " block: " << s.type
           << "." << s.field << " is not checked";
  const std::string& line = app->lines[at->index];
  const std::string where = app->fx.file().string() + " line " + std::to_string(at->index + 1) + " " + at->where;
  // The application with V on the line, run as the application says.
  const auto code_with = [&](const std::string& v) { return code(app->fx, with_line(app->lines, at->index, v), how); };
  // The first value that codes, and one that does not read as zero after
  // it when it does.
  std::vector<std::pair<std::string, coded>> plain;
  std::string refusal;
  for (const std::string& v : values_for(at->field, line)) {
    coded c = code_with(v);
    if (c.r.code == 0) {
      plain.emplace_back(v, std::move(c));
      break;
    }
    if (const std::string fault = fault_of_failed_run(c.r); !fault.empty())
      ADD_FAILURE() << where << ": '" << v << "':\n" << fault;
    else if (holds_constant(line))
      ADD_FAILURE() << where << ": the application as it stands is refused:\n" << tail(c.r.out, 600);
    refusal = tail(c.r.out, 600);
  }
  if (!plain.empty() && reads_as_zero(plain[0].first)) {
    const std::string v = nonzero_value(at->field);
    coded c = code_with(v);
    if (c.r.code == 0) plain.emplace_back(v, std::move(c));
  }
  if (plain.empty()) {
    // A field that takes tunables alone: the tunable must code or be refused.
    const std::string v = values_for(at->field, line).front();
    const coded tuned = code_with("*" + v);
    if (tuned.r.code != 0)
      if (const std::string fault = fault_of_failed_run(tuned.r); !fault.empty())
        ADD_FAILURE() << where << ": '*" << v << "' (no constant codes here:\n" << refusal << "):\n" << fault;
    return;
  }
  for (const auto& [v, c] : plain) {
    const coded tuned = code_with("*" + v);
    auto program_for_true = [&]() -> std::optional<program> {
      for (const auto& [w, d] : plain)
        if (w == "TRUE") return program_of(d);
      const coded on = code_with("TRUE");
      if (on.r.code != 0) return std::nullopt;
      return program_of(on);
    };
    const std::string fault = tuned.r.code != 0 ? fault_of_failed_run(tuned.r)
                                                : tunable_difference(program_of(c), program_of(tuned), v, program_for_true);
    if (!fault.empty()) ADD_FAILURE() << where << ": '" << v << "' -> '*" << v << "'\n" << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, TunableSettingEquivalence, ::testing::ValuesIn(tunable_settings()),
                         [](const ::testing::TestParamInfo<setting>& i) { return i.param.type + "_" + i.param.field; });

}  // namespace
