// Data-table curve blocks (CAL_CURVE2, CAL_CURVE3, A_CURVE2, A_CURVE3) and
// the older CURVES_2 and CURVES_3, with the data-table files of
// tests/fixtures/curve_tables.
#include <string>

#include "table_blocks_fixture.h"

using tbt::has;
using tbt::rec;

namespace {

// Drives the table-backed curve blocks through the test harness. Each test builds a fresh
// curve_app over the curve_tables fixture folder, reads block text made by cal2, cal3, curves2 or
// tbt::block, and links inputs through f. It then runs tbt::gen inside tbt::run and compares the
// console text, the exit code (-1 on success, 2 on error), the emitted code and the generated
// files. Generator globals such as curve_tables, cal_words, adapt_curve_count, pf_zeph, pf_uds and
// simulate_mode are set before gen and checked after it. rc turns a double into the constant name
// the generator prints, and search rebuilds the C lookup that CURVES_2 emits.
std::string rc(double v) { return rclookup(v); }

// A curve application: the blocks read, the table files in the folder.
struct curve_app : tbt::app {
  // Records input links made with link(rec(block, field), storage); the tests pass 'B' as the
  // third argument for links to mr_b storage such as B_ENABLE, LD_DFLT and SET_Z.
  tbt::feeds f;
  // Makes the fixture tables (Curves.m, curves2.dat, curves3.dat) reachable by name, so blocks
  // that name them in FILE find their tables; files made with write() are reached the same way.
  curve_app() { add_fixture("curve_tables"); }
};

// Builds CAL_CURVE2 block text at rate group 10 from the file, the X and Z table names and the
// NUM_PTS count; enable fills B_ENABLE and stays blank unless a test passes "TRUE" or "FALSE".
std::string cal2(const std::string& name, const std::string& file, const std::string& x, const std::string& z,
                 const std::string& num, const std::string& enable = "") {
  return tbt::block("CAL_CURVE2", name,
                    {{"RATEGRP", "\"10\""}, {"B_ENABLE", enable}, {"NUM_PTS", num}, {"FILE", file},
                     {"X_TABLE", x}, {"Z_TABLE", z}});
}

// Builds CAL_CURVE3 block text in which the X table is always XT and Y defaults to YT, so only Z,
// the file and the point counts vary; NUM_X_PTS and NUM_Y_PTS must match the table lengths or gen
// fails, as Checks shows.
std::string cal3(const std::string& name, const std::string& file, const std::string& z, const std::string& nx,
                 const std::string& ny, const std::string& y = "YT") {
  return tbt::block("CAL_CURVE3", name,
                    {{"RATEGRP", "\"10\""}, {"NUM_X_PTS", nx}, {"NUM_Y_PTS", ny}, {"FILE", file}, {"X_TABLE", "XT"},
                     {"Y_TABLE", y}, {"Z_TABLE", z}});
}

// Expected body of the XT table of Curves.m (0, 10, 20, 30) as the generator prints it, shared by
// every test whose X table is initialised from that file.
const char* const x_values =
    "   {\n"
    "   RC_0_0,\n"
    "   RC_10_0,\n"
    "   RC_20_0,\n"
    "   RC_30_0,\n"
    "   };\n";

}  // namespace

// With no target flags, the X and Z tables become initialised float arrays and the block calls
// Acurves_2 with its output at mr_r[600] and its last-index slot at mr_i[602]. a.block places
// storage at 600 by default, as these indexes show. Each table adds one f_ACur row pointing at
// &mr_b[601], which makes adapt_curve_count 2. No calibration words are taken and the UDS header
// stays empty because pf_zeph and pf_uds are off.
TEST(CalCurve2, GenericTargetDeclaresInitialisedTables) {
  curve_app a;
  a.read(cal2("SHEET1.C1", "Curves.m", "XT", "ZT2", "4"));
  ust_block* b = a.block("SHEET1.C1");
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  // run captures the console text and the exit code; -1 means gen finished without error.
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out, "\nreading CAL_CURVE2 file Curves.m: [X=XT] [Z=ZT2]\n");
  EXPECT_EQ(a.g.code(),
            "mr_r[600] = Acurves_2(mr_r[5],4,&mr_i[602],(float *)&Curves_mXT_CXtab,(float *)&Curves_mZT2_CZtab);\n");
  EXPECT_EQ(a.text("tmp_hdr.h"), "extern float Curves_mXT_CXtab[];\nextern float Curves_mZT2_CZtab[];\n");
  EXPECT_EQ(a.text("tmp_rt_v.c"), std::string("float Curves_mXT_CXtab[] =\n") + x_values +
                                      "float Curves_mZT2_CZtab[] =\n"
                                      "   {\n   RC_1_0,\n   RC_2_0,\n   RC_3_0,\n   RC_4_0,\n   };\n");
  // Without pf_zeph both table pointers of a row name the same array; with it the second becomes
  // the EE copy, as the next test shows.
  EXPECT_EQ(a.text("f_ACur"),
            "   {(REAL *)&Curves_mXT_CXtab, (REAL *)&Curves_mXT_CXtab, &mr_b[601], 4},\n"
            "   {(REAL *)&Curves_mZT2_CZtab, (REAL *)&Curves_mZT2_CZtab, &mr_b[601], 4},\n");
  EXPECT_EQ(adapt_curve_count, 2);
  EXPECT_EQ(cal_words, 0);
  ASSERT_EQ(curve_table_count(), 2);
  // The registry key joins the file name, with '.' made '_', to the table name: Curves.m plus XT
  // gives Curves_mXT.
  EXPECT_EQ(curve_tables[0].key, "Curves_mXT");
  EXPECT_EQ(a.text("tmp_UDS_Header.h"), "");
  EXPECT_EQ(a.compile_check(), "");
}

