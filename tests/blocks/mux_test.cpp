/*
 * Checks the C text that the multiplexer-family blocks generate. Each test reads blocks into a
 * gen_fixture. It then wires fields, either by linking them to array cells through vbt::feeds or
 * by writing output and constant texts straight into the model. Next it calls gen and compares
 * g.code(), plus the header and RAM files where a block writes an address table. compile_check
 * returning an empty string means the emitted text compiles. The last test runs the generated code
 * over several cycles and compares the printed values, so it checks behaviour as well as text.
 */
#include <gtest/gtest.h>

#include "core/rc.h"
#include "core/sysinfo.h"
#include "value_blocks_fixture.h"

using vbt::block;
using vbt::gen;
using vbt::group;

namespace {
// The rate-group field, quotes included, passed first to every block; NamingBlocks shows block_rg
// resolving it to rate_group_index("\"10\"").
const std::string rg10 = "\"10\"";

// Links IN_ of each instance of a one-field group to arr[first + i].
void link_all(vbt::feeds& f, ust_fld& rpt, int per, int at, const std::string& arr, int first) {
  // Each repeat instance holds per subfields and at picks one of them. With per 2, at 1, first 31
  // and three instances, sub[1], sub[3] and sub[5] are linked to arr[31], arr[32] and arr[33].
  for (int i = 0; i < instances(rpt, per); ++i)
    f.link(rpt.sub[static_cast<size_t>(per * i + at)], arr + "[" + std::to_string(first + i) + "]");
}
}  // namespace

// The selector in field 3 is one-based on input, so the code subtracts 1 before the switch. Field
// 4 holds three inputs linked to arr[10..12]. The empty default case leaves the output as it was
// for any selector outside 1..3.
TEST(MuxBlocks, NToOneSwitchesOnTheZeroBasedSelector) {
  struct {
    const char* type;
    const char* arr;
    const char* assign;  // the assignment of IN_2, as written under "case 1:"
  } cases[] = {
      {"A_MUX_N_1", "mr_r", "      mr_r[1] = mr_r[11];\n"},
      {"I_MUX_N_1", "mr_i", "      mr_i[1] = mr_i[11];\n"},
      {"B_MUX_N_1", "mr_b", "      mr_b[1] = mr_b[11];\n"},
      {"S_MUX_N_1", "mr_c", "      strcpy(mr_c[1],mr_c[11]);\n"},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block(c.type, "M1", {rg10, "TRUE", "", group({{""}, {""}, {""}})}));
    ust_block* b = g.block("M1");
    vbt::feeds f;
    fld(b, 1).value = std::string(c.arr) + "[1]";
    f.link(fld(b, 3), "mr_i[2]");
    link_all(f, fld(b, 4), 1, 0, c.arr, 10);
    gen(b);
    std::string want = "ti1 = mr_i[2]-1;\nswitch(ti1)\n   {\n   case 0:\n" + std::string(c.assign) + "      break;\n"
                       "   case 1:\n" + c.assign + "      break;\n   case 2:\n" + c.assign + "      break;\n"
                       "   default:\n      break;\n   }\n";
    // Each case copies its own input: 10, 11, 12.
    size_t first = want.find("[11]");
    // The width 4 is the length of "[11]", so only the index text is swapped, once in case 0 and
    // once in case 2.
    want.replace(first, 4, "[10]");
    size_t last = want.rfind("[11]");
    want.replace(last, 4, "[12]");
    EXPECT_EQ(g.code(), want) << c.type;
    EXPECT_EQ(g.compile_check(), "") << c.type;
  }
}

