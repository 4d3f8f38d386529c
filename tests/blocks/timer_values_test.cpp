/*
 * Checks the C text that the generator emits for time-valued blocks: the maximum of several times,
 * time to real seconds, time to calendar fields, and real or integer values to time. Each test
 * reads block definitions into a gen_fixture and sets output fields by value. Inputs are attached
 * through vbt::feeds links. The test then runs gen on each block and compares g.code() with the
 * expected text. An empty compile_check result means that text compiled, and the last test also
 * runs the generated cycle and checks what it prints.
 */
#include <gtest/gtest.h>

#include "core/rc.h"
#include "core/sysinfo.h"
#include "value_blocks_fixture.h"

using vbt::block;
using vbt::gen;
using vbt::group;

namespace {
// Quoted first field given to every block in this file.
const std::string rg10 = "\"10\"";
}

TEST(TimerValueBlocks, MaximumOfLinkedInputsUnderALinkedEnable) {
  gen_fixture g;
  g.read(block("T_MAX", "X1", {rg10, "", group({{""}, {""}, {""}})}));
  ust_block* b = g.block("X1");
  vbt::feeds f;
  fld(b, 1).value = "mr_t[1]";
  f.link(fld(b, 2), "mr_b[2]");
  for (int i = 0; i < 3; ++i) f.link(fld(b, 3).sub[static_cast<size_t>(i)], "mr_t[" + std::to_string(10 + i) + "]");
  gen(b);
  // The linked enable wraps the body in an if. The first input seeds tt1, and each later input
  // replaces tt1 only when TIMER_GTR finds it later.
  EXPECT_EQ(g.code(), "if (mr_b[2] == TRUE)  {\nstruct time_event tt1,tt2;\ntt1 = mr_t[10];\n"
                      "if (TIMER_GTR(mr_t[11],tt1))\n   tt1 = mr_t[11];\nif (TIMER_GTR(mr_t[12],tt1))\n   tt1 = mr_t[12];\n"
                      "mr_t[1] = tt1;\n}\n");
  // The enable's brace and the block's own scope share one closing brace, so exactly one '}'
  // appears in the text.
  EXPECT_EQ(vbt::count_of(g.code(), "}"), 1);
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimerValueBlocks, MaximumOfConstantsOpensAPlainBlock) {
  gen_fixture g;
  g.read(block("T_MAX", "X1", {rg10, "TRUE", group({{""}, {""}})}));
  ust_block* b = g.block("X1");
  fld(b, 1).value = "mr_t[1]";
  // Constant times are in milliseconds: 2000 becomes sec 2 and Usec 0, and 1500 becomes sec 1 and
  // Usec 500000. A constant TRUE enable opens a plain '{' instead of an if.
  fld(b, 3).sub[0].value = "      2000";
  fld(b, 3).sub[1].value = "      1500";
  gen(b);
  EXPECT_EQ(g.code(), "{\nstruct time_event tt1,tt2;\ntt1.sec  = 2;\ntt1.Usec = 0;\n"
                      "tt2.sec  = 1;\ntt2.Usec = 500000;\nif (TIMER_GTR(tt2,tt1))\n   tt1 = tt2;\nmr_t[1] = tt1;\n}\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimerValueBlocks, SwitchedOffEnable) {
  gen_fixture g;
  // Each block gets a false enable in a different spelling, and every spelling switches the block
  // off.
  g.read(block("T_MAX", "X1", {rg10, "FALSE", group({{""}})}) + block("T_TO_AN", "X2", {rg10, "false", ""}) +
         block("T_TO_HMS", "X3", {rg10, "no", ""}));
  for (const char* n : {"X1", "X2", "X3"}) {
    // With ram_opt_dummies at 0 the disabled block emits nothing. At 1 the same block is refused
    // with exit code 2 and the error text.
    ram_opt_dummies = 0;
    gen(g.block(n));
    EXPECT_EQ(g.code(), "") << n;
    ram_opt_dummies = 1;
    int code = 0;
    std::string out = vbt::console_of([&] { code = gen_fixture::exit_code_of([&] { gen(g.block(n)); }); });
    EXPECT_EQ(code, 2) << n;
    EXPECT_EQ(out.rfind(std::string("Error on block: ") + n + ".  Do not use B_ENABLE constant FALSE with EQEL.\n", 0), 0u);
  }
  ram_opt_dummies = 0;
}

TEST(TimerValueBlocks, TimeToSecondsAndCalendarFields) {
  gen_fixture g;
  g.read(block("T_TO_AN", "X1", {rg10, "TRUE", ""}) + block("T_TO_HMS", "X2", {rg10, "", ""}));
  vbt::feeds f;
  ust_block* an = g.block("X1");
  fld(an, 1).value = "mr_r[1]";
  f.link(fld(an, 3), "mr_t[2]");
  ust_block* hms = g.block("X2");
  f.link(fld(hms, 1), "mr_b[3]");
  // Fields 2 to 8 of T_TO_HMS get mr_r[12] to mr_r[18]: year, month, day, hour, minute, second and
  // microseconds.
  for (int i = 2; i <= 8; ++i) fld(hms, i).value = "mr_r[" + std::to_string(10 + i) + "]";
  f.link(fld(hms, 9), "mr_t[4]");
  gen(an);
  gen(hms);
  EXPECT_EQ(g.code(), "mr_r[1]=REAL_FLOAT((int)mr_t[2].sec);\n"
                      "if (mr_b[3] == TRUE)  {\n{\nstruct hms time;\ntohms(mr_t[4].sec,&time);\n"
                      "mr_r[12] = time.year;\nmr_r[13] = time.month;\nmr_r[14] = time.day;\nmr_r[15] = time.hour;\n"
                      "mr_r[16] = time.min;\nmr_r[17] = time.sec;\nmr_r[18] = REAL_FLOAT(mr_t[4].Usec);\n}\n}\n");
  EXPECT_EQ(g.compile_check(), "");

  // A constant time is milliseconds: its seconds and microseconds are
  // written as numbers.
  g.clear();
  fld(an, 3).src = nullptr;
  fld(an, 3).value = "     12900";
  fld(hms, 1).src = nullptr;
  fld(hms, 1).value = "TRUE";
  fld(hms, 9).src = nullptr;
  // 61500 ms splits into 61 seconds for tohms and 500000 microseconds. The 12900 above truncates
  // to 12 seconds.
  fld(hms, 9).value = "     61500";
  gen(an);
  gen(hms);
  EXPECT_EQ(g.code(), "mr_r[1]=REAL_FLOAT((int)12);\n"
                      "{\nstruct hms time;\ntohms(61,&time);\n"
                      "mr_r[12] = time.year;\nmr_r[13] = time.month;\nmr_r[14] = time.day;\nmr_r[15] = time.hour;\n"
                      "mr_r[16] = time.min;\nmr_r[17] = time.sec;\nmr_r[18] = REAL_FLOAT(500000);\n}\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimerValueBlocks, RealAndIntegerToTime) {
  gen_fixture g;
  g.read(block("A_TO_T", "X1", {rg10, "2.25"}) + block("I_TO_T", "X2", {rg10, "", "3", "", "", "", ""}));
  vbt::feeds f;
  ust_block* at = g.block("X1");
  fld(at, 1).value = "mr_t[1]";
  ust_block* it = g.block("X2");
  fld(it, 1).value = "mr_t[2]";
  f.link(fld(it, 2), "mr_i[3]");
  f.link(fld(it, 6), "mr_i[6]");
  gen(at);
  gen(it);
  const std::string in = rclookup(2.25);
  // For 2.25 the text gives sec = 2 and Usec = (2250 % 1000) * 1000 = 250000. In I_TO_T, field 2
  // is assigned first and field 7 is added as it is. Fields 6, 5 and 4 are scaled to minutes,
  // hours and days. Field 3 counts years plus ((n + 1) / 4) leap days, and empty fields become 0.
  EXPECT_EQ(g.code(), "mr_t[1].sec = REAL_TRUNC(" + in + ");\nmr_t[1].Usec = (REAL_TRUNC(REAL_MUL(" + in + "," +
                          rclookup(1000.0) + "))%1000)*1000;\n"
                          "mr_t[2].sec = mr_i[3];\nmr_t[2].sec = mr_t[2].sec + (0);\nmr_t[2].sec = mr_t[2].sec + (mr_i[6] * 60);\n"
                          "mr_t[2].sec = mr_t[2].sec + (0 * 60 * 60);\nmr_t[2].sec = mr_t[2].sec + (0 * 60 * 60 * 24);\n"
                          "mr_t[2].sec = mr_t[2].sec + (3 * 60 * 60 * 24 * 365 + (((3 + 1) / 4) * 86400));\n");
  EXPECT_EQ(g.compile_check(), "");
}

TEST(TimerValueBlocks, GeneratedCodeAtRunTime) {
  gen_fixture g;
  g.read(block("A_TO_T", "X1", {rg10, ""}) + block("I_TO_T", "X2", {rg10, "", "", "1", "2", "3", "4"}) +
         block("T_TO_AN", "X3", {rg10, "TRUE", ""}) + block("T_MAX", "X4", {rg10, "TRUE", group({{""}, {""}})}));
  vbt::feeds f;
  ust_block* at = g.block("X1");
  fld(at, 1).value = "mr_t[1]";
  f.link(fld(at, 2), "mr_r[1]");
  ust_block* it = g.block("X2");
  fld(it, 1).value = "mr_t[2]";
  f.link(fld(it, 2), "mr_i[1]");
  f.link(fld(it, 3), "mr_i[2]");
  ust_block* an = g.block("X3");
  fld(an, 1).value = "mr_r[3]";
  f.link(fld(an, 3), "mr_t[3]");
  ust_block* mx = g.block("X4");
  fld(mx, 1).value = "mr_t[4]";
  f.link(fld(mx, 3).sub[0], "mr_t[3]");
  fld(mx, 3).sub[1].value = "     12950";
  for (const char* n : {"X1", "X2", "X3", "X4"}) gen(g.block(n));
  // The loop subtracts every expected part from mr_t[2], which leaves only the leap days: (2 + 1)
  // / 4 = 0 for year 2 and (3 + 1) / 4 = 1 day, 86400 s, for year 3. The maximum of 12.9 s and
  // 12.95 s is 12 s and 950000 us.
  EXPECT_EQ(vbt::run_generated(g, R"(
 int y;
 mr_r[1] = 2.25f; mr_i[1] = 10; mr_t[3].sec = 12; mr_t[3].Usec = 900000;
 for (y = 2; y <= 3; ++y) { mr_i[2] = y; cycle(); printf("%ld ", mr_t[2].sec - 10 - 4 - 3 * 60 - 2 * 3600 - 86400 - 86400L * 365 * y); }
 printf("| %ld %ld | %g | %ld %ld\n", mr_t[1].sec, mr_t[1].Usec, mr_r[3], mr_t[4].sec, mr_t[4].Usec);)"),
            // YEAR 2: no leap day; YEAR 3: one.
            "0 86400 | 2 250000 | 12 | 12 950000\n");
}
