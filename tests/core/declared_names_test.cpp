// The names a C text declares that a value may name, and the integer
// spellings the reader rewrites as the decimal value the coder reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/declared_names.h"
#include "core/value_checks.h"

namespace {

std::vector<std::string> declared(const std::string& text) {
  name_set names;
  add_declared_names(text, names);
  return {names.begin(), names.end()};
}

TEST(DeclaredNames, ValuesAreNamedButNotTypesFunctionsOrMembers) {
  const struct {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      // Object-like macros with a body; an empty one, a function-like one and a comment are none.
      {"#define ON 1\n#define GUARD_H\n#define MAX(a,b) ((a)>(b)?(a):(b))\n// #define NOPE 2\n#  define  SPACED 3\n",
       {"ON", "SPACED"}},
      {"#define LONG_ONE \\\n   (1 + \\\n    2)\nint after;\n", {"LONG_ONE", "after"}},
      // Objects with their initialisers; a type, a function and its parameters are none.
      {"extern int FT_UNIT;\nint _CPUAffinity[10] = {0,0};\ntypedef int INTEGER;\nINTEGER f(int a, int b);\n"
       "static REAL mr_r[50000], mr_x;\n",
       {"FT_UNIT", "_CPUAffinity", "mr_r", "mr_x"}},
      // Enumeration constants, also in a typedef; members of a structure are none.
      {"typedef enum { CAN_125K, CAN_250K = (1 << 2), CAN_500K } baud;\nstruct s { int member; } var;\n",
       {"CAN_125K", "CAN_250K", "CAN_500K", "var"}},
      // A function body hides its locals; an extern "C" block does not hide its declarations.
      {"void run(void) { int local = 1; }\nextern \"C\" {\nint shared;\n}\nint x __attribute__((section(\"s\"))) = 0;\n",
       {"shared", "x"}},
      // Strings and comments name nothing.
      {"const char* msg = \"int fake;\"; /* int nope; */\n", {"msg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(declared(c.text), c.names) << c.text;
}

TEST(DeclaredNames, IntegerSpellingsBecomeTheirDecimalValue) {
  const struct {
    const char* text;
    const char* canonical;  // "" when the text is kept
  } cases[] = {
      {"0123", "123"}, {"08", "8"},      {"007", "7"},   {"-012", "-12"}, {"+3", "3"},  {"-0", "0"},
      {"0x10", "16"},  {"-0X1f", "-31"}, {"5 ", ""},     {"123", ""},     {"0", ""},    {"-7", ""},
      {"3.0", ""},     {"1e3", ""},      {"yes", ""},    {"1_000", ""},   {"1,5", ""},  {"", ""},
  };
  for (const auto& c : cases) {
    const auto got = canonical_integer_text(c.text);
    EXPECT_EQ(got.value_or(""), c.canonical) << c.text;
  }
}

}  // namespace
