// Values the generated C cannot hold are refused after the inputs are linked,
// naming block, field and text; every other value codes and compiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Every setting whose template takes a tunable says what the program does
// with it, so that a new one cannot leave the coder reading a storage name
// as a number.
TEST(ValueChecks, EverySettingThatTakesATunableHasASide) {
  load_template_table();
  int settings = 0;
  for (const blk_template* b = template_table; b; b = b->next) {
    std::function<void(const fld_template*)> walk = [&](const fld_template* f) {
      for (; f; f = f->next) {
        if (f->kind == 1) {
          walk(f->sub);
          continue;
        }
        if (f->dir != ":" || !is_tunable_field(f)) continue;
        ++settings;
        EXPECT_TRUE(tunable_setting_of(b->name, f->name).has_value()) << b->name << "." << f->name;
      }
    };
    walk(b->fields);
  }
  EXPECT_GT(settings, 0);
  EXPECT_FALSE(tunable_setting_of("ADD", "IN_").has_value());
}

// Every field the code could read as written when it is left empty (a value
// line, a number, boolean, time or text kind, no template default to fill
// the empty line) says what happens then, and so does every required text
// field, which the code may write as a name, a statement or a literal: a new
// template row cannot leave an empty expression in the generated C.
TEST(ValueChecks, EveryFieldLeftEmptyHasASide) {
  int fields = 0, sides[3] = {0, 0, 0};
  app::each_field([&](const blk_template& b, const fld_template& f) {
    if (!f.has_line() || !f.dflt.empty()) return;
    const char letter = f.type_letter();
    const bool value = std::string_view("AIRUBTS").find(letter) != std::string_view::npos;
    const bool required_text = letter == 'C' && f.mark == "!";
    if (!value && !required_text) return;
    ++fields;
    const auto side = empty_value_of(b.name, f);
    EXPECT_TRUE(side.has_value()) << b.name << "." << f.name;
    if (side) ++sides[static_cast<int>(*side)];
  });
  EXPECT_GT(fields, 0);
  for (const int n : sides) EXPECT_GT(n, 0);
  // An I_ADD input reads as nothing added (the value checks refuse a list
  // of none); the rate group's line is of a kind of its own.
  const fld_template* f = find_template(template_table, "I_ADD")->fields;
  EXPECT_EQ(empty_value_of("I_ADD", *f), std::nullopt) << f->name;
  while (f && f->kind != 1) f = f->next;
  ASSERT_TRUE(f && f->sub);
  EXPECT_EQ(empty_value_of("I_ADD", *f->sub), empty_value::read_as_default) << f->sub->name;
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

// Codes the ZEPH application of the blocks, with the files of the fixture
// folder beside it when one is named: with no message it codes and
// compiles, else it ends with the message. Gives back the console text.
std::string expect_run(const std::string& blocks, const std::string& message, const std::string& fixture = "") {
  SCOPED_TRACE(blocks);
  workdir w;
  if (!fixture.empty()) w.add_fixture(fixture);
  w.write("app.CDR", app::file(std::string(app::zeph) + blocks));
  const auto r = w.run({"app", "AUTORUN"});
  if (message.empty()) {
    EXPECT_EQ(r.code, 0) << r.out;
  } else {
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(contains(r.out, "\n\n" + message + "\n")) << r.out;
  }
  return r.out;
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
  auto pid = [&](const std::string& prop, const std::string& integral, const std::string& enable) {
    return app::name_block("A_NAME", "S.F", "10", "1.0") +
           app::block("PID", "S.P",
                      {{"RATEGRP", rg}, {"B_ENABLE", enable}, {"PROP_GN", prop}, {"INT_GN", integral}, {"S_D_R", "1.0"},
                       {"PROC", "1.0"}, {"SP", "2.0"}, {"FEEDBACK", "S.F.A_NAME"}});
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
      // A PID's gains are only ever tunables: the code takes their addresses.
      {pid("2.5", "*0.5", "TRUE"), "ERROR:  S.P.PROP_GN: '2.5' " + std::string(why_not_tunable) + "\n"},
      {pid("*2.5", "*0.5", "TRUE"), ""},
      {pid("2.5", "0.5", "FALSE"), ""},  // switched off: nothing of it is written
  };
  for (const auto& c : cases) expect_run(c.blocks, c.message);
}

// An adaptive curve passes its adaptation inputs to the adaptation call that
// a linked or tunable SET_Z writes: there an empty one is refused, naming
// it; a constant SET_Z writes no call, and the inputs may stay empty.
TEST(ValueChecks, AdaptationInputsOfTheAdaptiveCurves) {
  const std::string feeds = app::name_block("A_NAME", "S.X", "10", "15.0") +
                            app::name_block("A_NAME", "S.Z", "10", "2.0") +
                            app::name_block("B_NAME", "S.SET", "10", "FALSE");
  const app::values given = {{"SEL_Y", "S.X.A_NAME"}, {"SEL_X", "S.X.A_NAME"}, {"NEW_Z", "S.Z.A_NAME"},
                             {"HI_LIM", "10.0"},      {"LO_LIM", "-10.0"},     {"SLEW_RATE", "*0.5"}};
  // The curve of the type with SET_Z as given and one adaptation input emptied.
  auto curve = [&](const std::string& type, const std::string& set_z, const std::string& emptied) {
    app::values v = {{"RATEGRP", "\"10\""}, {"B_ENABLE", "TRUE"}, {"X_IN", "S.X.A_NAME"}, {"FILE", "Curves.m"},
                     {"X_TABLE", "XT"},     {"SET_Z", set_z}};
    if (type == "A_CURVE2") {
      v["NUM_PTS"] = "4";
    } else {
      v.insert({{"NUM_X_PTS", "4"}, {"NUM_Y_PTS", "3"}, {"Y_IN", "S.X.A_NAME"}, {"Y_TABLE", "YT"}});
    }
    for (const auto& [field, value] : given)
      if (field != emptied && (field != "SEL_Y" || type == "A_CURVE3")) v[field] = value;
    return feeds + app::block(type, "S.AC", v);
  };
  const std::string empty = ": is empty: the block's code needs a value\n";
  const struct {
    std::string blocks, message;  // no message: the application codes and compiles
  } cases[] = {
      {curve("A_CURVE2", "S.SET.B_NAME", ""), ""},
      {curve("A_CURVE2", "S.SET.B_NAME", "SEL_X"), "ERROR:  S.AC.SEL_X" + empty},
      {curve("A_CURVE2", "*FALSE", "NEW_Z"), "ERROR:  S.AC.NEW_Z" + empty},
      {curve("A_CURVE2", "S.SET.B_NAME", "SLEW_RATE"), "ERROR:  S.AC.SLEW_RATE" + empty},
      {curve("A_CURVE2", "FALSE", "SEL_X"), ""},
      {curve("A_CURVE3", "S.SET.B_NAME", ""), ""},
      {curve("A_CURVE3", "S.SET.B_NAME", "SEL_Y"), "ERROR:  S.AC.SEL_Y" + empty},
      {curve("A_CURVE3", "S.SET.B_NAME", "LO_LIM"), "ERROR:  S.AC.LO_LIM" + empty},
      {curve("A_CURVE3", "", "HI_LIM"), ""},  // SET_Z reads as its default, FALSE
  };
  for (const auto& c : cases) {
    const std::string out = expect_run(c.blocks, c.message, "curve_tables");
    if (!c.message.empty()) {
      EXPECT_FALSE(contains(out, "reading A_CURVE")) << "refused before the curve is coded";
    }
  }
}

// The CAN port status block's time-outs are integer inputs whose template
// gives a real ("1.0"): every spelling of one number codes one program, a
// fraction included; the default keeps its text.
TEST(ValueChecks, RealsOfAnIntegerFieldWithARealDefault) {
  auto status_app = [](const std::string& e_timeout) {
    return app::file(app::block("ZEPH", "_MASTER.ZEPH", {{"SLOT_1", "_MASTER.MAIN"}}) +
                     app::block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "S.PA"}}) +
                     app::block("CAN_PORT", "S.PA", {{"RATEGRP", "\"10\""}, {"CAN_P_STAT", "S.ST"}},
                                {{{"CAN_NTW_", "S.N"}}}) +
                     app::block("J1939_NTW", "S.N", {{"RATEGRP", "\"10\""}, {"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}) +
                     app::block("CAN_P_STAT", "S.ST", {{"RATEGRP", "\"10\""}, {"E_TIMEOUT", e_timeout}}));
  };
  auto timer_test = [&](const std::string& e_timeout) {
    workdir w;
    w.write("app.CDR", status_app(e_timeout));
    const auto r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 0) << e_timeout << "\n" << r.out;
    const std::string blk = w.read("tmp_blk.c");
    const size_t at = blk.rfind(" >= ");
    return at == std::string::npos ? std::string() : blk.substr(at, blk.find('\n', at) - at);
  };
  const struct {
    std::string shown;
    std::vector<std::string> spellings;
  } cases[] = {
      {" >= 100)", {"100", "100.0", "+100", "0100", "100e0", "1e2", "100.000"}},
      {" >= 2.5)", {"2.5", "+2.5", "02.50", "2.5e0"}},
      {" >= 1.0)", {""}},  // the template default, as it stands
  };
  for (const auto& c : cases)
    for (const std::string& s : c.spellings) EXPECT_EQ(timer_test(s), c.shown) << s;
  workdir w;
  w.write("app.CDR", status_app("1e999"));
  const auto r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(contains(r.out, "ERROR:  S.ST.E_TIMEOUT: '1e999' is beyond the range of a real\n")) << r.out;
}

