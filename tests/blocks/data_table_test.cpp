// Curve data-table files: the axis-table reader, header recognition and the
// row-table readers with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/data_table.h"
#include "core/files.h"
#include "core/rc.h"
#include "table_blocks_fixture.h"

namespace {

// The fields start at marker values (bad -7, min and max ±9e20, given -1) so each test can tell
// whether read_data_table wrote them. On success bad keeps -7, and min or max keep ±9e20 unless
// the table sets them.
struct axis_result {
  int n = 0;
  std::vector<double> v;
  int bad = -7;
  std::string units;
  double min = -9e20, max = 9e20;
  int given = -1;
  bool too_long = false;
  std::string out;
  std::string next;  // the line read after the call
};

// Puts the text in a file in a fresh work directory and reads one axis table from it. Standard
// output is captured only around the reader, so any message it prints lands in out. One more line
// is then read to show where the reader left the file position.
axis_result read_axis(const std::string& text) {
  e2e::workdir w;
  w.write("t.dat", text);
  data_file f;
  EXPECT_TRUE(f.open((w.path() / "t.dat").string()));
  axis_result r;
  testing::internal::CaptureStdout();
  r.n = read_data_table(f, r.v, r.bad, r.units, r.min, r.max, r.given, &r.too_long);
  r.out = testing::internal::GetCapturedStdout();
  // A table that ends with "]\n" followed by "after\n" should leave "after\n" as the next line,
  // proving the reader consumes the bracket line and nothing more.
  f.next_line(r.next);
  return r;
}

}  // namespace

TEST(DataTable, AxisTablesRead) {
  // Twenty characters is the longest units string accepted; the failure test shows 21 is rejected.
  const std::string u20(20, 'u');
  // Each case gives the input, the values expected in order, the flags and limits, and the units.
  // Units keep the text after U, including a leading space (" deg"). A later units line does not
  // replace the first. A run of 70 digits is still read as one number.
  struct {
    const char* what;
    std::string text;
    std::vector<double> v;
    // Bit 1 records MIN and bit 2 records MAX: MIN alone gives 1, lower-case max gives 2, and both
    // give 3.
    int given;
    double min, max;
    std::string units;
  } cases[] = {
      {"bracket on the value line", "1, 2, 3]\n", {1, 2, 3}, 0, -9e20, 9e20, ""},
      {"bracket on its own line", "1, 2, 3\n]\n", {1, 2, 3}, 0, -9e20, 9e20, ""},
      {"MIN alone and MAX after a value", "MIN0\n0 MAX10\n5]\n", {0, 5}, 3, 0, 10, ""},
      {"keyword then separator", "MIN 5\n]\n", {5}, 1, 0, 9e20, ""},
      {"keyword number then a value", "MIN5, 7]\n", {7}, 1, 5, 9e20, ""},
      {"value stored before a keyword", "5MIN0\n]\n", {5}, 1, 0, 9e20, ""},
      {"lower-case keyword", "max-5.5\n-9]\n", {-9}, 2, -9e20, -5.5, ""},
      {"units after values", "1,2 Urpm\n]\n", {1, 2}, 0, -9e20, 9e20, "rpm"},
      {"only the first units count", "U deg\nubar\n]\n", {}, 0, -9e20, 9e20, " deg"},
      {"units of 20 characters", "U" + u20 + "\n]\n", {}, 0, -9e20, 9e20, u20},
      {"comments, empty lines, minus first", "% note\n\n-5, 3\n]\n", {-5, 3}, 0, -9e20, 9e20, ""},
      {"runs that are no number read 0", "1e3, -, E5\t+2]\n", {1000, 0, 0, 2}, 0, -9e20, 9e20, ""},
      {"CR LF line ends", "1, 2\r\n]\r\n", {1, 2}, 0, -9e20, 9e20, ""},
      {"text after a CR is ignored", "1\rjunk\n]\n", {1}, 0, -9e20, 9e20, ""},
      {"rest of the bracket line ignored", "1, 2 ] 9 x\n", {1, 2}, 0, -9e20, 9e20, ""},
      {"a number of 70 characters", std::string(70, '1') + "]\n", {1.1111111111111111e69}, 0, -9e20, 9e20, ""},
  };
  for (const auto& c : cases) {
    axis_result r = read_axis(c.text + "after\n");
    EXPECT_EQ(r.n, static_cast<int>(c.v.size())) << c.what;
    ASSERT_EQ(r.v.size(), c.v.size()) << c.what;
    for (size_t i = 0; i < c.v.size(); ++i) EXPECT_DOUBLE_EQ(r.v[i], c.v[i]) << c.what;
    EXPECT_EQ(r.given, c.given) << c.what;
    EXPECT_EQ(r.min, c.min) << c.what;
    EXPECT_EQ(r.max, c.max) << c.what;
    EXPECT_EQ(r.units, c.units) << c.what;
    EXPECT_EQ(r.bad, -7) << c.what << ": the bad line is untouched on success";
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.next, "after\n") << c.what << ": the file stays after the bracket line";
  }
}

