/*
 * Exercises the table of real constants: rclookup interns a double under a name built from its
 * rounded digits, rc_value reads a name (with or without a leading '#') or a plain number back,
 * rc_table lists entries in creation order, and rc_fixed_text prints a value beside its 16.16
 * fixed-point word.
 */
#include <gtest/gtest.h>

#include "core/rc.h"

TEST(RealConstants, NamesAndValues) {
  // Clears the table so the creation order checked below comes from this test's lookups.
  rc_reset();
  struct {
    double v;
    const char* name;
  } cases[] = {
      {1.5, "RC_1_5"},         {-2.25, "RCminus_2_25"},   {100, "RC_100_0"},      {0.1234567891, "RC_0_1234568"},
      {-0.0, "RC_0_0"},        {0.00000001, "RC_0_0"},    {0.30000000001, "RC_0_3"}, {0.3, "RC_0_3"},
      {-0.5, "RCminus_0_5"},   {2, "RC_2_0"},
  };
  // Names keep at most seven rounded decimals with trailing zeros cut down to one digit, so
  // 0.1234567891 is RC_0_1234568, 100 is RC_100_0, and 1e-8 and -0.0 both fall to RC_0_0.
  for (const auto& c : cases) EXPECT_EQ(rclookup(c.v), c.name) << c.v;
  EXPECT_DOUBLE_EQ(rc_value("RCminus_0_5"), -0.5);
  EXPECT_DOUBLE_EQ(rc_value("RC_1_5"), 1.5);
  EXPECT_DOUBLE_EQ(rc_value("#RC_1_5"), 1.5);
  EXPECT_DOUBLE_EQ(rc_value("2.75"), 2.75);
  EXPECT_DOUBLE_EQ(rc_value("RC_9_9"), 0.0);   // not interned
  EXPECT_DOUBLE_EQ(rc_value("*RC_1_5"), 0.0);  // callers strip the '*'
  // Creation order, RC_0_0 first, each value once.
  const auto& t = rc_table();
  ASSERT_GE(t.size(), 7u);
  EXPECT_EQ(t[0].name, "RC_0_0");
  EXPECT_EQ(t[1].name, "RC_1_5");
  EXPECT_EQ(t[2].name, "RCminus_2_25");
}

TEST(RealConstants, FixedText) {
  struct {
    double v;
    const char* text;
  } cases[] = {
      {1.5, "RC(       1.5, 0x00018000)"},   {-1.0, "RC(      -1.0, 0xFFFF0000)"},
      {0.0, "RC(       0.0, 0x00000000)"},   {40000, "RC(   40000.0, 0x7FFFFFFF)"},
      {-40000, "RC(  -40000.0, 0x80000001)"}, {0.00001, "RC(   0.00001, 0x00000001)"},
      {-0.00001, "RC(  -0.00001, 0xFFFFFFFF)"}, {2.0, "RC(       2.0, 0x00020000)"},
      {123456.5, "RC(  123456.5, 0x7FFFFFFF)"},
  };
  // The word is the value times 65536: 1.5 gives 0x18000, -1.0 gives 0xFFFF0000, 40000 saturates
  // at 0x7FFFFFFF, and 0.00001 becomes 1.
  for (const auto& c : cases) EXPECT_EQ(rc_fixed_text(c.v), c.text) << c.v;
}