// Turning on pf_zeph gives each table an EE array, an eeUv initial copy and calibration words, and
// pf_uds adds a #define per table role named after the block. C2 reuses C1's XT, so XT is
// registered once and its words are shared, while each block's own Z table takes fresh words.
TEST(CalCurve2, ZephTablesTakeCalibrationWordsAndShareX) {
  curve_app a;
  a.read(cal2("C1", "Curves.m", "XT", "ZT2", "4") + cal2("C2", "Curves.m", "XT", "ZT", "4", "TRUE"));
  ust_block* b1 = a.block("C1");
  // The second block's storage begins at 700, which is why its f_ACur row points at &mr_b[701].
  ust_block* b2 = a.block("C2", 700);
  a.f.link(rec(b1, "X_IN"), "mr_r[5]");
  a.f.link(rec(b2, "X_IN"), "mr_r[6]");
  // These globals must be set before gen runs, since the table layout written below depends on
  // them.
  pf_zeph = pf_uds = 1;
  tbt::outcome o = tbt::run([&] {
    tbt::gen(b1);
    tbt::gen(b2);
  });
  EXPECT_EQ(o.code, -1) << o.out;
  // Words are counted in table points: XT (4) at 0, ZT2 (4) at 4 and ZT (4) at 8, which gives
  // cal_words 12 for three registered tables.
  EXPECT_EQ(rec(b1, "X_TABLE").bitpos(), 0);
  EXPECT_EQ(rec(b1, "Z_TABLE").bitpos(), 4);
  EXPECT_EQ(rec(b2, "X_TABLE").bitpos(), 0) << "a shared X table keeps the first block's words";
  EXPECT_EQ(rec(b2, "Z_TABLE").bitpos(), 8);
  EXPECT_EQ(cal_words, 12);
  EXPECT_EQ(curve_table_count(), 3);
  EXPECT_EQ(a.text("tmp_hdr.h"),
            "extern float Curves_mXT_EEXtab[];\nextern float Curves_mXT_CXtab[];\n"
            "extern const float eeUvCurves_mXT_CXtab[];\n"
            "extern float Curves_mZT2_EEZtab[];\nextern float Curves_mZT2_CZtab[];\n"
            "extern const float eeUvCurves_mZT2_CZtab[];\n"
            "extern float Curves_mZT_EEZtab[];\nextern float Curves_mZT_CZtab[];\n"
            "extern const float eeUvCurves_mZT_CZtab[];\n");
  EXPECT_EQ(a.text("tmp_rt_v.c"),
            "float Curves_mXT_EEXtab[4] __attribute__ ((section (\"eeSection\")));\n"
            "float Curves_mXT_CXtab[4] __attribute__ ((section (\".mr_section\")));\n"
            "float Curves_mZT2_EEZtab[4] __attribute__ ((section (\"eeSection\")));\n"
            "float Curves_mZT2_CZtab[4] __attribute__ ((section (\".mr_section\")));\n"
            "float Curves_mZT_EEZtab[4] __attribute__ ((section (\"eeSection\")));\n"
            "float Curves_mZT_CZtab[4] __attribute__ ((section (\".mr_section\")));\n");
  std::string ee = a.text("tmp_ee.c");
  EXPECT_TRUE(has(ee, std::string("const float eeUvCurves_mXT_CXtab[] __attribute__ ((section (\"eeUvSection\"))) =\n") +
                          x_values))
      << ee;
  EXPECT_TRUE(has(ee, "const float eeUvCurves_mZT2_CZtab[] __attribute__ ((section (\"eeUvSection\")))=\n   {\n"))
      << ee;
  EXPECT_EQ(a.text("f_ACur"),
            "   {(REAL *)&Curves_mXT_CXtab, (REAL *)&Curves_mXT_EEXtab, &mr_b[601], 4},\n"
            "   {(REAL *)&Curves_mZT2_CZtab, (REAL *)&Curves_mZT2_EEZtab, &mr_b[601], 4},\n"
            "   {(REAL *)&Curves_mZT_CZtab, (REAL *)&Curves_mZT_EEZtab, &mr_b[701], 4},\n");
  // At EE init each registered table is copied from its eeUv initial values by one loop of NUM_PTS
  // (4) entries.
  EXPECT_EQ(a.text("f_Coder_New_App_ee_init"),
            "for (ti1=0;ti1<4;ti1++)\n{\n   Curves_mXT_CXtab[ti1]=eeUvCurves_mXT_CXtab[ti1];\n}\n"
            "for (ti1=0;ti1<4;ti1++)\n{\n   Curves_mZT2_CZtab[ti1]=eeUvCurves_mZT2_CZtab[ti1];\n}\n"
            "for (ti1=0;ti1<4;ti1++)\n{\n   Curves_mZT_CZtab[ti1]=eeUvCurves_mZT_CZtab[ti1];\n}\n");
  // The UDS header repeats the extern of a shared table once for each block that uses it.
  EXPECT_EQ(a.text("tmp_UDS_Header.h"),
            "#define C1_X_TABLE Curves_mXT_CXtab\n#define C1_Z_TABLE Curves_mZT2_CZtab\n"
            "extern float Curves_mXT_CXtab[];\nextern float Curves_mZT2_CZtab[];\n"
            "#define C2_X_TABLE Curves_mXT_CXtab\n#define C2_Z_TABLE Curves_mZT_CZtab\n"
            "extern float Curves_mXT_CXtab[];\nextern float Curves_mZT_CZtab[];\n");
  EXPECT_EQ(a.compile_check(), "");
}

// In simulation mode the tables are uninitialised StateData arrays filled at start-up by
// f_calCurvesSim, and no calibration words are taken even with pf_zeph set. The FILE value here is
// quoted, yet the file still opens and appears unquoted in the C names. A linked B_ENABLE wraps
// the call in a test of its storage.
TEST(CalCurve2, SimulationTablesAreSetAtStartUp) {
  curve_app a;
  a.read(cal2("C1", "\"Curves.m\"", "XT", "ZT2", "4"));
  ust_block* b = a.block("C1");
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  a.f.link(rec(b, "B_ENABLE"), "mr_b[9]", 'B');
  simulate_mode = true;
  pf_zeph = 1;
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(a.g.code(),
            "if (mr_b[9] == TRUE)  {\n"
            "mr_r[600] = Acurves_2(mr_r[5],4,&mr_i[602],(float *)&Curves_mXT_CXtab,(float *)&Curves_mZT2_CZtab);\n"
            "}\n");
  EXPECT_EQ(a.text("tmp_hdr.h"), "extern float Curves_mXT_CXtab[4];\nextern float Curves_mZT2_CZtab[];\n");
  EXPECT_EQ(a.text("tmp_rt_v.c"),
            "#pragma bss_seg(\".StateData\");\nfloat Curves_mXT_CXtab[4];\nfloat Curves_mZT2_CZtab[4];\n"
            "#pragma bss_seg();\n");
  EXPECT_EQ(a.text("f_calCurvesSim"),
            "   Curves_mXT_CXtab[0] = RC_0_0;\n   Curves_mXT_CXtab[1] = RC_10_0;\n"
            "   Curves_mXT_CXtab[2] = RC_20_0;\n   Curves_mXT_CXtab[3] = RC_30_0;\n"
            "   Curves_mZT2_CZtab[0] = RC_1_0;\n   Curves_mZT2_CZtab[1] = RC_2_0;\n"
            "   Curves_mZT2_CZtab[2] = RC_3_0;\n   Curves_mZT2_CZtab[3] = RC_4_0;\n");
  EXPECT_EQ(cal_words, 0);
  EXPECT_EQ(adapt_curve_count, 2);
  EXPECT_EQ(a.compile_check(), "");
}

// A constant FALSE enable makes gen stop before any file is read: nofile.m does not exist, yet
// there is no console text and no code. With ram_opt_dummies set, the same block makes gen end
// with code 2.
TEST(CalCurve2, DisabledBlockWritesNothing) {
  curve_app a;
  a.read(cal2("C1", "nofile.m", "XT", "ZT2", "4", "FALSE"));
  ust_block* b = a.block("C1");
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(a.g.code(), "");
  ram_opt_dummies = 1;
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, 2);
}