// With a constant selector of 3 and only two inputs, ti1 is clamped into 0..1, so the last input
// is taken. The linked field 2 becomes an enable that wraps the whole body. Unlike the real N-to-1
// mux there is no default case.
TEST(MuxBlocks, TimeNToOneClampsTheSelector) {
  gen_fixture g;
  g.read(block("T_MUX_N_1", "M1", {rg10, "", "3", group({{""}, {""}})}));
  ust_block* b = g.block("M1");
  vbt::feeds f;
  fld(b, 1).value = "mr_t[1]";
  f.link(fld(b, 2), "mr_b[3]");
  f.link(fld(b, 4).sub[0], "mr_t[5]");
  // The constant is the millisecond text as read: 61500 becomes sec 61 and Usec 500000 in the
  // expected code.
  fld(b, 4).sub[1].value = "     61500";
  gen(b);
  EXPECT_EQ(g.code(), "if (mr_b[3] == TRUE)  {\nti1 = 3-1;\nif (ti1 < 0) ti1 = 0;\nif (ti1 > 1) ti1 = 1;\n"
                      "switch(ti1)\n   {\n   case 0:\n      mr_t[1].sec = mr_t[5].sec;\n      mr_t[1].Usec = mr_t[5].Usec;\n"
                      "      break;\n   case 1:\n      mr_t[1].sec =61;\n      mr_t[1].Usec=500000;\n      break;\n"
                      "   }\n}\n");
  EXPECT_EQ(g.compile_check(), "");
}

// Field 2 holds (selector, input) pairs and field 3 holds (default, output) pairs. Every output
// first receives its default: a linked mr_r[20], the constant 1.5, or zero for an empty default.
// Each pair then writes through the Amux_ address table at selector-1, guarded to 0..2. Here both
// pairs aim at index 1, so the later pair overwrites the earlier one at run time.
TEST(MuxBlocks, SelectToNWritesItsAddressTableOnce) {
  gen_fixture g;
  g.read(block("A_MUX_S_N", "M1", {rg10, "TRUE", group({{"2", ""}, {"", ""}}), group({{""}, {"1.5"}, {""}})}));
  ust_block* b = g.block("M1");
  vbt::feeds f;
  ust_fld& ins = fld(b, 2);
  ust_fld& outs = fld(b, 3);
  f.link(ins.sub[1], "mr_r[11]");
  f.link(ins.sub[2], "mr_i[12]");
  f.link(ins.sub[3], "mr_r[13]");
  f.link(outs.sub[0], "mr_r[20]");
  for (int k = 0; k < 3; ++k) outs.sub[static_cast<size_t>(2 * k + 1)].value = "mr_r[" + std::to_string(31 + k) + "]";
  g.clear();  // what reading wrote
  gen(b);
  const std::string c = b->cname;
  // rclookup gives the constant text the generator prints for a real, which keeps the expectation
  // independent of that format.
  const std::string zero = rclookup(0.0), k15 = rclookup(1.5);
  // The header gets only the extern declaration, and the RAM file gets one address per output in
  // instance order.
  EXPECT_EQ(g.file("tmp_hdr.h"), "extern REAL * const Amux_" + c + "[];\n");
  EXPECT_EQ(g.file("tmp_ram.c"), "REAL * const Amux_" + c + "[] =\n   {\n   &mr_r[31],\n   &mr_r[32],\n   &mr_r[33],\n   };\n");
  EXPECT_EQ(g.code(), " {\nmr_r[31] = mr_r[20];\nmr_r[32] = " + k15 + ";\nmr_r[33] = " + zero +
                          ";\n"
                          "ti1 = 2-1;\nif ((ti1 >= 0) && (ti1 <= 2))\n   *(REAL *)Amux_" + c + "[ti1] = mr_r[11];\n"
                          "ti1 = mr_i[12]-1;\nif ((ti1 >= 0) && (ti1 <= 2))\n   *(REAL *)Amux_" + c + "[ti1] = mr_r[13];\n"
                          " }\n");
  EXPECT_EQ(g.compile_check(), "");
}

