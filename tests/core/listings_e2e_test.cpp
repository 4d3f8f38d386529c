// End-to-end runs: the dump listing and the memory report of a small application.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "e2e.h"

using e2e::workdir;

namespace {

using e2e::contains;

}  // namespace

// A fixed RMS_DATE is passed on the command line, and the run must end with the generic end code.
TEST(ListingsRun, DumpOfTheExampleApplication) {
  workdir w;
  w.add_fixture("add_lag");
  auto r = w.run({"add_lag", "AUTORUN", "RMS_DATE=2024-01-01 00.00.00"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  EXPECT_TRUE(contains(r.out, "Creating add_lag.dmp\n"));
  std::smatch m;
  // The date and time are taken from the console line because the dump header repeats them,
  // separated by five spaces.
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Translation: (.*)   (.*)\n")));
  std::string dmp = w.read("add_lag.dmp");
  // rfind starting at 0 can only match at position 0, so this is a starts-with check of the
  // header.
  EXPECT_EQ(dmp.rfind("----------------------------------------------\n"
                      "Block Output Reference Maps in RateGroup Order\n"
                      "   add_lag.dmp     " + m[1].str() + "     " + m[2].str() + "\n"
                      "----------------------------------------------\n\n",
                      0),
            0u)
      << dmp;
  // ADD_1 of the 10 ms group is read by LAG_1 of the same group.
  EXPECT_TRUE(contains(dmp,
                       "\nNumber of _R5 blocks = 0\n\n"
                       "_R10 :: R--6------- : SHEET1.ADD_1 (ADD block)\n"
                       "       R--6------- : REAL mr_r[0]\n"
                       "_R10 :: R---------- : SHEET1.LAG_1 (LAG block)\n"))
      << dmp;
  // Both blocks of add_lag are in _R10.
  EXPECT_TRUE(contains(dmp, "\nNumber of _R10 blocks = 2\n\n"));
  // Each search starts at the previous hit, so group headings must also appear in table order. On
  // a miss, at is kept and the later groups are still searched.
  size_t at = 0;
  for (const char* g : {"_R1", "_R5", "_R10", "_R20", "_R40", "_R80", "_R160", "_RLL", "_RVLSPL", "_RNone"}) {
    size_t found = dmp.find(std::string("\nNumber of ") + g + " blocks = ", at);
    EXPECT_NE(found, std::string::npos) << g;
    at = found == std::string::npos ? at : found;
  }
  // The file ends with three newlines, one more than each count line ends with.
  EXPECT_TRUE(dmp.size() >= 3 && dmp.substr(dmp.size() - 3) == "\n\n\n");
}

TEST(ListingsRun, MemoryReportInInfo) {
  workdir w;
  w.add_fixture("add_lag");
  auto r = w.run({"add_lag", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  std::string info = w.read("info");
  // The report is taken from its three-newline heading on, so the earlier parts of info cannot
  // match.
  size_t head = info.find("\n\n\nVariable     Number of values              RamSpace\n\n");
  ASSERT_NE(head, std::string::npos) << info;
  std::string report = info.substr(head);

  // The fifteen arrays in their order, each with its space twice.
  const char* arrays[] = {"mr_r", "mr_b", "mr_i", "mr_t", "mr_c", "up_r", "dn_r", "up_b",
                          "dn_b", "up_i", "dn_i", "up_t", "dn_t", "up_c", "dn_c"};
  // These are the bytes per value for each array in the order above: REAL 4, BOOL 1, INT 2, timer
  // 8 and string 40.
  const int bytes[] = {4, 1, 2, 8, 40, 4, 4, 1, 1, 2, 2, 8, 8, 40, 40};
  std::map<std::string, int> count;
  size_t at = 0;
  for (int i = 0; i < 15; ++i) {
    std::smatch m;
    std::string rest = report.substr(at);
    // The captured count and space keep their leading blanks, which lets the length checks below
    // pin them to widths of 10 and 6. The hex after " - 0x" is the same space.
    std::regex re(std::string("\n ") + arrays[i] + "         ( *[0-9]+)                ( *[0-9]+) - 0x([0-9A-F]+) \n");
    ASSERT_TRUE(std::regex_search(rest, m, re)) << arrays[i] << "\n" << report;
    int n = std::stoi(m[1]), space = std::stoi(m[2]);
    EXPECT_EQ(m[1].length(), 10u);
    EXPECT_EQ(m[2].length(), 6u);
    EXPECT_EQ(space, n * bytes[i]) << arrays[i];
    EXPECT_EQ(std::stoi(m[3], nullptr, 16), space);
    count[arrays[i]] = n;
    // Stepping back one character leaves this match's closing newline in rest, because the next
    // pattern starts with that newline.
    at += m.position(0) + m.length(0) - 1;
  }
  EXPECT_GT(count["mr_r"], 0);
  int used = 0;
  // The indices select mr_r, mr_b, mr_i and the six up/dn REAL, BOOL and INT arrays. Timer and
  // string arrays are left out of the memory used.
  for (int i : {0, 1, 2, 5, 6, 7, 8, 9, 10}) used += count[arrays[i]] * bytes[i];
  // 11000 is the fixed RTOS overhead of 1000 plus the 10000 reserved, with both stack lines at 0.
  int total = used + 11000;
  EXPECT_TRUE(contains(report, "\n  0 Freerun Threads   1 RateGroup Threads\n\n")) << report;
  // The percentages are integer divisions by 360, one hundredth of the 36000 available, so they
  // are truncated.
  EXPECT_TRUE(contains(report, "\n\n Memory Used Breakdown:\n    QEL Blocks      " + std::to_string(used) +
                                   " \n    RTOS Overhead + 1000 \n    Reserved      + 10000 \n    RG Stacks     + 0 \n"
                                   "    FR Stacks     + 0 \n                    _____\n    total           " +
                                   std::to_string(total) + " \n\n    available       36000 \n    used            " +
                                   std::to_string(total) + " \n\n    Percent Used    " + std::to_string(total / 360) +
                                   "\n\n\n    2 QEL blocks   " + std::to_string(used) + " mem used  " +
                                   std::to_string(used / 360) + " percent\n\n"))
      << report;
  EXPECT_TRUE(contains(report, "   REALs in this Application                                 = " +
                                   std::to_string(count["mr_r"]) + "\n"));
  EXPECT_TRUE(contains(report, "   Fields with    Up/Down loads Real      (Breakdown of > 1) = "));
  for (const char* h : {"\n REALS\n   NumTmpGetsR[0]=", "\n BOOLEANS\n   NumTmpGetsB[0]=", "\n INTEGERS\n",
                        "\n STRINGS\n", "\n TIMERS\n   NumTmpGetsT[0]="})
    EXPECT_TRUE(contains(report, h)) << h;
  EXPECT_TRUE(contains(report, "   NumTmpGetsT[9]=0,NumTmpPutsT[9]=0,MaxValueT[9]=0\n"));
}