// Each case builds a fresh app, writes e.m and e-1.m with the same data, and expects code 2 with
// the listed message. The reading line is stripped when it leads the output, so cases that fail
// before reading compare the whole text.
TEST(CalCurve2, TableErrors) {
  // Opening lines shared by the messages for format errors, file-table checks and value checks.
  const std::string head = "\n\nERROR: CAL_CURVE2 block, FILE -->\"e.m\"\n";
  const std::string table = "Error:  Data Table \"XT\" in File \"e.m\"\n";
  const std::string value = "\n\nERROR: In CAL_CURVE2 block --C1 -- in FILE -->\"e.m\", Table -- XT --\n";
  // Builds an XT table of 1001 values, one more than the 1000 the block accepts.
  std::string big = "XT = [\n";
  for (int i = 0; i < 1001; ++i) big += std::to_string(i) + "\n";
  struct {
    const char* what;
    std::string file_text;  // the FILE field
    std::string data;       // e.m
    std::string num;
    std::string message;    // the console text after the reading line, or all of it
  } cases[] = {
      {"no file named", "", "", "2", "Error:  Couldn't open file \"\"\"\" on block C1 for reading.\n"},
      {"a file name of a digit", "1e.m", "", "2",
       "\n\n\n\nERROR:  In CAL_CURVE2 block -- C1  --\n"
       "        The first character of the FILE input must be a letter value.\n"
       "        The FILE input --\"1e.m\"-- is invalid, it must start with a letter.\n\n\n\n\n"},
      {"a missing file", "missing.m", "", "2", "Error:  Couldn't open file \"missing.m\" for reading.\n"},
      {"no X table", "e.m", "ZT = [\n1 2]\nZT2 = [\n1 2]\n", "2",
       "Error:  X-Data Table \"XT\" in File \"e.m\" was not found.\n"},
      {"no tables", "e.m", "XTX = [\n1 2]\n", "2",
       "Error:  X-Data Table \"XT\" in File \"e.m\" was not found.\n"
       "Error:  Z-Data Table \"ZT\" in File \"e.m\" was not found.\n"},
      {"two X tables", "e.m", "XT = [\n1 2]\nXT = [\n1 2]\nZT = [\n1 2]\n", "2",
       head + "        There are 2 X_TABLE-->\"XT\", found.\n"},
      {"two Z tables", "e.m", "ZT = [\n1 2]\nZT=[\n1 2]\nXT = [\n1 2]\n", "2",
       head + "        There are 2 Z_TABLE-->\"ZT\", found.\n"},
      {"a bad X value", "e.m", "XT = [\n1 2\n1 x]\n", "2",
       head + "        X_TABLE-->\"XT\", line 2 has an invalid value.\n"},
      {"a bad Z value", "e.m", "XT = [\n1 2]\nZT = [\nMAXX]\n", "2",
       "\nERROR:  MAX not formatted correctly at the following location:\n" + head +
           "        Z_TABLE-->\"ZT\" line 1 has an invalid value.\n"},
      {"Z count not X count", "e.m", "XT = [\n1 2]\nZT = [\n1 2 3]\n", "2",
       "\n\nERROR: In CAL_CURVE2 block in FILE -->\"e.m\"\n"
       "        The number of Z values(3) in Z_TABLE-->\"ZT\" must match the\n"
       "        number of X values(2) in X_TABLE-->\"XT\".\n"},
      {"NUM_PTS not X count", "e.m", "XT = [\n1 2]\nZT = [\n1 2]\n", "3",
       table + "        Number of X points[2] must equal NUM_PTS[3].\n\n"},
      {"X range empty", "e.m", "XT = [\nMIN5 MAX5\n1 2]\nZT = [\n1 2]\n", "2",
       table + "        The min value given for the x table [5.000000] must be less than the max [5.000000].\n\n"},
      {"Z range empty", "e.m", "XT = [\n1 2]\nZT = [\nMIN0 MAX-1\n1 2]\n", "2",
       "Error:  Data Table \"ZT\" in File \"e.m\"\n"
       "        The min value given for the z table [0.000000] must be less than the max "
       "[-1.000000].\n\n"},
      {"X not rising", "e.m", "XT = [\n1 2 2]\nZT = [\n1 2 3]\n", "3",
       value + "        X_TABLE values must be in ascending order.\n"
               "        Value #2(2.000000) must be greater than value #1(2.000000)\n\n\n"},
      {"X out of range", "e.m", "XT = [\nMIN0 MAX1\n0 2]\nZT = [\n1 2]\n", "2",
       value + "        Value #2(2.000000) must be within the range 0.000000 and 1.000000\n\n\n"},
      {"Z out of range before a later X", "e.m", "XT = [\nMAX1\n0 2]\nZT = [\nMAX0\n1 0]\n", "2",
       "\n\nERROR: In CAL_CURVE2 block --C1 -- in FILE -->\"e.m\", Table -- ZT --\n"
       "        Value #1(1.000000) must be within the range -900000000000000000000.000000 and 0.000000\n\n\n"},
      {"more X values than the block takes", "e.m", big + "]\n", "1001",
       "\n\nERROR: CAL_CURVE2 block C1, FILE -->\"e.m\"\n"
       "        X_TABLE-->\"XT\" has 1001 values; the block takes at most 1000.\n"},
      {"a file name no C name can hold", "e-1.m", "", "2",
       "\n\nERROR: In CAL_CURVE2 block -- C1 --, FILE -->\"e-1.m\", Table -- XT --\n"
       "        The file name and the table name must be made of letters, digits, '_' and '.',\n"
       "        and together be at most 70 characters long.\n\n"},
  };
  for (const auto& c : cases) {
    curve_app a;
    a.write("e.m", c.data);
    a.write("e-1.m", c.data);
    // The Z table is always ZT here, so data lacking both tables reports XT and then ZT missing,
    // while the no-X case, which has ZT, reports only XT.
    a.read(cal2("C1", c.file_text, "XT", "ZT", c.num));
    ust_block* b = a.block("C1");
    tbt::outcome o = tbt::run([&] { tbt::gen(b); });
    EXPECT_EQ(o.code, 2) << c.what;
    std::string reading = "\nreading CAL_CURVE2 file " + c.file_text + ": [X=XT] [Z=ZT]\n";
    // rfind with position 0 only tests whether the reading line is a prefix of the output.
    std::string out = o.out.rfind(reading, 0) == 0 ? o.out.substr(reading.size()) : o.out;
    EXPECT_EQ(out, c.message) << c.what;
  }
}

// The length limit covers the file name plus the table name. 60 + 10 = 70 passes, and that block
// fails only because the empty file holds no tables; 60 + 11 = 71 is refused with the length
// message.
TEST(CalCurve2, LongTableKeysAreRefused) {
  curve_app a;
  std::string file(60, 'f');
  a.write(file, "");
  a.read(cal2("C1", file, std::string(10, 'X'), "Z", "1") + cal2("C2", file, std::string(11, 'X'), "Z", "1"));
  EXPECT_EQ(tbt::run([&] { tbt::gen(a.block("C1")); }).code, 2) << "a key of 70 passes the check";
  tbt::outcome o = tbt::run([&] { tbt::gen(a.block("C2")); });
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(has(o.out, "at most 70 characters long")) << o.out;
}

// Two blocks may share an X table but not a Z table: C1 registers ZT2, so C2 asking for the same Z
// ends with code 2 after C1 succeeded.
TEST(CalCurve2, AZTableServesOneBlockOnly) {
  curve_app a;
  a.read(cal2("C1", "Curves.m", "XT", "ZT2", "4") + cal2("C2", "Curves.m", "XT", "ZT2", "4"));
  ust_block* b1 = a.block("C1");
  ust_block* b2 = a.block("C2", 700);
  EXPECT_EQ(tbt::run([&] { tbt::gen(b1); }).code, -1);
  tbt::outcome o = tbt::run([&] { tbt::gen(b2); });
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(has(o.out, "Error:  Data Table \"ZT2\" in File \"Curves.m\"\n"
                         "        This Z_TABLE \"ZT2\" is used more than once.\n\n"))
      << o.out;
}

// Fills the registry with 1999 dummy entries, so the block's X table becomes the 2000th and is
// accepted, and its Z table then overflows the 2000-entry limit with code 2.
TEST(CalCurve2, TheRegistryHolds2000Tables) {
  curve_app a;
  for (int i = 0; i < 1999; ++i) curve_tables.push_back(curve_table_entry{"T" + std::to_string(i), {true}, {0}});
  a.read(cal2("C1", "Curves.m", "XT", "ZT2", "4"));
  tbt::outcome o = tbt::run([&] { tbt::gen(a.block("C1")); });
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(has(o.out, "ERROR:  There are more CURVE tables than allowed.\n     The max allowed is 2000;\n")) << o.out;
  EXPECT_EQ(curve_table_count(), 2000) << "the X table was the 2000th and was accepted";
  EXPECT_EQ(curve_tables.back().key, "Curves_mXT");
}

// Dots become underscores in both the file name and the table name: Set.A.m and X.T give
// Set_A_mX_T_CXtab.
TEST(CalCurve2, DotsInNamesBecomeUnderscores) {
  curve_app a;
  a.write("Set.A.m", "X.T = [\n1 2]\nZ = [\n3 4]\n");
  a.read(cal2("C1", "Set.A.m", "X.T", "Z", "2"));
  ust_block* b = a.block("C1");
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1);
  EXPECT_TRUE(has(a.g.code(), "(float *)&Set_A_mX_T_CXtab,(float *)&Set_A_mZ_CZtab);")) << a.g.code();
  EXPECT_EQ(a.compile_check(), "");
}

// Anything after '[' on a table's header line is skipped, so XT reads 3 4 and ZT reads 5 6 rather
// than 1, 2 or 9 9.
TEST(CalCurve2, ValuesOnTheHeaderLineAreNotRead) {
  curve_app a;
  a.write("h.m", "XT = [1, 2]\n3 4]\nZT = [9 9\n5 6]\n");
  a.read(cal2("C1", "h.m", "XT", "ZT", "2"));
  ust_block* b = a.block("C1");
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1);
  EXPECT_EQ(a.text("tmp_rt_v.c"),
            "float h_mXT_CXtab[] =\n   {\n   RC_3_0,\n   RC_4_0,\n   };\n"
            "float h_mZT_CZtab[] =\n   {\n   RC_5_0,\n   RC_6_0,\n   };\n");
}

