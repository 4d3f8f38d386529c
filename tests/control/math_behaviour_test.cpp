// The generated task code of a few math blocks, compiled with a host
// version of the runtime's REAL macros and run: the outputs it computes.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "math_fixture.h"

namespace {

using mathfx::block;
using mathfx::give_storage;
using mathfx::rpt;

// The host's runtime: REAL is a float, as on the controller; the real
// constants are their values.
std::string host_prelude() {
  // Float REAL macros plus the names the generated code expects (_errno, _finite, disable/restore,
  // AllRgExecutedwMMM). The storage arrays hold 1000 entries each, well past the indices 100 to
  // 210 given below.
  std::string c =
      "#include <math.h>\n#include <stdio.h>\n"
      "typedef float REAL; typedef int INTEGER; typedef unsigned char VLBOOLEAN;\n"
      "#define TRUE 1\n#define FALSE 0\n"
      "#define REAL_ADD(a, b) ((REAL)((a) + (b)))\n#define REAL_SUB(a, b) ((REAL)((a) - (b)))\n"
      "#define REAL_MUL(a, b) ((REAL)((a) * (b)))\n#define REAL_DIV(a, b) ((REAL)((a) / (b)))\n"
      "#define REAL_NEG(a) ((REAL)(-(a)))\n#define REAL_LES(a, b) ((a) < (b))\n#define REAL_LEQ(a, b) ((a) <= (b))\n"
      "#define REAL_GTR(a, b) ((a) > (b))\n#define REAL_GEQ(a, b) ((a) >= (b))\n#define REAL_NEQ(a, b) ((a) != (b))\n"
      "#define REAL_FLOAT(i) ((REAL)(i))\n"
      "int _errno; int _finite(double x) { return isfinite(x); }\n"
      "void disable(int* ps) { *ps = 0; } void restore(int ps) { (void)ps; }\n"
      "VLBOOLEAN AllRgExecutedwMMM = TRUE;\n"
      "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000];\n";
  for (const auto& n : rc_table()) {
    char line[200];
    // %.9g prints enough significant digits for each float constant to read back as the same
    // value.
    std::snprintf(line, sizeof line, "#define %s ((REAL)%.9g)\n", n.name.c_str(), n.value);
    c += line;
  }
  return c;
}

// Compiles the program and runs it; its output lines "name value".
std::map<std::string, double> run_program(const std::string& program) {
  e2e::workdir w;
  w.write("prog.c", program);
  // Compiler messages go to cc.out and program output to run.out. A failure of either step makes
  // the shell status non-zero.
  std::string cmd = "cd " + e2e::quote(w.path().string()) +
                    " && cc -std=gnu99 -Wall -Wno-unused -o prog prog.c -lm > cc.out 2>&1 && ./prog > run.out";
  std::map<std::string, double> values;
  if (std::system(cmd.c_str()) != 0) {
    // Reports the compiler output with the full source and returns an empty map, so every value
    // check below also fails.
    ADD_FAILURE() << w.read("cc.out") << "\n--- prog.c ---\n" << program;
    return values;
  }
  for (const auto& line : w.lines("run.out")) {
    char name[64];
    double v;
    // Lines without a name and a number are skipped, names are cut at 63 characters, and a
    // repeated name keeps its last value.
    if (std::sscanf(line.c_str(), "%63s %lf", name, &v) == 2) values[name] = v;
  }
  return values;
}

}  // namespace

