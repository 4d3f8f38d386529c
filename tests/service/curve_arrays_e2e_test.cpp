// Whole runs with HMI points on curve blocks: the rows of ArrayValuesHMI0,
// the curve rows of HMI_PT.xls and the shared breakpoint tables.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "e2e.h"

namespace {

using e2e::contains;

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string cal2(const std::string& name, const std::string& z) {
  return app::block("CAL_CURVE2", name,
                    {{"RATEGRP", "\"10\""}, {"B_ENABLE", "TRUE"}, {"NUM_PTS", "3"}, {"FILE", "\"data.crv\""},
                     {"X_TABLE", "XT"}, {"Z_TABLE", z}, {"X_IN", "1.0"}});
}

std::string hmi(const std::string& name, const std::string& var, const std::string& order = "0") {
  return app::block("HMI_PT", name, {{"VAR", var}, {"ORDER", order}, {"UNITS", "\"bar\""}});
}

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
  EXPECT_EQ(count_of(ram, "(REAL *)&data_crvXT_CXtab, 3, 0, "), 1) << ram;
  EXPECT_TRUE(contains(ram, "(REAL *)&data_crvZT1_CZtab, 3, 1, "));
  EXPECT_TRUE(contains(ram, "(REAL *)&data_crvZT2_CZtab, 3, 1, "));
  EXPECT_TRUE(contains(ram, "const int numHMIblocks = 3;\n"));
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
  EXPECT_EQ(count_of(ram, "(REAL *)&data_crvXT_CXtab, 3, 0, "), 4) << ram;
  EXPECT_TRUE(contains(ram, "const int numHMIblocks = 6;\n"));
  EXPECT_EQ(count_of(xls, "_XTable\t"), 2) << xls;
  EXPECT_TRUE(contains(xls, "***Beginning of Ordered Array Handles***\n")) << xls;
}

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