// The Z table holds X points times Y points, here 4 × 3 = 12 floats. The call passes both inputs
// and both last-index slots (mr_i[602], mr_i[603]), and adapt_curve_count 3 counts X, Y and Z.
// Simulation mode puts all three tables in StateData, and pf_uds writes one define per role named
// from the block name with '.' made '_'.
TEST(CalCurve3, TablesChecksAndCode) {
  curve_app a;
  a.read(cal3("SHEET1.C3", "Curves.m", "ZT3", "4", "3"));
  ust_block* b = a.block("SHEET1.C3");
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  a.f.link(rec(b, "Y_IN"), "mr_r[6]");
  pf_uds = 1;
  simulate_mode = true;
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out, "\nreading CAL_CURVE3 file Curves.m: [X=XT] [Y=YT] [Z=ZT3]\n");
  EXPECT_EQ(a.g.code(),
            "mr_r[600] = Acurves_3(mr_r[5], mr_r[6], 5, 4, &mr_i[602], &mr_i[603], (float *)&Curves_mXT_CXtab, "
            "(float *)&Curves_mYT_CYtab, (float *)&Curves_mZT3_CZtab);\n");
  EXPECT_EQ(a.text("tmp_rt_v.c"),
            "#pragma bss_seg(\".StateData\");\nfloat Curves_mXT_CXtab[4];\nfloat Curves_mYT_CYtab[3];\n"
            "float Curves_mZT3_CZtab[12];\n#pragma bss_seg();\n");
  EXPECT_EQ(a.text("tmp_UDS_Header.h"),
            "#define SHEET1_C3_X_TABLE Curves_mXT_CXtab\n#define SHEET1_C3_Y_TABLE Curves_mYT_CYtab\n"
            "#define SHEET1_C3_Z_TABLE Curves_mZT3_CZtab\nextern float Curves_mXT_CXtab[];\n"
            "extern float Curves_mYT_CYtab[];\nextern float Curves_mZT3_CZtab[];\n");
  EXPECT_EQ(adapt_curve_count, 3);
  EXPECT_EQ(a.compile_check(), "");
}

// Each case writes e.m, builds C3 with Z table ZT, and expects code 2 with the reading line
// followed by the message. The Z count check wants NumX × NumY, so 2 × 3 = 6 is compared with the
// 5 values given.
TEST(CalCurve3, Checks) {
  const std::string table = "Error:  Data Table \"%s\" in File \"e.m\"\n";
  // Builds the opening line that names the table in error.
  auto head = [](const char* t) { return std::string("Error:  Data Table \"") + t + "\" in File \"e.m\"\n"; };
  struct {
    const char* what;
    std::string data;
    const char* nx;
    const char* ny;
    std::string message;
  } cases[] = {
      {"NUM_Y_PTS", "XT = [\n1 2]\nZT = [\n1 2 3 4 5 6]\nYT = [\n1 2 3]\n", "2", "4",
       head("YT") + "        Number of Y points[3] must equal NUM_Y_PTS[4]\n\n"},
      {"two Y values", "XT = [\n1 2]\nZT = [\n1 2 3 4]\nYT = [\n1 2]\n", "2", "2",
       head("YT") + "      There must be at least 3 \"Y\" values in a CAL_CURVE3\n"
                    "      block.  Use CURVES_2 if there is only 2 \"Y\" values.\n\n"},
      {"NUM_X_PTS", "XT = [\n1 2]\nZT = [\n1 2 3 4 5 6]\nYT = [\n1 2 3]\n", "3", "3",
       head("XT") + "        Number of X points[2] must equal NUM_X_PTS[3].\n\n"},
      {"Z count", "XT = [\n1 2]\nZT = [\n1 2 3 4 5]\nYT = [\n1 2 3]\n", "2", "3",
       head("ZT") + "        NumZ[5] must equal NumX[2] * NumY[3], [6]\n\n"},
      {"Y range", "XT = [\n1 2]\nZT = [\n1 2 3 4 5 6]\nYT = [\nMIN4 MAX3\n1 2 3]\n", "2", "3",
       head("YT") + "        The min value given for the y table [4.000000] must be less than the max [3.000000].\n\n"},
      {"Y rising", "XT = [\n1 2]\nZT = [\n1 2 3 4 5 6]\nYT = [\n1 3 2]\n", "2", "3",
       "\n\nERROR: In CAL_CURVE3 block --C3 -- in FILE -->\"e.m\", Table -- YT --\n"
       "        Y_TABLE values must be in ascending order.\n"
       "        Value #2(2.000000) must be greater than value #1(3.000000)\n\n\n"},
      {"no Y table", "XT = [\n1 2]\nZT = [\n1 2 3 4 5 6]\n", "2", "3",
       "Error:  Y-Data Table \"YT\" in File \"e.m\" was not found.\n"},
      {"two Y tables", "YT = [\n1 2 3]\nYT = [\n1 2 3]\n", "2", "3",
       "\n\nERROR: CAL_CURVE3 block, FILE -->\"e.m\"\n        There are 2 Y_TABLE-->\"YT\", found.\n"},
      {"a bad Y value", "YT = [\n1 2 3 Q]\n", "2", "3",
       "\n\nERROR: CAL_CURVE3 block, FILE -->\"e.m\"\n        Y_TABLE-->\"YT\", line 1 has an invalid value.\n"},
  };
  (void)table;
  // CAL_CURVE3 prints the reading line before every one of these errors, so the whole output is
  // compared rather than stripped.
  for (const auto& c : cases) {
    curve_app a;
    a.write("e.m", c.data);
    a.read(cal3("C3", "e.m", "ZT", c.nx, c.ny));
    tbt::outcome o = tbt::run([&] { tbt::gen(a.block("C3")); });
    EXPECT_EQ(o.code, 2) << c.what;
    const std::string reading = "\nreading CAL_CURVE3 file e.m: [X=XT] [Y=YT] [Z=ZT]\n";
    EXPECT_EQ(o.out, reading + c.message) << c.what;
  }
}

// A_CURVE2 reads only an X table and keeps its Z values in a block-owned REAL array named from its
// C name plus _RZtab. That array is zeroed at start-up in tmp_init.c because PERSISTANT is not
// set. Linked LD_DFLT and SET_Z each get rising-edge code: mr_b[605] and mr_b[604] hold the last
// seen state, so the reload or the SetNewCur2AdaptPoint call runs once per rise and the flag
// clears when the input drops.
TEST(ACurve2, AdaptiveTableAndCode) {
  curve_app a;
  a.read(tbt::block("A_CURVE2", "A2",
                    {{"RATEGRP", "\"10\""}, {"NUM_PTS", "4"}, {"FILE", "Curves.m"}, {"X_TABLE", "XT"},
                     {"SEL_X", "1.0"}, {"NEW_Z", "2.0"}, {"HI_LIM", "9.0"}, {"LO_LIM", "-9.0"}, {"SLEW_RATE", "0.5"}}));
  ust_block* b = a.block("A2");
  // The C name is taken from the block rather than spelled out, so expectations follow whatever
  // name read assigned.
  const std::string cn = b->cname;
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  a.f.link(rec(b, "LD_DFLT"), "mr_b[6]", 'B');
  a.f.link(rec(b, "SET_Z"), "mr_b[7]", 'B');
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out, "\nreading A_CURVE2 file Curves.m: [X=XT]\n");
  // SEL_X 1.0, NEW_Z 2.0, SLEW_RATE 0.5, HI_LIM 9.0 and LO_LIM -9.0 appear in the call as RC_1_0,
  // RC_2_0, RC_0_5, RC_9_0 and RCminus_9_0, and &mr_b[602] is the last argument.
  EXPECT_EQ(a.g.code(),
            "mr_r[600] = Acurves_2(mr_r[5],4,&mr_i[603],(float *)&Curves_mXT_CXtab,(float *)&" + cn + "_RZtab);\n"
            "if (mr_b[6] == TRUE)\n   {\n   if (mr_b[605] == FALSE)\n      {\n         mr_b[605] = TRUE;\n"
            "         for(ti1=0; ti1<4; ti1++)\n         {\n            " + cn + "_RZtab[ti1] = RC_0_0;\n"
            "         }\n      }\n   }\nelse\n   {\n   mr_b[605] = FALSE;\n   }\n"
            "if (mr_b[7] == TRUE)\n   {\n   if (mr_b[604] == FALSE)\n      {\n         mr_b[604] = TRUE;\n"
            "      SetNewCur2AdaptPoint((float *)&Curves_mXT_CXtab,(float *)&" + cn +
            "_RZtab,4,RC_1_0,RC_2_0,RC_100_0,RC_0_5,RC_1_0,RC_9_0,RCminus_9_0,&mr_b[602]);\n"
            "      }\n   }\nelse\n{\n   mr_b[604] = FALSE;\n}\n");
  EXPECT_EQ(a.text("tmp_hdr.h"), "extern float Curves_mXT_CXtab[];\nextern REAL " + cn + "_RZtab[];\n");
  EXPECT_EQ(a.text("tmp_rt_v.c"), std::string("float Curves_mXT_CXtab[] =\n") + x_values + "REAL " + cn +
                                      "_RZtab[4];\n");
  EXPECT_EQ(a.text("tmp_init.c"), "   for(ti1=0; ti1<4; ti1++)\n   {\n      " + cn + "_RZtab[ti1] = RC_0_0;\n   }\n");
  EXPECT_EQ(a.text("f_ACur"), "   {(REAL *)&Curves_mXT_CXtab, (REAL *)&Curves_mXT_CXtab, &mr_b[601], 4},\n");
  EXPECT_EQ(a.compile_check(), "");
}