// The system-information block with one setting replaced.
std::string sys_info_with(const std::string& field, const std::string& value) {
  app::values v = {{"CTRL_ID", "\"PLANT1\""}, {"RD_SEC", "1"},     {"WR_SEC", "2"},  {"BROWSE_SEC", "3"},
                   {"CTL_RD_SEC", "4"},        {"CTL_WR_SEC", "5"}, {"CTL_SS_SEC", "6"}, {"RAM_OPT", "0"},
                   {"FLASH_OPT", "0"},         {"BLK_CNT", "2"},    {"I_VAL", "0.0"}};
  v[field] = value;
  return app::block("SYS_INFO", "_MASTER._SYS_INFO", v);
}

// An application (not for ZEPH: its whole run ends at the build's chassis
// check) of the given system-information block, six naming blocks (so that
// the block count per task function shows) and an HMI point.
std::string settings_app(const std::string& sys, const std::string& hmi_field = "", const std::string& hmi_value = "") {
  std::string body = sys;
  for (int i = 0; i < 6; ++i) body += app::name_block("A_NAME", "S.N" + std::to_string(i), "10", "1.0");
  app::values h = {{"VAR", "S.N0.A_NAME"}, {"RD_SEC", "1"}, {"WR_SEC", "2"}, {"ORDER", "1"}};
  if (!hmi_field.empty()) h[hmi_field] = hmi_value;
  body += app::block("HMI_PT", "S.H", h);
  return std::string(app::header) + body + "\n";
}

