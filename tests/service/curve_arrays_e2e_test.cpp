// Whole runs with HMI points on curve blocks: the rows of ArrayValuesHMI0,
// the curve rows of HMI_PT.xls and the shared breakpoint tables.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "e2e.h"

namespace {

using e2e::contains;

// Counts matches that do not overlap, because each search starts again just past the end of the
// last match. For example, "aa" in "aaa" counts 1.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Builds a three-point CAL_CURVE2 block that reads data.crv. Its X table is always XT, so any two
// of these blocks share one X table and differ only in the Z table passed in.
std::string cal2(const std::string& name, const std::string& z) {
  return app::block("CAL_CURVE2", name,
                    {{"RATEGRP", "\"10\""}, {"B_ENABLE", "TRUE"}, {"NUM_PTS", "3"}, {"FILE", "\"data.crv\""},
                     {"X_TABLE", "XT"}, {"Z_TABLE", z}, {"X_IN", "1.0"}});
}

// Builds an HMI_PT block that shows var in bar. The default ORDER "0" keeps it in the unordered
// sort by name.
std::string hmi(const std::string& name, const std::string& var, const std::string& order = "0") {
  return app::block("HMI_PT", name, {{"VAR", var}, {"ORDER", order}, {"UNITS", "\"bar\""}});
}

// Holds three tables of three values each. XT is the shared X table, and ZT1 and ZT2 are the Z
// tables of the two curves.
const char* const data = "XT = [\n1 2 3]\nZT1 = [\n4 5 6]\nZT2 = [\n7 8 9]\n";

}  // namespace

TEST(CurveArraysRun, TwoCurvesShareTheirXTable) {
  e2e::workdir w;
  w.write("data.crv", data);
  w.write("app.CDR", app::file(cal2("C.A", "ZT1") + cal2("C.B", "ZT2") + hmi("H.A", "C.A.HMI_VAL") +
                               hmi("H.B", "C.B.HMI_VAL")));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
  const std::string ram = w.read("tmp_ram.c"), xls = w.read("HMI_PT.xls");
  // Without ORDER, the shared XT array is written once. The rows are then XT, ZT1 for H.A and ZT2
  // for H.B, which is where the count of 3 HMI blocks comes from.
  EXPECT_EQ(count_of(ram, "(REAL *)&data_crvXT_CXtab, 3, 0, "), 1) << ram;
  EXPECT_TRUE(contains(ram, "(REAL *)&data_crvZT1_CZtab, 3, 1, "));
  EXPECT_TRUE(contains(ram, "(REAL *)&data_crvZT2_CZtab, 3, 1, "));
  EXPECT_TRUE(contains(ram, "const int numHMIblocks = 3;\n"));
  // The X table gets a single row in HMI_PT.xls even though two points show curves that use it.
  EXPECT_EQ(count_of(xls, "_XTable\t"), 1) << xls;
  EXPECT_TRUE(contains(xls, "\tH.A\t")) << xls;
  EXPECT_TRUE(contains(xls, "\tArray[3]\tRC\t12\n")) << xls;
}

TEST(CurveArraysRun, OrderedCurvesTakeThreeRowsEach) {
  e2e::workdir w;
  w.write("data.crv", data);
  w.write("app.CDR", app::file(cal2("C.A", "ZT1") + cal2("C.B", "ZT2") + hmi("H.A", "C.A.HMI_VAL", "1") +
                               hmi("H.B", "C.B.HMI_VAL", "2")));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
  const std::string ram = w.read("tmp_ram.c"), xls = w.read("HMI_PT.xls");
  // With ORDER 1 and 2 set, each curve takes three rows of its own, so 2 × 3 = 6 HMI blocks. The
  // XT pointer is now written four times instead of once.
  EXPECT_EQ(count_of(ram, "(REAL *)&data_crvXT_CXtab, 3, 0, "), 4) << ram;
  EXPECT_TRUE(contains(ram, "const int numHMIblocks = 6;\n"));
  EXPECT_EQ(count_of(xls, "_XTable\t"), 2) << xls;
  // Ordered points are written in their own section of the xls, after this marker.
  EXPECT_TRUE(contains(xls, "***Beginning of Ordered Array Handles***\n")) << xls;
}

