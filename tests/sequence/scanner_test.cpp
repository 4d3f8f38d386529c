// The scanner: tokens, literals, comments with their switches, and the
// scanner's error reports.
#include <gtest/gtest.h>

#include "spl_harness.h"

namespace {

// The tokens of a source text, one description each, and the console.
struct scanned {
  // The descriptions, separated by single blanks, in source order.
  std::string tokens;
  std::string out;
  // The value of spl_error_count after the source is closed.
  int errors = 0;
};

// Drives the scanner directly on one file, without an application. Each token is described as its
// keyword-table name plus its text or operator code. The scanner's reports land in the captured
// console. With spl_wait_on_error set, each report ends with the RETURN prompt, which reads the
// empty input given by run.
scanned scan(spl_test::run& r, const std::string& text) {
  const std::string path = r.source("scan.spl", text);
  spl_file_path = path;
  spl_wait_on_error = true;
  EXPECT_TRUE(spl_open_source(path));
  scanned s;
  testing::internal::CaptureStdout();
  // The loop stops at TK_EOF, so the end token itself is never described.
  for (spl_next_token(); spl_token != TK_EOF; spl_next_token()) {
    std::string d = spl_keyword_table[spl_token];
    switch (spl_token) {
      case TK_IDENT: d += "(" + spl_ident + ")"; break;
      case TK_INTCONST:
      case TK_REALCONST: d += "(" + spl_token_text + ")"; break;
      case TK_CHARCONST:
      case TK_STRCONST: d += "(" + spl_string_text + ")"; break;
      case TK_TC: d += "[" + spl_number_text + "]"; break;
      case TK_ADDOP:
      case TK_MULOP:
      // The operator's code is appended without a separator. For example, '+' gives "+ or -1" and
      // '/' gives "* or /4".
      case TK_RELOP: d += std::to_string(spl_op); break;
      default: break;
    }
    s.tokens += (s.tokens.empty() ? "" : " ") + d;
  }
  s.out = testing::internal::GetCapturedStdout();
  spl_close_source();
  // Read after the source is closed, so errors reported while closing are counted too.
  s.errors = spl_error_count;
  return s;
}

// Keywords are matched in any case, and a dotted name is one identifier. An integer's text carries
// a trailing dot, so "1..5" scans as int const(1.), "..", int const(5.). A TC prefix, even across
// a newline, joins the time constant. "=>" and ">=" give the same code, 11.
TEST(SplScanner, TokensOfTheLanguage) {
  const struct {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"Begin begin BEGIN end", "BEGIN BEGIN BEGIN END"},
      {"PUMP1.SPEED 1..5 1.5 A..B _x9", "identifier(PUMP1.SPEED) int const(1.) .. int const(5.) real const(1.5) "
                                        "identifier(A) .. identifier(B) identifier(_x9)"},
      {"1:30 TC 1:30 tc  0:0:2.5 TC(", "TC[1:30] TC[TC1:30] TC[tc0:0:2.5] TC[] ("},
      {"TC\n1:30", "TC[TC1:30]"},
      {"'A' 'AB' \"B\" 'a\"b'", "char const(A) strn const(AB) strn const(B) strn const(a\"b)"},
      {"=> >= >< <> = < <= > := : ** * / + - ; , [ ] ( )",
       "rel. oper11 rel. oper11 rel. oper9 rel. oper9 rel. oper8 rel. oper12 rel. oper13 rel. oper10 := : ** * or /3 "
       "* or /4 + or -1 + or -2 ; , [ ] ( )"},
      {"X (* a comment\n over (two) lines * *) Y (**) Z", "identifier(X) identifier(Y) identifier(Z)"},
      {"A\r\nB\r\n", "identifier(A) identifier(B)"},
      {"VAR var Var DEBUG moe", "VAR VAR VAR DEBUG MOE"},
  };
  // A fresh run per case keeps the switches and error count of one text from reaching the next.
  for (const auto& c : cases) {
    spl_test::run r;
    scanned s = scan(r, c.text);
    EXPECT_EQ(s.tokens, c.tokens) << c.text;
    EXPECT_EQ(s.errors, 0) << c.text << "\n" << s.out;
  }
}