// The generated files of a folder, with the run's times masked.
std::string outputs(const workdir& w) {
  std::string all;
  for (const char* n : {"tmp_blk.c", "tmp_init.c", "tmp_ram.c", "tmp_hdr.h", "tmp_serv.c", "tmp_ser1.c", "HMI_PT.xls"}) {
    std::string t = w.read(n);
    for (size_t i = 0; i + 8 <= t.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(t[i])) && t[i + 2] == ':' && t[i + 5] == ':') t.replace(i, 8, "##:##:##");
    all += std::string("--- ") + n + "\n" + t;
  }
  return all;
}

// Settings the coder only reads as numbers take every spelling of their
// value that its number reader takes, and code exactly as the plain
// integer; a fraction cannot be held and is refused.
TEST(ValueChecks, SettingsOnlyTheCoderReadsTakeEveryWholeNumber) {
  const struct {
    std::string field, plain;
    std::vector<std::string> spellings;
    bool hmi = false;  // a setting of the HMI point, not of SYS_INFO
  } cases[] = {
      {"BLK_CNT", "2", {"2.0", "+2", "2e0", "0x2", "20e-1"}},
      {"BLK_CNT", "50", {"50.0", "5e1"}},
      {"RD_SEC", "1", {"1.0", "+1", "01"}},
      {"WR_SEC", "2", {"2.00", "0.2e1"}},
      {"CTL_SS_SEC", "6", {"6.0", "+6"}},
      {"FLASH_OPT", "0", {"0.0", "-0", "+0.0"}},
      {"RAM_OPT", "0", {"0.0", "-0.0"}},
      {"RD_SEC", "1", {"1.0", "+1"}, true},
      {"ORDER", "1", {"1.0", "1e0", "+1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field + (c.hmi ? " of the HMI point" : " of SYS_INFO"));
    auto text = [&](const std::string& v) {
      return c.hmi ? settings_app(sys_info_with("BLK_CNT", "2"), c.field, v) : settings_app(sys_info_with(c.field, v));
    };
    // One time stamp for all runs, so that the embedded service interface
    // definition is the same.
    const std::vector<std::string> args = {"app", "AUTORUN", "RMS_DATE=2026-01-02 03.04.05"};
    workdir plain;
    plain.write("app.CDR", text(c.plain));
    ASSERT_TRUE(e2e::ended_at_chassis(plain.run(args)));
    const std::string want = outputs(plain);
    for (const auto& s : c.spellings) {
      workdir w;
      w.write("app.CDR", text(s));
      const auto r = w.run(args);
      ASSERT_TRUE(e2e::ended_at_chassis(r)) << s << "\n" << r.out;
      EXPECT_EQ(outputs(w), want) << s;
    }
    workdir f;
    f.write("app.CDR", text(c.plain + ".5"));
    const auto r = f.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(contains(r.out, "'" + c.plain + ".5' is not an integer\n")) << r.out;
  }
}

// An I_DIVIDE whose divisor is the constant zero, written any way, assigns
// zero and divides nothing; any other real divisor would reach C and is
// refused.
TEST(ValueChecks, ZeroDivisorInAnySpelling) {
  auto divide = [](const std::string& in2) {
    return app::file(std::string(app::zeph) +
                     app::block("I_DIVIDE", "S.IDZ", {{"RATEGRP", "\"10\""}, {"IN_1", "7"}, {"IN_2", in2}}) +
                     app::name_block("I_NAME", "S.Q", "10", "S.IDZ.I_DIVIDE"));
  };
  for (const char* zero : {"0", "0.0", "-0.0", "0e5"}) {
    workdir w;
    w.write("app.CDR", divide(zero));
    const auto r = w.run({"app", "AUTORUN"});
    ASSERT_EQ(r.code, 0) << zero << "\n" << r.out;
    const std::string blk = w.read("tmp_blk.c");
    EXPECT_FALSE(contains(blk, " / ")) << zero;
    EXPECT_FALSE(contains(blk, "%")) << zero;
  }
  workdir w;
  w.write("app.CDR", divide("2.0"));
  const auto r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(contains(r.out, "ERROR:  S.IDZ.IN_2: '2.0' is not an integer\n")) << r.out;
}

// An integer never reaches C with a leading zero (octal there), a sign or
// in hexadecimal: it is written as the decimal value the coder reads.
TEST(ValueChecks, IntegersReachCAsTheirDecimalValue) {
  workdir w;
  w.write("app.CDR", app::file(std::string(app::zeph) +
                                   app::block("I_ADD", "S.IA", {{"RATEGRP", "\"10\""}, {"B_ENABLE", "TRUE"}},
                                              {{{"IN_", "08"}}, {{"IN_", "0123"}}, {{"IN_", "+0x10"}}, {{"IN_", "-007"}}}) +
                                   app::name_block("I_NAME", "S.N", "10", "S.IA.I_ADD")));
  const auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(contains(w.read("tmp_blk.c"),
                       "       /*** BLOCK: S.IA  TYPE: I_ADD ***/\n   mr_i[0] = \n      8 + \n      123 + \n      16 + -7;\n"))
      << w.read("tmp_blk.c");
}

// A password is stored as the decimal value typed; a refused one is named
// by block and field but never shown, on the console or in any file.
TEST(ValueChecks, PasswordsAreStoredAsTypedAndNeverShown) {
  auto pw = [](const std::string& value) {
    return app::file(std::string(app::zeph) +
                     app::block("PASSWORD", "S.PW_W", {{"PWD_LEVEL", "1"}, {"PWD_VAL", value}}));
  };
  workdir ok;
  ok.write("app.CDR", pw("0123"));
  auto r = ok.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(contains(ok.read("tmp_init.c"), "   {1, 123},\n"));

  // A name is judged once the program is written: its row, where a
  // password belongs, is there by then.
  const struct {
    std::string value, why;
    bool row_written;
  } refused[] = {
      {"4294967296", "does not fit a 32-bit integer", false},
      {"12ab", "is not an integer", false},
      {"secret_word", why_undeclared, true},
  };
  for (const auto& c : refused) {
    workdir w;
    w.write("app.CDR", pw(c.value));
    r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(contains(r.out, "\n\nERROR:  S.PW_W.PWD_VAL: the password " + c.why + "\n")) << r.out;
    EXPECT_FALSE(contains(r.out, c.value)) << r.out;
    for (const auto& e : std::filesystem::directory_iterator(w.path())) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || e.path().extension() == ".CDR" || (c.row_written && name == "tmp_init.c")) continue;
      EXPECT_FALSE(contains(e2e::read_file(e.path()), c.value)) << name;
    }
  }
}

