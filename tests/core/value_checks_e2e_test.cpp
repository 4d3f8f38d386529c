// Values the generated C cannot hold are refused after the inputs are linked,
// naming block, field and text; every other value codes and compiles.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "core/value_checks.h"
#include "e2e.h"

namespace {

using e2e::contains;
using e2e::workdir;

// A ZEPH application with an ADD block whose inputs are given, an I_NAME
// block reading in, and a LAG whose time constant is given.
std::string app_with(const std::string& add_in, const std::string& int_in, const std::string& enable = "TRUE") {
  return app::file(std::string(app::zeph) +
                   app::block("ADD", "S.ADD_1", {{"RATEGRP", "\"10\""}, {"B_ENABLE", enable}},
                              {{{"IN_", add_in}}, {{"IN_", "1.5"}}}) +
                   app::block("I_NAME", "S.N", {{"RATEGRP", "\"10\""}, {"IN", int_in}}));
}

TEST(ValueChecks, RefusalsNameBlockFieldAndText) {
  const struct {
    std::string add_in, int_in, message;
  } cases[] = {
      {"NOWHERE.X.OUT", "1", "ERROR:  S.ADD_1.IN_1: 'NOWHERE.X.OUT' names no output\n"},
      {"S.N.NOPE", "1", "ERROR:  S.ADD_1.IN_1: 'S.N.NOPE' names no output\n"},
      {"\"text\"", "1", "ERROR:  S.ADD_1.IN_1: '\"text\"' is not a number\n"},
      {"1e999", "1", "ERROR:  S.ADD_1.IN_1: '1e999' is beyond the range of a real\n"},
      {"1.0", "\"text\"", "ERROR:  S.N.IN: '\"text\"' is not an integer\n"},
      {"1.0", "2.5", "ERROR:  S.N.IN: '2.5' is not an integer\n"},
      {"1.0", "2147483648", "ERROR:  S.N.IN: '2147483648' does not fit a 32-bit integer\n"},
      {"1.0", "A.B", "ERROR:  S.N.IN: 'A.B' names no output\n"},
      {"", "1", "ERROR:  S.ADD_1.IN_1: '' is empty: the input needs a link or a value\n"},
  };
  for (const auto& c : cases) {
    workdir w;
    w.write("app.CDR", app_with(c.add_in, c.int_in));
    const auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << c.message << r.out;
    EXPECT_TRUE(contains(r.out, "\n\n" + c.message + "\n")) << c.message << r.out;
    EXPECT_FALSE(contains(r.out, "Building the generated application")) << "refused before the build";
  }
}

// Values that compile are kept: bare names, negative and large integers of
// 32 bits, a link, and booleans in any letter case, which reach C as TRUE
// and FALSE; an empty required input of a block switched off is no fault.
TEST(ValueChecks, ValuesThatCompileAreKept) {
  workdir w;
  w.write("app.CDR", app_with("S.N.I_NAME", "-2147483647", "true"));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(contains(w.read("tmp_blk.c"), "true"));

  // A block switched off by a constant enable writes nothing of its inputs.
  workdir f;
  f.write("app.CDR", app_with("", "FALSE", "False"));
  r = f.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string blk = f.read("tmp_blk.c");
  EXPECT_FALSE(contains(blk, "False"));
}

// Empty inputs the code would read as written are refused; a switch checks
// only the side it writes. The first value of a tunable is of its field's
// kind, and a field that cannot be tuned reads a leading mark as its text.
TEST(ValueChecks, EmptyInputsAndMarkedValues) {
  const std::string rg = "\"10\"";
  const std::string control = app::name_block("B_NAME", "S.C", "10", "TRUE");
  auto sw = [&](const std::string& ctrl, const std::string& nc, const std::string& no) {
    return control + app::block("I_SW", "S.SW", {{"RATEGRP", rg}, {"CTRL", ctrl}, {"NC", nc}, {"NO", no}});
  };
  const struct {
    std::string blocks, message;  // no message: the application codes and compiles
  } cases[] = {
      {sw("S.C.B_NAME", "1", ""), "ERROR:  S.SW.NO: '' is empty: the input needs a link or a value\n"},
      {sw("TRUE", "", "2"), ""},
      {sw("", "1", ""), ""},
      {app::block("LAG", "S.L", {{"RATEGRP", rg}, {"LAG_TAU", "1.0"}}),
       "ERROR:  S.L.IN: '' is empty: the input needs a link or a value\n"},
      {app::block("PID_SAMPLE", "S.P", {{"RATEGRP", rg}, {"PROP_GN", "2.0"}, {"INT_GN", "0.5"}, {"S_D_R", "1.0"}}),
       "ERROR:  S.P.FEEDBACK: '' is empty: the input needs a link or a value\n"},
      {app::name_block("B_NAME", "S.B", "10", "**FALSE"), "ERROR:  S.B.IN: '**FALSE' is not a boolean\n"},
      {app::name_block("B_NAME", "S.B", "10", "*S.C.B_NAME") + control,
       "ERROR:  S.B.IN: '*S.C.B_NAME' is not a boolean\n"},
      {app::block("RUNNING_AVG", "S.R", {{"RATEGRP", rg}, {"IN", "1.0"}, {"EVENTS", "$mp 1"}}),
       "ERROR:  S.R.EVENTS: '$mp 1' is not an integer\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    workdir w;
    w.write("app.CDR", app::file(std::string(app::zeph) + c.blocks));
    const auto r = w.run({"app", "AUTORUN"});
    if (c.message.empty()) {
      EXPECT_EQ(r.code, 0) << r.out;
    } else {
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(contains(r.out, "\n\n" + c.message + "\n")) << r.out;
    }
  }
}

TEST(ValueChecks, IntegerTexts) {
  EXPECT_EQ(integer_text("12"), 12);
  EXPECT_EQ(integer_text("-7 "), -7);
  EXPECT_EQ(integer_text("0x1F"), 31);
  EXPECT_EQ(integer_text("+3"), 3);
  for (const char* no : {"", "-", "2.5", "1e3", "0x", "12a", "\"1\"", "99999999999999999999"})
    EXPECT_FALSE(integer_text(no).has_value()) << no;
}

}  // namespace