// Runs the same persistent block for the target layout and for simulation. On target the X table
// takes 4 words at 0 and the block's table 4 more at 4, so cal_words is 8. In simulation the X
// table takes none, so the block's table starts at 0 and cal_words is 4. In both modes _CZtab is a
// zero-filled array paired with _RZtab in f_ACur, and tmp_init.c stays empty.
TEST(ACurve2, PersistentTableOnZeph) {
  for (bool sim : {false, true}) {
    curve_app a;
    a.read(tbt::block("A_CURVE2", "A2",
                      {{"RATEGRP", "\"10\""}, {"NUM_PTS", "4"}, {"FILE", "Curves.m"}, {"X_TABLE", "XT"},
                       {"PERSISTANT", "true"}, {"SEL_X", "1.0"}, {"NEW_Z", "2.0"}, {"HI_LIM", "9.0"},
                       {"LO_LIM", "-9.0"}, {"SLEW_RATE", "0.5"}}));
    ust_block* b = a.block("A2");
    const std::string cn = b->cname;
    a.f.link(rec(b, "X_IN"), "mr_r[5]");
    pf_zeph = 1;
    simulate_mode = sim;
    tbt::outcome o = tbt::run([&] { tbt::gen(b); });
    EXPECT_EQ(o.code, -1) << o.out;
    // LD_DFLT and SET_Z are left unlinked, so only the lookup is emitted.
    EXPECT_EQ(a.g.code(),
              "mr_r[600] = Acurves_2(mr_r[5],4,&mr_i[603],(float *)&Curves_mXT_CXtab,(float *)&" + cn + "_RZtab);\n")
        << "constant LD_DFLT and SET_Z write no code";
    EXPECT_EQ(rec(b, "A_CURVE2").bitpos(), sim ? 0 : 4);
    EXPECT_EQ(cal_words, sim ? 4 : 8);
    std::string ee = a.text("tmp_ee.c");
    if (sim) {
      EXPECT_EQ(a.text("tmp_ram.c"), "REAL " + cn + "_RZtab[4];\n");
      EXPECT_TRUE(has(ee, "REAL " + cn + "_CZtab[4] = {0};\n")) << ee;
    } else {
      EXPECT_TRUE(has(a.text("tmp_rt_v.c"),
                      "REAL " + cn + "_RZtab[4]__attribute__ ((section (\".mr_section\")));\n"));
      EXPECT_TRUE(has(ee, "const REAL eeUv" + cn +
                              "_RZtab[4]__attribute__ ((section (\"eeUvSection\")))=\n{\n0,\n0,\n0,\n0,\n};\n"))
          << ee;
      EXPECT_TRUE(has(ee, "REAL " + cn + "_CZtab[4]  __attribute__ ((section (\"eeSection\"))) = {0};\n")) << ee;
    }
    EXPECT_TRUE(has(a.text("tmp_hdr.h"), "extern REAL " + cn + "_CZtab[];\n"));
    EXPECT_TRUE(has(a.text("f_ACur"), "   {(REAL *)&" + cn + "_RZtab, (REAL *)&" + cn + "_CZtab, &mr_b[601], 4},\n"));
    EXPECT_EQ(a.text("tmp_init.c"), "");
    EXPECT_EQ(a.compile_check(), "");
  }
}

// A3's file exists and fails the first-letter check. A2's file cannot be opened, and the open
// failure is reported instead of its bad first character, so opening comes before the name check.
TEST(ACurve2, FileIsOpenedBeforeItsNameIsChecked) {
  curve_app a;
  a.write("1x.m", "XT = [\n1 2]\n");
  a.read(tbt::block("A_CURVE2", "A2", {{"NUM_PTS", "2"}, {"FILE", "9none.m"}, {"X_TABLE", "XT"}}) +
         tbt::block("A_CURVE2", "A3", {{"NUM_PTS", "2"}, {"FILE", "1x.m"}, {"X_TABLE", "XT"}}));
  tbt::outcome o = tbt::run([&] { tbt::gen(a.block("A2")); });
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(has(o.out, "Error:  Couldn't open file \"9none.m\" for reading.\n")) << o.out;
  o = tbt::run([&] { tbt::gen(a.block("A3")); });
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(has(o.out, "ERROR:  In A_CURVE2 block -- A3  --\n")) << o.out;
}

// A_CURVE3 sizes its own table as X points times Y points, so the reload loop runs to 12 = 4 × 3.
// SetA3AdaptPoint takes SEL_Y (RC_3_0) before SEL_X (RC_1_0), then NEW_Z. With pf_zeph, X, Y and
// the block's table take words in that order and each gets an f_ACur row.
TEST(ACurve3, AdaptiveTableOfXTimesY) {
  curve_app a;
  a.read(tbt::block("A_CURVE3", "SHEET2.A3",
                    {{"RATEGRP", "\"10\""}, {"NUM_X_PTS", "4"}, {"NUM_Y_PTS", "3"}, {"FILE", "Curves.m"},
                     {"X_TABLE", "XT"}, {"Y_TABLE", "YT"}, {"PERSISTANT", "TRUE"}, {"SEL_Y", "3.0"}, {"SEL_X", "1.0"},
                     {"NEW_Z", "2.0"}, {"HI_LIM", "9.0"}, {"LO_LIM", "-9.0"}, {"SLEW_RATE", "0.5"}}));
  ust_block* b = a.block("SHEET2.A3");
  const std::string cn = b->cname;
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  a.f.link(rec(b, "Y_IN"), "mr_r[6]");
  a.f.link(rec(b, "LD_DFLT"), "mr_b[7]", 'B');
  a.f.link(rec(b, "SET_Z"), "mr_b[8]", 'B');
  pf_zeph = pf_uds = 1;
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out, "\nreading A_CURVE3 file Curves.m: [X=XT] [Y=YT]\n");
  // Storage: A_CURVE3 600, HMI_VAL 601, FAULT 602, LAST_X 603, LAST_Y 604, SET_Z_TMP 605, USE_DFLT_T 606.
  EXPECT_EQ(a.g.code(),
            "mr_r[600] = Acurves_3(mr_r[5], mr_r[6], 5, 4, &mr_i[603], &mr_i[604], (float *)&Curves_mXT_CXtab, "
            "(float *)&Curves_mYT_CYtab, (float *)&" + cn + "_RZtab);\n"
            "if (mr_b[7] == TRUE)\n{\n   if (mr_b[606] == FALSE)\n   {\n      mr_b[606] = TRUE;\n"
            "      for(ti1=0; ti1<12; ti1++)\n      {\n         " + cn + "_RZtab[ti1] = RC_0_0;\n      }\n   }\n}\n"
            "else\n{\n   mr_b[606] = FALSE;\n}\n"
            "if (mr_b[8] == TRUE)\n{\n   if (mr_b[605] == FALSE)\n   {\n      mr_b[605] = TRUE;\n"
            "      SetA3AdaptPoint((float *)&Curves_mXT_CXtab,(float *)&Curves_mYT_CYtab,(float *)&" + cn +
            "_RZtab,5,4,RC_3_0,RC_1_0,RC_2_0,RC_100_0,RC_0_5,RC_1_0,RC_9_0,RCminus_9_0,&mr_b[602]);\n"
            "   }\n}\nelse\n{\n   mr_b[605] = FALSE;\n}\n");
  // Words: XT takes 4 at 0, YT takes 3 at 4 and the block's table takes 12 at 7, so cal_words is 4
  // + 3 + 12 = 19.
  EXPECT_EQ(rec(b, "X_TABLE").bitpos(), 0);
  EXPECT_EQ(rec(b, "Y_TABLE").bitpos(), 4);
  EXPECT_EQ(rec(b, "A_CURVE3").bitpos(), 7);
  EXPECT_EQ(cal_words, 19);
  std::string ee = a.text("tmp_ee.c");
  EXPECT_TRUE(has(ee, "const float eeUvCurves_mYT_CYtab[] __attribute__ ((section (\"eeUvSection\"))) =\n")) << ee;
  EXPECT_TRUE(has(ee, "const REAL eeUv" + cn + "_RZtab[12] __attribute__ ((section (\"eeUvSection\")))=\n")) << ee;
  EXPECT_TRUE(has(ee, "float " + cn + "_CZtab[12]  __attribute__ ((section (\"eeSection\"))) = {0};\n")) << ee;
  EXPECT_TRUE(has(a.text("tmp_rt_v.c"), "REAL " + cn + "_RZtab[12] __attribute__ ((section (\".mr_section\")));\n"));
  EXPECT_TRUE(has(a.text("tmp_hdr.h"),
                  "extern float " + cn + "_CZtab[];\n"
                  "extern void SetA3AdaptPoint(float*,float*,float*,int,int,float,float,float,float,float,float,float,"
                  "float,VLBOOLEAN *);\n"));
  EXPECT_EQ(a.text("tmp_UDS_Header.h"),
            "#define SHEET2_A3_X_TABLE Curves_mXT_CXtab\n#define SHEET2_A3_Y_TABLE Curves_mYT_CYtab\n"
            "#define SHEET2_A3_Z_TABLE " + cn + "_RZtab\nextern float Curves_mXT_CXtab[];\n"
            "extern float Curves_mYT_CYtab[];\nextern float " + cn + "_RZtab[];\n");
  EXPECT_EQ(a.text("f_ACur"),
            "   {(REAL *)&Curves_mXT_CXtab, (REAL *)&Curves_mXT_EEXtab, &mr_b[601], 4},\n"
            "   {(REAL *)&Curves_mYT_CYtab, (REAL *)&Curves_mYT_EEYtab, &mr_b[601], 3},\n"
            "   {(REAL *)&" + cn + "_RZtab, (REAL *)&" + cn + "_CZtab, &mr_b[601], 12},\n");
  EXPECT_EQ(adapt_curve_count, 3);
}

