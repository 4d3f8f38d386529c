/*
 * Checks the code generated by the naming, conversion, switch, compare, monitor, deadband,
 * Boolean-function, IP-address and I_TO_NAN blocks, using the same read, wire, gen and compare
 * pattern. Beyond the text itself it checks several side effects: per-rate-group stack-word counts
 * in rg_stack_words, model texts rewritten by B_FUNCTION, and error exits with their console
 * messages. It also checks that the I_TO_NAN password prompt is read from standard input once per
 * run. Global flags such as ram_opt_dummies, simulate_mode and the prompt state are set inside
 * tests and restored at the end. The last test runs the generated code.
 */
#include <gtest/gtest.h>

#include "blocks/naming.h"
#include "core/coder.h"
#include "core/rc.h"
#include "core/rategroups.h"
#include "core/sysinfo.h"
#include "value_blocks_fixture.h"

using vbt::block;
using vbt::gen;
using vbt::group;

namespace {
const std::string rg10 = "\"10\"";
}

// Each NAME block copies one constant input to its output. Booleans and integers go in as written,
// strings are quoted into strcpy, and a time constant is split into sec and Usec.
TEST(NamingBlocks, NamesCopyTheirInput) {
  struct {
    const char* type;
    const char* in;
    const char* out;
    const char* code;
  } cases[] = {
      {"B_NAME", "TRUE", "mr_b[1]", "mr_b[1] = TRUE;\n"},
      {"I_NAME", "42", "mr_i[1]", "mr_i[1] = 42;\n"},
      {"S_NAME", "Hello", "mr_c[1]", "strcpy(mr_c[1],\"Hello\");\n"},
      {"T_NAME", "61.5", "mr_t[1]", "   mr_t[1].sec = 61;\n   mr_t[1].Usec = 500000;\n"},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block(c.type, "N1", {rg10, c.in}));
    ust_block* b = g.block("N1");
    fld(b, 1).value = c.out;
    if (std::string(c.type) == "T_NAME") fld(b, 2).value = "     61500";  // milliseconds, as read
    gen(b);
    EXPECT_EQ(g.code(), c.code) << c.type;
    EXPECT_EQ(g.compile_check(), "") << c.type;
  }
  // Linked inputs: a real copied as it is, a time member by member.
  gen_fixture g;
  // The second half links both inputs instead of using constants.
  g.read(block("A_NAME", "N1", {rg10, ""}) + block("T_NAME", "N2", {rg10, ""}));
  vbt::feeds f;
  ust_block* a = g.block("N1");
  ust_block* t = g.block("N2");
  fld(a, 1).value = "mr_r[1]";
  f.link(fld(a, 2), "mr_r[2]");
  fld(t, 1).value = "mr_t[1]";
  f.link(fld(t, 2), "mr_t[2]");
  gen(a);
  gen(t);
  EXPECT_EQ(g.code(), "mr_r[1] = mr_r[2];\n   mr_t[1].sec = mr_t[2].sec;\n   mr_t[1].Usec = mr_t[2].Usec;\n");
  EXPECT_EQ(g.compile_check(), "");
}

