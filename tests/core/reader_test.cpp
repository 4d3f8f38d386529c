/*
 * Tests reader helpers that rewrite field text: convert_timer turns a time into a right-aligned
 * millisecond count, or whole seconds for tunables; convert_value_text quotes and escapes string
 * values and fills in defaults; rate_group_of_text maps a quoted rate to a group index; and a full
 * read keeps one canonical spelling for each negative time.
 */
#include <gtest/gtest.h>

#include "core/coder.h"
#include "core/reader.h"
#include "core/templates.h"
#include "core/app_builder.h"
#include "gen_fixture.h"

TEST(Reader, ConvertTimer) {
  struct {
    const char* in;
    bool tunable;
    const char* out;
  } cases[] = {
      {"5", false, "      5001"},   {"0.3", false, "       301"}, {"0.7", false, "       700"},
      {"0", false, "         0"},   {"1:30", false, "     90001"}, {"1:00:00", false, "   3600001"},
      {"2.5", true, "         2"},  {"0.2", true, "         0"},
  };
  // '1:30' is read as minutes and seconds and '1:00:00' as hours, minutes and seconds; the
  // untunable result is padded to ten columns, while a tunable 2.5 keeps only the whole 2.
  for (const auto& c : cases) {
    std::string s = c.in;
    convert_timer(s, c.tunable);
    EXPECT_EQ(s, c.out) << c.in;
  }
  // Unreadable, infinite or beyond the millisecond count's range.
  for (const char* text : {"x", "1e22", "-1e30", "inf", "nan", "1:1e30"}) {
    std::string bad = text;
    EXPECT_THROW(convert_timer(bad, false), coder_exit_exception) << text;
  }
}

// Type C fields are quoted, with inner double quotes, apostrophes and backslashes escaped and
// existing outer quotes reused; a leading '*' or '#' stays outside the quotes only on the NTCW
// template, a COMMENT field yields nothing, and empty input takes the template default.
TEST(Reader, ConvertValueTextQuotesStrings) {
  fld_template str;
  str.type = {"C"};
  str.dir = ":";
  fld_template tun = str;
  tun.attrs = "NTCW";
  fld_template comment = str;
  comment.descr = "COMMENT";
  fld_template dflt = str;
  dflt.dflt = "abc";
  fld_template real;
  real.type = {"A"};
  real.dflt = "1.0";
  struct {
    const fld_template* t;
    const char* in;
    const char* out;
  } cases[] = {
      {&str, "hello", "\"hello\""},
      {&str, "  say \"hi\"", "\"say \\\"hi\\\"\""},
      {&str, "\"quoted\"", "\"quoted\""},
      {&str, "it's a\\b", "\"it\\'s a\\\\b\""},
      {&str, "", "\"\""},
      {&str, "*star", "\"*star\""},
      {&tun, "*star", "*\"star\""},
      {&tun, "#\"x\"", "#\"x\""},
      {&comment, "anything", ""},
      {&dflt, "", "\"abc\""},
      {&real, "", "1.0"},
      {&real, "  2.5", "2.5"},
  };
  for (const auto& c : cases) {
    bool used = false;
    EXPECT_EQ(convert_value_text(c.in, c.t, &used), c.out) << c.in;
    // used is set only when the empty input made the template default the result.
    EXPECT_EQ(used, std::string(c.in).empty()) << c.in;
  }
}

TEST(Reader, RateGroupOfText) {
  struct {
    const char* t;
    int i;
  } cases[] = {{"\"1\"", 9},  {"\"5\"", 8},   {"\"10\"", 7},   {"\"20\"", 6},      {"\"40\"", 5},
               {"\"80\"", 4}, {"\"160\"", 3}, {"\"LL\"", 2}, {"\"VLSPL\"", 1}, {"\"NONE\"", 0}};
  // Quoted rates map to 9 for "1" down to 0 for "NONE"; text without quotes makes the reader exit
  // with code 255.
  for (const auto& c : cases) EXPECT_EQ(rate_group_of_text(c.t), c.i) << c.t;
  try {
    rate_group_of_text("10");
    FAIL();
  } catch (const coder_exit_exception& e) {
    EXPECT_EQ(e.code, 255);
  }
}

// A negative time is not converted to milliseconds: every spelling of one
// value is kept as one text, the one the listings show (C would read
// "-05000" as octal).
TEST(Reader, NegativeTimesKeepOneTextPerValue) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"-5000", "-5000"}, {"-05000", "-5000"}, {"-5000.0", "-5000"}, {"-5000e0", "-5000"},
               {"-2.50", "-2.5"},  {"-0", "0"},         {"5", "      5001"}};
  gen_fixture a;
  std::string blocks;
  for (size_t i = 0; i < std::size(cases); ++i)
    blocks += app::name_block("T_NAME", "S.T" + std::to_string(i), "10", cases[i].typed);
  a.read(blocks);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(gen_test::rec(a.block("S.T" + std::to_string(i)), "IN").value, cases[i].kept) << cases[i].typed;
}
