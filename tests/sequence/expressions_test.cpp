// Expressions: typing rules, their C text, references and calls, and the
// breaking of long text.
#include <gtest/gtest.h>

#include <algorithm>

#include "spl_harness.h"

namespace {

// Declarations shared by every expression. The closing FORWARD procedure ends the VAR list so that
// parse's loop stops before the expression.
const char* const decls =
    "FUNCTION F(X : REAL; VAR Y : INTEGER) : INTEGER; FORWARD;\n"
    "PROCESS PR; FORWARD;\n"
    "VAR I : INTEGER; VAR J : INTEGER; VAR R : REAL; VAR B : BOOLEAN; VAR C : BOOLEAN;\n"
    "VAR S : STRING; VAR T1 : TIMER; VAR T2 : TIMER; VAR CH : CHAR; VAR P : PROCESSID;\n"
    "VAR A : ARRAY [1..10] OF INTEGER; VAR Z : ARRAY [0..3] OF REAL;\n"
    "VAR M : ARRAY [1..2, -1..1] OF INTEGER;\n"
    "VAR DI : DIGITALIN; VAR DQ : DIGITALOUT; VAR AI : ANALOGIN; VAR AQ : ANALOGOUT; VAR D : DEVICENUM;\n"
    "PROCEDURE ENDS_VARS; FORWARD;\n";

struct parsed {
  std::string text;  // the expression's C text without breaks
  std::string out;   // the console
  int errors = 0;
};

// Compiles the declarations, then one expression inside a routine named Q.
// With a prefix, the prefix and the expression's broken text go into tmp_vlsp.c.
parsed parse(spl_test::run& r, const std::string& expr, const char* prefix = nullptr) {
  // Declarations and expression go into one source file, with the expression closed by " ;".
  // Compiling stops at the expression instead of running the whole program, so the test sees the
  // parsed tree and its text directly.
  const std::string path = r.source("expr.spl", std::string(decls) + expr + " ;");
  spl_init();
  spl_file_path = path;
  spl_wait_on_error = true;
  EXPECT_TRUE(spl_open_source(path));
  parsed p;
  testing::internal::CaptureStdout();
  spl_next_token();
  for (;;) {
    spl_declarations(1);  // a routine heading ends a VAR list
    // Only routine headings are compiled as routines; any other token is the start of the
    // expression.
    if (spl_token != TK_FUNCTION && spl_token != TK_PROCESS && spl_token != TK_PROCEDURE) break;
    spl_routine();
    spl_expect(TK_SEMI);
  }
  // The expression is parsed inside a routine symbol named Q, whose name shows up in BOUNDS
  // checks; the two-space indent matches their lines.
  spl_symbol q;
  q.name = q.cname = "Q";
  spl_routine_sym = &q;
  spl_indent_width = 2;
  // A coder exit during parsing is turned into a test failure, so the remaining cases still run.
  try {
    spl_expr* e = spl_expression();
    p.text = spl_expr_text(e);
    if (prefix) {
      f_vlsp.print("%s", prefix);
      spl_emit_expr(e);
    }
  } catch (const coder_exit_exception& x) {
    ADD_FAILURE() << "exit " << x.code;
  }
  // Cleared because q is local to this function.
  spl_routine_sym = nullptr;
  p.out = testing::internal::GetCapturedStdout();
  spl_close_source();
  p.errors = spl_error_count;
  return p;
}

TEST(SplExpressions, TextOfWellTypedExpressions) {
  const struct {
    const char* expr;
    const char* text;
  } cases[] = {
      {"I + 1", "(I + 1)"},
      {"R + 1", "REAL_ADD(R,REAL_FLOAT(1))"},
      {"I ** 2", "REAL_PWR(REAL_FLOAT(I),REAL_FLOAT(2))"},
      {"2 + 3 * 4", "(2 + (3 * 4))"},
      {"7 / 2 * 2", "((7 / 2) * 2)"},
      {"-2 * 3 + 1", "(-((2 * 3)) + 1)"},
      {"I - -J", "(I - -(J))"},
      {"-R / I", "REAL_NEG(REAL_DIV(R,REAL_FLOAT(I)))"},
      {"I = R", "REAL_EQU(REAL_FLOAT(I),R)"},
      {"I <= J", "(I <= J)"},
      {"T1 < T2", "TIMER_LES(T1,T2)"},
      {"T1 - SYSCLOCK => TC 1.5", "TIMER_GEQ(timer_sub(T1,SYSCLOCK),TC(1, 30, 0, 0))"},
      {"TC 0:0:2:500", "TC(0, 0, 2, 500)"},
      {"1:30", "TC(1, 30, 0, 0)"},
      {"TC 0.25", "TC(0, 15, 0, 0)"},
      {"S = 'X'", "(strcmp(S,\"X\")==0)"},
      {"'X' <> S", "(strcmp(\"X\",S)!=0)"},
      {"S < \"ab\"", "(strcmp(S,\"ab\")<0)"},
      {"CH >< 'q'", "(CH != 'q')"},
      {"B = C", "(B == C)"},
      {"B AND NOT C OR B", "((B && ! (C)) || B)"},
      {"NOT (I > 2)", "! ((I > 2))"},
      {"A[1] + A[10]", "(A[0] + A[9])"},
      {"A[I]", "A[(I - 1)]"},
      {"Z[I + 1]", "Z[(I + 1)]"},
      {"M[2, -1] + M[1][1]", "(M[1][0] + M[0][2])"},
      {"S[1] = S(I)", "(S[1-1] == S[I-1])"},
      {"2.5", "RC_2_5"},
      {"ROUND(R) + TRUNC(R * 2)", "(REAL_ROUND(R) + REAL_TRUNC(REAL_MUL(R,REAL_FLOAT(2))))"},
      {"ORD(CHR(65))", "65"},
      {"ACTIVE(PR) OR ACTIVE(P)", "(ACTIVE(PR_) || ACTIVE(P.PID))"},
      {"DI = ON", "(DIGIN(DI) == ON)"},
      {"DQ", "DIGINOUT(DQ)"},
      {"AI + AQ", "REAL_ADD(ANALIN(AI),ANALINOUT(AQ))"},
      {"F(I, J) + F(R, A[2])", "(F(REAL_FLOAT(I), &J) + F(R, &A[1]))"},
      {"'\\' = CH", "('\\\\' == CH)"},
      {"'a\\b\"c' = S", "(strcmp(\"a\\\\b\\\"c\",S)==0)"},
      {"TRUE AND FALSE", "(TRUE && FALSE)"},
      {"D = D", "(D == D)"},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    parsed p = parse(r, c.expr);
    EXPECT_EQ(p.text, c.text) << c.expr;
    EXPECT_EQ(p.errors, 0) << c.expr << "\n" << p.out;
  }
}

// On a typing error the text is kept as far as it was built, mostly the first operand alone, and
// at least one error is counted.
TEST(SplExpressions, TypingErrorsKeepTheFirstOperand) {
  const struct {
    const char* expr;
    const char* message;
    const char* text;
  } cases[] = {
      {"B < C", "Incompatible operands", "B"},
      {"S + 1", "Incompatible operands", "S"},
      {"CH = S", "Incompatible operands", "CH"},
      {"B OR I", "OR requires Boolean operands", "B"},
      {"I AND B", "AND requires Boolean operands", "I"},
      {"S * 2", "* and / require integer or real operands", "S"},
      {"T1 ** 2", "** requires integer or real operands", "T1"},
      {"-B", "Unary - requires integer or real operand", "B"},
      {"+S", "Unary - requires integer or real operand", "S"},
      {"NOT I", "Boolean expression required", "I"},
      {"TRUNC(I)", "Real expression required", "REAL_TRUNC(I)"},
      {"ORD(I)", "Character expression required", "I"},
      {"CHR(R)", "Integer expression required", "R"},
      {"I * -J", "Variable name required", "(I - J)"},
      {"A", "Array subscript required", "A"},
      {"A[11]", "Subscript out of range", "A[10]"},
      {"A[1, 2]", "Too many subscripts", "A[0]"},
      {"I[1]", "Illegal [ -- variable is not an array", "I"},
      {"UNKNOWN + 1", "Undeclared variable", ""},
      {"PR + 1", "Declared Name required", "FALSE"},
      {"ACTIVE(I)", "PROCESS name or PROCESSID variable required", "FALSE"},
      {"F(I)", "Too few parameters", "F(REAL_FLOAT(I))"},
      {"F(1, 2)", "Expressions not allowed for VAR parameter", "F(REAL_FLOAT(1), 2)"},
      {"F(S, J)", "Parameter type incompatible with declaration", "F(S, &J)"},
      {"F(R, R)", "Parameter type incompatible with declaration", "F(R, &R)"},
      {"F(R, J, I)", "Too many parameters", "F(R, &J, &I)"},
      {"TC(", "Invalid time constant", "TC(0, 0, 0, 0)"},
      {"TC 99999999999:0", "Invalid time constant", "TC(0, 0, 0, 0)"},
  };
  for (const auto& c : cases) {
    spl_test::run r;
    parsed p = parse(r, c.expr);
    EXPECT_EQ(p.text, c.text) << c.expr;
    EXPECT_GE(p.errors, 1) << c.expr;
    EXPECT_TRUE(e2e::contains(p.out, std::string("\n   ") + c.message + "\n")) << c.expr << "\n" << p.out;
  }
}

TEST(SplExpressions, WrongArgumentsOfVarParameters) {
  const char* const routines =
      "FUNCTION FS(VAR X : STRING[10]) : INTEGER; FORWARD;\n"
      "FUNCTION FA(VAR X : ARRAY [1..3] OF INTEGER) : INTEGER; FORWARD;\n"
      "VAR S20 : STRING[20]; VAR A4 : ARRAY [0..3] OF INTEGER;\n"
      "PROCEDURE ENDS_MORE_VARS; FORWARD;\n";
  const struct {
    const char* expr;
    const char* message;
  } cases[] = {{"FS(S20)", "Incompatible String parameter"}, {"FA(A4)", "Incompatible Array parameter"}};
  // Each argument differs from its declared VAR parameter in string length or array bounds and is
  // refused.
  for (const auto& c : cases) {
    spl_test::run r;
    parsed p = parse(r, std::string(routines) + c.expr);
    EXPECT_TRUE(e2e::contains(p.out, c.message)) << c.expr << "\n" << p.out;
  }
}

// The (*$R+*) switch in the source turns on checks of computed subscripts. Each index gets a
// BOUNDS line with its declared bounds and the routine name Q, written to tmp_vlsp.c while
// parsing. Without the switch no BOUNDS line is written.
TEST(SplExpressions, ComputedSubscriptsAreCheckedUnderTheSwitch) {
  spl_test::run r;
  parse(r, "(*$R+*) A[I] + Z[J]");
  const std::string v = r.vlsp();
  EXPECT_TRUE(e2e::contains(v, "  BOUNDS(I, 1, 10, \"Subscript out of bounds\", \"Q\", 9);\n")) << v;
  EXPECT_TRUE(e2e::contains(v, "  BOUNDS(J, 0, 3, \"Subscript out of bounds\", \"Q\", 9);\n")) << v;
  spl_test::run plain;
  parse(plain, "A[I]");
  EXPECT_FALSE(e2e::contains(plain.vlsp(), "BOUNDS(")) << plain.vlsp();
}

// Source lines of at most 100 characters.
std::string wrapped(const std::string& text) {
  std::string r;
  // Splits the text into lines of at most 100 characters; the last line may be shorter.
  for (size_t i = 0; i < text.size(); i += 100) r += text.substr(i, 100) + "\n";
  return r;
}

// Four expressions go past the nesting limit: 300 parentheses, 300 NOTs, a sum of 1101 terms and
// 257 unclosed parentheses. Each one gives exactly one Nesting too deep report, with no follow-on
// errors.
TEST(SplExpressions, NestingTooDeepEndsTheFileWithOneReport) {
  std::string long_sum = "1";
  for (int i = 0; i < 1100; ++i) long_sum += " + 1";
  std::string nots;
  for (int i = 0; i < 300; ++i) nots += "NOT ";
  const std::string cases[] = {std::string(300, '(') + "1" + std::string(300, ')'), nots + "B", long_sum,
                               std::string(257, '(') + "I"};
  for (const auto& expr : cases) {
    spl_test::run r;
    parsed p = parse(r, wrapped(expr));
    EXPECT_EQ(p.errors, 1) << expr.substr(0, 40) << "\n" << p.out.substr(0, 2000);
    EXPECT_TRUE(e2e::contains(p.out, "\n   Nesting too deep\n")) << p.out.substr(0, 2000);
  }
  // 250 levels are still compiled.
  spl_test::run r;
  parsed p = parse(r, wrapped(std::string(250, '(') + "I" + std::string(250, ')')));
  EXPECT_EQ(p.errors, 0) << p.out.substr(0, 2000);
  EXPECT_EQ(p.text, "I");
}

TEST(SplExpressions, LongTextIsBrokenPastSixtyCharacters) {
  spl_test::run r;
  std::string expr = "R";
  // Twelve repetitions make the text far longer than sixty characters.
  for (int i = 0; i < 12; ++i) expr += " + R * I";
  parsed p = parse(r, expr, "X = ");
  ASSERT_EQ(p.errors, 0) << p.out;
  const std::string v = r.vlsp();
  const std::string written = v.substr(v.find("X = ") + 4);
  const auto lines = spl_test::split_lines(written);
  ASSERT_GT(lines.size(), 2u) << written;
  std::string joined = lines[0];
  // Continuation lines must begin with six spaces, and removing them rejoins the lines into the
  // unbroken text.
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("      ", 0), 0u) << "continuation line " << i << ": " << lines[i];
    joined += lines[i].substr(6);
  }
  EXPECT_EQ(joined, p.text);
  EXPECT_NE(written.back(), '\n');  // the statement goes on after the expression
}

}  // namespace