// Covers one pair and one output per type. The range check is ti1 <= 0 because there is a single
// output. Strings go through a char* table with strcpy, and times copy sec and Usec separately
// through a struct pointer.
TEST(MuxBlocks, SelectToNOfEachValueType) {
  struct {
    const char* type;
    const char* arr;
    std::string hdr, ram, dflt, sel;  // %C% stands for the block's C name
  } cases[] = {
      {"I_MUX_S_N", "mr_i", "extern int * const Imux_%C%[];\n", " INTEGER * const Imux_%C%[] =\n   {\n   &mr_i[31],\n   };\n",
       "mr_i[31] = mr_i[20];\n", "   *(int *)Imux_%C%[ti1] = mr_i[11];\n"},
      {"B_MUX_S_N", "mr_b", "extern VLBOOLEAN * const Bmux_%C%[];\n",
       "VLBOOLEAN * const Bmux_%C%[] =\n   {\n   &mr_b[31],\n   };\n", "mr_b[31] = mr_b[20];\n",
       "   *(VLBOOLEAN *)Bmux_%C%[ti1] = mr_b[11];\n"},
      {"S_MUX_S_N", "mr_c", "extern char * const Smux_%C%[];\n", " char * const Smux_%C%[] =\n {\n   (char*)&mr_c[31],\n };\n",
       "strcpy(mr_c[31],mr_c[20]);\n", "{\n   strcpy(Smux_%C%[ti1],  mr_c[11]);\n}\n"},
      {"T_MUX_S_N", "mr_t", "extern struct time_event * const Tmux_%C%[];\n",
       " struct time_event * const Tmux_%C%[] =\n   {\n   &mr_t[31],\n   };\n",
       "mr_t[31].sec = mr_t[20].sec;\nmr_t[31].Usec = mr_t[20].Usec;\n",
       "   {\n((struct time_event *)Tmux_%C%[ti1])->sec = mr_t[11].sec;\n"
       "((struct time_event *)Tmux_%C%[ti1])->Usec= mr_t[11].Usec;\n   }\n"},
  };
  for (auto& c : cases) {
    gen_fixture g;
    g.read(block(c.type, "M1", {rg10, "TRUE", group({{"1", ""}}), group({{""}})}));
    ust_block* b = g.block("M1");
    vbt::feeds f;
    std::string a = c.arr;
    f.link(fld(b, 2).sub[1], a + "[11]");
    f.link(fld(b, 3).sub[0], a + "[20]");
    fld(b, 3).sub[1].value = a + "[31]";
    g.clear();
    gen(b);
    auto named = [&](std::string s) {
      // at gets its value in the loop condition, and every %C% is replaced until none is left.
      for (size_t at; (at = s.find("%C%")) != std::string::npos;) s.replace(at, 3, b->cname);
      return s;
    };
    EXPECT_EQ(g.file("tmp_hdr.h"), named(c.hdr)) << c.type;
    EXPECT_EQ(g.file("tmp_ram.c"), named(c.ram)) << c.type;
    EXPECT_EQ(g.code(), " {\n" + c.dflt + "ti1 = 1-1;\nif ((ti1 >= 0) && (ti1 <= 0))\n" + named(c.sel) + " }\n") << c.type;
    EXPECT_EQ(g.compile_check(), "") << c.type;
  }
}

// The constants are in milliseconds: 2250 becomes 2 s and 250000 us, and 1500 becomes 1 s and
// 500000 us.
TEST(MuxBlocks, TimeSelectToNWithConstants) {
  gen_fixture g;
  g.read(block("T_MUX_S_N", "M1", {rg10, "TRUE", group({{"1", ""}}), group({{""}})}));
  ust_block* b = g.block("M1");
  fld(b, 2).sub[1].value = "      2250";
  fld(b, 3).sub[0].value = "      1500";
  fld(b, 3).sub[1].value = "mr_t[31]";
  gen(b);
  const std::string c = b->cname;
  EXPECT_EQ(g.code(), " {\n   mr_t[31].sec = 1;\n   mr_t[31].Usec = 500000;\nti1 = 1-1;\nif ((ti1 >= 0) && (ti1 <= 0))\n"
                      "   {\n((struct time_event *)Tmux_" + c + "[ti1])->sec = 2;\n((struct time_event *)Tmux_" + c +
                          "[ti1])->Usec = 250000;\n   }\n }\n");
  EXPECT_EQ(g.compile_check(), "");
}

