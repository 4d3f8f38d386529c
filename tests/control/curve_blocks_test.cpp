// The cubic spline SPLINE_3 and the biased curve set CURVE_2D_S.
#include <gtest/gtest.h>

#include <string>

#include "dynamics_fixture.h"

namespace {

using gen_test::count_of;
using gen_test::has;

// Every output, internal and real setting gets storage, so that the start-up
// calls can take the settings' addresses, as for tunables.
void give_all_storage(ust_block* b) {
  // Fields matching this test get consecutive slots from 100 in field order: a '>' or '='
  // direction with no source, or a ':' direction with type letter 'A'. ThreePointText lists the
  // resulting slot numbers.
  gen_test::give_slots(b, 100, [](const ust_fld& f) {
    const char t = f.tpl->type_letter();
    return (f.tpl->dir.find_first_of(">=") != std::string::npos && !f.src) ||
           (f.tpl->dir.find(':') != std::string::npos && t == 'A');
  });
}

// Fixture for one control block named BLK: it reads the template, gives storage, links X_IN to
// mr_r[7] (and BIAS_IN to mr_r[8] for CURVE_2D_S), and run() generates the code.
struct block_app {
  gen_fixture g;
  dynfx::run_switches sw;
  ust_block* b = nullptr;
  block_app(const std::string& type, const gen_test::values& v, const gen_test::counts& n) {
    dynfx::read(g, gen_test::template_block(type, "BLK", v, n));
    b = g.block("BLK");
    give_all_storage(b);
    p.link(gen_test::rec(b, "X_IN"), "mr_r[7]");
    // Only CURVE_2D_S is given a BIAS_IN link.
    if (type == "CURVE_2D_S") p.link(gen_test::rec(b, "BIAS_IN"), "mr_r[8]");
  }
  // Returns -1 when generation completes without exiting, otherwise the exit code. Tests read -1
  // as success and 2 as refusal. The console text is kept in out.
  int run() {
    int code = -1;
    // If control_block_codegen returns instead of exiting, it must return true.
    out = gen_test::console_of([&] { code = gen_fixture::exit_code_of([&] { EXPECT_TRUE(control_block_codegen(b->type(), b)); }); });
    return code;
  }
  // These members are declared after the constructor but are still constructed before its body
  // runs, so the constructor can link into p.
  std::string out;
  gen_test::feeds p;
};

// Point k is (k, k*k); for example, 3 points give (1,1), (2,4) and (3,9), with Q 0.5 and rate
// group 10.
gen_test::values spline_points(int n) {
  gen_test::values v{{"RATEGRP", "\"10\""}, {"Q", "0.5"}};
  for (int k = 1; k <= n; ++k) {
    v["X_" + std::to_string(k)] = std::to_string(k);
    v["Y_" + std::to_string(k)] = std::to_string(k * k);
  }
  return v;
}

}  // namespace