// A bare name in a boolean or numeric field must be declared where the
// build can see it: by the runtime headers, by the generated program or by
// the application's user code, in a header the generated program includes
// (here the user's SPCODE.h beside the application, which the user code of
// a C_FUNCTION block defines the name for).
TEST(ValueChecks, BareNamesMustBeDeclared) {
  const std::string user_code = app::block(
      "C_FUNCTION", "S.U", {{"RATEGRP", "\"10\""}, {"FILE", "\"user.c\""}, {"FUNCT", "\"user_fn\""}});
  const struct {
    std::string value;
    bool header, kept;
  } cases[] = {
      {"yes", false, false},
      {"On", false, false},
      {"ON", false, true},                    // the runtime's
      {"debug_tunable_enable", false, true},  // the generated program's
      {"user_flag", true, true},              // the user code's
      {"user_flag", false, false},            // defined, but not declared where it is used
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value + (c.header ? " with the header" : ""));
    workdir w;
    w.write("user.c", "int user_flag = 1;\nvoid user_fn(void) {}\n");
    if (c.header) w.write("SPCODE.h", "#include \"coder_runtime.h\"\nextern int user_flag;\n");
    w.write("app.CDR", app::file(std::string(app::zeph) + app::name_block("B_NAME", "S.B", "10", c.value) + user_code));
    const auto r = w.run({"app", "AUTORUN"});
    if (c.kept) {
      EXPECT_EQ(r.code, 0) << r.out;
    } else {
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(contains(r.out, "\n\nERROR:  S.B.IN: '" + c.value + "' " + why_undeclared + "\n")) << r.out;
      EXPECT_FALSE(contains(r.out, "Building the generated application")) << "refused before the build";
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

// A value line of a corpus application: the line `offset` lines after the
// one that reads `anchor`, and the text it gets.
struct line_edit {
  std::string anchor;
  int offset;
  std::string value;
};

// Codes the application tests/fixtures/<name> with the lines edited, beside
// its other files, with the stand-in tools (a name the application's C
// does not define cannot link) and the options; the folder compiles the C
// when it goes.
e2e::result run_edited(const workdir& w, const std::string& name, const std::vector<line_edit>& edits,
                       const std::vector<std::string>& options = {}) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(FIXTURE_DIR) / name;
  const std::vector<std::string> file = e2e::read_lines(dir / "app.CDR");
  std::vector<std::string> lines = file;
  for (const line_edit& e : edits) {
    const auto at = std::find(file.begin(), file.end(), e.anchor);
    if (at == file.end()) {
      ADD_FAILURE() << name << " has no line " << e.anchor;
      continue;
    }
    lines[static_cast<size_t>(at - file.begin() + e.offset)] = e.value;
  }
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  for (const auto& f : fs::directory_iterator(dir))
    if (f.path().extension() != ".CDR") fs::copy_file(f.path(), w / f.path().filename().string());
  w.write("app.CDR", text);
  std::vector<std::string> args = {"app", "AUTORUN"};
  args.insert(args.end(), options.begin(), options.end());
  return w.run(args, "", "CODER_TOOL_ROOT=" + e2e::quote(e2e::fake_tool_root()));
}

struct edit_case {
  std::vector<line_edit> edits;
  std::string refusal;  // "" when the application codes and compiles
  std::string why = "";  // more of the refusal's line, after the shown text
};

void expect_refused_or_coded(const std::string& app, const std::vector<edit_case>& cases,
                             const std::vector<std::string>& options = {}) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal.empty() ? "codes" : c.refusal);
    workdir w;
    const auto r = run_edited(w, app, c.edits, options);
    if (c.refusal.empty()) {
      EXPECT_EQ(r.code, 0) << r.out;
    } else {
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(contains(r.out, "\n\nERROR:  " + c.refusal)) << r.out;
      EXPECT_TRUE(contains(r.out, c.why)) << r.out;
      EXPECT_FALSE(contains(r.out, "Building the generated application")) << "refused before the build";
    }
  }
}

