/*
 * Tests the generators that pack booleans into an integer or real word, unpack a word into
 * booleans, and pick a message by a boolean or integer input. The helpers build the record lines
 * of a block's repeated group and the expected text. Each test reads a block through gen_fixture,
 * sets output storage and input links through vbt::feeds, generates, and compares the exact text.
 * Most also compile it, and the last test runs it. Masks depend on sense and size, and messages
 * longer than 39 characters are reported.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "core/sysinfo.h"
#include "value_blocks_fixture.h"

using vbt::block;
using vbt::gen;
using vbt::group;

namespace {
// The quoted rate-group value, used as the first field of every block.
const std::string rg10 = "\"10\"";

// The lines of one instance of a packing type: a comment and a bit line
// for each of n bits (all left empty), after the lines of lead.
std::vector<std::string> bits(int n, std::vector<std::string> lead = {}) {
  // Each bit takes two records, so n bits add 2n lines after the lead.
  for (int k = 0; k < n; ++k) {
    lead.push_back("");
    lead.push_back("");
  }
  return lead;
}
// The lines of one instance of an unpacking type: the word, then n comments.
std::vector<std::string> unpack(int n, const std::string& word) {
  std::vector<std::string> l{word};
  for (int k = 0; k < n; ++k) l.push_back("");
  return l;
}

// Bit k (1-based) of instance i of a group of per records each.
ust_fld& bit(ust_block* b, int slot, int per, int i, int k) {
  // Instance i starts at record per * i, which holds its word, and bit k sits at per * i + 2k,
  // after its comment at 2k - 1. For example, per 65, i 1, k 3 gives record 71. .at throws on an
  // index past the group.
  return fld(b, slot).sub.at(static_cast<size_t>(per * i + 2 * k));
}

std::string hex(unsigned long v, int digits) {
  char buf[16];
  // Prints "0x" and then uppercase hex padded to digits, so 0x4 with 8 digits gives "0x00000004";
  // 16 bytes hold 8 digits, the prefix and the terminator.
  std::snprintf(buf, sizeof buf, "0x%0*lX", digits, v);
  return buf;
}

// The packing lines of the given bits, mr_b[k] being bit k.
std::string packing(const char* acc, const std::vector<std::pair<int, unsigned long>>& masks, int digits) {
  std::string s;
  // Lines come in the order of masks, so a case must list its bits in the order the generator
  // writes them.
  for (const auto& [k, m] : masks)
    s += "if (mr_b[" + std::to_string(k) + "] == TRUE)\n   " + acc + " += " + hex(m, digits) + ";\n";
  return s;
}
}  // namespace

// LSB gives bit k the mask 1 << (k - 1), and MSB gives 1 << (size - k). For 16 bits, those past 16
// write nothing even when linked: LSB 16 turns bit 16 into 0x8000 and drops 20. Only linked bits
// get a line, and the masks always print with 8 digits.
TEST(BitPackBlocks, PackThirtyTwoBooleansWithTheMasksOfSenseAndSize) {
  struct {
    const char* sense;
    const char* size;
    std::vector<int> connected;
    std::vector<std::pair<int, unsigned long>> masks;
  } cases[] = {
      {"\"LSB\"", "\"32\"", {1, 3}, {{1, 0x1}, {3, 0x4}}},
      // 16-bit MSB: bits 17..32 are ignored even when connected.
      {"\"MSB\"", "\"16\"", {1, 16, 17, 32}, {{1, 0x8000}, {16, 0x1}}},
      {"\"LSB\"", "\"16\"", {2, 16, 20}, {{2, 0x2}, {16, 0x8000}}},
      {"\"MSB\"", "\"32\"", {1, 2, 16, 17, 32}, {{1, 0x80000000}, {2, 0x40000000}, {16, 0x10000}, {17, 0x8000}, {32, 0x1}}},
      // A size that is neither: 16-bit masks below, 32-bit masks above.
      {"\"8\"", "\"8\"", {1, 17, 32}, {{1, 0x8000}, {17, 0x8000}, {32, 0x1}}},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block("B32_TO_I", "P1", {rg10, "TRUE", c.sense, c.size, group({bits(32)})}));
    ust_block* b = g.block("P1");
    vbt::feeds f;
    fld(b, 4).sub[0].value = "mr_i[1]";
    for (int k : c.connected) f.link(bit(b, 4, 65, 0, k), "mr_b[" + std::to_string(k) + "]");
    gen(b);
    EXPECT_EQ(g.code(), "tusl1 = 0;\n" + packing("tusl1", c.masks, 8) + "mr_i[1] = (INTEGER)tusl1;\n")
        << c.sense << " " << c.size;
    EXPECT_EQ(g.compile_check(), "");
  }
}

// The linked enable wraps both instances in one test. tusl1 is reset to 0 before each word, so
// instance 2 does not inherit instance 1's bits; with MSB 32, bit 1 gets 0x80000000 and bit 32
// gets 0x1.
TEST(BitPackBlocks, AllThirtyTwoInputsOfTwoInstances) {
  gen_fixture g;
  g.read(block("B32_TO_I", "P1", {rg10, "", "\"MSB\"", "\"32\"", group({bits(32), bits(32)})}));
  ust_block* b = g.block("P1");
  vbt::feeds f;
  f.link(fld(b, 1), "mr_b[99]");
  std::vector<std::pair<int, unsigned long>> masks;
  for (int k = 1; k <= 32; ++k) {
    f.link(bit(b, 4, 65, 0, k), "mr_b[" + std::to_string(k) + "]");
    f.link(bit(b, 4, 65, 1, k), "mr_b[" + std::to_string(k) + "]");
    masks.push_back({k, 1UL << (32 - k)});
  }
  fld(b, 4).sub[0].value = "mr_i[1]";
  fld(b, 4).sub[65].value = "mr_i[2]";
  gen(b);
  const std::string one = packing("tusl1", masks, 8);
  EXPECT_EQ(g.code(), "if (mr_b[99] == TRUE)  {\ntusl1 = 0;\n" + one + "mr_i[1] = (INTEGER)tusl1;\ntusl1 = 0;\n" + one +
                          "mr_i[2] = (INTEGER)tusl1;\n}\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(BitPackBlocks, PackSixteenBooleansIntoAReal) {
  // B16_TO_A packs into ti1 with 4-digit masks and converts with REAL_FLOAT; bit 9 is 0x0100 for
  // LSB and 0x0080 for MSB.
  for (bool lsb : {true, false}) {
    gen_fixture g;
    g.read(block("B16_TO_A", "P1", {rg10, "TRUE", lsb ? "\"LSB\"" : "\"MSB\"", group({bits(16)})}));
    ust_block* b = g.block("P1");
    vbt::feeds f;
    fld(b, 3).sub[0].value = "mr_r[1]";
    for (int k : {1, 9, 16}) f.link(bit(b, 3, 33, 0, k), "mr_b[" + std::to_string(k) + "]");
    gen(b);
    auto m = [&](int k) { return lsb ? 1UL << (k - 1) : 1UL << (16 - k); };
    EXPECT_EQ(g.code(), "ti1 = 0;\n" + packing("ti1", {{1, m(1)}, {9, m(9)}, {16, m(16)}}, 4) + "mr_r[1] = REAL_FLOAT(ti1);\n");
    EXPECT_EQ(g.compile_check(), "");
  }
}

TEST(BitPackBlocks, UnpackARealIntoSixteenBooleans) {
  gen_fixture g;
  // Instance 1 keeps the constant 70000.0 and instance 2 is linked to mr_r[2] at record 33. The
  // outputs get storage first, and the expected text reads their names back from the fields.
  g.read(block("A_TO_16B", "U1", {rg10, "TRUE", "\"MSB\"", group({unpack(16, "70000.0"), unpack(16, "")})}));
  ust_block* b = g.block("U1");
  vbt::feeds f;
  f.link(fld(b, 3).sub[33], "mr_r[2]");
  vbt::give_storage(b);
  gen(b);
  std::string want;
  for (int i = 0; i < 2; ++i) {
    // The word is truncated to ti1 and clamped: below -32768 it becomes 0, and from 0xffff up it
    // becomes 0xffff. MSB then tests bit k against 1 << (16 - k).
    want += "ti1 = REAL_TRUNC(" + fld(b, 3).sub[static_cast<size_t>(33 * i)].value +
            ");\nif (ti1 < -32768)\n   ti1 = 0;\nif (ti1 >= 0xffff)\n   ti1 = 0xffff;\n";
    for (int k = 1; k <= 16; ++k) {
      const std::string& out = bit(b, 3, 33, i, k).value;
      want += "if ((ti1 & " + hex(1UL << (16 - k), 4) + ") != 0)\n   " + out + " = TRUE;\nelse\n   " + out + " = FALSE;\n";
    }
  }
  EXPECT_EQ(g.code(), want);
  EXPECT_EQ(vbt::count_of(g.code(), "if ((ti1 & "), 32);
  EXPECT_EQ(g.compile_check(), "");
}

TEST(BitPackBlocks, UnpackAnIntegerIntoThirtyTwoBooleans) {
  struct {
    const char* sense;
    const char* size;
    int tests;
    unsigned long first, last;  // the masks of OUT_1_ and of the last output written
  } cases[] = {
      {"\"MSB\"", "\"32\"", 32, 0x80000000, 0x1},
      {"\"LSB\"", "\"32\"", 32, 0x1, 0x80000000},
      {"\"MSB\"", "\"16\"", 16, 0x8000, 0x1},
  };
  // Integer unpacking tests mr_i[1] directly, with no temporary. MSB 16 writes only outputs 1 to
  // 16, and output 17 must never appear.
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block("I_TO_32B", "U1", {rg10, "TRUE", c.sense, c.size, group({unpack(32, "")})}));
    ust_block* b = g.block("U1");
    vbt::feeds f;
    f.link(fld(b, 4).sub[0], "mr_i[1]");
    vbt::give_storage(b);
    gen(b);
    const std::string code = g.code();
    EXPECT_EQ(vbt::count_of(code, "if ((mr_i[1] & "), c.tests) << c.sense << c.size;
    const std::string& out1 = bit(b, 4, 65, 0, 1).value;
    const std::string& outn = bit(b, 4, 65, 0, c.tests).value;
    EXPECT_EQ(code.rfind("if ((mr_i[1] & " + hex(c.first, 8) + ") != 0)\n   " + out1 + " = TRUE;\nelse\n   " + out1 +
                             " = FALSE;\n",
                         0),
              0u)
        << code;
    EXPECT_NE(code.find("if ((mr_i[1] & " + hex(c.last, 8) + ") != 0)\n   " + outn + " = TRUE;\n"), std::string::npos);
    if (c.tests == 16) {
      EXPECT_EQ(code.find(bit(b, 4, 65, 0, 17).value), std::string::npos);
    }
    EXPECT_EQ(g.compile_check(), "");
  }
}

TEST(BitPackBlocks, BooleanSelectStringWarnsOfLongMessagesAndGoesOn) {
  const std::string long45(45, 'x');
  gen_fixture g;
  // A message over 39 characters prints a warning but does not stop generation: the 45-character
  // text is still written, and strncpy copies at most 39 of them at run time. A constant FALSE
  // select becomes the test "FALSE == TRUE", and the index holds the repeat number, or 0 for the
  // default.
  g.read(block("B_TO_STR", "S1", {rg10, "TRUE", "Default", group({{"", "First"}, {"", long45}, {"FALSE", "Third"}})}));
  ust_block* b = g.block("S1");
  vbt::feeds f;
  fld(b, 1).value = "mr_c[1]";
  fld(b, 3).value = "mr_i[2]";
  f.link(fld(b, 5).sub[0], "mr_b[3]");
  f.link(fld(b, 5).sub[2], "mr_b[4]");
  std::string out = vbt::console_of([&] { gen(b); });
  EXPECT_EQ(out, "ERROR!! Max. string length is 39 characters!\nBlock name is S1, Repeat is 2.\n");
  EXPECT_EQ(g.code(), "if (mr_b[3] == TRUE)\n   {\n   strncpy(mr_c[1],\"First\",39);\n   mr_i[2] = 1;\n   }\n"
                      "else if (mr_b[4] == TRUE)\n   {\n   strncpy(mr_c[1],\"" + long45 + "\",39);\n   mr_i[2] = 2;\n   }\n"
                      "else if (FALSE == TRUE)\n   {\n   strncpy(mr_c[1],\"Third\",39);\n   mr_i[2] = 3;\n   }\n"
                      "else\n   {\n   strncpy(mr_c[1],\"Default\",39);\n   mr_i[2] = 0;\n   }\n");
  EXPECT_EQ(g.compile_check(), "");

  // The first message and the default have warnings of their own; exactly
  // 39 characters is not too long.
  gen_fixture g2;
  // A 45-character first message and a 40-character default each print their own warning, while 39
  // 'y' characters pass. Both repeats and the default still give three strncpy calls.
  g2.read(block("B_TO_STR", "S2", {rg10, "TRUE", std::string(40, 'd'), group({{"TRUE", long45}, {"TRUE", std::string(39, 'y')}})}));
  ust_block* b2 = g2.block("S2");
  fld(b2, 1).value = "mr_c[1]";
  fld(b2, 3).value = "mr_i[2]";
  EXPECT_EQ(vbt::console_of([&] { gen(b2); }),
            "ERROR!! Max. string length is 39 characters!\nBlock name is S2,repeat is 1.\n"
            "ERROR!! Max. string length is 39 characters!\nBlock name is S2,Repeat is 2.\n");
  EXPECT_EQ(vbt::count_of(g2.code(), "strncpy("), 3);
}

TEST(BitPackBlocks, IntegerSelectStringLinkedAndConstant) {
  const std::string long45(45, 'x');
  struct {
    const char* in;  // "" = linked to mr_i[2]
    std::string dmsg;
    std::string msg2;
    int exit;
    std::string code;
  } cases[] = {
      {"", "Default", long45, -1,
       "if ((mr_i[2] <= 0)||(mr_i[2] > 4))\n   strncpy(mr_c[1],\"Default\",39);\n"
       "else if (mr_i[2] == 1)\n   strncpy(mr_c[1],\"One\",39);\n"
       "else if (mr_i[2] == 2)\n   strncpy(mr_c[1],\"" + long45 + "\",39);\n"
       "else if (mr_i[2] == 3)\n   strncpy(mr_c[1],\"Three\",39);\n"
       "else if (mr_i[2] == 4)\n   strncpy(mr_c[1],\"Four\",39);\n"},
      {"5", "Default", "Two", -1, "   strncpy(mr_c[1],\"Default\",39);\n"},
      {"0", "Default", "Two", -1, "   strncpy(mr_c[1],\"Default\",39);\n"},
      {"2", "Default", "Two", -1, "strncpy(mr_c[1],\"Two\",39);\n"},
      {"2", "Default", long45, 255, ""},
      {"3", "Default", long45, -1, "strncpy(mr_c[1],\"Three\",39);\n"},
      {"", std::string(40, 'd'), "Two", 2, ""},
      {"1", std::string(40, 'd'), "Two", 2, ""},
  };
  for (const auto& c : cases) {
    gen_fixture g;
    g.read(block("I_TO_STR", "S1", {rg10, "TRUE", c.in, c.dmsg, group({{"One"}, {c.msg2}, {"Three"}, {"Four"}})}));
    ust_block* b = g.block("S1");
    vbt::feeds f;
    fld(b, 1).value = "mr_c[1]";
    if (!*c.in) f.link(fld(b, 3), "mr_i[2]");
    // The console is captured around the exit capture, so the warning text is checked even when
    // generation stops.
    int code = -1;
    std::string out = vbt::console_of([&] { code = gen_fixture::exit_code_of([&] { gen(b); }); });
    EXPECT_EQ(code, c.exit) << c.in;
    if (c.exit > 0) {
      EXPECT_EQ(out.rfind("ERROR!! Max. string length is 39 characters!\nBlock name is S1\n", 0), 0u) << out;
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(g.compile_check(), "");
    }
    EXPECT_EQ(g.code(), c.code) << c.in;
  }
}

TEST(BitPackBlocks, GeneratedCodeAtRunTime) {
  gen_fixture g;
  g.read(block("B32_TO_I", "P1", {rg10, "TRUE", "\"MSB\"", "\"32\"", group({bits(32)})}) +
         block("A_TO_16B", "U1", {rg10, "TRUE", "\"LSB\"", group({unpack(16, "")})}) +
         block("I_TO_STR", "S1", {rg10, "TRUE", "", "Default", group({{"One"}, {"Two"}})}));
  vbt::feeds f;
  ust_block* p = g.block("P1");
  fld(p, 4).sub[0].value = "mr_i[1]";
  f.link(bit(p, 4, 65, 0, 1), "mr_b[1]");
  f.link(bit(p, 4, 65, 0, 32), "mr_b[32]");
  ust_block* u = g.block("U1");
  f.link(fld(u, 3).sub[0], "mr_r[1]");
  for (int k = 1; k <= 16; ++k) bit(u, 3, 33, 0, k).value = "mr_b[" + std::to_string(100 + k) + "]";
  ust_block* s = g.block("S1");
  fld(s, 1).value = "mr_c[1]";
  f.link(fld(s, 3), "mr_i[2]");
  for (const char* n : {"P1", "U1", "S1"}) gen(g.block(n));
  // Pass i sets mr_r[1] and mr_i[2] = i. 70000 clamps to 0xffff, so all bits are set. -1 passes
  // the clamp and every mask hits, while -40000 clamps to 0. 5 sets bits 1 and 3, printed LSB
  // first as 1010.... mr_i[2] values 0 and 3 fall outside 1..2, so they give Default. Last, MSB
  // bits 1 and 32 give 0x80000001, which is negative and odd as INTEGER.
  EXPECT_EQ(vbt::run_generated(g, R"(
 static const float in[] = {70000.0f, -1.0f, -40000.0f, 5.0f}; int i, k;
 char* text = mr_c[1];
 mr_b[1] = 1; mr_b[32] = 1;
 for (i = 0; i < 4; ++i) {
   mr_r[1] = in[i]; mr_i[2] = i; cycle();
   for (k = 1; k <= 16; ++k) printf("%d", mr_b[100 + k]);
   printf(" %s\n", text);
 }
 printf("%d\n", mr_i[1] < 0 && (mr_i[1] & 1));)"),
            // 65535 and above: all bits; -1: the low 16 bits of its two's
            // complement; below -32768: none.
            "1111111111111111 Default\n1111111111111111 One\n0000000000000000 Two\n1010000000000000 Default\n1\n");
}
