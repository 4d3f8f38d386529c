// The scanner: reads a source file line by line and hands out one token at
// a time; comments carry the listing, run-time check and LOOP delay switches.
#include <cctype>
#include <cstdio>
#include <strings.h>

#include "core/coder.h"
#include "sequence/spl.h"

// Each entry's index is its token code. Entries 1 to 64 are the keywords word() searches,
// case-insensitively; the rest name tokens in "Missing ..." messages. Entries hold at most 10
// characters.
const char spl_keyword_table[spl_keyword_count][11] = {
    "?????",     "AND",       "OR",        "NOT",       "VAR",        "TYPE",      "BOOLEAN",  "REAL",
    "ANALOG",    "INTEGER",   "DIGITAL",   "TIMER",     "STRING",     "CHAR",      "PROCESSID", "ARRAY",
    "OF",        "TC",        "ON",        "OFF",       "TRUE",       "FALSE",     "PROCESS",  "PROCEDURE",
    "FUNCTION",  "FORWARD",   "EXTERN",    "MAIN",      "PRIORITY",   "REGION",    "BEGIN",    "END",
    "IF",        "THEN",      "ELSE",      "LOOP",      "ENDLOOP",    "EXITLOOP",  "WAIT",     "INITPID",
    "ATTACH",    "RELEASE",   "CRITICAL",  "ACTIVATE",  "AS",         "DEACTIVATE", "ACTIVE",  "ONEXIT",
    "HALT",      "READ",      "READLN",    "WRITE",     "WRITELN",    "DIGITALIN", "DIGITALOUT", "ANALOGIN",
    "ANALOGOUT", "ROUND",     "TRUNC",     "SYSCLOCK",  "CHR",        "ORD",       "MOE",      "DEVICENUM",
    "DEBUG",     "",          ":",         "..",        "(",          ")",         "[",        "]",
    ";",         ",",         ":=",        "+ or -",    "* or /",     "rel. oper", "**",       "int const",
    "real const", "char const", "strn const", "identifier", "(eof)",   "?????"};

int spl_token = TK_NONE;
std::string spl_token_text;
std::string spl_ident;
int32_t spl_int_value = 0;
std::string spl_number_text;
std::string spl_string_text;
int spl_op = 0;
int spl_sym_kind = 0;
bool spl_tc_bare = false;
// Incremented once per spl_next_token call.
long spl_token_serial = 0;
bool spl_listing = false;
bool spl_runtime_checks = false;
// The Q directive switches this; scanning starts with it on.
bool spl_loop_delay = true;