// C3 registers XT, YT and ZT3. A3 takes XT and YT from the registry and keeps its Z in its own
// array, so the count stays 3. A4 names ZT2 as its Y table, and the Y point check counts the 4
// values of ZT2 against NUM_Y_PTS 2.
TEST(ACurve3, SharesTablesWithCalCurve3AndChecksY) {
  curve_app a;
  a.read(cal3("C3", "Curves.m", "ZT3", "4", "3") +
         tbt::block("A_CURVE3", "A3",
                    {{"NUM_X_PTS", "4"}, {"NUM_Y_PTS", "3"}, {"FILE", "Curves.m"}, {"X_TABLE", "XT"},
                     {"Y_TABLE", "YT"}, {"X_IN", "1.0"}, {"Y_IN", "2.0"}}) +
         tbt::block("A_CURVE3", "A4",
                    {{"NUM_X_PTS", "4"}, {"NUM_Y_PTS", "2"}, {"FILE", "Curves.m"}, {"X_TABLE", "XT"},
                     {"Y_TABLE", "ZT2"}}));
  a.f.link(rec(a.g.block("C3"), "X_IN"), "mr_r[5]");
  a.f.link(rec(a.g.block("C3"), "Y_IN"), "mr_r[6]");
  EXPECT_EQ(tbt::run([&] { tbt::gen(a.block("C3")); }).code, -1);
  // A3 and A4 are placed at 700 and 800 so their storage does not overlap C3's at 600.
  EXPECT_EQ(tbt::run([&] { tbt::gen(a.block("A3", 700)); }).code, -1);
  EXPECT_EQ(curve_table_count(), 3) << "X and Y were declared once";
  tbt::outcome o = tbt::run([&] { tbt::gen(a.block("A4", 800)); });
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(has(o.out, "Error:  Data Table \"ZT2\" in File \"Curves.m\"\n"
                         "        Number of Y points[4] must equal NUM_Y_PTS[2]\n\n"))
      << o.out;
  EXPECT_EQ(a.compile_check(), "");
}

// YT serves as A3's X table and as A4's Y table. The registry keeps one entry for it (XT, YT and
// YT2 make 3), yet the Y role still gets its own R_mYT_CYtab array beside the X role's array.
TEST(ACurve3, ATableInAnotherRoleIsDeclaredForIt) {
  curve_app a;
  a.write("R.m", "XT = [\n1 2 3]\nYT = [\n1 2 3]\nYT2 = [\n1 2 3]\n");
  a.read(tbt::block("A_CURVE3", "A3",
                    {{"NUM_X_PTS", "3"}, {"NUM_Y_PTS", "3"}, {"FILE", "R.m"}, {"X_TABLE", "YT"},
                     {"Y_TABLE", "YT2"}, {"X_IN", "1.0"}, {"Y_IN", "2.0"}}) +
         tbt::block("A_CURVE3", "A4",
                    {{"NUM_X_PTS", "3"}, {"NUM_Y_PTS", "3"}, {"FILE", "R.m"}, {"X_TABLE", "XT"},
                     {"Y_TABLE", "YT"}, {"X_IN", "1.0"}, {"Y_IN", "2.0"}}));
  EXPECT_EQ(tbt::run([&] { tbt::gen(a.block("A3")); }).code, -1);
  EXPECT_EQ(tbt::run([&] { tbt::gen(a.block("A4", 700)); }).code, -1);
  EXPECT_EQ(curve_table_count(), 3) << "one entry for YT in both roles";
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), "extern float R_mYT_CYtab[];\n")) << "the Y role has its own array";
  EXPECT_EQ(a.compile_check(), "");
}

// ---------------------------------------------------------------------------
// CURVES_2 and CURVES_3

namespace {

// Returns the C lookup that CURVES_2 emits. Starting at the index saved in last_x, it widens the
// step ti2 by doubling: upward while the input exceeds the row's x, clamping ti3 to bound, or
// downward while it is below, clamping ti1 to 0. It then bisects until ti3 − ti1 ≤ 1, saves ti1
// back, and outputs y + m·(x − x_i) of row ti1. bound is the last row index, that is rows − 1.
// With pointers set, rows are curves_2A and each member is dereferenced.
std::string search(const std::string& cn, bool pointers, int bound, const std::string& x_in,
                   const std::string& last_x, const std::string& out) {
  auto m = [&](const char* member, const char* index) {
    return pointers ? std::string("*(cptr[") + index + "]." + member + ")"
                    : std::string("cptr[") + index + "]." + member;
  };
  const std::string st = pointers ? "curves_2A" : "curves_2";
  const std::string b = std::to_string(bound);
  return "{\n"
         "const struct " + st + " * cptr;\n\n"
         "tr1 = " + x_in + ";\n"
         "ti1 = " + last_x + ";\n"
         "ti2 = 1;\n"
         "cptr = (struct " + st + "*)&" + cn + "_tab;\n"
         "if (REAL_GTR(tr1," + m("x_input", "ti1") + "))\n"
         "   {\n"
         "   ti3 = ti1 + ti2;\n"
         "   while(REAL_GTR(tr1," + m("x_input", "ti3") + ")&&(ti3 < " + b + "))\n"
         "      {\n"
         "      ti1 = ti3;\n"
         "      ti2 = ti2 + ti2;\n"
         "      ti3 = ti1 + ti2;\n"
         "      if (ti3 > " + b + ")\n"
         "         ti3 = " + b + ";\n"
         "      }\n"
         "   }\n"
         "else if (ti1 > 0)\n"
         "   {\n"
         "   ti3 = ti1;\n"
         "   ti1 = ti3 - ti2;\n"
         "   while (REAL_LES(tr1," + m("x_input", "ti1") + ") && (ti1 > 0))\n"
         "      {\n"
         "      ti3 = ti1;\n"
         "      ti2 = ti2 + ti2;\n"
         "      ti1 = ti3 - ti2;\n"
         "      if (ti1 < 0)\n"
         "         ti1 = 0;\n"
         "      }\n"
         "   }\n"
         "else\n"
         "   {\n"
         "   ti1 = 0;\n"
         "   ti3 = ti1;\n"
         "   }\n"
         "while ((ti3 - ti1) > 1)\n"
         "   {\n"
         "   ti4 = (ti3 + ti1) / 2;\n"
         "   if (REAL_GTR(tr1," + m("x_input", "ti4") + "))\n"
         "      ti1 = ti4;\n"
         "   else\n"
         "      ti3 = ti4;\n"
         "   }\n" +
         last_x + " = ti1;\n" +
         out + " = REAL_ADD(" + m("y_input", "ti1") + ",\n"
         "     REAL_MUL(" + m("m_input", "ti1") + ",\n"
         "     REAL_SUB(" + x_in + "," + m("x_input", "ti1") + ")));\n"
         "}\n";
}

// Builds CURVES_2 block text at rate group 10 with the extra fields added; points sets the RPT
// count, which decides how many X_n and Y_n point inputs the block has.
std::string curves2(const std::string& name, const tbt::values& extra, int points = 1) {
  tbt::values v{{"RATEGRP", "\"10\""}};
  v.insert(extra.begin(), extra.end());
  return tbt::block("CURVES_2", name, v, {{"RPT", points}});
}

}  // namespace