// The seed and key arrays an XCP_SECURITY block names are declared by the
// coder and defined by the application's C: a switched-on group's names must
// be C names no runtime header gives (a text setting is read in quotes), its
// sizes not negative, and a name given twice must keep its size.
TEST(ValueChecks, XcpSecurityArrayNamesAndSizes) {
  expect_refused_or_coded(
      "edits/j1939_ntw_xcp_can_xcp_security_c_function",
      {
          {{{"\"pgm_seed\"", 0, ""}}, "CAL.SEC.P_SEED_NM_1: '\"\"' is no name an array can have"},
          {{{"\"pgm_key\"", 0, "TRUE"}}, "CAL.SEC.P_KEY_NM_1: '\"TRUE\"' is no name an array can have"},
          {{{"\"cal_key\"", 0, "\"cal key\""}}, "CAL.SEC.KEY_NAME_1_2: '\"cal key\"' is no name an array can have"},
          {{{"\"cal_seed\"", -1, "-1"}}, "CAL.SEC.SEED_SZ_1: '-1' is a negative array size"},
          {{{"\"cal_key\"", 0, "\"daq_key\""}},
           "CAL.SEC.KEY_NAME_1_2: '\"daq_key\"' names an array declared already with another size"},
          {{{"\"cal_key\"", 0, "\"pgm_keybuf\""}, {"\"cal_key\"", -1, "4"}},
           "CAL.SEC.KEY_NAME_1_2: '\"pgm_keybuf\"' names an array declared already with another size"},
          // Two levels with one key of one size; a name nothing else declares.
          {{{"\"cal_key\"", 0, "\"daq_key\""}, {"\"cal_key\"", -1, "4"}}, ""},
          {{{"\"cal_seed\"", 0, "\"yes\""}}, ""},
          // A group switched off declares nothing.
          {{{"\"pgm_seed\"", -2, "FALSE"}, {"\"pgm_seed\"", 0, ""}, {"\"pgm_seed\"", -1, "-1"}}, ""},
      });
}