namespace {

constexpr size_t max_ident = 32;
constexpr size_t max_token = 128;
constexpr size_t max_line = 128;

FILE* src = nullptr;
std::string line;  // the current line with the blank that replaced its line end
size_t column = 0;  // index of the next character
// A blank stands for every line end and for end of file, so tokens never run across lines.
int ch = ' ';
int prev_ch = ' ';
// Set when ch is the blank that begins a newly read line, and at end of file. Characters taken
// from the line clear it.
bool eol = false;
bool eof = false;

// Reads one line without its line end (a carriage return before it is
// dropped); false at the end of the file with nothing read.
bool read_source_line(std::string& out) {
  out.clear();
  int c;
  bool any = false;
  while ((c = std::getc(src)) != EOF) {
    any = true;
    if (c == '\n') break;
    out.push_back(static_cast<char>(c));
  }
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return any;
}

// Serves characters from the current line. Once that line is used up, it reads the next one and
// returns a blank with eol set.
void next_char() {
  prev_ch = ch;
  if (column < line.size()) {
    ch = static_cast<unsigned char>(line[column++]);
    eol = false;
    return;
  }
  if (!src || eof || spl_abandoned || std::feof(src)) {
    eof = eol = true;
    ch = ' ';
    return;
  }
  std::string text;
  read_source_line(text);
  line = text + " ";
  // An over-long line is reported but still scanned whole; exactly 128 characters passes.
  if (text.size() > max_line) spl_error("Line exceeds 128 characters");
  column = 0;
  ++spl_line_number;
  if (spl_listing) spl_print_line();
  ch = ' ';
  eol = true;
}

// Looks at the next character without consuming it, giving a blank past the line's end.
int peek() { return column < line.size() ? static_cast<unsigned char>(line[column]) : ' '; }

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Appends to the token text, keeping at most 128 characters.
bool too_long_reported = false;
// The overflow is reported once per token, since spl_next_token clears the flag before each token.
void add_text(int c) {
  if (spl_token_text.size() < max_token) {
    spl_token_text.push_back(static_cast<char>(c));
  } else if (!too_long_reported) {
    too_long_reported = true;
    spl_error("Token exceeds 128 characters");
  }
}

void add_string(std::string& s, int c) {
  if (s.size() < max_token) {
    s.push_back(static_cast<char>(c));
  } else if (!too_long_reported) {
    too_long_reported = true;
    spl_error("Token exceeds 128 characters");
  }
}

// Reads switches of the form letter plus sign, separated by commas, stopping at the first other
// text. For example, "(*$R+,L-" turns runtime checks on and listing off.
void directives() {
  // ch is the '$'.
  next_char();
  for (;;) {
    int letter = std::toupper(ch);
    if (letter != 'L' && letter != 'R' && letter != 'Q') return;
    int sign = peek();
    if (sign != '+' && sign != '-') return;
    bool on = sign == '+';
    if (letter == 'L') spl_listing = on;
    if (letter == 'R') spl_runtime_checks = on;
    if (letter == 'Q') spl_loop_delay = on;
    next_char();
    next_char();
    if (ch != ',') return;
    next_char();
  }
}

// A comment may span lines. Reaching end of file before "*)" is reported as an error.
void comment() {
  // ch is the '*' after '('.
  next_char();
  // Directives are recognised only directly after "(*".
  if (ch == '$' && !eol) directives();
  for (;;) {
    if (eof) {
      spl_error("Missing *) delimiter");
      return;
    }
    if (ch == '*' && peek() == ')' && !eol) {
      next_char();
      next_char();
      return;
    }
    next_char();
  }
}

void word() {
  // A dot belongs to the word unless another dot follows, so "A.B" is one word but "A..5" stops
  // before "..".
  while (is_letter(ch) || is_digit(ch) || ch == '_' || (ch == '.' && peek() != '.')) {
    add_text(ch);
    next_char();
  }
  // "TC" followed by a blank takes a time literal: "TC 1:30" gives TK_TC with number text
  // "TC1:30". The blank skip also crosses line ends.
  if (spl_token_text.size() == 2 && std::toupper(static_cast<unsigned char>(spl_token_text[0])) == 'T' &&
      std::toupper(static_cast<unsigned char>(spl_token_text[1])) == 'C' && ch == ' ') {
    while (ch == ' ' && !eof) next_char();
    while (is_digit(ch) || ch == ':' || ch == '.') {
      add_text(ch);
      next_char();
    }
    spl_token = TK_TC;
    spl_number_text = spl_token_text;
    spl_tc_bare = false;
    return;
  }
  spl_token = TK_IDENT;
  spl_sym_kind = 0;
  // The identifier is cut to 32 characters. Only non-keywords are reported as too long.
  spl_ident = spl_token_text.substr(0, max_ident);
  for (int k = 1; k <= 64; ++k) {
    if (strcasecmp(spl_token_text.c_str(), spl_keyword_table[k]) == 0) {
      spl_token = k;
      // A keyword TC that did not take a literal, such as "TC;", is marked bare.
      if (k == TK_TC) {
        spl_tc_bare = true;
        spl_number_text.clear();
      }
      return;
    }
  }
  if (spl_token_text.size() > max_ident) spl_error("Identifier exceeds 32 characters");
}

// Examples: "3.5" gives TK_REALCONST; "1:30" gives TK_TC; "12" gives integer 12 with number text
// "12" and token text "12.". "1..5" yields 1 and leaves ".." for the next token.
void number() {
  int64_t value = 0;
  bool too_large = false;
  while (is_digit(ch)) {
    value = value * 10 + (ch - '0');
    // The value is clamped at every digit, so the int64_t never overflows; only a plain integer
    // reports being too large.
    if (value > 2147483647) {
      too_large = true;
      value = 2147483647;
    }
    add_text(ch);
    next_char();
  }
  spl_int_value = static_cast<int32_t>(value);
  spl_token = TK_INTCONST;
  if (ch == '.' && peek() != '.') {
    spl_token = TK_REALCONST;
    add_text(ch);
    next_char();
    while (is_digit(ch)) {
      add_text(ch);
      next_char();
    }
  } else if (ch == ':') {
    spl_token = TK_TC;
    spl_tc_bare = false;
    while (is_digit(ch) || ch == ':' || ch == '.') {
      add_text(ch);
      next_char();
    }
  } else {
    if (too_large) spl_error("Integer constant too large");
    spl_number_text = spl_token_text;
    spl_token_text += '.';
    return;
  }
  spl_number_text = spl_token_text;
}

// A string ends at its matching quote or at the line end, with no escape for the quote. In single
// quotes one character gives TK_CHARCONST, and more gives TK_STRCONST. An empty '' is reported but
// still returned as TK_CHARCONST.
void quoted(int quote) {
  next_char();
  bool closed = false;
  while (!eol) {
    if (ch == quote) {
      closed = true;
      break;
    }
    if (ch == 0) {
      spl_error("Illegal character");
    } else {
      add_string(spl_string_text, ch);
      add_text(ch);
    }
    next_char();
  }
  if (closed) next_char();
  if (quote == '\'') {
    if (!closed) spl_error("Missing string '' delimiter");
    if (closed && spl_string_text.empty()) {
      spl_error("Null character constant");
      spl_token = TK_CHARCONST;
      return;
    }
    spl_token = spl_string_text.size() == 1 ? TK_CHARCONST : TK_STRCONST;
  } else {
    if (!closed) spl_error("Missing string \" delimiter");
    spl_token = TK_STRCONST;
  }
}

// Two-character operators consume their second character only on a match. "=>" and ">=" both give
// OP_GE, "=<" and "<=" give OP_LE, and "<>" and "><" give OP_NE.
void other() {
  int c = ch;
  add_text(c);
  next_char();
  auto second = [&](int want) {
    if (ch == want) {
      add_text(ch);
      next_char();
      return true;
    }
    return false;
  };
  switch (c) {
    case ';': spl_token = TK_SEMI; return;
    case ',': spl_token = TK_COMMA; return;
    case '[': spl_token = TK_LBRACK; return;
    case ']': spl_token = TK_RBRACK; return;
    case ')': spl_token = TK_RPAREN; return;
    case '+': spl_token = TK_ADDOP; spl_op = OP_ADD; return;
    case '-': spl_token = TK_ADDOP; spl_op = OP_SUB; return;
    case '*':
      if (second('*')) {
        spl_token = TK_POW;
      } else {
        spl_token = TK_MULOP;
        spl_op = OP_MUL;
      }
      return;
    case '/': spl_token = TK_MULOP; spl_op = OP_DIV; return;
    case '.':
      if (second('.')) {
        spl_token = TK_DOTDOT;
        return;
      }
      break;
    case ':': spl_token = second('=') ? TK_ASSIGN : TK_COLON; return;
    case '=':
      spl_token = TK_RELOP;
      spl_op = second('>') ? OP_GE : second('<') ? OP_LE : OP_EQ;
      return;
    case '<':
      spl_token = TK_RELOP;
      spl_op = second('=') ? OP_LE : second('>') ? OP_NE : OP_LT;
      return;
    case '>':
      spl_token = TK_RELOP;
      spl_op = second('=') ? OP_GE : second('<') ? OP_NE : OP_GT;
      return;
    default: break;
  }
  // The token stays TK_NONE, so spl_next_token goes on to the next token after the error.
  spl_error("Illegal character");
}

}  // namespace