TEST(SplScanner, ErrorsAreReportedAndScanningGoesOn) {
  // "X", 126 blanks and "Y" make 128 characters, exactly at the limit. line129 adds one blank to
  // cross it.
  const std::string line128 = "X" + std::string(126, ' ') + "Y";
  const std::string line129 = "X" + std::string(127, ' ') + "Y";
  const struct {
    std::string text;
    const char* message;  // "" when none
    const char* tokens;
  } cases[] = {
      {"A\tB", "Illegal character", "identifier(A) identifier(B)"},
      {"A { B", "Illegal character", "identifier(A) identifier(B)"},
      {"A . B", "Illegal character", "identifier(A) identifier(B)"},
      {"A \x80 B", "Illegal character", "identifier(A) identifier(B)"},
      {std::string("A \0 B", 5), "Illegal character", "identifier(A) identifier(B)"},
      {"'' X", "Null character constant", "char const() identifier(X)"},
      {"'abc\nX", "Missing string '' delimiter", "strn const(abc ) identifier(X)"},
      {"\"abc\nX", "Missing string \" delimiter", "strn const(abc ) identifier(X)"},
      {"X (* open", "Missing *) delimiter", "identifier(X)"},
      {line128, "", "identifier(X) identifier(Y)"},
      {line129, "Line exceeds 128 characters", "identifier(X) identifier(Y)"},
      {std::string(33, 'Y'), "Identifier exceeds 32 characters", "identifier(YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY)"},
      {"99999999999", "Integer constant too large", "int const(99999999999.)"},
      {"'\xe9t\xe9'", "", "strn const(\xe9t\xe9)"},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    scanned s = scan(r, c.text);
    EXPECT_EQ(s.tokens, c.tokens) << c.text;
    // An empty message means the text must scan without errors.
    if (*c.message) {
      EXPECT_GE(s.errors, 1) << c.text;
      // Each report shows its message on a line of its own, indented by three blanks.
      EXPECT_TRUE(e2e::contains(s.out, std::string("\n   ") + c.message + "\n")) << c.text << "\n" << s.out;
    } else {
      EXPECT_EQ(s.errors, 0) << c.text << "\n" << s.out;
    }
  }
}

// By the first case, the defaults are listing off, checks off and loop delay on. L+ and R+ turn
// the first two on and Q- turns the delay off. Letters may be lower case. Reading stops at a blank
// or at an unknown letter such as X, so a later Q- has no effect.
TEST(SplScanner, DirectivesSetTheSwitches) {
  const struct {
    const char* text;
    bool listing, checks, delay;
  } cases[] = {
      {"X", false, false, true},
      {"(*$L+,R+*) X", true, true, true},
      {"(*$Q-*) X", false, false, false},
      {"(*$R+ Q-*) X", false, true, true},  // reading stops at the blank
      {"(*$R+,X+,Q-*) X", false, true, true},
      {"(*$r+,q-*) X", false, true, false},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    scanned s = scan(r, c.text);
    EXPECT_EQ(s.tokens, "identifier(X)") << c.text;
    EXPECT_EQ(spl_listing, c.listing) << c.text;
    EXPECT_EQ(spl_runtime_checks, c.checks) << c.text;
    EXPECT_EQ(spl_loop_delay, c.delay) << c.text;
  }
}

TEST(SplScanner, ListingAndErrorReportShowTheLine) {
  spl_test::run r;
  // The listing prints every line once it is switched on; the report of a
  // line that is too long names that line.
  scanned s = scan(r, "(*$L+*) A\nB\n" + std::string(130, 'Z') + "\n");
  // Each listed line is printed as four blanks, its number, a colon, two blanks, the text and a
  // trailing blank.
  EXPECT_TRUE(e2e::contains(s.out, "    2:  B \n")) << s.out;
  // Only 128 of the 130 Z's are required to follow the number.
  EXPECT_TRUE(e2e::contains(s.out, "    3:  " + std::string(128, 'Z')))
      << s.out;
  // The error is at the end of the line, where the current token has no text, so the report shows
  // empty quotes.
  EXPECT_TRUE(e2e::contains(s.out, "***>> ERROR DETECTED NEAR TOKEN '' <<***\n   Line exceeds 128 characters\n   Press"))
      << s.out;
  EXPECT_TRUE(e2e::contains(s.out, "   Press <RETURN> to continue")) << s.out;
}

TEST(SplScanner, ReportsAtTheEndOfTheFileNameAnEmptyToken) {
  // The end of the file is a token without text: a report there shows
  // empty quotes, while "Missing %s" still names the expected token.
  const struct {
    const char* program;
    const char* message;
  } cases[] = {
      {"PROCESS P MAIN;\nBEGIN\nEND\n", "Missing ;"},
      {"PROCEDURE Q; BEGIN\n", "Missing END"},
      {"", "ROUTINE Declaration required"},
      {"VAR X : INTEGER;\n", "ROUTINE Declaration required"},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    // Each program goes through the whole sequence pass, and every case must stop with exit code
    // 3.
    auto res = r.compile(c.program);
    EXPECT_EQ(res.code, 3) << c.program << "\n" << res.out;
    EXPECT_TRUE(e2e::contains(res.out, std::string("***>> ERROR DETECTED NEAR TOKEN '' <<***\n   ") + c.message + "\n"))
        << c.program << "\n" << res.out;
  }
}

// spl_scan_width reads a width only when a digit directly follows the colon. After a blank it
// leaves the token as TK_NONE.
TEST(SplScanner, WidthIsReadOnlyDirectlyAtTheCharacter) {
  spl_test::run r;
  const std::string path = r.source("w.spl", "X:12 X: 3");
  ASSERT_TRUE(spl_open_source(path));
  spl_next_token();  // X
  spl_next_token();  // the colon; the scanner stands on the digit after it
  ASSERT_EQ(spl_token, TK_COLON);
  spl_scan_width();
  EXPECT_EQ(spl_token, TK_INTCONST);
  EXPECT_EQ(spl_int_value, 12);
  spl_next_token();  // X
  spl_next_token();  // the colon; a blank follows
  spl_scan_width();
  EXPECT_EQ(spl_token, TK_NONE);
  spl_close_source();
}

}  // namespace