// A shared-memory region consumer codes every element of a list its switch
// turns on, the placeholder of a list written with no elements too: their
// defaults are needed. A list switched off, and the producer's blank
// elements after its last, are not read.
TEST(ValueChecks, SharedMemoryConsumerDefaults) {
  // From the consumer's station_link.xml line: its switches, from BOOL_ENABLE
  // at +5, and its lists.
  const std::string at = "\"station_link.xml\"";
  expect_refused_or_coded("edits/j1939_ntw_sh_mem_prod_sh_mem_cons",
                          {
                              {{{at, 16, ""}}, "LINK.RX.B_DFLT_1: '' is empty: the input needs a link or a value"},
                              // A list written with no entries codes none, its switch on or off.
                              {{{at, 6, "TRUE"}}, ""},
                              // The empty default of the boolean list switched off.
                              {{{at, 5, "FALSE"}, {at, 16, ""}}, ""},
                              {{{at, 6, "TRUE"}, {at, 20, "7"}}, ""},
                          });
}

// The EGD exchange's identifiers and the producer's consumer address are
// written as they stand, so they need values; the producer hands the
// address of its clock to the runtime, so the clock is a link. The
// application has no platform block and is coded in a simulation build.
TEST(ValueChecks, EgdIdentifiersAndClock) {
  const std::string rx_port = "NET.EGD.UDP_P", clock = "NET.CLOCK.TOD";  // the consumer's first port line
  expect_refused_or_coded(
      "settings/egd_con_egd_prod",
      {
          {{{rx_port, 1, ""}}, "NET.RX.P_ID_1_1: is empty: the block's code needs a value"},
          {{{rx_port, 5, ""}}, "NET.RX.EXC_NUM_1: is empty: the block's code needs a value"},
          {{{clock, -7, ""}}, "NET.TX.P_IP_1_1: is empty: the block's code needs a value"},
          {{{clock, -8, ""}}, "NET.TX.EXC_NUM_1: is empty: the block's code needs a value"},
          // A time is shown as the reader keeps it.
          {{{clock, 0, "5"}}, "NET.TX.REAL_TIME: '", "' is a constant: the code takes the address of the input"},
          {{{rx_port, 1, "0"}, {clock, -7, "0x0A"}}, ""},
      },
      {"SIMULATE"});
}