// Opens in binary mode; read_source_line drops any carriage return. The line counter and the
// directive switches are left as they are.
bool spl_open_source(const std::string& path) {
  spl_close_source();
  src = std::fopen(path.c_str(), "rb");
  if (!src) return false;
  line.clear();
  column = 0;
  ch = prev_ch = ' ';
  eol = false;
  eof = false;
  return true;
}

void spl_close_source() {
  if (src) std::fclose(src);
  src = nullptr;
}

// Repeats until something sets a token; comments and illegal characters set none.
void spl_next_token() {
  ++spl_token_serial;
  spl_token = TK_NONE;
  while (spl_token == TK_NONE) {
    spl_token_text.clear();
    spl_string_text.clear();
    too_long_reported = false;
    while (ch == ' ' && !eof) next_char();
    // Once at end of file, or after the file is abandoned, every call returns TK_EOF.
    if (eof || spl_abandoned) {
      spl_token = TK_EOF;
      return;
    }
    if (is_letter(ch) || ch == '_') {
      word();
    } else if (is_digit(ch)) {
      number();
    } else if (ch == '\'' || ch == '"') {
      quoted(ch);
    } else if (ch == '(') {
      if (peek() == '*') {
        next_char();
        comment();
      } else {
        add_text(ch);
        next_char();
        spl_token = TK_LPAREN;
      }
    } else {
      other();
    }
  }
}

// On a mismatch, reports "Missing" plus the table name without advancing; expecting TK_SEMI
// reports "Missing ;".
void spl_expect(int code) {
  if (spl_token == code) {
    spl_next_token();
    return;
  }
  spl_error(std::string("Missing ") + spl_keyword_table[code]);
}

int32_t spl_int_literal() {
  if (spl_token != TK_INTCONST) {
    spl_error(std::string("Missing ") + spl_keyword_table[TK_INTCONST]);
    return 0;
  }
  const int32_t v = spl_int_value;
  spl_next_token();
  return v;
}

bool spl_accept(int code) {
  if (spl_token != code) return false;
  spl_next_token();
  return true;
}

// Reads digits directly at the current character, with no blank skipping. With no digit, the token
// is TK_NONE and the text is empty; the value saturates like number().
void spl_scan_width() {
  spl_token = TK_NONE;
  spl_token_text.clear();
  if (!is_digit(ch)) return;
  int64_t value = 0;
  while (is_digit(ch)) {
    value = value * 10 + (ch - '0');
    if (value > 2147483647) value = 2147483647;
    add_text(ch);
    next_char();
  }
  spl_int_value = static_cast<int32_t>(value);
  spl_token = TK_INTCONST;
}

// The printed text includes the blank that replaced the line end.
void spl_print_line() {
  std::string text = line;
  con(" %4d:  %s\n", static_cast<int>(spl_line_number), text.c_str());
}

// Also restores the directive defaults: listing off, runtime checks off, LOOP delay on.
void spl_scanner_reset() {
  spl_close_source();
  line.clear();
  column = 0;
  ch = prev_ch = ' ';
  eol = eof = false;
  spl_token = TK_NONE;
  spl_token_text.clear();
  spl_ident.clear();
  spl_number_text.clear();
  spl_string_text.clear();
  spl_listing = false;
  spl_runtime_checks = false;
  spl_loop_delay = true;
}
