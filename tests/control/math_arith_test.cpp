// Arithmetic blocks: the exact per-cycle texts.
#include <gtest/gtest.h>

#include "math_fixture.h"

namespace {

using mathfx::block;
using mathfx::give_storage;
using mathfx::rpt;

// A block with n repeat-group inputs, each linked to <array>[k].
struct repeat_case {
  const char* type;
  // Number of instances in the block's repeat group, and so the number of inputs that get linked.
  int n;
  const char* expected;
};

// Builds a block of the given type with records "10", TRUE and a repeat group of n zero constants,
// gives it storage from index 100 on, then links instance k of the group to element k+1 of mr_r
// (ADD, MULTIPLY) or mr_i (any other type). It returns the text the dispatcher emits, so only the
// linked names can appear in it.
std::string repeat_text(gen_fixture& g, mathfx::producers& p, const char* type, int n) {
  const bool real = std::string(type) == "ADD" || std::string(type) == "MULTIPLY";
  std::vector<std::string> values(static_cast<size_t>(n), real ? "0.0" : "0");
  ust_block* b = mathfx::read_block(g, block(type, "A1", 4, "\"10\"\nTRUE\n" + rpt(values)), "A1");
  // The repeat group's per-instance records; index k is instance k, so the group must hold at
  // least n entries.
  auto& in = fld(b, 3).sub;
  for (int k = 0; k < n; ++k)
    p.link(in[static_cast<size_t>(k)], std::string(real ? "mr_r[" : "mr_i[") + std::to_string(k + 1) + "]");
  // The dispatcher's return value is not checked here; the expected text is the check.
  math_block_codegen(type, b);
  return g.code();
}

}  // namespace

TEST(MathArith, NestedAndChainedInputs) {
  mathfx::run_switches sw;
  // Chains nest to the right: with 3 inputs the sum is mr_r[1] + (mr_r[2] + mr_r[3]), so n inputs
  // give n-1 calls. One input gives a plain copy. The output is index 100, where read_block's
  // storage starts.
  const repeat_case cases[] = {
      {"ADD", 3, "   mr_r[100] = \n       REAL_ADD(mr_r[1], \n       REAL_ADD(mr_r[2], mr_r[3]));\n"},
      {"MULTIPLY", 3, "   mr_r[100] = \n       REAL_MUL(mr_r[1], \n       REAL_MUL(mr_r[2], mr_r[3]));\n"},
      {"ADD", 2, "   mr_r[100] = \n       REAL_ADD(mr_r[1], mr_r[2]);\n"},
      {"ADD", 1, "   mr_r[100] = mr_r[1];\n"},
      {"I_ADD", 3, "   mr_i[100] = \n      mr_i[1] + \n      mr_i[2] + mr_i[3];\n"},
      {"I_MULTIPLY", 3, "   mr_i[100] = \n       mr_i[1]* \n       mr_i[2]* mr_i[3];\n"},
      {"I_MULTIPLY", 1, "   mr_i[100] = mr_i[1];\n"},
  };
  for (const auto& c : cases) {
    // A fresh fixture and producer set per case, so no case sees another's code text or links.
    gen_fixture g;
    mathfx::producers p;
    EXPECT_EQ(repeat_text(g, p, c.type, c.n), c.expected) << c.type << " " << c.n;
  }
}

TEST(MathArith, AddOfFiftyInputsNestsFortyNineCalls) {
  mathfx::run_switches sw;
  gen_fixture g;
  mathfx::producers p;
  std::string text = repeat_text(g, p, "ADD", 50);
  // 50 inputs give 49 REAL_ADD calls, each opening a new line.
  EXPECT_EQ(mathfx::count_of(text, "\n       REAL_ADD("), 49);
  // Equal counts mean no call is written inline without its line break.
  EXPECT_EQ(mathfx::count_of(text, "REAL_ADD"), 49);
  // The chain ends with the last input followed by all 49 closing parentheses.
  const std::string tail = "mr_r[50]" + std::string(49, ')') + ";\n";
  // Guards the substr below, which needs the text to be longer than the tail.
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  EXPECT_EQ(g.compile_check(), "");
}