// Each conversion instance is an (input, output) pair. F_TO_C emits 5/9 * (F - 32) and C_TO_F
// emits 32 + C * 1.8, with every constant going through rclookup. g.clear between blocks keeps
// each expectation to a single block.
TEST(NamingBlocks, ConversionsWriteEachInstance) {
  gen_fixture g;
  g.read(block("F_TO_C", "F1", {rg10, "TRUE", group({{"212.0"}, {""}, {""}})}) +
         block("C_TO_F", "C1", {rg10, "TRUE", group({{"100.0"}})}) +
         block("A_TO_INT", "A1", {rg10, "TRUE", group({{"2.5"}})}) +
         block("B_TO_INT", "B1", {rg10, "TRUE", group({{"TRUE"}})}) +
         block("I_TO_AN", "I1", {rg10, "TRUE", group({{"7"}})}));
  vbt::feeds f;
  ust_block* fc = g.block("F1");
  ust_fld& rpt = fld(fc, 2);
  // ASSERT stops the test here if the group does not have three instances, since sub[4] below
  // would then not exist.
  ASSERT_EQ(instances(rpt, 2), 3);
  f.link(rpt.sub[2], "mr_r[12]");
  f.link(rpt.sub[4], "mr_r[14]");
  for (int i = 0; i < 3; ++i) rpt.sub[static_cast<size_t>(2 * i + 1)].value = "mr_r[" + std::to_string(21 + i) + "]";
  gen(fc);
  const std::string k59 = rclookup(5.0 / 9.0), k32 = rclookup(32.0), k18 = rclookup(1.8);
  EXPECT_EQ(g.code(), "mr_r[21] = REAL_MUL(" + k59 + ",\n     REAL_SUB(" + rclookup(212.0) + "," + k32 +
                          "));\nmr_r[22] = REAL_MUL(" + k59 + ",\n     REAL_SUB(mr_r[12]," + k32 +
                          "));\nmr_r[23] = REAL_MUL(" + k59 + ",\n     REAL_SUB(mr_r[14]," + k32 + "));\n");

  g.clear();
  ust_block* cf = g.block("C1");
  fld(cf, 2).sub[1].value = "mr_r[30]";
  gen(cf);
  EXPECT_EQ(g.code(), "mr_r[30] = REAL_ADD(" + k32 + ",\n     REAL_MUL(" + rclookup(100.0) + "," + k18 + "));\n");

  g.clear();
  ust_block* ai = g.block("A1");
  fld(ai, 2).sub[0].value = "mr_i[3]";
  gen(ai);
  const std::string k25 = rclookup(2.5);
  // The real is tested against MININT and MAXINT before REAL_TRUNC, so out-of-range values
  // saturate instead of being truncated.
  EXPECT_EQ(g.code(), "if(REAL_LEQ(" + k25 + ",REAL_FLOAT((int)MININT)))\n   mr_i[3] = MININT;\nelse if(REAL_GEQ(" + k25 +
                          ",REAL_FLOAT((int)MAXINT)))\n   mr_i[3] = MAXINT;\nelse mr_i[3] = REAL_TRUNC(" + k25 + ");\n");

  g.clear();
  ust_block* bi = g.block("B1");
  fld(bi, 2).sub[1].value = "mr_i[4]";
  ust_block* ia = g.block("I1");
  fld(ia, 2).sub[0].value = "mr_r[5]";
  gen(bi);
  gen(ia);
  EXPECT_EQ(g.code(), "mr_i[4] = (int) TRUE;\nmr_r[5] = REAL_FLOAT(7);\n");

  g.clear();
  // All five blocks are regenerated together, so one compile covers all of them.
  for (const char* n : {"F1", "C1", "A1", "B1", "I1"}) gen(g.block(n));
  EXPECT_EQ(g.compile_check(), "");
}

// Field 1 of I_TO_AN is its enable, and linking it wraps the body in an if. The second part uses
// constant FALSE enables, spelled "FALSE" and "False". With ram_opt_dummies 0 they write nothing
// and add no stack words. With dummies on, each exits with code 2 and the EQEL message.
TEST(NamingBlocks, EnableWrapperOfTheConversions) {
  gen_fixture g;
  g.read(block("I_TO_AN", "I1", {rg10, "TRUE", group({{"7"}})}) +
         block("A_DEADBAND", "D1", {rg10, "FALSE", "1.0", "", "0.5"}) +
         block("B_FUNCTION", "F1", {rg10, "False", group({{"TRUE", "a"}}), group({{"a"}})}));
  vbt::feeds f;
  ust_block* b = g.block("I1");
  fld(b, 2).sub[0].value = "mr_r[5]";
  f.link(fld(b, 1), "mr_b[9]");
  gen(b);
  EXPECT_EQ(g.code(), "if (mr_b[9] == TRUE)  {\nmr_r[5] = REAL_FLOAT(7);\n}\n");

  // A constant FALSE: no code at all, or the EQEL error with dummies.
  g.clear();
  ram_opt_dummies = 0;
  rg_stack_words[block_rg(g.block("F1"))] = 0;
  gen(g.block("D1"));
  gen(g.block("F1"));
  EXPECT_EQ(g.code(), "");
  EXPECT_EQ(rg_stack_words[block_rg(g.block("F1"))], 0);
  ram_opt_dummies = 1;
  for (const char* n : {"D1", "F1"}) {
    int code = 0;
    std::string out = vbt::console_of([&] { code = gen_fixture::exit_code_of([&] { gen(g.block(n)); }); });
    EXPECT_EQ(code, 2) << n;
    // rfind with start 0 returning 0 means the output begins with this message.
    EXPECT_EQ(out.rfind(std::string("Error on block: ") + n + ".  Do not use B_ENABLE constant FALSE with EQEL.\n", 0), 0u)
        << out;
  }
  ram_opt_dummies = 0;
}