// With a constant FALSE enable and ram_opt_dummies 0, nothing is written at all, not even the
// address table. With dummies on, gen exits with code 2. exit_code_of catches that exit and
// console_of swallows the message.
TEST(MuxBlocks, SwitchedOffSelectToNWritesNoTable) {
  gen_fixture g;
  g.read(block("B_MUX_S_N", "M1", {rg10, "FALSE", group({{"1", "TRUE"}}), group({{""}})}));
  ram_opt_dummies = 0;
  g.clear();
  gen(g.block("M1"));
  EXPECT_EQ(g.code() + g.file("tmp_hdr.h") + g.file("tmp_ram.c"), "");
  ram_opt_dummies = 1;
  int code = 0;
  vbt::console_of([&] { code = gen_fixture::exit_code_of([&] { gen(g.block("M1")); }); });
  EXPECT_EQ(code, 2);
  // ram_opt_dummies is global, so it is put back for the other tests.
  ram_opt_dummies = 0;
}

// Each instance is an (input, status) pair, and ti1 keeps the one-based index of the last instance
// whose status equals tb1. If nothing matches, the default in field 4 is used. The index goes to
// mr_i[2]. The scratch name differs per type because ti1 and tb1 are already taken.
TEST(MuxBlocks, HighestStatusSelect) {
  struct {
    const char* type;
    const char* arr;
    const char* scratch;
  } cases[] = {{"A_MUX_HSS", "mr_r", "tr1"}, {"I_MUX_HSS", "mr_i", "ti2"}, {"B_MUX_HSS", "mr_b", "tb2"}};
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block(c.type, "H1", {rg10, "TRUE", "", group({{"", ""}, {"", "FALSE"}})}));
    ust_block* b = g.block("H1");
    vbt::feeds f;
    std::string a = c.arr, s = c.scratch;
    fld(b, 1).value = a + "[1]";
    fld(b, 3).value = "mr_i[2]";
    f.link(fld(b, 4), a + "[3]");
    f.link(fld(b, 5).sub[0], a + "[10]");
    f.link(fld(b, 5).sub[1], "mr_b[20]");
    f.link(fld(b, 5).sub[2], a + "[11]");
    gen(b);
    EXPECT_EQ(g.code(), "ti1 = 0;\ntb1 = TRUE;\n"
                        "if (mr_b[20] == tb1)\n   {\n      " + s + " = " + a + "[10];\n      ti1 = 1;\n   }\n"
                        "if (FALSE == tb1)\n   {\n      " + s + " = " + a + "[11];\n      ti1 = 2;\n   }\n"
                        "if(ti1 == 0)\n   " + s + " = " + a + "[3];\nmr_i[2] = ti1;\n" + a + "[1] = " + s + ";\n")
        << c.type;
    EXPECT_EQ(g.compile_check(), "") << c.type;
  }
}

// I_LIST takes (input, output) pairs: sub[0] is the constant 4 and sub[2] is linked. S_LIST quotes
// its constant inside strcpy.
TEST(MuxBlocks, ListsCopyEachInput) {
  gen_fixture g;
  g.read(block("I_LIST", "L1", {rg10, "TRUE", group({{"4"}, {""}})}) +
         block("S_LIST", "L2", {rg10, "TRUE", group({{"abc"}})}));
  vbt::feeds f;
  ust_block* l1 = g.block("L1");
  f.link(fld(l1, 2).sub[2], "mr_i[3]");
  fld(l1, 2).sub[1].value = "mr_i[11]";
  fld(l1, 2).sub[3].value = "mr_i[12]";
  ust_block* l2 = g.block("L2");
  fld(l2, 2).sub[1].value = "mr_c[13]";
  gen(l1);
  gen(l2);
  EXPECT_EQ(g.code(), "mr_i[11] = 4;\nmr_i[12] = mr_i[3];\nstrcpy(mr_c[13],\"abc\");\n");
  EXPECT_EQ(g.compile_check(), "");
}