// Each failing read returns -1 and sets bad to the 1-based line where it stopped. Some failures
// print a message and others print nothing. The text after EOF or a missing line end counts as the
// last line read: 3 and 1 here.
TEST(DataTable, AxisTableFailures) {
  struct {
    const char* what;
    std::string text;
    int bad;
    std::string message;
  } cases[] = {
      {"MIN twice", "MIN1\nMIN1\n]\n", 2, "\nERROR:  multiple definitions of MIN.\n"},
      {"MAX twice", "MAX1 MAX2]\n", 1, "\nERROR:  multiple definitions of MAX.\n"},
      {"MAXX", "MAXX5]\n", 1, "\nERROR:  MAX not formatted correctly at the following location:\n"},
      {"MAX number ended by a bracket", "MAX10]\n", 1,
       "\nERROR:  MAX not formatted correctly at the following location:\n"},
      {"MIX", "1\nMIX0]\n", 2, "\nERROR:  MIN not formatted correctly at the following location:\n"},
      {"Mo", "Mo\n", 1, "\nERROR:  MIN or MAX not formated correctly at the following location:\n"},
      {"M at the end of a line", "M\n", 1, "\nERROR:  MIN or MAX not formated correctly at the following location:\n"},
      {"units of 21 characters", "U" + std::string(21, 'u') + "\n]\n", 1,
       "\nERROR: Units String to long at the following location:\n       It must be 20 chars or less.\n"},
      {"a later units line too long", "Ux\n% c\nU" + std::string(21, 'u') + "\n]\n", 3,
       "\nERROR: Units String to long at the following location:\n       It must be 20 chars or less.\n"},
      {"a stray letter", "1, x]\n", 1, ""},
      {"a percent sign within a line", "1 %2]\n", 1, ""},
      {"a bracket opening", "[1, 2]\n", 1, ""},
      {"end of file before the bracket", "1, 2\n3\n", 3, ""},
      {"a last line without its end", "1, 2", 1, ""},
  };
  for (const auto& c : cases) {
    axis_result r = read_axis(c.text);
    EXPECT_EQ(r.n, -1) << c.what;
    EXPECT_EQ(r.bad, c.bad) << c.what;
    EXPECT_EQ(r.out, c.message) << c.what;
    // None of these failures sets the too-long flag; only an overlong number does, as checked
    // below.
    EXPECT_FALSE(r.too_long) << c.what;
  }
  axis_result r = read_axis("1, " + std::string(71, '2') + "\n]\n");
  EXPECT_EQ(r.n, -1);
  EXPECT_TRUE(r.too_long);
  EXPECT_EQ(r.bad, 1);
}

// The marker values 11, 12, 9 and "old" show that each call resets given and units but leaves min
// and max alone unless a keyword sets them.
TEST(DataTable, MinAndMaxAreWrittenOnlyWhenGiven) {
  e2e::workdir w;
  w.write("t.dat", "1 2]\nMAX7 3]\n");
  data_file f;
  ASSERT_TRUE(f.open((w.path() / "t.dat").string()));
  std::vector<double> v;
  int bad = 0, given = 9;
  std::string units = "old";
  double min = 11, max = 12;
  EXPECT_EQ(read_data_table(f, v, bad, units, min, max, given), 2);
  EXPECT_EQ(min, 11);
  EXPECT_EQ(max, 12);
  EXPECT_EQ(given, 0);
  EXPECT_EQ(units, "");
  // The second call continues after the first bracket line and appends to v instead of clearing
  // it. It returns 1, the count read in this call, while v grows to {1, 2, 3}.
  EXPECT_EQ(read_data_table(f, v, bad, units, min, max, given), 1);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(max, 7);
  EXPECT_EQ(given, 2);
}