// Field 3 is taken when the control is false and field 4 when it is true. A constant control
// resolves at generation time: "true" in lower case selects IN_2, while "maybe" and "FALSE" select
// IN_1. A linked control is tested as a bare Boolean for A_SW and B_SW, and with == TRUE for the
// other types.
TEST(NamingBlocks, SwitchesResolveAConstantControl) {
  struct {
    const char* type;
    const char* ctrl;  // "" = linked to mr_b[9]
    const char* code;
  } cases[] = {
      {"I_SW", "true", "   mr_i[1] = 2;\n"},
      {"I_SW", "FALSE", "   mr_i[1] = 1;\n"},
      {"I_SW", "maybe", "   mr_i[1] = 1;\n"},
      {"I_SW", "", "if (mr_b[9] == TRUE)\n   mr_i[1] = 2;\nelse\n   mr_i[1] = 1;\n"},
      {"A_SW", "", "if (mr_b[9])\n   mr_r[1] = mr_r[3];\nelse\n   mr_r[1] = mr_r[2];\n"},
      {"B_SW", "", "if (mr_b[9])\n   mr_b[1] = mr_b[3];\nelse\n   mr_b[1] = mr_b[2];\n"},
      {"B_SW", "TRUE", "   mr_b[1] = mr_b[3];\n"},
      {"S_SW", "", "if (mr_b[9] == TRUE)\n   strcpy(mr_c[1],mr_c[3]);\nelse\n   strcpy(mr_c[1],mr_c[2]);\n"},
      {"S_SW", "FALSE", "   strcpy(mr_c[1],mr_c[2]);\n"},
      {"T_SW", "",
       "if (mr_b[9] == TRUE)\n   {\n   mr_t[1].sec = mr_t[3].sec;\n   mr_t[1].Usec = mr_t[3].Usec;\n   }\nelse\n"
       "   {\n   mr_t[1].sec = mr_t[2].sec;\n   mr_t[1].Usec = mr_t[2].Usec;\n   }\n"},
      {"T_SW", "TRUE", "   {\n   mr_t[1].sec = mr_t[3].sec;\n   mr_t[1].Usec = mr_t[3].Usec;\n   }\n"},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    std::string type = c.type;
    bool integer = type == "I_SW";
    // *c.ctrl is zero for an empty control, which is then linked below. Only I_SW gets the
    // constant inputs 1 and 2.
    g.read(block(c.type, "S1", {rg10, *c.ctrl ? c.ctrl : "", integer ? "1" : "", integer ? "2" : ""}));
    ust_block* b = g.block("S1");
    vbt::feeds f;
    const char* arr = type == "A_SW" ? "mr_r" : type == "B_SW" ? "mr_b" : type == "S_SW" ? "mr_c" : type == "T_SW" ? "mr_t" : "mr_i";
    fld(b, 1).value = std::string(arr) + "[1]";
    if (!*c.ctrl) f.link(fld(b, 2), "mr_b[9]");
    if (!integer) {
      f.link(fld(b, 3), std::string(arr) + "[2]");
      f.link(fld(b, 4), std::string(arr) + "[3]");
    }
    gen(b);
    EXPECT_EQ(g.code(), c.code) << c.type << " " << c.ctrl;
    EXPECT_EQ(g.compile_check(), "") << c.type;
  }
}

// Both time constants are millisecond texts, so 1500 and 61500 are split into seconds and
// microseconds in each branch.
TEST(NamingBlocks, TimeSwitchWithConstantInputs) {
  gen_fixture g;
  g.read(block("T_SW", "S1", {rg10, "", "", ""}));
  ust_block* b = g.block("S1");
  fld(b, 3).value = "      1500";
  fld(b, 4).value = "     61500";
  vbt::feeds f;
  fld(b, 1).value = "mr_t[1]";
  f.link(fld(b, 2), "mr_b[9]");
  gen(b);
  EXPECT_EQ(g.code(),
            "if (mr_b[9] == TRUE)\n   {\n   mr_t[1].sec = 61;\n   mr_t[1].Usec = 500000;\n   }\nelse\n"
            "   {\n   mr_t[1].sec = 1;\n   mr_t[1].Usec = 500000;\n   }\n");
  EXPECT_EQ(g.compile_check(), "");
}