// The bus keeps the highest (REAL_GTR) or lowest (REAL_LES) of the linked inputs. Because the
// compare is strict, a tie keeps the earlier input. The result is then clamped to the limits in
// fields 6 and 5, each setting its own flag. Last, one-hot flags mark which input won.
TEST(MuxBlocks, SignalSelectBuses) {
  for (const char* type : {"HSS_BUS", "LSS_BUS"}) {
    gen_fixture g;
    g.read(block(type, "S1", {rg10, "TRUE", "", "", group({{""}, {""}, {""}})}));
    ust_block* b = g.block("S1");
    vbt::feeds f;
    fld(b, 1).value = "mr_r[1]";
    fld(b, 3).value = "mr_b[3]";
    fld(b, 4).value = "mr_b[4]";
    ust_fld& rpt = fld(b, 7);
    for (int i = 0; i < 3; ++i) {
      rpt.sub[static_cast<size_t>(2 * i)].value = "mr_b[" + std::to_string(10 + i) + "]";
      f.link(rpt.sub[static_cast<size_t>(2 * i + 1)], "mr_r[" + std::to_string(20 + i) + "]");
    }
    gen(b);
    const std::string cmp = type == std::string("HSS_BUS") ? "REAL_GTR" : "REAL_LES";
    const std::string lo = fld(b, 5).value, hi = fld(b, 6).value;
    // An empty high limit is read as 100.0.
    EXPECT_EQ(hi, rclookup(100.0));
    EXPECT_EQ(g.code(), "tr1 = mr_r[20];\nti1 = 0;\n"
                        "if (" + cmp + "(mr_r[21],tr1))\n{\n   tr1 = mr_r[21];\n   ti1 = 1;\n}\n"
                        "if (" + cmp + "(mr_r[22],tr1))\n{\n   tr1 = mr_r[22];\n   ti1 = 2;\n}\n"
                        "if (REAL_GEQ(tr1," + hi + "))\n{\n   tr1 = " + hi + ";\n   mr_b[4] = TRUE;\n}\nelse\n   mr_b[4] = FALSE;\n"
                        "if (REAL_LEQ(tr1," + lo + "))\n{\n   tr1 = " + lo + ";\n   mr_b[3] = TRUE;\n}\nelse\n   mr_b[3] = FALSE;\n"
                        "mr_r[1] = tr1;\n"
                        "if (ti1 == 0)\n   mr_b[10] = TRUE;\nelse\n   mr_b[10] = FALSE;\n"
                        "if (ti1 == 1)\n   mr_b[11] = TRUE;\nelse\n   mr_b[11] = FALSE;\n"
                        "if (ti1 == 2)\n   mr_b[12] = TRUE;\nelse\n   mr_b[12] = FALSE;\n")
        << type;
    EXPECT_EQ(g.compile_check(), "") << type;
  }
}

