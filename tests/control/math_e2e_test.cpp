// The math family through the whole pass: the example application's ADD
// block coded inside the first task function of the 10 ms group.
#include <gtest/gtest.h>

#include <regex>

#include "e2e.h"

TEST(MathEndToEnd, AddOfTheExampleIsOneNestedExpressionInTheTenMsTask) {
  e2e::workdir w;
  w.add_fixture("add_lag");
  auto r = w.run({"add_lag", "AUTORUN", "RMS_DATE=2016-09-22 17.01.18"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  const std::string blk = w.read("tmp_blk.c");
  const size_t begin = blk.find("void _R10_TASK_1(void)\n");
  const size_t end = blk.find("} /*** End of _R10_TASK_1() ***/\n");
  ASSERT_NE(begin, std::string::npos) << blk;
  ASSERT_NE(end, std::string::npos) << blk;
  ASSERT_LT(begin, end);
  const std::string task = blk.substr(begin, end - begin);
  // The block's comment line, its one statement, the blank line after it.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(task, m,
                                std::regex("BLOCK: SHEET1\\.ADD_1  TYPE: ADD \\*\\*\\*/\n"
                                           "   (mr_r\\[[0-9]+\\]) = \n       REAL_ADD\\(RC_2_0, RC_1_5\\);\n\n")))
      << task;
  // The LAG block reads the sum from the same storage.
  EXPECT_NE(task.find(m[1].str(), m.position(0) + m.length(0)), std::string::npos) << task;
}