// A reverse switch drives two outputs and swaps which input each gets when the control is false.
// Mixed-case "True" is accepted as a constant. The A_SW_REV case checks constant real inputs going
// through rclookup.
TEST(NamingBlocks, ReverseSwitches) {
  struct {
    const char* ctrl;
    const char* code;
  } cases[] = {
      {"", "if (mr_b[9])\n{\n   mr_b[4] = mr_b[2];\n   mr_b[5] = mr_b[3];\n}\nelse\n{\n   mr_b[4] = mr_b[3];\n"
           "   mr_b[5] = mr_b[2];\n}\n"},
      {"True", "   mr_b[4] = mr_b[2];\n   mr_b[5] = mr_b[3];\n"},
      {"FALSE", "   mr_b[4] = mr_b[3];\n   mr_b[5] = mr_b[2];\n"},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block("B_SW_REV", "R1", {rg10, c.ctrl, "", ""}));
    ust_block* b = g.block("R1");
    vbt::feeds f;
    if (!*c.ctrl) f.link(fld(b, 1), "mr_b[9]");
    f.link(fld(b, 2), "mr_b[2]");
    f.link(fld(b, 3), "mr_b[3]");
    fld(b, 4).value = "mr_b[4]";
    fld(b, 5).value = "mr_b[5]";
    gen(b);
    EXPECT_EQ(g.code(), c.code) << c.ctrl;
    EXPECT_EQ(g.compile_check(), "");
  }
  gen_fixture g;
  g.read(block("A_SW_REV", "R1", {rg10, "TRUE", "0.0", "1.0"}));
  ust_block* b = g.block("R1");
  fld(b, 4).value = "mr_r[4]";
  fld(b, 5).value = "mr_r[5]";
  gen(b);
  EXPECT_EQ(g.code(), "   mr_r[4] = " + rclookup(0.0) + ";\n   mr_r[5] = " + rclookup(1.0) + ";\n");
}

// I_COMPARE sets exactly one of three outputs: field 3 for greater, field 2 for less, field 1 for
// equal. S_COMPARE sets its output only when strcmp finds equal texts.
TEST(NamingBlocks, IntegerAndStringCompares) {
  gen_fixture g;
  g.read(block("I_COMPARE", "C1", {rg10, "", "5"}) + block("S_COMPARE", "C2", {rg10, "", "abc"}));
  vbt::feeds f;
  ust_block* ic = g.block("C1");
  fld(ic, 1).value = "mr_b[1]";
  fld(ic, 2).value = "mr_b[2]";
  fld(ic, 3).value = "mr_b[3]";
  f.link(fld(ic, 4), "mr_i[4]");
  ust_block* sc = g.block("C2");
  fld(sc, 1).value = "mr_b[5]";
  f.link(fld(sc, 2), "mr_c[6]");
  gen(ic);
  gen(sc);
  EXPECT_EQ(g.code(),
            "if (mr_i[4] > 5)\n   {\n   mr_b[3] = TRUE;\n   mr_b[2] = FALSE;\n   mr_b[1] = FALSE;\n   }\n"
            "else if (mr_i[4] < 5)\n   {\n   mr_b[3] = FALSE;\n   mr_b[2] = TRUE;\n   mr_b[1] = FALSE;\n   }\n"
            "else\n   {\n   mr_b[3] = FALSE;\n   mr_b[2] = FALSE;\n   mr_b[1] = TRUE;\n   }\n"
            "if (strcmp(mr_c[6],\"abc\") == 0)\n   mr_b[5] = TRUE;\nelse\n   mr_b[5] = FALSE;\n");
  EXPECT_EQ(g.compile_check(), "");
}