// A header must start with the exact name at column one, then optional spaces, '=' and '['. A
// longer name, a missing '[', a leading space or newline, or lower case is rejected. Names
// starting with '%' or a digit are rejected even when they match the line.
TEST(DataTable, HeaderLines) {
  struct {
    const char* line;
    const char* name;
    bool header;
  } cases[] = {
      {"XTAB = [\n", "XTAB", true},   {"XTAB=[\n", "XTAB", true},     {"XTAB = [1, 2]\n", "XTAB", true},
      {"XTAB2 = [\n", "XTAB", false}, {"XTAB\n", "XTAB", false},      {"XTAB", "XTAB", false},
      {"%XTAB = [\n", "%XTAB", false}, {"1X = [\n", "1X", false},     {" XTAB = [\n", "XTAB", false},
      {"xtab = [\n", "XTAB", false},  {"\nXTAB = [\n", "XTAB", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_data_table_header(c.line, c.name), c.header) << c.line;
}

// next_line hands back at most 4999 characters per call. A 6000-character line arrives as 4999
// characters and then the remaining 1001 plus its newline. The last line without a newline comes
// back as is, and the following call returns false.
TEST(DataTable, LongLinesArriveInPieces) {
  e2e::workdir w;
  w.write("t.dat", std::string(6000, '1') + "\nnext");
  data_file f;
  ASSERT_TRUE(f.open((w.path() / "t.dat").string()));
  std::string line;
  ASSERT_TRUE(f.next_line(line));
  EXPECT_EQ(line, std::string(4999, '1'));
  ASSERT_TRUE(f.next_line(line));
  EXPECT_EQ(line, std::string(1001, '1') + "\n");
  ASSERT_TRUE(f.next_line(line));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(f.next_line(line));
}

// ---------------------------------------------------------------------------
// Row tables

namespace {

// The table name, the data file name and the curves block name, all of which appear in the
// expected messages.
const row_table_names names{"TB", "pts.dat", "SHEET1.CRV"};

struct row_run {
  tbt::outcome o;
  pair_table pairs;
  matrix_table matrix;
  std::string rows;  // what the matrix reader wrote
};

// tbt::run records the output and exit code of the reads. The tests expect code -1 when the body
// finishes and 2 when a read fails. The false argument lets the pair reader accept a header
// followed by any text.
row_run pairs_of(const std::string& text) {
  e2e::workdir w;
  w.write("pts.dat", text);
  data_file f;
  EXPECT_TRUE(f.open((w.path() / "pts.dat").string()));
  row_run r;
  r.o = tbt::run([&] {
    find_row_table(f, names, false);
    r.pairs = read_pair_rows(f, names);
  });
  return r;
}

// The header line returned by find_row_table is passed to the matrix reader, which checks its
// form. The reader writes its rows to rows.c.
row_run matrix_of(const std::string& text) {
  e2e::workdir w;
  w.write("pts.dat", text);
  data_file f;
  EXPECT_TRUE(f.open((w.path() / "pts.dat").string()));
  out_file out;
  out.open((w.path() / "rows.c").string(), "w");
  row_run r;
  r.o = tbt::run([&] {
    std::string header = find_row_table(f, names, true);
    r.matrix = read_matrix_rows(f, header, names, out);
  });
  // The output file is closed before it is read back, so everything the reader wrote is on disk.
  out.close();
  r.rows = w.read("rows.c");
  return r;
}

// The common first line of most row-table error messages.
const char* const table_line = "Error:  Data Table \"TB\" in File \"pts.dat\"\n";

}  // namespace

TEST(RowTables, PairRowsRead) {
  rc_reset();
  // Comments and the other table TA are skipped before TB is found. The row " 1, 2, 3 " is
  // expected to give x 1 and y 23. "R rev A" sets the revision with its leading space. The final
  // "4\t5]" puts the last point on the bracket line.
  row_run r = pairs_of("% c\nTA = [\n1 1\n]\nTB junk on the header 5 5\n\n 1, 2, 3 \n% c\nR rev A\n4\t5]\nafter\n");
  EXPECT_EQ(r.o.code, -1) << r.o.out;
  ASSERT_EQ(r.pairs.points.size(), 2u);
  EXPECT_EQ(r.pairs.points[0].x, 1);
  EXPECT_EQ(r.pairs.points[0].y, 23);
  EXPECT_EQ(r.pairs.points[1].x, 4);
  EXPECT_EQ(r.pairs.points[1].y, 5);
  EXPECT_TRUE(r.pairs.last_on_bracket_line);
  EXPECT_EQ(r.pairs.revision, " rev A");

  // With the bracket on its own line the flag is false, and with no R line the revision stays
  // empty.
  r = pairs_of("TB = [\n1 1\n2 2\n]\n");
  EXPECT_FALSE(r.pairs.last_on_bracket_line);
  EXPECT_FALSE(r.pairs.revision.has_value());
  r = pairs_of("TB = [\n1 1\n2 2\n");
  EXPECT_EQ(r.o.code, -1) << "the end of the file ends the table";
  EXPECT_EQ(r.pairs.points.size(), 2u);
}

TEST(RowTables, PairRowFailures) {
  struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"a digit before any name line", "% c\n12 = [\nTB = [\n", std::string(table_line) +
                                                                 "       First Char in a Data Table must be a "
                                                                 "non-number.\n"},
      {"no header", "TBX = [\n1 1\n", "Error:  Data Table \"TB\" in File \"pts.dat\" was not found.\n"},
      {"only x", "TB = [\n1 1\n5\n]\n",
       "\n\nERROR:  Data Table \"TB\" in File \"pts.dat\"\n        Values in Data Line 2.\n"
       "        The values are invalid or there is an invalid characer on the line.\n\n"},
      {"only separators", "TB = [\n , \n",
       "\n\nERROR:  Data Table \"TB\" in File \"pts.dat\"\n        Values in Data Line 1.\n"
       "        The values are invalid or there is an invalid characer on the line.\n\n"},
      {"x not rising", "TB = [\n1 1\n3 2\n3 4\n]\n",
       "\n\n\n\nERROR: Curves block -- SHEET1.CRV --\n"
       "       The X_ input value must be entered from lowest to highest.\n"
       "       The value on line 3 (3.000000)\n"
       "       must be greater than the value on line 2 (3.000000)\n\n\n\n\n"},
      {"one point", "TB = [\n1 1]\n",
       std::string(table_line) + "        Curves block must have more than one set of points.\n"},
      {"an illegal character", "TB = [\n1 1\n2 x\n]\n", std::string(table_line) + "        Illigal char in row .\n"},
      {"a revision of 11 characters", "TB = [\nR12345678901\n",
       "\n\nError:  Data Table \"TB\" in File \"pts.dat\"\n        Revison String to long.\n"
       "        It must be 10 chars or less.\n\n\n"},
  };
  for (const auto& c : cases) {
    row_run r = pairs_of(c.text);
    EXPECT_EQ(r.o.code, 2) << c.what;
    EXPECT_EQ(r.o.out, c.message) << c.what;
  }
  // A y value of 40 digits fails; the pair reader allows at most 39 characters per value.
  row_run r = pairs_of("TB = [\n1 " + std::string(40, '2') + "\n]\n");
  EXPECT_EQ(r.o.code, 2);
  EXPECT_TRUE(tbt::has(r.o.out, "longer than 39 characters")) << r.o.out;
  r = pairs_of("TB = [\nR1234567890\n1 1\n2 2]\n");
  EXPECT_EQ(r.o.code, -1) << "ten characters pass";
}