TEST(MathArith, SingleStatementTexts) {
  mathfx::run_switches sw;
  // The zero-divisor branch of DIVIDE assigns the constants for +1e34 and -1e34. Their names come
  // from the lookup, and only their prefixes are fixed here.
  const std::string big = rclookup(1.0e34), small = rclookup(-1.0e34);
  ASSERT_EQ(big.rfind("RC_", 0), 0u);
  ASSERT_EQ(small.rfind("RCminus_", 0), 0u);
  struct {
    std::string app, expected;
  } cases[] = {
      {block("SUBTRACT", "A1", 5, "\"10\"\nTRUE\n3.0\n2.0\n"), "   mr_r[100] = REAL_SUB(RC_3_0, RC_2_0);\n"},
      {block("I_SUBTRACT", "A1", 5, "\"10\"\nTRUE\n7\n-2\n"), "   mr_i[100] = 7 - -2;\n"},
      {block("NEGATE", "A1", 4, "\"10\"\nTRUE\n2.5\n"), "   mr_r[100] = REAL_NEG(RC_2_5);\n"},
      {block("ABSOLUTE", "A1", 3, "\"10\"\n-2.5\n"),
       "   if(REAL_LES(RCminus_2_5,RC_0_0))\n      {\n      mr_r[100] = REAL_NEG(RCminus_2_5);\n      }\n"
       "   else\n      {\n      mr_r[100] = RCminus_2_5;\n      }\n"},
      {block("SQRT", "A1", 4, "\"10\"\nTRUE\n9.0\n"),
       "   if (REAL_GTR(RC_9_0,RC_0_0))\n      mr_r[100] = sqrt(RC_9_0);\n   else\n      mr_r[100] = RC_0_0;\n"},
      {block("DIVIDE", "A1", 5, "\"10\"\nTRUE\n3.0\n2.0\n"),
       "   if (REAL_NEQ(RC_2_0,RC_0_0))\n      mr_r[100] = REAL_DIV(RC_3_0, RC_2_0);\n   else\n      {\n"
       "      if (REAL_GEQ(RC_3_0,RC_0_0))\n         mr_r[100] = " +
           big + ";\n      else\n         mr_r[100] = " + small + ";\n      }\n"},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    ust_block* b = mathfx::read_block(g, c.app, "A1");
    // Dispatches on the block's own type text, so each case also checks that the dispatcher claims
    // that type.
    EXPECT_TRUE(math_block_codegen(b->type(), b));
    EXPECT_EQ(g.code(), c.expected) << b->type();
    EXPECT_EQ(g.compile_check(), "") << b->type();
  }
}

// A divisor that is a constant zero needs no division; any other divisor
// (a non-zero constant, a linked or a tunable value) is tested at run time.
TEST(MathArith, IntegerDivideGuards) {
  mathfx::run_switches sw;
  const std::string zeros = "   mr_i[100] = 0;\n   mr_i[101] = 0;\n";
  // The run-time guard: a zero divisor sets quotient (mr_i[100]) and remainder (mr_i[101]) to 0, a
  // divisor of -1 sets the quotient to the negated dividend without dividing, and any other
  // divisor uses / and %.
  auto full = [](const std::string& d) {
    return "   if (" + d + " == 0) \n   { \n     mr_i[100] = 0; \n     mr_i[101] = 0; \n   } \n" +
           "   else if (" + d + " == -1) \n   { \n     mr_i[100] = -(7); \n     mr_i[101] = 0; \n   } \n" +
           "   else \n   { \n     mr_i[100] = 7 / " + d + ";\n     mr_i[101] = 7 % " + d + ";\n   } \n";
  };
  struct {
    const char* divisor;
    int how;  // 0 constant, 1 linked to mr_i[9], 2 tunable in mr_i[9]
    std::string expected;
  } cases[] = {
      {"0", 0, zeros},        {"0.0", 0, zeros},          {"5", 0, full("5")},
      {"-1", 0, full("-1")},  {"0", 1, full("mr_i[9]")},  {"0", 2, full("mr_i[9]")},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    ust_block* b =
        mathfx::read_block(g, block("I_DIVIDE", "A1", 6, std::string("\"10\"\nTRUE\n7\n") + c.divisor + "\n"), "A1");
    mathfx::producers p;
    // The record's own text stays "0", but linking makes the guard test the producer's storage.
    if (c.how == 1) p.link(fld(b, 3), "mr_i[9]");
    if (c.how == 2) {
      // The tunable divisor's value text is its storage name, so the guard names mr_i[9].
      fld(b, 3).value = "mr_i[9]";
      fld(b, 3).flags = 2;
    }
    // Calls the I_DIVIDE generator directly, not through the dispatcher.
    gen_i_divide(b);
    EXPECT_EQ(g.code(), c.expected) << c.divisor << " " << c.how;
    EXPECT_EQ(g.compile_check(), "");
  }
}