// Positive hysteresis switches on at IN_2+H and off below IN_2. Negative hysteresis switches on at
// IN_2 and off below IN_2+H. Between the two the output is left as it was. A separate equality
// output mr_b[2] follows each form.
TEST(NamingBlocks, AnalogCompareHysteresisForms) {
  const std::string on = "      {\n      mr_b[1] = TRUE;\n      }\n";
  const std::string off = "      {\n      mr_b[1] = FALSE;\n      }\n";
  const std::string equal = "if (REAL_EQU(mr_r[3],%IN2%) == TRUE)\n   mr_b[2] = TRUE;\nelse\n   mr_b[2] = FALSE;\n";
  struct {
    const char* in2;     // "" = linked to mr_r[4]
    const char* hyster;  // "" = linked to mr_r[5]
    std::string body;    // %IN2% and %H% stand for the texts of IN_2 and HYSTER
  } cases[] = {
      // Both constant: the switch-on threshold folded into one constant.
      {"2.0", "0.5", "   if (REAL_GEQ(mr_r[3],%SUM%))\n" + on + "   else if (REAL_LES(mr_r[3],%IN2%))\n" + off},
      // Linked IN_2 and no hysteresis: the plain test.
      {"", "0.0", "   if (REAL_GEQ(mr_r[3],%IN2%))\n" + on + "   else if (REAL_LES(mr_r[3],%IN2%))\n" + off},
      {"", "0.5",
       "   if (REAL_GEQ(mr_r[3],\n       REAL_ADD(%IN2%,%H%)))\n" + on + "   else if (REAL_LES(mr_r[3],%IN2%))\n" + off},
      // A negative band lies below IN_2.
      {"", "-0.5",
       "   if (REAL_GEQ(mr_r[3],%IN2%))\n" + on + "   else if (REAL_LES(mr_r[3],\n            REAL_ADD(%IN2%,%H%)))\n" +
           off},
      {"2.0", "-0.5", "   if (REAL_GEQ(mr_r[3],%IN2%))\n" + on + "   else if (REAL_LES(mr_r[3],%SUM%))\n" + off},
      // Sign known only at run time: both branches.
      {"", "",
       "if (REAL_GEQ(%H%,%ZERO%))\n   {\n   if (REAL_GEQ(mr_r[3],\n       REAL_ADD(%IN2%,%H%)))\n" + on +
           "   else if (REAL_LES(mr_r[3],%IN2%))\n" + off + "   }\nelse\n   {\n   if (REAL_GEQ(mr_r[3],%IN2%))\n" + on +
           "   else if (REAL_LES(mr_r[3],\n            REAL_ADD(%IN2%,%H%)))\n" + off + "   }\n"},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block("A_COMPARE", "C1", {rg10, "", c.in2, c.hyster}));
    ust_block* b = g.block("C1");
    vbt::feeds f;
    fld(b, 1).value = "mr_b[1]";
    fld(b, 2).value = "mr_b[2]";
    f.link(fld(b, 3), "mr_r[3]");
    if (!*c.in2) f.link(fld(b, 4), "mr_r[4]");
    if (!*c.hyster) f.link(fld(b, 5), "mr_r[5]");
    // The field texts are read after linking, so the expectation prints exactly what the generator
    // sees.
    std::string in2 = fld(b, 4).value, h = fld(b, 5).value;
    // The sum is folded only when IN_2 is constant: 2.0 with 0.5 gives rclookup(2.5), and 2.0 with
    // -0.5 gives rclookup(1.5).
    std::string sum = *c.in2 ? rclookup(rc_value(in2) + rc_value(h)) : "";
    std::string want = c.body + equal;
    auto put = [&](const std::string& key, const std::string& text) {
      for (size_t at; (at = want.find(key)) != std::string::npos;) want.replace(at, key.size(), text);
    };
    put("%IN2%", in2);
    put("%H%", h);
    put("%SUM%", sum);
    put("%ZERO%", rclookup(0.0));
    gen(b);
    EXPECT_EQ(g.code(), want) << c.in2 << " / " << c.hyster;
    EXPECT_EQ(g.compile_check(), "") << c.in2 << " / " << c.hyster;
  }
  // HYSTER 0.5 with IN_2 2.0 switches on at the single constant 2.5.
  gen_fixture g;
  // With IN_1 also constant 1.0, the folded 2.5 threshold is still emitted as one constant.
  g.read(block("A_COMPARE", "C1", {rg10, "1.0", "2.0", "0.5"}));
  gen(g.block("C1"));
  EXPECT_NE(g.code().find("   if (REAL_GEQ(" + rclookup(1.0) + "," + rclookup(2.5) + "))\n"), std::string::npos);
}

// The monitor runs under the enable in mr_b[2]. A true reset in mr_b[9] clears both flags and
// reloads the max and min trackers from the input. Otherwise mr_r[5] tracks the maximum and
// mr_r[8] the minimum, and the flags latch once the limits 90 and 10 are reached. The deadband
// output is mr_r[13] clamped into mr_r[12] plus or minus 0.5; for example, centre 2 and input 3
// give 2.5.
TEST(NamingBlocks, MonitorAndDeadband) {
  gen_fixture g;
  g.read(block("A_MONITOR", "M1", {rg10, "", "", "90.0", "10.0", ""}) +
         block("A_DEADBAND", "D1", {rg10, "TRUE", "", "", "0.5"}));
  vbt::feeds f;
  ust_block* m = g.block("M1");
  f.link(fld(m, 1), "mr_r[1]");
  f.link(fld(m, 2), "mr_b[2]");
  fld(m, 4).value = "mr_b[4]";
  fld(m, 5).value = "mr_r[5]";
  fld(m, 7).value = "mr_b[7]";
  fld(m, 8).value = "mr_r[8]";
  f.link(fld(m, 9), "mr_b[9]");
  gen(m);
  const std::string hi = rclookup(90.0), lo = rclookup(10.0);
  EXPECT_EQ(g.code(), "if (mr_b[2] == TRUE)  {\n"
                      "if (mr_b[9])\n   {\n   mr_b[4] = FALSE;\n   mr_b[7] = FALSE;\n   mr_r[5] = mr_r[1];\n"
                      "   mr_r[8] = mr_r[1];\n   }\nelse\n   {\n   if(REAL_GTR(mr_r[1], mr_r[5]))\n      mr_r[5] = mr_r[1];\n"
                      "   if(REAL_GEQ(mr_r[5], " + hi + "))\n      mr_b[4] = TRUE;\n"
                      "   if(REAL_LES(mr_r[1], mr_r[8]))\n      mr_r[8] = mr_r[1];\n"
                      "   if(REAL_LEQ(mr_r[8], " + lo + "))\n      mr_b[7] = TRUE;\n   }\n}\n");
  g.clear();
  ust_block* d = g.block("D1");
  fld(d, 1).value = "mr_r[11]";
  f.link(fld(d, 3), "mr_r[12]");
  f.link(fld(d, 4), "mr_r[13]");
  gen(d);
  EXPECT_EQ(g.code(), "tr1 = REAL_ADD(mr_r[12]," + rclookup(0.5) + ");\nif (REAL_LES(mr_r[13],tr1))\n  tr1 = mr_r[13];\n"
                      "tr2 = REAL_SUB(mr_r[12]," + rclookup(0.5) + ");\nif (REAL_GTR(tr2,tr1))\n  tr1 = tr2;\n"
                      "mr_r[11] = tr1;\n");
  // Both blocks are regenerated so the single compile check covers them together.
  g.clear();
  gen(m);
  gen(d);
  EXPECT_EQ(g.compile_check(), "");
}