TEST(MathBehaviour, ComputedOutputs) {
  mathfx::run_switches sw;
  gen_fixture g;
  // Every constant is zero except ADD1's third instance (2.5), which stays a constant because only
  // the first two instances are linked below.
  g.read(block("ADD", "ADD1", 4, "\"10\"\nTRUE\n" + rpt({"0.0", "0.0", "2.5"})) +
         block("DIVIDE", "DIVNEG", 5, "\"10\"\nTRUE\n0.0\n0.0\n") +
         block("DIVIDE", "DIVZERO", 5, "\"10\"\nTRUE\n0.0\n0.0\n") +
         block("DIVIDE", "DIV", 5, "\"10\"\nTRUE\n0.0\n0.0\n") +
         block("I_DIVIDE", "IDIVM1", 6, "\"10\"\nTRUE\n0\n0\n") +
         block("I_DIVIDE", "IDIV", 6, "\"10\"\nTRUE\n0\n0\n") +
         block("SQRT", "SQRTNEG", 4, "\"10\"\nTRUE\n0.0\n") + block("SQRT", "SQRT", 4, "\"10\"\nTRUE\n0.0\n") +
         block("XOR", "XOR1", 4, "\"10\"\nFALSE\nFALSE\n") + block("XOR", "XOR2", 4, "\"10\"\nFALSE\nFALSE\n") +
         block("RUNNING_AVG", "AVG", 12, "\"10\"\nTRUE\nFALSE\n0.0\n0.0\n4\n1\n"));
  mathfx::producers p;
  // Inputs: mr_r[1..] and mr_i[1..] and mr_b[1..], set by main.
  auto in = [&](const char* blk, int slot, const char* storage) { p.link(fld(g.block(blk), slot), storage); };
  // Blocks get storage 100, 110, … 200, ten indices apart, so no block's records overlap
  // another's.
  int next = 100;
  for (const char* name : {"ADD1", "DIVNEG", "DIVZERO", "DIV", "IDIVM1", "IDIV", "SQRTNEG", "SQRT", "XOR1", "XOR2",
                           "AVG"}) {
    give_storage(g.block(name), next);
    next += 10;
  }
  auto& add_in = fld(g.block("ADD1"), 3).sub;
  p.link(add_in[0], "mr_r[1]");
  p.link(add_in[1], "mr_r[2]");
  // DIVNEG computes -3 / 0 and DIVZERO computes 0 / 0. Both take the zero-divisor branch, where
  // the sign test sends a negative dividend to -1e34 and zero to +1e34.
  in("DIVNEG", 2, "mr_r[3]");
  in("DIVNEG", 3, "mr_r[4]");
  in("DIVZERO", 2, "mr_r[4]");
  in("DIVZERO", 3, "mr_r[4]");
  in("DIV", 2, "mr_r[1]");
  in("DIV", 3, "mr_r[2]");
  // 7 / -1 takes the -1 branch, giving -7 remainder 0. -17 / 5 truncates toward zero, giving -3
  // remainder -2.
  in("IDIVM1", 2, "mr_i[1]");
  in("IDIVM1", 3, "mr_i[2]");
  in("IDIV", 2, "mr_i[3]");
  in("IDIV", 3, "mr_i[4]");
  // sqrt of -3 fails the positive test and yields 0.
  in("SQRTNEG", 2, "mr_r[3]");
  in("SQRT", 2, "mr_r[5]");
  // XOR1 is TRUE with FALSE and gives 1. XOR2 is TRUE with TRUE and gives 0.
  in("XOR1", 1, "mr_b[1]");
  in("XOR1", 2, "mr_b[2]");
  in("XOR2", 1, "mr_b[1]");
  in("XOR2", 2, "mr_b[3]");
  in("AVG", 4, "mr_r[6]");
  for (const char* name : {"ADD1", "DIVNEG", "DIVZERO", "DIV", "IDIVM1", "IDIV", "SQRTNEG", "SQRT", "XOR1", "XOR2",
                           "AVG"}) {
    ust_block* b = g.block(name);
    ASSERT_TRUE(math_block_codegen(b->type(), b));
  }
  // The storage text given to an output record, used as the expression printf reads.
  auto out = [&](const char* blk, int slot) { return fld(g.block(blk), slot).value; };
  // The task body declares the temporaries and the ps variable so that the generated code can use
  // them.
  std::string program = host_prelude() + g.file("tmp_hdr.h") + g.file("tmp_ram.c") +
                        "void task(void) {\n REAL tr1, tr2, tr3, tr4, tr5; INTEGER ti1, ti2, ti3, ti4, ti5, ti6, ti7;\n"
                        " VLBOOLEAN tb1, tb2, tb3, tb4, tb5; int ps;\n" +
                        g.code() + "}\n";
  program +=
      "int main(void) {\n"
      "  int cycle;\n"
      "  mr_r[1] = 1.25f; mr_r[2] = -0.5f; mr_r[3] = -3.0f; mr_r[4] = 0.0f; mr_r[5] = 9.0f;\n"
      "  mr_i[1] = 7; mr_i[2] = -1; mr_i[3] = -17; mr_i[4] = 5;\n"
      "  mr_b[1] = TRUE; mr_b[2] = FALSE; mr_b[3] = TRUE;\n"
      "  /* the running average is fed 0, 1, ... 6 in seven cycles */\n"
      "  for (cycle = 1; cycle <= 7; cycle++) { mr_r[6] = (REAL)(cycle - 1); task(); }\n";
  auto print = [&](const char* label, const std::string& storage, bool integer) {
    // Integer outputs are cast to int before widening to double, so boolean storage prints as 0 or
    // 1.
    program += std::string("  printf(\"") + label + " %.9g\\n\", (double)" + (integer ? "(int)" : "") + storage + ");\n";
  };
  print("add", out("ADD1", 1), false);
  print("divneg", out("DIVNEG", 4), false);
  print("divzero", out("DIVZERO", 4), false);
  print("div", out("DIV", 4), false);
  print("idivm1_q", out("IDIVM1", 4), true);
  print("idivm1_r", out("IDIVM1", 5), true);
  print("idiv_q", out("IDIV", 4), true);
  print("idiv_r", out("IDIV", 5), true);
  print("sqrtneg", out("SQRTNEG", 3), false);
  print("sqrt", out("SQRT", 3), false);
  print("xor1", out("XOR1", 3), true);
  print("xor2", out("XOR2", 3), true);
  print("avg", out("AVG", 1), false);
  program += "  return 0;\n}\n";

  auto v = run_program(program);
  // 1.25 - 0.5 + 2.5 = 3.25, which a float holds exactly, so the double comparison is exact.
  EXPECT_DOUBLE_EQ(v["add"], 1.25 - 0.5 + 2.5);
  EXPECT_FLOAT_EQ(static_cast<float>(v["divneg"]), -1.0e34f);
  EXPECT_FLOAT_EQ(static_cast<float>(v["divzero"]), 1.0e34f);
  EXPECT_DOUBLE_EQ(v["div"], -2.5);
  EXPECT_EQ(v["idivm1_q"], -7);
  EXPECT_EQ(v["idivm1_r"], 0);
  EXPECT_EQ(v["idiv_q"], -3);
  EXPECT_EQ(v["idiv_r"], -2);
  EXPECT_EQ(v["sqrtneg"], 0);
  EXPECT_DOUBLE_EQ(v["sqrt"], 3.0);
  EXPECT_EQ(v["xor1"], 1);
  EXPECT_EQ(v["xor2"], 0);
  // Cycle 1 fills the window with the reset value 0; cycles 2 to 7 store
  // 1 ... 6 as a ring of 4: the mean of 3, 4, 5, 6.
  EXPECT_DOUBLE_EQ(v["avg"], 4.5);
  // There are thirteen printf lines, so a smaller map means a line was missing or unreadable.
  EXPECT_EQ(v.size(), 13u);
}