TEST(RowTables, MatrixRowsRead) {
  // rc_reset clears rclookup's state so the names written below do not depend on earlier tests.
  rc_reset();
  // "R1.0" gives revision "1.0". A trailing comma, an empty line and spaces before the bracket are
  // accepted. Each row is written as three spaces, then each value's rclookup name followed by a
  // comma.
  row_run r = matrix_of("TB = [\nR1.0\n1, 2, 3,\n\n4 5 6 ]\n");
  EXPECT_EQ(r.o.code, -1) << r.o.out;
  EXPECT_EQ(r.matrix.rows, 2);
  EXPECT_EQ(r.matrix.row_length, 3);
  EXPECT_EQ(r.matrix.revision, "1.0");
  EXPECT_EQ(r.rows,
            "   RC_1_0,RC_2_0,RC_3_0,\n"
            "   RC_4_0,RC_5_0,RC_6_0,\n");
  // Values are rounded to single precision before they are named.
  r = matrix_of("TB=[\n0.1 0.2 0.3\n");
  EXPECT_EQ(r.o.code, -1) << r.o.out;
  EXPECT_EQ(r.rows, "   " + rclookup(static_cast<float>(0.1)) + "," + rclookup(static_cast<float>(0.2)) + "," +
                        rclookup(static_cast<float>(0.3)) + ",\n");
  // Every 100 table lines are reported.
  std::string many = "TB = [\n";
  for (int i = 0; i < 150; ++i) many += "1 2 3\n";
  many += "\n\n% c\n";
  for (int i = 0; i < 48; ++i) many += "1 2 3\n";
  r = matrix_of(many + "]\n");
  // Only 198 of the lines are data rows, which alone would reach just one report. The second
  // report shows that the empty, comment or bracket lines also count toward the 100.
  EXPECT_EQ(r.o.out, "100 lines processed in File \"pts.dat\"\n100 lines processed in File \"pts.dat\"\n");
  EXPECT_EQ(r.matrix.rows, 198);
}