// Names are lower-cased, stripped of quotes and padded with spaces, then declared as local
// VLBOOLEANs. Each is assigned from its link or constant, and the expression lines are joined
// after that. Each declared name adds one stack word to the block's rate group, so F1 brings the
// count to 3 and F2 to 4. The counter is global and is reset at the end.
TEST(NamingBlocks, BooleanFunctionDeclaresItsNamesAndCountsStackWords) {
  gen_fixture g;
  g.read(block("B_FUNCTION", "F1", {rg10, "TRUE", group({{"", "Pump"}, {"", "\"Valve\""}, {"FALSE", "Mode"}}),
                                    group({{"(Pump && !Valve) ||"}, {"MODE"}})}) +
         block("B_FUNCTION", "F2", {rg10, "", group({{"", "A"}}), group({{"!a"}})}));
  vbt::feeds f;
  ust_block* b = g.block("F1");
  fld(b, 1).value = "mr_b[1]";
  f.link(fld(b, 3).sub[0], "mr_b[2]");
  f.link(fld(b, 3).sub[2], "mr_b[3]");
  int rg = block_rg(b);
  EXPECT_EQ(rg, rate_group_index("\"10\""));
  rg_stack_words[rg] = 0;
  gen(b);
  EXPECT_EQ(rg_stack_words[rg], 3);
  EXPECT_EQ(g.code(), "   {\n   VLBOOLEAN  pump , valve , mode ;\n   pump  = mr_b[2];\n   valve  = mr_b[3];\n"
                      "   mode  = FALSE;\n   mr_b[1] =  (pump && !valve) || \n             mode ;\n   }\n");
  // The model keeps the rewritten texts.
  EXPECT_EQ(fld(b, 3).sub[1].value, " pump ");
  EXPECT_EQ(fld(b, 4).sub[1].value, " mode ");

  ust_block* b2 = g.block("F2");
  fld(b2, 1).value = "mr_b[4]";
  f.link(fld(b2, 2), "mr_b[5]");
  f.link(fld(b2, 3).sub[0], "mr_b[6]");
  g.clear();
  gen(b2);
  EXPECT_EQ(rg_stack_words[rg], 4);
  EXPECT_EQ(g.code(), "if (mr_b[5] == TRUE)  {\n   {\n   VLBOOLEAN  a ;\n   a  = mr_b[6];\n   mr_b[4] =  !a ;\n   }\n}\n");
  g.clear();
  gen(b);
  gen(b2);
  EXPECT_EQ(g.compile_check(), "");
  rg_stack_words[rg] = 0;
}

// The linked integer is written as a dotted string, high byte first. Its four bytes then go to
// mr_i[2] through mr_i[5] in the same order.
TEST(NamingBlocks, IpAddressSplitsFourBytes) {
  gen_fixture g;
  g.read(block("IP_ADDRESS", "P1", {rg10, ""}));
  ust_block* b = g.block("P1");
  vbt::feeds f;
  fld(b, 1).value = "mr_c[1]";
  for (int i = 2; i <= 5; ++i) fld(b, i).value = "mr_i[" + std::to_string(i) + "]";
  f.link(fld(b, 6), "mr_i[9]");
  gen(b);
  EXPECT_EQ(g.code(),
            "  VURE_sprintf(mr_c[1], \"%d.%d.%d.%d\",((mr_i[9] >> 24) & 0xff),((mr_i[9] >> 16) & 0xff),((mr_i[9]>> 8) & "
            "0xff),((mr_i[9] >> 0) & 0xff));\n"
            "  mr_i[2] = ((mr_i[9] >> 24) & 0xff);\n  mr_i[3] = ((mr_i[9] >> 16) & 0xff);\n"
            "  mr_i[4] = ((mr_i[9] >> 8) & 0xff);\n  mr_i[5] = ((mr_i[9]) & 0xff);\n");
  EXPECT_EQ(g.compile_check(), "");
}

