// The math family as a whole: the dispatcher's names, the enable wrapper of
// every type that has one, and generated text that compiles on every target.
#include <gtest/gtest.h>

#include <map>

#include "math_fixture.h"

namespace {

using mathfx::any_block;
using mathfx::give_storage;

using gen_fn = void (*)(ust_block*);
// Maps each type to its generator, so the tests can compare the dispatcher's output with a direct
// call.
const std::map<std::string, gen_fn>& generators() {
  static const std::map<std::string, gen_fn> m = {
      {"ABSOLUTE", gen_absolute},   {"ADD", gen_add},           {"I_ADD", gen_i_add},
      {"AND", gen_and},             {"CALCULATE", gen_calculate}, {"CALC_PLUS", gen_calc_plus},
      {"DIVIDE", gen_divide},       {"I_DIVIDE", gen_i_divide}, {"E_TO_X", gen_e_to_x},
      {"LOG", gen_log},             {"MULTIPLY", gen_multiply}, {"I_MULTIPLY", gen_i_multiply},
      {"NAND", gen_nand},           {"NEGATE", gen_negate},     {"NOR", gen_nor},
      {"NOT", gen_not},             {"OR", gen_or},             {"RUNNING_AVG", gen_running_avg},
      {"SUBTRACT", gen_subtract},   {"I_SUBTRACT", gen_i_subtract}, {"SQRT", gen_sqrt},
      {"XNOR", gen_xnor},           {"XOR", gen_xor},           {"X_TO_Y", gen_x_to_y}};
  return m;
}

// The B_ENABLE slot of every type that has the wrapper.
const std::map<std::string, int>& enable_slots() {
  // The eight types missing here (ABSOLUTE, AND, NAND, NOR, NOT, OR, XNOR, XOR) have no B_ENABLE
  // wrapper.
  static const std::map<std::string, int> m = {
      {"ADD", 2},      {"I_ADD", 2},      {"MULTIPLY", 2}, {"I_MULTIPLY", 2}, {"SUBTRACT", 1}, {"I_SUBTRACT", 1},
      {"DIVIDE", 1},   {"I_DIVIDE", 1},   {"NEGATE", 1},   {"SQRT", 1},       {"LOG", 2},      {"E_TO_X", 2},
      {"X_TO_Y", 2},   {"RUNNING_AVG", 2}, {"CALCULATE", 2}, {"CALC_PLUS", 1}};
  return m;
}

// The code text plus the eight generated files, so a test can check that nothing was written
// anywhere.
std::string all_files(gen_fixture& g) {
  std::string s = g.code();
  for (const char* f : {"tmp_hdr.h", "tmp_ram.c", "tmp_rt_v.c", "tmp_rtx.c", "tmp_init.c", "tmp_serv.c", "tmp_ee.c",
                        "tmp_vlsp.c"})
    s += g.file(f);
  return s;
}

}  // namespace

TEST(MathDispatcher, ClaimsItsTwentyFourTypesForTheirGenerators) {
  mathfx::run_switches sw;
  // Pins the type list to 24, so a type added to or removed from the list fails here first.
  ASSERT_EQ(mathfx::all_types().size(), 24u);
  for (const auto& type : mathfx::all_types()) {
    gen_fixture g;
    ust_block* b = mathfx::read_block(g, any_block(type, "M1"), "M1");
    EXPECT_TRUE(math_block_codegen(type, b)) << type;
    std::string claimed = g.code();
    EXPECT_NE(claimed, "") << type;
    // Clears the code text so that the direct call's output is compared on its own.
    g.clear();
    generators().at(type)(b);
    EXPECT_EQ(g.code(), claimed) << type;
  }
}

TEST(MathDispatcher, ComparesNamesExactly) {
  mathfx::run_switches sw;
  gen_fixture g;
  ust_block* b = mathfx::read_block(g, any_block("ADD", "M1"), "M1");
  // Case changes, surrounding spaces, suffixes, other families' names and the empty string are all
  // rejected and write nothing.
  for (const char* t : {"add", "Add", "ADD ", " ADD", "ADDX", "LAG", "PID", "C_FUNCTION", ""})
    EXPECT_FALSE(math_block_codegen(t, b)) << t;
  EXPECT_EQ(g.code(), "");
}