// The im and g calls grow with the point count: 3 points give 1 im and 2 g calls, 5 points give 3
// and 4. Only one fm, lm and gl call is made.
TEST(Spline3, StartUpCallsPerPointAndSegment) {
  struct {
    int points;
    int im, g, init_calls;
  } cases[] = {{3, 1, 2, 4}, {5, 3, 4, 8}};
  for (const auto& c : cases) {
    block_app a("SPLINE_3", spline_points(c.points), {{"RPT", c.points}});
    ASSERT_EQ(a.run(), -1) << a.out;
    const std::string init = a.g.file("tmp_init.c");
    EXPECT_EQ(count_of(init, "tune_spline_fm(&"), 1);
    EXPECT_EQ(count_of(init, "\n   tune_spline_lm(&"), 1);
    EXPECT_EQ(count_of(init, "\n   tune_spline_im(&"), c.im) << c.points;
    EXPECT_EQ(count_of(init, "\n   tune_spline_g(&"), c.g) << c.points;
    EXPECT_EQ(count_of(init, "\n   tune_spline_gl(&"), 1);
    EXPECT_EQ(init_blk_call, c.init_calls) << c.points;
    EXPECT_EQ(a.g.file("tmp_serv.c"), "") << "no tunable point and a constant Q";
    // Five per-point arrays are declared, each sized by the point count.
    EXPECT_EQ(count_of(a.g.file("tmp_ram.c"), "_array[" + std::to_string(c.points) + "];\n"), 5);
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

TEST(Spline3, ThreePointText) {
  block_app a("SPLINE_3", spline_points(3), {{"RPT", 3}});
  ASSERT_EQ(a.run(), -1) << a.out;
  // Storage: output 100, SLOPE_VAL 101, Q 102, X_INDX 103, P 104, INDX 105,
  // TUNE 106, then per point X_, Y_, M_, A_, B_, C_ from 107.
  const std::string c = a.b->cname;
  const std::string code = a.g.code();
  // With 3 points, the top bound compares against x_array[2], the last index, which is the point
  // count minus one.
  EXPECT_TRUE(has(code, "if (REAL_LEQ(mr_r[7], " + c + "_x_array[0]))\n   mr_r[100] = " + c + "_y_array[0];\n" +
                            "else if (REAL_GEQ(mr_r[7], " + c + "_x_array[2]))\n")) << code;
  EXPECT_TRUE(has(code, "       for(ti1=mr_i[103]; ti1<=2; ti1++)\n")) << code;
  EXPECT_TRUE(has(code, "        REAL_MUL(RC_2_0," + c + "_b_array[mr_i[105]]),\n")) << code;
  const std::string init = a.g.file("tmp_init.c");
  // Point k's six settings start at 107 + 6*(k-1). So X_1, Y_1 and M_1 are 107 to 109, X_2 and Y_2
  // are 113 and 114, X_3 and Y_3 are 119 and 120, and Q is 102.
  EXPECT_EQ(init.substr(0, init.find("\n\n")),
            "   tune_spline_fm(&mr_r[107],\n"
            "                  &mr_r[108],\n"
            "                  &mr_r[109],\n"
            "                  &mr_r[113],\n"
            "                  &mr_r[114],\n"
            "                  &mr_r[119],\n"
            "                  &mr_r[120],\n"
            "                  &mr_r[102],0);");
  EXPECT_TRUE(has(init, "\n   tune_spline_g(&mr_r[113],\n                 &mr_r[114],\n")) << init;
  // Point 3's C_ is 119 + 5 = 124. X_INDX at 103 is then set to 1 and TUNE at 106 to FALSE.
  EXPECT_TRUE(has(init, "   " + c + "_c_array[2] = mr_r[124];\n   mr_i[103] = 1;\n   mr_b[106] = FALSE;\n")) << init;
}

TEST(Spline3, TunablePointOrQWritesTheTuneCase) {
  for (const char* tunable : {"X_2", "Q"}) {
    block_app a("SPLINE_3", spline_points(3), {{"RPT", 3}});
    // Setting bit 2 of the setting's flags makes it tunable, which adds the tune case in
    // tmp_serv.c.
    gen_test::rec(a.b, tunable).flags |= 2;
    ASSERT_EQ(a.run(), -1) << a.out;
    const std::string serv = a.g.file("tmp_serv.c");
    // Whether X_2 or Q is the tunable setting, seven address tests are written.
    EXPECT_EQ(count_of(serv, "   if(tune_addr == (ADDRESS) & "), 7) << tunable;
    EXPECT_TRUE(has(serv, "   if(mr_b[106])\n     {\n     tune_spline_fm(&mr_r[107],\n                    &mr_r[108],\n"))
        << serv;
    EXPECT_TRUE(has(serv, "     tune_spline_g(&mr_r[107],\n                   &mr_r[108],\n")) << serv;
    EXPECT_FALSE(has(serv, "\n\n")) << serv;
    EXPECT_TRUE(has(serv, "     mr_b[106] = FALSE;\n     }\n")) << serv;
    // init_blk_call keeps the value 4 from the 3-point case.
    EXPECT_EQ(init_blk_call, 4) << "the tune case adds no start-up call";
    EXPECT_EQ(a.g.compile_check(), "");
  }
}

TEST(Spline3, FewerThanThreePointsAreRefused) {
  block_app a("SPLINE_3", spline_points(2), {{"RPT", 2}});
  // Two points are refused with exit code 2.
  EXPECT_EQ(a.run(), 2);
  EXPECT_TRUE(has(a.out, "ERROR:  SPLINE_3 block BLK needs at least 3 points.\n")) << a.out;
}

namespace {

// CURVE_2D_S in file mode, with 2 bias groups of 2 points and table TB: the constructor writes the
// table text before any run, and the destructor removes the file.
struct curve_file_app : block_app {
  explicit curve_file_app(const std::string& table, const std::string& rev_in = "")
      : block_app("CURVE_2D_S", values(rev_in), {{"RPTbxy", 2}, {"RPTxy", 2}}) {
    g_dir_write(table);
  }
  static gen_test::values values(const std::string& rev_in) {
    return {{"RATEGRP", "\"10\""}, {"FILE", "\"" + path() + "\""}, {"D_TABLE", "\"TB\""}, {"REV_IN", rev_in}};
  }
  // A folder of this test process: tests that run at once do not share the file.
  static std::string path() {
    // The static local is created once per process, so every instance writes, and then removes,
    // the same path.
    static const e2e::workdir dir;
    return (dir.path() / "coder_curve_2d_s_test.m").string();
  }
  static void g_dir_write(const std::string& table) { e2e::write_file(path(), table); }
  ~curve_file_app() { std::filesystem::remove(path()); }
};

}  // namespace

TEST(Curve2dS, FileWithTwoBiasLines) {
  // Trace: curve B=0 through (0,0) and (10,20) gives tr2 = 0 + 2x, and curve B=5 through (0,10)
  // and (10,40) gives tr1 = 10 + 3x. The output is tr2 + (tr1 - tr2)*(bias - 0)/5. Each curve has
  // one segment, so both branches of its test are the same.
  curve_file_app a("% two curves\nTB = [\nR1.2.3ab\nBIAS = 0\n0 0\n10 20\nB = 5.0\n0 10\n10 40\n]\n");
  ASSERT_EQ(a.run(), -1) << a.out;
  EXPECT_TRUE(has(a.out, "\nreading curves_2 file " + curve_file_app::path() + ": [TB]\n")) << a.out;
  // X_IN mr_r[7]... no link: X_IN and BIAS_IN are open inputs reading as their values.
  const std::string x = fld(a.b, 7).value, bias = fld(a.b, 8).value;
  auto curve = [&](const char* target, const char* c, const char* m) {
    const std::string seg = std::string("      ") + target + " = REAL_ADD(" + c + ",\n            REAL_MUL(" + m +
                            "," + x + "));\n";
    return "   if (REAL_LES(" + x + ",RC_10_0)){\n" + seg + "      }\n   else {\n" + seg + "      }\n";
  };
  EXPECT_EQ(a.g.code(), "// Only one Bias range\n" + curve("tr1", "RC_10_0", "RC_3_0") + curve("tr2", "RC_0_0", "RC_2_0") +
                            "   mr_r[100] = REAL_ADD(tr2,\n        REAL_MUL(\n        REAL_SUB(tr1,tr2),\n"
                            "        REAL_DIV(\n        REAL_SUB(" + bias + ",RC_0_0),RC_5_0)));\n");
  // The revision line is copied into string slot 101 at start-up and is also stored as field 5's
  // value.
  EXPECT_EQ(a.g.file("tmp_init.c"), "   strncpy((char *)&mr_c[101], \"R1.2.3ab\", sizeof(STRNG));\n");
  EXPECT_EQ(fld(a.b, 5).value, "R1.2.3ab");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(Curve2dS, FileWithThreeBiasLinesAndAPointEndingTheTable) {
  // The B=1 curve has 3 points, which adds an else-if in each of the two ranges it bounds. "20 3
  // ]" is dropped, so B=2 keeps only (0,1) and (10,2).
  curve_file_app a("TB = [\nB=0\n0 0\n10 10\nB=1\n0 0\n5 5\n10 20\nB=2\n0 1\n10 2\n20 3 ]\n");
  ASSERT_EQ(a.run(), -1) << a.out;
  const std::string code = a.g.code();
  EXPECT_EQ(count_of(code, "if (REAL_LES(" + fld(a.b, 8).value + ",RC_1_0)){\n"), 1) << code;
  // Each of the two ranges codes two curves, giving four last-segment elses, plus one else for the
  // last range.
  EXPECT_EQ(count_of(code, "else {\n"), 1 + 4) << code;  // the last range, and every curve's last segment
  EXPECT_EQ(count_of(code, "   else if (REAL_LES("), 1 * 2) << "the 3-point curve, once per range it bounds";
  EXPECT_FALSE(has(code, "RC_20_0")) << "the point before ']' on its line is not counted";
  EXPECT_EQ(count_of(code, "\n   }\n"), 2) << "one close per range";
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(Curve2dS, FileErrors) {
  // Every error message except "not found" starts with this table and file line.
  const std::string first = "Error:  Data Table \"TB\" in File \"" + curve_file_app::path() + "\"\n";
  struct {
    std::string table;
    std::string message;
  } cases[] = {
      {"TB = [\nR1234567890abc\nB=0\n0 0\n1 1\nB=1\n0 0\n1 1\n]\n",
       "\n\n" + first + "        Revison String to long.\n        It must be 10 chars or less.\n\n\n"},
      {"TB = [\nB 0\n", first + "       Bias Missing.\n"},
      {"TB = [\nB = 0x\n", first + "       Invalid character in Bias.\n"},
      {"TB = [\nB=0\n0 a\n", first + "       Invalid character in X_Input.\n"},
      {"TB = [\nB=0\n7\n", first + "       Invalid Inputs.\n"},
      {"TB = [\nB=0\n0 0\n1 1\n]\n", first + "       Must have at least 2 bias inputs.\n"},
      {"XX = [\n]\n", "Error:  Data Table \"TB\" in File \"" + curve_file_app::path() + "\" was not found.\n"},
      {"TB = [\nB=0\n0 0\nB=1\n0 0\n1 1\n]\n", first + "       Every bias curve must have at least 2 points.\n"},
      {"TB = [\nB=0\n0 0\n0 1\nB=1\n0 0\n1 1\n]\n",
       first + "       Two consecutive points of a curve have the same X value.\n"},
      {"TB = [\nB=0\n0 " + std::string(65, '1') + "\n", first + "       A number is longer than 64 characters.\n"},
  };
  // Each case is a fresh file; every case must exit with code 2 and print its message.
  for (const auto& c : cases) {
    curve_file_app a(c.table);
    EXPECT_EQ(a.run(), 2) << c.table << a.out;
    EXPECT_TRUE(has(a.out, c.message)) << c.table << a.out;
  }
  // A digit line before the header is reported and the search goes on.
  curve_file_app a("12\nTB = [\nB=0\n0 0\n1 1\nB=1\n0 0\n1 1\n]\n");
  // The misplaced digit line is reported, yet the run still succeeds.
  EXPECT_EQ(a.run(), -1) << a.out;
  EXPECT_TRUE(has(a.out, first + "       First Char in a Data Table must be a non-number.\n")) << a.out;
}

TEST(Curve2dS, BlockModeWithThreeBiasInstances) {
  // Block mode has no FILE field; curve h has bias h and points (k, h*k) for k from 1 to 3.
  gen_test::values v{{"RATEGRP", "\"10\""}};
  for (int h = 1; h <= 3; ++h) {
    v["BIAS_" + std::to_string(h)] = std::to_string(h);
    for (int k = 1; k <= 3; ++k) {
      v["X_" + std::to_string(h) + std::to_string(k)] = std::to_string(k);
      v["Y_" + std::to_string(h) + std::to_string(k)] = std::to_string(h * k);
    }
  }
  block_app a("CURVE_2D_S", v, {{"RPTbxy", 3}, {"RPTxy", 3}});
  // Y_ of point 2 of the second curve.
  fld(a.b, 9).sub.at(1 * 2 + 1).sub.at(1 * 4 + 1).flags |= 2;
  ASSERT_EQ(a.run(), -1) << a.out;
  const std::string code = a.g.code();
  const std::string bias = fld(a.b, 8).value;
  // Block mode writes one bias comparison and then a plain else, with no else-if chain as in file
  // mode.
  EXPECT_EQ(count_of(code, "if (REAL_LES(" + bias + ","), 1) << code;
  EXPECT_TRUE(has(code, "}\nelse\n{\n")) << code;
  EXPECT_FALSE(has(code, "else if (REAL_LES(" + bias)) << code;
  EXPECT_EQ(count_of(code, "   else\n   {\n"), 4) << code;
  EXPECT_EQ(init_blk_call, 9);
  const std::string serv = a.g.file("tmp_serv.c");
  EXPECT_EQ(count_of(serv, "      tune_crv_mxy(&"), 1) << serv;
  EXPECT_TRUE(has(serv, "   if ((tune_addr == (ADDRESS)&")) << serv;
  EXPECT_TRUE(has(serv, "\n                   &")) << serv;
  // The first line of tmp_init.c is the tune_crv_fxy call.
  EXPECT_EQ(a.g.file("tmp_init.c").find("   tune_crv_fxy(&"), 0u);
  EXPECT_EQ(a.g.compile_check(), "");
}

// Point settings left constant (no storage, as a whole run leaves them):
// the runtime calls take the address of a variable of the block holding the
// constant; a tunable setting keeps its storage.
TEST(CurveCalls, ConstantPointsAreAddressedThroughVariables) {
  gen_fixture g;
  dynfx::run_switches sw;
  gen_test::values v = spline_points(3);
  dynfx::read(g, gen_test::template_block("SPLINE_3", "SPL", v, {{"RPT", 3}}));
  ust_block* b = g.block("SPL");
  // give_storage is used here, unlike give_all_storage, so constant point settings get no slot.
  dynfx::give_storage(b);
  gen_test::feeds p;
  p.link(gen_test::rec(b, "X_IN"), "mr_r[7]");
  // Y_2 is made tunable with its value held in mr_r[8].
  dynfx::make_tunable(gen_test::rec(b, "Y_2"), "mr_r[8]");
  ASSERT_TRUE(control_block_codegen("SPLINE_3", b));
  const std::string c = b->cname;
  const std::string init = g.file("tmp_init.c");
  // rfind at position 0 checks that the init text starts with X_1 and Y_1 addressed through block
  // variables.
  EXPECT_EQ(init.rfind("   tune_spline_fm(&" + c + "_X_1,\n                  &" + c + "_Y_1,\n", 0), 0u) << init;
  EXPECT_TRUE(has(init, "                  &mr_r[8],\n")) << init;
  EXPECT_TRUE(has(init, "                  &" + c + "_Q,0);")) << init;
  const std::string ram = g.file("tmp_ram.c");
  // Constant X_1 becomes a REAL variable initialised with the setting's value.
  EXPECT_TRUE(has(ram, "REAL " + c + "_X_1 = " + gen_test::rec(b, "X_1").value + ";\n")) << ram;
  // Y_2 has storage, so no variable is written for it.
  EXPECT_FALSE(has(ram, c + "_Y_2")) << ram;
  // The constant X_2 is still matched by address through its variable in tmp_serv.c.
  EXPECT_TRUE(has(g.file("tmp_serv.c"), "   if(tune_addr == (ADDRESS) & " + c + "_X_2) ")) << g.file("tmp_serv.c");
  EXPECT_EQ(g.compile_check(), "");
}