// A constant address above INT_MAX (192.168.1.20 and every address from
// 128.0.0.0 on) is a long long in C99 on the 32-bit target, which the %d of
// the text would read word by word: it is written unsigned. Smaller
// constants and a tunable's storage go in as they are.
TEST(NamingBlocks, IpAddressConstantAboveIntMaxIsWrittenUnsigned) {
  const struct {
    const char* value;
    bool tunable;
    const char* c;
  } cases[] = {
      {"3232235796", false, "3232235796U"}, {"4294967295", false, "4294967295U"}, {"2147483648", false, "2147483648U"},
      {"2147483647", false, "2147483647"},  {"16909060", false, "16909060"},     {"0", false, "0"},
      {"*3232235796", true, nullptr},
  };
  // A value starting with * is tunable: field 6 then names its storage, and that name replaces the
  // constant in the expected code.
  for (const auto& k : cases) {
    gen_fixture g;
    g.read(block("IP_ADDRESS", "P1", {rg10, k.value}));
    ust_block* b = g.block("P1");
    fld(b, 1).value = "mr_c[1]";
    for (int i = 2; i <= 5; ++i) fld(b, i).value = "mr_i[" + std::to_string(i) + "]";
    if (k.tunable) fld(b, 6).value = "mr_i[7]";  // the tunable's storage
    const std::string ip = k.c ? k.c : "mr_i[7]";
    gen(b);
    EXPECT_EQ(g.code(), "  VURE_sprintf(mr_c[1], \"%d.%d.%d.%d\",((" + ip + " >> 24) & 0xff),((" + ip + " >> 16) & 0xff),((" +
                            ip + ">> 8) & 0xff),((" + ip + " >> 0) & 0xff));\n  mr_i[2] = ((" + ip +
                            " >> 24) & 0xff);\n  mr_i[3] = ((" + ip + " >> 16) & 0xff);\n  mr_i[4] = ((" + ip +
                            " >> 8) & 0xff);\n  mr_i[5] = ((" + ip + ") & 0xff);\n")
        << k.value;
    EXPECT_EQ(g.compile_check(), "") << k.value;
  }
}

// The address has no default: an empty one is refused before any code.
TEST(NamingBlocks, IpAddressWithoutAValueIsRefused) {
  gen_fixture g;
  g.read(block("IP_ADDRESS", "P1", {rg10, ""}));
  int code = 0;
  const std::string out = vbt::console_of([&] { code = gen_fixture::exit_code_of([&] { gen(g.block("P1")); }); });
  EXPECT_EQ(code, 2);
  // No code may be emitted before the refusal, and the message must open the console output.
  EXPECT_EQ(out.rfind("\n\nERROR:  P1.IP_ADDRESS: '' is empty: the input needs a link or a value\n\n", 0), 0u) << out;
  EXPECT_EQ(g.code(), "");
}