// Linked: only the per-cycle code is wrapped. "true" in any case: no
// wrapper. Any other constant: nothing at all, or the EQEL error with dummies.
TEST(MathEnable, FourCasesOnEveryTypeWithTheWrapper) {
  mathfx::run_switches sw;
  for (const auto& [type, slot] : enable_slots()) {
    std::string plain, plain_decls;
    {
      gen_fixture g;
      ust_block* b = mathfx::read_block(g, any_block(type, "M1"), "M1");
      generators().at(type)(b);
      plain = g.code();
      plain_decls = g.file("tmp_ram.c") + g.file("tmp_hdr.h");
      ASSERT_NE(plain, "") << type;
    }
    {
      gen_fixture g;
      ust_block* b = mathfx::read_block(g, any_block(type, "M1"), "M1");
      // A mixed-case true still counts as true and leaves the text unwrapped.
      fld(b, slot).value = "tRue";
      generators().at(type)(b);
      EXPECT_EQ(g.code(), plain) << type;
    }
    {
      gen_fixture g;
      ust_block* b = mathfx::read_block(g, any_block(type, "M1"), "M1");
      mathfx::producers p;
      p.link(fld(b, slot), "mr_b[7]");
      generators().at(type)(b);
      EXPECT_EQ(g.code(), "if (mr_b[7] == TRUE)  {\n" + plain + "}\n") << type;
      // The wrapper adds no declarations.
      EXPECT_EQ(g.file("tmp_ram.c") + g.file("tmp_hdr.h"), plain_decls) << type;
    }
    for (int dummies : {0, 1}) {
      gen_fixture g;
      ust_block* b = mathfx::read_block(g, any_block(type, "M1"), "M1");
      fld(b, slot).value = "FALSE";
      // Clears whatever reading the block wrote, so all_files sees only the generator's output.
      g.clear();
      // With dummies on, a constant FALSE must end with exit code 2 and print the EQEL error. With
      // dummies off, the expected code is -1 and the output is empty.
      ram_opt_dummies = dummies;
      testing::internal::CaptureStdout();
      const auto& generate = generators().at(type);
      int code = gen_fixture::exit_code_of([&] { generate(b); });
      std::string out = testing::internal::GetCapturedStdout();
      // Reset right away, so the following generations in this test start with dummies off.
      ram_opt_dummies = 0;
      EXPECT_EQ(all_files(g), "") << type;
      if (dummies) {
        EXPECT_EQ(code, 2) << type;
        // rfind from position 0 tests that the output begins with the message.
        EXPECT_EQ(out.rfind("Error on block: M1.  Do not use B_ENABLE constant FALSE with EQEL.\n", 0), 0u) << out;
      } else {
        EXPECT_EQ(code, -1) << type;
        EXPECT_EQ(out, "") << type;
      }
    }
  }
}

// Every type, linked inputs or constants, compiles in all four platform
// states with the stand-in runtime.
TEST(MathCompile, EveryTypeOnEveryTarget) {
  mathfx::run_switches sw;
  struct state {
    bool zeph, sim;
  } states[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& s : states) {
    gen_fixture g;
    std::string app;
    int n = 0;
    for (const auto& type : mathfx::all_types()) app += any_block(type, "M" + std::to_string(++n));
    g.read(app);
    pf_zeph = s.zeph;
    simulate_mode = s.sim;
    n = 0;
    for (const auto& type : mathfx::all_types()) {
      ust_block* b = g.block("M" + std::to_string(++n));
      // Each block's storage starts ten indices after the previous one.
      give_storage(b, 10 * n);
      // Marks each type in the code text, so a compile error can be traced to its block.
      f_code->print("   /* %s */\n", type.c_str());
      EXPECT_TRUE(math_block_codegen(type, b));
    }
    EXPECT_EQ(g.compile_check(), "") << s.zeph << s.sim;
    // Clears the switches between states, since every state reads the same globals.
    mathfx::run_switches::clear();
  }
}