// Five blocks share one cycle. The first loop checks the N-to-1 muxes. The real mux holds on
// selectors 0 and 4. The time mux clamps selector 0 to IN_1, and 7 (fed when sel is 4) to IN_2.
// The second cycle checks several things. Selector-to-N sends both pairs to index 1, so mr_r[26]
// is 6. HSS takes input 3 with status 1, giving "3 3". The bus picks the first 9 with no limit
// hit. The third cycle clears all statuses, so HSS falls back to -1.0 with index 0, and the high
// limit 8 clamps the bus and sets mr_b[41].
TEST(MuxBlocks, GeneratedCodeAtRunTime) {
  gen_fixture g;
  g.read(block("A_MUX_N_1", "N1", {rg10, "TRUE", "", group({{""}, {""}, {""}})}) +
         block("T_MUX_N_1", "N2", {rg10, "TRUE", "", group({{""}, {""}})}) +
         block("A_MUX_S_N", "S1", {rg10, "TRUE", group({{"2", ""}, {"2", ""}}), group({{"7.0"}, {"8.0"}, {"9.0"}})}) +
         block("A_MUX_HSS", "H1", {rg10, "TRUE", "-1.0", group({{"", ""}, {"", ""}, {"", ""}})}) +
         block("HSS_BUS", "B1", {rg10, "TRUE", "0.0", "", group({{""}, {""}, {""}})}));
  vbt::feeds f;
  ust_block* n1 = g.block("N1");
  fld(n1, 1).value = "mr_r[1]";
  f.link(fld(n1, 3), "mr_i[1]");
  link_all(f, fld(n1, 4), 1, 0, "mr_r", 10);
  ust_block* n2 = g.block("N2");
  fld(n2, 1).value = "mr_t[1]";
  f.link(fld(n2, 3), "mr_i[2]");
  link_all(f, fld(n2, 4), 1, 0, "mr_t", 10);
  ust_block* s1 = g.block("S1");
  f.link(fld(s1, 2).sub[1], "mr_r[20]");
  f.link(fld(s1, 2).sub[3], "mr_r[21]");
  for (int k = 0; k < 3; ++k) fld(s1, 3).sub[static_cast<size_t>(2 * k + 1)].value = "mr_r[" + std::to_string(25 + k) + "]";
  ust_block* h1 = g.block("H1");
  fld(h1, 1).value = "mr_r[30]";
  fld(h1, 3).value = "mr_i[30]";
  link_all(f, fld(h1, 5), 2, 0, "mr_r", 31);
  link_all(f, fld(h1, 5), 2, 1, "mr_b", 31);
  ust_block* b1 = g.block("B1");
  fld(b1, 1).value = "mr_r[40]";
  fld(b1, 3).value = "mr_b[40]";
  fld(b1, 4).value = "mr_b[41]";
  f.link(fld(b1, 6), "mr_r[49]");
  for (int i = 0; i < 3; ++i) fld(b1, 7).sub[static_cast<size_t>(2 * i)].value = "mr_b[" + std::to_string(42 + i) + "]";
  link_all(f, fld(b1, 7), 2, 1, "mr_r", 41);
  for (const char* n : {"N1", "N2", "S1", "H1", "B1"}) gen(g.block(n));
  EXPECT_EQ(vbt::run_generated(g, R"(
 int sel[] = {1, 0, 4, 3}; int i;
 mr_r[10] = 1; mr_r[11] = 2; mr_r[12] = 3; mr_r[1] = -5;
 mr_t[10].sec = 1; mr_t[11].sec = 2;
 for (i = 0; i < 4; ++i) { mr_i[1] = sel[i]; mr_i[2] = sel[i] == 4 ? 7 : sel[i]; cycle(); printf("%g/%ld ", mr_r[1], mr_t[1].sec); }
 mr_r[20] = 5; mr_r[21] = 6;
 mr_r[31] = 1; mr_r[32] = 2; mr_r[33] = 3; mr_b[31] = 1; mr_b[32] = 0; mr_b[33] = 1;
 mr_r[41] = 5; mr_r[42] = 9; mr_r[43] = 9; mr_r[49] = 100;
 cycle();
 printf("\n%g %g %g | %g %d | %g %d%d %d%d%d", mr_r[25], mr_r[26], mr_r[27], mr_r[30], mr_i[30], mr_r[40], mr_b[40], mr_b[41],
        mr_b[42], mr_b[43], mr_b[44]);
 mr_b[31] = mr_b[33] = 0; mr_r[49] = 8;
 cycle();
 printf("\n%g %d | %g %d%d %d%d%d\n", mr_r[30], mr_i[30], mr_r[40], mr_b[40], mr_b[41], mr_b[42], mr_b[43], mr_b[44]);)"),
            // SEL 1 picks IN_1; 0 and 4 leave the real output as it was
            // while the time output clamps to the first and the last input.
            "1/1 1/1 1/2 3/2 \n"
            "7 6 9 | 3 3 | 9 00 010\n"
            "-1 0 | 8 01 010\n");
}