// reset_i_to_nan_prompt clears the once-per-run answer, so the next gen prompts again. A wrong
// answer exits with code 1057 before any text is written.
TEST(NamingBlocks, IntegerToNanAsksItsPasswordOncePerRun) {
  reset_i_to_nan_prompt();
  simulate_mode = false;
  {
    // A wrong password ends the run and nothing of the block is written.
    gen_fixture g;
    g.read(block("I_TO_NAN", "N1", {rg10, "TRUE", "", "1", "2"}));
    int code = 0;
    vbt::with_stdin("guess\n", [&] {
      std::string out = vbt::console_of([&] { code = gen_fixture::exit_code_of([&] { gen(g.block("N1")); }); });
      EXPECT_NE(out.find("Caution:  I_TO_NAN block -N1- is for Veltrane use only."), std::string::npos) << out;
    });
    EXPECT_EQ(code, 1057);
    EXPECT_EQ(g.code(), "");
  }
  reset_i_to_nan_prompt();
  gen_fixture g;
  g.read(block("I_TO_NAN", "N1", {rg10, "", "", "", ""}) + block("I_TO_NAN", "N2", {rg10, "TRUE", "TRUE", "0", "2143289344"}) +
         block("I_TO_NAN", "N3", {rg10, "FALSE", "", "", ""}));
  vbt::feeds f;
  ust_block* n1 = g.block("N1");
  f.link(fld(n1, 1), "mr_b[1]");
  f.link(fld(n1, 2), "mr_b[2]");
  fld(n1, 3).value = "mr_r[3]";
  f.link(fld(n1, 4), "mr_i[4]");
  f.link(fld(n1, 5), "mr_i[5]");
  // A right answer is followed by "Coder Continuing". The enable and the select are both linked,
  // and select true takes field 5.
  vbt::with_stdin("K_RV_MOPK_RV_MOP\n", [&] {
    std::string out = vbt::console_of([&] { gen(n1); });
    EXPECT_NE(out.find("Coder Continuing"), std::string::npos);
  });
  EXPECT_EQ(g.code(), "if (mr_b[1] == TRUE)  {\nif (mr_b[2] == TRUE)\n   mr_r[3] = *(REAL *)&mr_i[5];\nelse\n"
                      "   mr_r[3] = *(REAL *)&mr_i[4];\n}\n");
  // No second prompt (standard input is spent): constant inputs go through
  // scratch integers, a constant FALSE enable writes nothing even with dummies.
  g.clear();
  ust_block* n2 = g.block("N2");
  fld(n2, 3).value = "mr_r[6]";
  ram_opt_dummies = 1;
  // Empty standard input with no console output shows that the prompt is not asked again. N3 has a
  // constant FALSE enable yet writes nothing even with dummies on, unlike the blocks in
  // EnableWrapperOfTheConversions.
  vbt::with_stdin("", [&] {
    EXPECT_EQ(vbt::console_of([&] {
                gen(n2);
                gen(g.block("N3"));
              }),
              "");
  });
  ram_opt_dummies = 0;
  // Constant inputs go into ti1 (field 5) and ti2 (field 4) because the generated code takes their
  // addresses to reinterpret the bits as REAL. A constant TRUE enable adds no wrapper.
  EXPECT_EQ(g.code(), "ti1 = 2143289344;\nti2 = 0;\nif (TRUE == TRUE)\n   mr_r[6] = *(REAL *)&ti1;\nelse\n"
                      "   mr_r[6] = *(REAL *)&ti2;\n");
  // n1 is added back so the compile covers all three forms.
  gen(n1);
  EXPECT_EQ(g.compile_check(), "");
  reset_i_to_nan_prompt();
}

// Trace: 2.2 leaves C1 off and turns C2 on. At 2.5 both are on. Back at 2.2 both hold. At 1.9 and
// 1.7, C1 drops below 2.0 while C2 holds. At 1.4, C2 drops below 1.5. At 2.0, C2 turns on again
// and its equality output mr_b[21] is 1. 0x01020304 splits into 1.2.3.4.
TEST(NamingBlocks, GeneratedCodeAtRunTime) {
  gen_fixture g;
  g.read(block("IP_ADDRESS", "P1", {rg10, ""}) + block("A_COMPARE", "C1", {rg10, "", "2.0", "0.5"}) +
         block("A_COMPARE", "C2", {rg10, "", "2.0", "-0.5"}));
  vbt::feeds f;
  ust_block* ip = g.block("P1");
  fld(ip, 1).value = "mr_c[1]";
  for (int i = 2; i <= 5; ++i) fld(ip, i).value = "mr_i[" + std::to_string(i) + "]";
  f.link(fld(ip, 6), "mr_i[9]");
  for (const char* n : {"C1", "C2"}) {
    ust_block* c = g.block(n);
    int k = n[1] == '1' ? 10 : 20;
    fld(c, 1).value = "mr_b[" + std::to_string(k) + "]";
    fld(c, 2).value = "mr_b[" + std::to_string(k + 1) + "]";
    f.link(fld(c, 3), "mr_r[1]");
    gen(c);
  }
  gen(ip);
  // Switch on at 2.5 (C1) and at 2.0 (C2), off below 2.0 (C1) and 1.5 (C2);
  // in between the output holds.
  EXPECT_EQ(vbt::run_generated(g, R"(
 static const float in[] = {2.2f, 2.5f, 2.2f, 1.9f, 1.7f, 1.4f, 2.0f};
 int i; char* s = mr_c[1];
 mr_i[9] = 0x01020304;
 for (i = 0; i < 7; ++i) { mr_r[1] = in[i]; cycle(); printf("%d%d ", mr_b[10], mr_b[20]); }
 printf("%d\n%s %d %d %d %d\n", mr_b[21], s, mr_i[2], mr_i[3], mr_i[4], mr_i[5]);)"),
            "01 11 11 01 01 00 01 1\n1.2.3.4 1 2 3 4\n");
}
