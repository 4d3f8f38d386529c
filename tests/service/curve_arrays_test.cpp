// The curve-table readers of the service tools: their checks and the
// registry of breakpoint tables.
#include <gtest/gtest.h>

#include "gen_fixture.h"
#include "service/curve_arrays.h"

namespace {

// A data file of one test alone (ctest runs the tests in parallel).
std::string data_path(const char* name) {
  // Each case writes the file, runs the reader and removes the file before the next case reuses
  // the name.
  return (std::filesystem::temp_directory_path() / (std::string("coder-curve-arrays-") + name + ".m")).string();
}

// Describes one reader failure: the data text, the point counts and the expected console text. In
// the expected text, "%F" stands for the data file's path.
struct reader_case {
  const char* what;
  const char* type;
  const char* data;
  const char* num_x;  // NUM_PTS or NUM_X_PTS
  // This is NUM_Y_PTS, used only for CAL_CURVE3. CAL_CURVE2 cases leave it empty.
  const char* num_y;
  std::string expected;
};

}  // namespace

// Every case must end the run with code 2 and print its own message. No case may also print a
// Z-Data message. In the prefix case, "XT2 = [" also begins with "XT", so two X tables are
// counted. In the Z-count case, 5 values meet 2 × 3 = 6.
TEST(CurveArrays, ReaderChecksEndTheRun) {
  const reader_case cases[] = {
      {"two Y values", "CAL_CURVE3", "XT = [\n1 2]\nZT = [\n1 2 3 4]\nYT = [\n1 2]\n", "2", "2",
       "      There must be at least 3 \"Y\" values in a CAL_CURVE3\n"
       "      block.  Use CURVES_2 if there is only 2 \"Y\" values.\n\n"},
      {"no X table", "CAL_CURVE2", "ZT = [\n1 2]\n", "2", "", "Error:  X-Data Table \"XT\" in File \"%F\" was not found.\n"},
      {"NUM_PTS", "CAL_CURVE2", "XT = [\n1 2 3 4 5]\nZT = [\n1 2 3 4 5]\n", "4", "",
       "        Number of X points[5] must equal NUM_PTS[4].\n\n"},
      {"a later line starting with the X name", "CAL_CURVE2", "XT = [\n1 2]\nXT2 = [\n1 2]\n", "2", "",
       "        There are 2 X_TABLE-->\"XT\", found.\n"},
      {"Z count", "CAL_CURVE3", "XT = [\n1 2]\nZT = [\n1 2 3 4 5]\nYT = [\n1 2 3]\n", "2", "3",
       "        NumZ[5] must equal NumX[2] * NumY[3], [6]\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gen_fixture g;
    const std::string file = data_path("reader");
    e2e::write_file(file, c.data);
    // A CAL_CURVE3 block takes NUM_X_PTS, NUM_Y_PTS and Y_TABLE and goes to the three-table
    // reader. The other type uses NUM_PTS and the two-table reader.
    const bool three = std::string(c.type) == "CAL_CURVE3";
    gen_test::values v{{"RATEGRP", "\"10\""}, {"FILE", "\"" + file + "\""}, {"X_TABLE", "XT"}, {"Z_TABLE", "ZT"}};
    if (three) {
      v["NUM_X_PTS"] = c.num_x;
      v["NUM_Y_PTS"] = c.num_y;
      v["Y_TABLE"] = "YT";
    } else {
      v["NUM_PTS"] = c.num_x;
    }
    g.read(gen_test::template_block(c.type, "C", v));
    curve_tables_read r;
    int code = 0;
    // The console is captured around the exit capture, so the message is kept even when the reader
    // ends the run.
    const std::string out = gen_test::console_of([&] {
      code = gen_fixture::exit_code_of([&] {
        if (three)
          hmi_cal_curve3_tables(g.block("C"), r, "X", "Y", 0, 0);
        else
          hmi_cal_curve2_tables(g.block("C"), r, "X", 0, 0);
      });
    });
    EXPECT_EQ(code, 2);
    std::string expected = c.expected;
    // Puts the real file path in place of "%F" before matching.
    if (const size_t at = expected.find("%F"); at != std::string::npos) expected.replace(at, 2, file);
    EXPECT_TRUE(gen_test::has(out, expected)) << out;
    EXPECT_FALSE(gen_test::has(out, "Z-Data")) << out;
    std::filesystem::remove(file);
  }
}

// The registry is filled with `before` entries, then one more X table is read. At 1999 the new XT
// becomes entry 2000 and fits. At 2000 it overflows, and the run ends with code 2. Code -1 means
// no exit took place.
TEST(CurveArrays, TheRegistryHolds2000Tables) {
  for (int before : {1999, 2000}) {
    gen_fixture g;
    const std::string file = data_path("registry");
    e2e::write_file(file, "XT = [\n1 2]\nZT = [\n3 4]\n");
    g.read(gen_test::template_block("CAL_CURVE2", "C",
                                    {{"RATEGRP", "\"10\""}, {"FILE", "\"" + file + "\""}, {"X_TABLE", "XT"},
                                     {"Z_TABLE", "ZT"}, {"NUM_PTS", "2"}}));
    // The registry is cleared first, so tables left by earlier tests do not count toward the
    // limit.
    reset_curve_arrays();
    // The filler names T0, T1 and so on never match XT, so the read always adds a new entry.
    for (int i = 0; i < before; ++i) hmi_curve_tables.push_back({"T" + std::to_string(i), "", 0, 0});
    curve_tables_read r;
    int code = 0;
    const std::string out = gen_test::console_of(
        [&] { code = gen_fixture::exit_code_of([&] { hmi_cal_curve2_tables(g.block("C"), r, "X", 0, 0); }); });
    EXPECT_EQ(code, before == 2000 ? 2 : -1) << out;
    EXPECT_EQ(gen_test::has(out, "ERROR:  There are more CURVE tables than allowed.\n     The max allowed is 2000;\n"),
              before == 2000);
    if (before == 1999) {
      // An x_index of -1 shows that XT was new rather than found in the registry.
      EXPECT_EQ(r.x_index, -1);
      EXPECT_EQ(num_hmi_blocks, 2) << "the new X table and the Z row";
      EXPECT_EQ(r.x, (std::vector<double>{1, 2}));
      EXPECT_EQ(r.z, (std::vector<double>{3, 4}));
    }
    std::filesystem::remove(file);
  }
}