TEST(RowTables, MatrixRowFailures) {
  // 501 values on one line exceed the 500 allowed per row.
  std::string wide = "TB = [\n";
  for (int i = 0; i < 501; ++i) wide += "1 ";
  // 501 rows exceed the 500-row limit; five progress reports are printed before the error.
  std::string tall = "TB = [\n";
  for (int i = 0; i < 501; ++i) tall += "1 2 3\n";
  struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"a digit first", "1 2\nTB = [\n", std::string(table_line) +
                                             "        First Char in a Data Table must be a non-number.\n"},
      {"header without a bracket", "TB =\n1 2 3\n",
       std::string(table_line) + "        The DataTable Name must be followd with '=[' NewLine.\n"},
      {"header with more text", "TB = [ 1\n1 2 3\n",
       std::string(table_line) + "        The DataTable Name must be followd with '=[' NewLine.\n"},
      {"rows of different lengths", "TB = [\n1 2 3\n4 5\n]\n",
       std::string(table_line) + "      The number of values in row 2 is\n      not the same as in the first row.\n"},
      {"an illegal character", "TB = [\n1 2 3\n4 5 x\n", std::string(table_line) + "        Illegal char in row 2."},
      {"rows too long", wide + "\n]\n",
       std::string(table_line) + "        Number of value per line exceed the maximum of 500.\n\n"},
      {"rows too short", "TB = [\n1 2\n3 4\n]\n",
       std::string(table_line) +
           "      There must be at least 3 \"Y\" values in a CURVES_3\n"
           "      block.  Use CURVES_2 if there is only 2 \"Y\" values.\n\n"},
      {"too many rows", tall + "]\n",
       "100 lines processed in File \"pts.dat\"\n100 lines processed in File \"pts.dat\"\n"
       "100 lines processed in File \"pts.dat\"\n100 lines processed in File \"pts.dat\"\n"
       "100 lines processed in File \"pts.dat\"\n" +
           std::string(table_line) + "        Number of lines(x values) exceed the max of 500.\n\n"},
  };
  for (const auto& c : cases) {
    row_run r = matrix_of(c.text);
    EXPECT_EQ(r.o.code, 2) << c.what;
    EXPECT_EQ(r.o.out, c.message) << c.what;
  }
  // A value of 64 characters fails; the matrix reader allows 63, against 39 for pair rows.
  row_run r = matrix_of("TB = [\n1 2 " + std::string(64, '3') + "\n]\n");
  EXPECT_EQ(r.o.code, 2);
  EXPECT_TRUE(tbt::has(r.o.out, "longer than 63 characters")) << r.o.out;
}