// Rows are {x, y, slope to the next row}: (100 − 0)/(10 − 0) = 10 and (150 − 100)/(20 − 10) = 5,
// and the last row's slope is 0. Three rows make the search bound 2, and the linked B_ENABLE wraps
// the lookup.
TEST(Curves2, FileTableRowsAndSlopes) {
  curve_app a;
  a.read(curves2("SHEET1.K1", {{"FILE", "curves2.dat"}, {"D_TABLE", "CV"}, {"REV_IN", "\"A\\1\""}}));
  ust_block* b = a.block("SHEET1.K1");
  const std::string cn = b->cname;
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  a.f.link(rec(b, "B_ENABLE"), "mr_b[6]", 'B');
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out, "\nreading curves_2 file curves2.dat: [CV]\n");
  EXPECT_EQ(a.text("tmp_hdr.h"), "extern const struct curves_2 " + cn + "_tab[];\n");
  EXPECT_EQ(a.text("tmp_rt_v.c"), "const struct curves_2 " + cn + "_tab[] =\n   {\n"
                                  "   {RC_0_0,RC_0_0,RC_10_0},\n"
                                  "   {RC_10_0,RC_100_0,RC_5_0},\n"
                                  "   {RC_20_0,RC_150_0,RC_0_0}\n"
                                  "   };\n\n");
  // Storage: CURVES_2 600, LIMIT_ALM 601, FIRST_X_A 602, REV_OUT 603, LAST_X 604.
  EXPECT_EQ(a.g.code(), "if (mr_b[6] == TRUE)  {\n" + search(cn, false, 2, "mr_r[5]", "mr_i[604]", "mr_r[600]") +
                            "}\n");
  // A backslash of REV_IN stays one backslash of the literal.
  EXPECT_EQ(a.text("tmp_init.c"), "   strncpy((char *)&mr_c[603], \"A\\\\1\", sizeof(STRNG));\n");
  EXPECT_EQ(a.compile_check(), "");
}

// The first row's slope is 100/7.5, so rc builds its expected constant through rclookup. Two rows
// give bound 1. The file's revision line replaces REV_IN: "old" becomes 1.2 both in the start-up
// copy and in the block's REV_IN record.
TEST(Curves2, RevisionLineAndLastPointOnTheBracketLine) {
  curve_app a;
  a.read(curves2("K2", {{"FILE", "curves2.dat"}, {"D_TABLE", "\"CVB\""}, {"REV_IN", "old"}}));
  ust_block* b = a.block("K2");
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1);
  EXPECT_EQ(a.text("tmp_rt_v.c"), "const struct curves_2 " + b->cname + "_tab[] =\n   {\n"
                                  "   {RC_0_0,RC_0_0," + rc(100.0 / 7.5) + "},\n"
                                  "   RC_7_5,RC_100_0,RC_0_0\n"
                                  "   };\n\n");
  EXPECT_TRUE(has(a.g.code(), "while(REAL_GTR(tr1,cptr[ti3].x_input)&&(ti3 < 1))"));
  EXPECT_EQ(a.text("tmp_init.c"), "   strncpy((char *)&mr_c[603], \"1.2\", sizeof(STRNG));\n");
  EXPECT_EQ(rec(b, "REV_IN").value, "1.2");
  EXPECT_EQ(a.compile_check(), "");
}

// A revision line in the file takes precedence over REV_IN. In the expected literal its leading
// space stays, the backslash is doubled and the double quote is dropped.
TEST(Curves2, FileRevisionIsEscapedForItsLiteral) {
  curve_app a;
  a.write("r.dat", "T = [\nR a\\b\"c\n1 1\n2 2]\n");
  a.read(curves2("K3", {{"FILE", "r.dat"}, {"D_TABLE", "T"}, {"REV_IN", "a\"b"}}));
  ust_block* b = a.block("K3");
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1);
  EXPECT_EQ(a.text("tmp_init.c"), "   strncpy((char *)&mr_c[603], \" a\\\\bc\", sizeof(STRNG));\n");
  EXPECT_EQ(a.compile_check(), "");
}

// With point inputs the rows hold pointers into storage, so the last row's y is the linked Y_4
// (mr_r[7]). Constant slopes are computed once in tmp_init.c. The last one depends on Y_4 and is
// recomputed each cycle after an order check: if X_4 (30) is not above X_3 (20), ti1 raises the
// alarm, ti2 records point 3 and X_3 becomes X_4 − 0.001. Four rows give bound 3.
TEST(Curves2, InputsBuildTheTable) {
  curve_app a;
  a.read(curves2("K4",
                 {{"X_1", "0.0"}, {"Y_1", "0.0"}, {"X_2", "10.0"}, {"Y_2", "100.0"}, {"X_3", "20.0"}, {"Y_3", "150.0"},
                  {"X_4", "30.0"}, {"Y_4", "160.0"}},
                 4));
  ust_block* b = a.block("K4");
  const std::string cn = b->cname;
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  a.f.link(rec(b, "Y_4"), "mr_r[7]");
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1);
  // Storage: CURVES_2 600, LIMIT_ALM 601, FIRST_X_A 602, REV_OUT 603, LAST_X 604, then M_, XT_, YT_ of
  // the points: 605-607, 608-610, 611-613, 614-616.
  EXPECT_EQ(a.g.code(),
            "   ti1=ti2=0;\n"
            "   mr_r[615] = RC_30_0;\n"
            "   if (REAL_LEQ(mr_r[615],RC_20_0))\n"
            "   {\n"
            "      ti1++;\n"
            "      ti2=3;\n"
            "      mr_r[612] = REAL_SUB(mr_r[615],RC_0_001);\n"
            "   }\n"
            "   else\n"
            "      mr_r[612] = RC_20_0;\n"
            "   mr_r[611] = REAL_DIV(REAL_SUB(mr_r[7],RC_150_0),REAL_SUB(mr_r[615],mr_r[612]));\n"
            "   mr_b[601] = (ti1!=0);\n"
            "   mr_i[602] = ti2;\n"
            "   mr_r[614] = RC_0_0;\n" +
                search(cn, true, 3, "mr_r[5]", "mr_i[604]", "mr_r[600]"));
  EXPECT_EQ(a.text("tmp_rt_v.c"), "const struct curves_2A " + cn + "_tab[] =\n   {\n"
                                  "   {&mr_r[606],&mr_r[607],&mr_r[605]},\n"
                                  "   {&mr_r[609],&mr_r[610],&mr_r[608]},\n"
                                  "   {&mr_r[612],&mr_r[613],&mr_r[611]},\n"
                                  "   {&mr_r[615],&mr_r[7],&mr_r[614]}\n"
                                  "   };\n\n");
  EXPECT_EQ(a.text("tmp_init.c"),
            "mr_r[606] = RC_0_0;\n"
            "mr_r[607] = RC_0_0;\n"
            "   mr_r[605] = REAL_DIV(REAL_SUB(RC_100_0,RC_0_0),REAL_SUB(RC_10_0,RC_0_0));\n"
            "mr_r[609] = RC_10_0;\n"
            "mr_r[610] = RC_100_0;\n"
            "   mr_r[608] = REAL_DIV(REAL_SUB(RC_150_0,RC_100_0),REAL_SUB(RC_20_0,RC_10_0));\n"
            "mr_r[612] = RC_20_0;\n"
            "mr_r[613] = RC_150_0;\n"
            "mr_r[615] = RC_30_0;\n"
            "   strncpy((char *)&mr_c[603], \"\", sizeof(STRNG));\n");
  EXPECT_EQ(a.compile_check(), "");
}