// The curves share XT while H.A keeps the default levels and H.B sets RD_SEC 2 and WR_SEC 3. The
// reader rejects the mismatch, and the run ends with code 2.
TEST(CurveArraysRun, ASharedTableNeedsTheFirstDefinersLevels) {
  e2e::workdir w;
  w.write("data.crv", data);
  w.write("app.CDR",
          app::file(cal2("C.A", "ZT1") + cal2("C.B", "ZT2") + hmi("H.A", "C.A.HMI_VAL", "1") +
                    app::block("HMI_PT", "H.B", {{"VAR", "C.B.HMI_VAL"}, {"ORDER", "2"}, {"RD_SEC", "2"}, {"WR_SEC", "3"}})));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.out, "\n\n\n\nERROR:  HMI_PT block --H.B -- connected to\n"
                              "                CAL_CURVE2 block -- C.B--\n\n"
                              "        A HMI_PT block connected to the HMI_VAL output of a CAL_CURVE2\n"
                              "        block that shares a X_TABLE, must have the same RD_SEC and WR_SEC\n\n"))
      << r.out;
}

namespace {

// Builds an A_CURVE3 block on data3.crv, with 3 × 3 points and its own X table. The Y table is
// always YT, so any two of these blocks share it.
std::string a3(const std::string& name, const std::string& x_table) {
  return app::block("A_CURVE3", name,
                    {{"RATEGRP", "\"10\""}, {"B_ENABLE", "TRUE"}, {"NUM_X_PTS", "3"}, {"NUM_Y_PTS", "3"},
                     {"X_IN", "1.0"}, {"Y_IN", "1.0"}, {"FILE", "data3.crv"}, {"X_TABLE", x_table},
                     {"Y_TABLE", "YT"}, {"SEL_X", "1.0"}, {"SEL_Y", "1.0"}, {"NEW_Z", "1.0"}, {"HI_LIM", "10.0"},
                     {"LO_LIM", "0.0"}, {"SLEW_RATE", "1.0"}});
}

}  // namespace

TEST(CurveArraysRun, ExplicitIndicesOfTheThreeTablesOfAnAdaptiveSurface) {
  e2e::workdir w;
  w.write("data3.crv", "XA = [\n1 2 3]\nXB = [\n4 5 6]\nYT = [\n1 2 3]\n");
  // C.A: three new tables take the rows 1, 2, 3; C.B shares YT, so its new
  // X table is row 4 (n - 1) and its values row 5 (n).
  w.write("app.CDR", app::file(a3("C.A", "XA") + a3("C.B", "XB") + hmi("H.A", "C.A.HMI_VAL") +
                               hmi("H.B", "C.B.HMI_VAL")));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
  const std::string xls = w.read("HMI_PT.xls");
  // The handles count up in row order. H.A's X table, Y table and values take rows 1, 2 and 3.
  EXPECT_TRUE(contains(xls, "\tH.A_XTable\tc2200001\t")) << xls;
  EXPECT_TRUE(contains(xls, "\tH.A_YTable\tc2200002\t")) << xls;
  EXPECT_TRUE(contains(xls, "\tH.A\tc2200003\t")) << xls;
  EXPECT_TRUE(contains(xls, "\tH.B_XTable\tc2200004\t")) << xls;
  // H.B gets no Y table row, because YT already has row 2 from H.A.
  EXPECT_FALSE(contains(xls, "\tH.B_YTable\t")) << xls;
  EXPECT_TRUE(contains(xls, "\tH.B\tc2200005\t")) << xls;
  EXPECT_TRUE(contains(w.read("tmp_ram.c"), "const int numHMIblocks = 5;\n"));
}
