/*
 * Text helpers for trimming, quoting, case and identifier tests, a local timestamp, and console
 * password prompts. A block type's password comes from an environment variable or a built-in
 * default. ask_block_password ends the run on a mismatch. ask_password instead reports a mismatch
 * to its caller. Both prompts skip reading input when autorun and simulate modes are both set.
 */
#include "core/util.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/coder.h"
#include "core/host.h"

std::string ltrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 1 && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return std::string(s.substr(i));
}

std::string rtrim(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) >= 1 && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(0, e));
}

std::string strip_quotes(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != '"') r.push_back(c);
  return r;
}

std::string unquote(std::string_view s) {
  if (!s.empty() && s.front() == '"') s.remove_prefix(1);
  if (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return std::string(s);
}

int literal_length(std::string_view literal) {
  // Starting at -2 discounts the two enclosing quotes, and an escape pair counts as one character:
  // the text "a\n" (with its quotes) gives 4 counted characters, which yields 2.
  int n = -2;
  for (size_t i = 0; i < literal.size(); ++i) {
    // A backslash in the last position has nothing to pair with and counts alone.
    if (literal[i] == '\\' && i + 1 < literal.size()) ++i;
    ++n;
  }
  return n;
}

std::string dots_to_underscores(std::string_view name) {
  std::string r(name);
  for (char& c : r)
    if (c == '.') c = '_';
  return r;
}

std::string path_up(std::string_view path, int n) {
  std::string r(path);
  for (int i = 0; i < n; ++i) {
    // Only backslashes separate components; with path "C:\a\b" and n of 3, two cuts leave "C:" and
    // the loop stops.
    size_t p = r.rfind('\\');
    if (p == std::string::npos) break;
    r.resize(p);
  }
  return r;
}

std::string lower_case(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool is_ident_char(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_ident_start(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

void get_translation_time(std::string& date, std::string& time) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // tm_mon runs 0..11 and indexes months directly; the day is space-padded, as in "Mar  5, 2024".
  std::snprintf(buf, sizeof buf, "%s %2d, %04d", months[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900);
  date = buf;
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  time = buf;
}

std::string c_string_literal(std::string_view text) {
  std::string r = "\"";
  for (char c : text) {
    // Single quotes are escaped as well, so a"b becomes "a\"b"; other characters such as newlines
    // pass through unchanged.
    if (c == '"' || c == '\'' || c == '\\') r.push_back('\\');
    r.push_back(c);
  }
  r.push_back('"');
  return r;
}

std::string block_password(std::string_view type) {
  struct entry {
    const char* type;
    const char* dflt;
  };
  static const entry defaults[] = {
      {"I_TO_NAN", "K_RV_MOPK_RV_MOP"},
      {"SPI_RD", "VOL_MTVOL_MT"},
      {"SPI_WR", "GEH_TAGEH_TA"},
      {"UDS_CAN", "QEX_WIBQEX_WIB"},
  };
  std::string var = "CODER_PASSWORD_" + std::string(type);
  // A set variable takes precedence over the table, including for types the table lists.
  if (host::has_env(var)) return host::get_env(var);
  for (const auto& e : defaults)
    if (type == e.type) return e.dflt;
  // A type that is neither in the environment nor in the table gets the empty string.
  return "";
}

namespace {
// Echo-off read of at most 63 characters; true when it matches.
bool read_and_compare(std::string_view password) {
  con("Please enter the password. ---\n");
  std::string line;
  host::read_password(line);
  // Only the first 63 characters typed are compared.
  if (line.size() > 63) line.resize(63);
  return line == password;
}
}  // namespace

int ask_block_password(std::string_view type, std::string_view block_name, std::string_view password) {
  con("\n\n");
  con("Caution:  %s block -%s- is for Veltrane use only.\n", std::string(type).c_str(),
      std::string(block_name).c_str());
  con("\n\n");
  // The prompt is still printed before the bypass, so the console shows which block was involved.
  if (autorun_mode && simulate_mode) {
    con("Bypassing password required for control build. ---\n");
    return 1;
  }
  // coder_exit ends the run, so this function only ever returns 1.
  if (!read_and_compare(password)) coder_exit(1057);
  con("Coder Continuing .........\n");
  return 1;
}

int ask_password(std::string_view prompt, std::string_view password) {
  con("\n\n");
  con("%s.\n", std::string(prompt).c_str());
  con("\n\n");
  if (autorun_mode && simulate_mode) {
    con("Bypassing password required for control build. ---\n");
    return 1;
  }
  // Unlike ask_block_password, a mismatch is left for the caller to handle.
  if (!read_and_compare(password)) return 0;
  con("Coder Continuing .........\n");
  return 1;
}