// With only constant inputs every slope moves to tmp_init.c. The per-cycle prefix keeps just the
// X_2 store (mr_r[609]) and the alarm and first-point outputs before the lookup, and the last
// row's slope mr_r[608] starts at 0.
TEST(Curves2, ConstantInputsGiveNoPerCycleSegmentCode) {
  curve_app a;
  a.read(curves2("K5", {{"X_1", "1.0"}, {"Y_1", "2.0"}, {"X_2", "3.0"}, {"Y_2", "4.0"}}, 2));
  ust_block* b = a.block("K5");
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1);
  std::string code = a.g.code();
  EXPECT_EQ(code.substr(0, code.find("{\n")),
            "   ti1=ti2=0;\n   mr_r[609] = RC_3_0;\n   mr_b[601] = (ti1!=0);\n   mr_i[602] = ti2;\n");
  EXPECT_TRUE(has(a.text("tmp_init.c"), "   mr_r[608] = RC_0_0;\n"));
  EXPECT_EQ(a.compile_check(), "");
}

// The cases are a missing X, falling X, equal X and a single point; each expects code 2 and the
// whole console text.
TEST(Curves2, InputErrors) {
  struct {
    const char* what;
    tbt::values v;
    int points;
    std::string message;
  } cases[] = {
      {"an empty X", {{"Y_1", "1.0"}, {"X_2", "2.0"}, {"Y_2", "1.0"}}, 2,
       "ERROR:  Block K6:\n        Curves2 must have values in the X and Y inputs\n"
       "        if a \"file\" input is not specified.\n"},
      {"falling X", {{"X_1", "2.0"}, {"Y_1", "1.0"}, {"X_2", "1.0"}, {"Y_2", "1.0"}}, 2,
       "\n\n\n\nERROR: Curves block -- K6 --\n       The X_ input value must be entered from lowest to highest.\n"
       "       RPT1 value of 2.000000 must be less than RPT2 value of 1.000000\n\n\n\n\n"},
      {"equal X", {{"X_1", "1.0"}, {"Y_1", "1.0"}, {"X_2", "1.0"}, {"Y_2", "1.0"}}, 2,
       "\n\nError:  CURVES_2 block %C has non-increasing X values\n        (X0=1, X1=1)\n\n\n"},
      {"one point", {{"X_1", "1.0"}, {"Y_1", "1.0"}}, 1,
       "ERROR:  Block K6:\n        Curves block must have more than one set of points.\n"},
  };
  for (const auto& c : cases) {
    curve_app a;
    a.read(curves2("K6", c.v, c.points));
    ust_block* b = a.block("K6");
    std::string message = c.message;
    // The equal-X message names the block by its C name, which is known only after read, so %C is
    // filled in here.
    if (size_t at = message.find("%C"); at != std::string::npos) message.replace(at, 2, b->cname);
    tbt::outcome o = tbt::run([&] { tbt::gen(b); });
    EXPECT_EQ(o.code, 2) << c.what;
    EXPECT_EQ(o.out, message) << c.what;
  }
}

// K7's file does not exist, and K8's file exists but has no NOPE table; each stops gen with code
// 2.
TEST(Curves2, FileErrors) {
  curve_app a;
  a.read(curves2("K7", {{"FILE", "none.dat"}, {"D_TABLE", "CV"}}) +
         curves2("K8", {{"FILE", "curves2.dat"}, {"D_TABLE", "NOPE"}}));
  tbt::outcome o = tbt::run([&] { tbt::gen(a.block("K7")); });
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, "\nreading curves_2 file none.dat: [CV]\nError:  Couldn't open file \"none.dat\" for reading.\n");
  o = tbt::run([&] { tbt::gen(a.block("K8")); });
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(has(o.out, "Error:  Data Table \"NOPE\" in File \"curves2.dat\" was not found.\n")) << o.out;
}

// CURVES_3 writes the matrix as one flat REAL array of 24 values, printed 4 per line, plus a
// curves3 struct whose fields are set once in tmp_rtx.c. Those fields are num_y 4, num_x 6, the
// last-index slots mr_i[602] and mr_i[603] (both started at 1), the table pointer and the output
// slot. Each enabled cycle copies X_IN and Y_IN into the struct and calls curves_3, and the file's
// revision 2.0b replaces REV_IN. M2 reads the same table but is not generated here.
TEST(Curves3, MatrixTableAndStartUp) {
  curve_app a;
  a.read(tbt::block("CURVES_3", "SHEET1.M1",
                    {{"RATEGRP", "\"10\""}, {"REV_IN", "\"ABCDEFGHIJKL\""}, {"FILE", "curves3.dat"}, {"D_TABLE", "M3"}}) +
         tbt::block("CURVES_3", "M2",
                    {{"RATEGRP", "\"10\""}, {"REV_IN", "\"ABCDEFGHIJKL\""}, {"FILE", "curves3.dat"}, {"D_TABLE", "M3"}}));
  ust_block* b = a.block("SHEET1.M1");
  const std::string cn = b->cname;
  a.f.link(rec(b, "X_IN"), "mr_r[5]");
  a.f.link(rec(b, "Y_IN"), "mr_r[6]");
  a.f.link(rec(b, "B_ENABLE"), "mr_b[7]", 'B');
  tbt::outcome o = tbt::run([&] { tbt::gen(b); });
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out, "\nreading curves_3 file curves3.dat: [M3]\n");
  EXPECT_EQ(a.text("tmp_hdr.h"), "extern const REAL " + cn + "_tab[];\nextern struct curves3      " + cn + "_vars;\n");
  EXPECT_EQ(a.text("tmp_rt_v.c"), "const REAL " + cn + "_tab[] =\n   {\n"
                                  "   RC_1_0,RC_2_0,RC_3_0,RC_4_0,\n"
                                  "   RC_5_0,RC_6_0,RC_7_0,RC_8_0,\n"
                                  "   RC_9_0,RC_10_0,RC_11_0,RC_12_0,\n"
                                  "   RC_13_0,RC_14_0,RC_15_0,RC_16_0,\n"
                                  "   RC_17_0,RC_18_0,RC_19_0,RC_20_0,\n"
                                  "   RC_21_0,RC_22_0,RC_23_0,RC_24_0,\n"
                                  "};\n\n"
                                  "struct curves3  " + cn + "_vars;\n");
  // Storage: CURVES_3 600, REV_OUT 601, LAST_X 602, LAST_Y 603.
  EXPECT_EQ(a.g.code(), "if (mr_b[7] == TRUE)  {\n" + cn + "_vars.x_input = mr_r[5];\n" + cn +
                            "_vars.y_input = mr_r[6];\ncurves_3(&" + cn + "_vars);\n}\n");
  EXPECT_EQ(a.text("tmp_rtx.c"), cn + "_vars.num_y   = 4;\n" + cn + "_vars.num_x   = 6;\n" + cn +
                                     "_vars.last_x  = &mr_i[602];\n" + cn + "_vars.last_y  = &mr_i[603];\n" + cn +
                                     "_vars.cptr    = (REAL *)&" + cn + "_tab;\n" + cn +
                                     "_vars.output  = &mr_r[600];\nmr_i[602] = 1;\nmr_i[603] = 1;\n");
  EXPECT_EQ(a.text("tmp_init.c"), "   strncpy((char *)&mr_c[601], \"2.0b\", sizeof(STRNG));\n");
  EXPECT_EQ(a.compile_check(), "");
}

// m.dat has no revision line, so REV_IN is used, and the 12-character ABCDEFGHIJKL is cut to its
// first 9 characters. The single-row table yields three values.
TEST(Curves3, RevisionOfTenCharactersKeepsNine) {
  curve_app a;
  a.write("m.dat", "M = [\n1 2 3\n]\n");
  a.read(tbt::block("CURVES_3", "M1", {{"REV_IN", "\"ABCDEFGHIJKL\""}, {"FILE", "m.dat"}, {"D_TABLE", "M"}}));
  ust_block* b = a.block("M1");
  EXPECT_EQ(tbt::run([&] { tbt::gen(b); }).code, -1);
  EXPECT_EQ(a.text("tmp_init.c"), "   strncpy((char *)&mr_c[601], \"ABCDEFGHI\", sizeof(STRNG));\n");
  EXPECT_EQ(a.text("tmp_rt_v.c"), "const REAL " + b->cname + "_tab[] =\n   {\n   RC_1_0,RC_2_0,RC_3_0,\n   };\n\n"
                                  "struct curves3  " + b->cname + "_vars;\n");
}
