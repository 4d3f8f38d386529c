// Whole ZEPH runs in which one block's code names what another block writes:
// a curve switched off by a constant enable still writes the tables that
// its HMI array rows and a J1939_CURV read; a channel block that no pin of
// the cards places cannot share its channel with another block of its kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_builder.h"
#include "e2e.h"
#include "gen_fixture.h"

using e2e::contains;
using gen_test::template_block;
using gen_test::values;

namespace {

std::string rg(const char* ms) { return std::string("\"") + ms + "\""; }

std::string platform(const values& main_pins) {
  return template_block("ZEPH", "P.ZEPH", {{"SLOT_1", "P.MAIN"}}) + template_block("ZEPH_MAIN", "P.MAIN", main_pins);
}

const char* const curve_data = "XT = [\n1 2 3]\nYT = [\n1 2 3]\nZT = [\n4 5 6]\nZ3 = [\n1 2 3 4 5 6 7 8 9]\n";

struct curve_case {
  const char* type;
  values settings;
  std::vector<const char*> tables;  // what the readers name (the end of the adaptive table's name)
};

}  // namespace

// Each curve type switched off by a constant, with an HMI point on its
// HMI_VAL output and, for the adaptive ones, a J1939_CURV linked to it: the
// tables are declared, the curve has no per-cycle call, and the C compiles.
TEST(SwitchedOffRun, ACurvesTablesAreWrittenForTheirReaders) {
  const curve_case cases[] = {
      {"A_CURVE2", {{"NUM_PTS", "3"}, {"X_TABLE", "XT"}}, {"data_crvXT_CXtab", "_RZtab"}},
      {"A_CURVE3",
       {{"NUM_X_PTS", "3"}, {"NUM_Y_PTS", "3"}, {"Y_IN", "1.0"}, {"X_TABLE", "XT"}, {"Y_TABLE", "YT"}},
       {"data_crvXT_CXtab", "data_crvYT_CYtab", "_RZtab"}},
      {"CAL_CURVE2", {{"NUM_PTS", "3"}, {"X_TABLE", "XT"}, {"Z_TABLE", "ZT"}}, {"data_crvXT_CXtab", "data_crvZT_CZtab"}},
      {"CAL_CURVE3",
       {{"NUM_X_PTS", "3"}, {"NUM_Y_PTS", "3"}, {"Y_IN", "1.0"}, {"X_TABLE", "XT"}, {"Y_TABLE", "YT"},
        {"Z_TABLE", "Z3"}},
       {"data_crvXT_CXtab", "data_crvYT_CYtab", "data_crvZ3_CZtab"}},
  };
  load_template_table();
  for (const curve_case& c : cases) {
    SCOPED_TRACE(c.type);
    const bool adaptive = std::string(c.type).rfind("A_", 0) == 0;
    values curve = c.settings;
    curve.insert({{"RATEGRP", rg("10")}, {"B_ENABLE", "FALSE"}, {"X_IN", "1.0"}, {"FILE", "data.crv"}});
    std::string body = platform(adaptive ? values{{"CAN_01", "S.PA"}} : values{}) +
                       template_block(c.type, "S.K", curve) +
                       template_block("HMI_PT", "S.H", {{"VAR", "S.K.HMI_VAL"}, {"UNITS", "\"bar\""}});
    if (adaptive)
      body += template_block("CAN_PORT", "S.PA", {{"RATEGRP", rg("10")}, {"CAN_NTW_1", "S.J"}}) +
              template_block("J1939_NTW", "S.J",
                             {{"RATEGRP", rg("10")}, {"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}, {"Tx_PGN_1", "S.CV"}}) +
              template_block("J1939_CURV", "S.CV", {{"RATEGRP", rg("10")}, {"CURVE_BLK", "S.K." + std::string(c.type)}});
    e2e::workdir w;
    w.write("data.crv", curve_data);
    w.write("app.CDR", app::file(body));
    const e2e::result r = w.run({"app", "AUTORUN"});
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string hdr = w.read("tmp_hdr.h"), ram = w.read("tmp_ram.c"), vlsp = w.read("tmp_vlsp.c");
    for (const char* table : c.tables) {
      EXPECT_TRUE(contains(hdr, std::string(table) + "[];\n")) << table;
      EXPECT_TRUE(contains(ram, std::string(table) + ", ")) << table;
      if (adaptive) {
        EXPECT_TRUE(contains(vlsp, std::string(table) + "[")) << table;
      }
    }
    EXPECT_FALSE(contains(w.read("tmp_blk.c"), "Acurves_"));
    EXPECT_EQ(w.compile_generated(), "");
  }
}

// The settings that a switched-off curve's tables are written from are
// judged as for a running curve when others read the tables; a curve that
// nothing reads writes nothing, and its settings are left alone.
TEST(SwitchedOffRun, ACurvesTableSettingsAreJudgedWhenItsTablesAreRead) {
  load_template_table();
  const std::string curve = template_block("A_CURVE2", "S.K",
                                           {{"RATEGRP", rg("10")}, {"B_ENABLE", "FALSE"}, {"FILE", "data.crv"},
                                            {"X_TABLE", "XT"}});
  const std::string point = template_block("HMI_PT", "S.H", {{"VAR", "S.K.HMI_VAL"}, {"UNITS", "\"bar\""}});
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read ? "read" : "not read");
    e2e::workdir w;
    w.write("data.crv", curve_data);
    w.write("app.CDR", app::file(platform({}) + curve + (read ? point : "")));
    const e2e::result r = w.run({"app", "AUTORUN"});
    if (read) {
      EXPECT_EQ(r.code, 2);
      EXPECT_TRUE(contains(r.out, "\n\nERROR:  S.K.NUM_PTS: '' is empty: the input needs a link or a value\n\n"))
          << r.out;
    } else {
      EXPECT_EQ(r.code, 0) << r.out;
      EXPECT_FALSE(contains(w.read("tmp_hdr.h"), "_CXtab"));
    }
  }
}

namespace {

std::string temperature(const std::string& name, const char* enable = "TRUE") {
  return template_block("AI_TEMPERATURE", name,
                        {{"RATEGRP", rg("80")}, {"B_ENABLE", enable}, {"TYPE", "1"}, {"UNITS", "\"C\""}, {"CJ", "25.0"}});
}

std::string analog_in(const std::string& name) {
  return template_block("AN_IN", name, {{"RATEGRP", rg("10")}, {"VAL_LO", "0.0"}, {"VAL_HI", "1.0"}});
}

std::string status_light(const std::string& name) {
  return template_block("BOOL_OUT", name, {{"RATEGRP", rg("40")}, {"IN", "TRUE"}});
}

}  // namespace

// A channel block that no pin of the cards places keeps channel 0. A
// temperature input, whose code defines its channel's state, cannot share it
// with another: the run is refused, naming the main card's connector that
// leaves the block's group on no card, or else the block. One on its own,
// one switched off by a constant, and the other kinds, whose shared channel
// the C takes, are coded.
TEST(SwitchedOffRun, ATemperatureInputOnNoPinCannotShareItsChannel) {
  const std::string temps = template_block("ZEPH_TEMPERATURE", "P.TEMP", {{"RTD_TC1", "P.T1"}, {"RTD_TC2", "P.T2"}}) +
                            temperature("P.T1") + temperature("P.T2");
  const std::string one_temp = template_block("ZEPH_TEMPERATURE", "P.TEMP", {{"RTD_TC1", "P.T1"}}) + temperature("P.T1");
  struct row {
    const char* what;
    std::string body;
    int code;
    const char* message;  // the refusal, framed by blank lines
  };
  const row rows[] = {
      {"temperature connector empty", platform({}) + temps, 2,
       "P.MAIN.ZEPH_TEMPERATURE: '' leaves the group P.TEMP on no card, so P.T1 has no channel of its own: it "
       "shares channel 0 with P.T2"},
      {"temperature connector set", platform({{"ZEPH_TEMPERATURE", "P.TEMP"}}) + temps, 0, ""},
      {"a second temperature block on no pin", platform({{"ZEPH_TEMPERATURE", "P.TEMP"}}) + one_temp + temperature("P.T2"),
       2, "P.T2: is on no pin of the cards, so it has no channel of its own: it shares channel 0 with P.T1"},
      {"the second one switched off",
       platform({{"ZEPH_TEMPERATURE", "P.TEMP"}}) + one_temp + temperature("P.T2", "FALSE"), 0, ""},
      {"a temperature block alone on no pin", platform({}) + temperature("P.T2"), 0, ""},
      {"two analog inputs on no pin", platform({}) + analog_in("P.A1") + analog_in("P.A2"), 0, ""},
      {"boolean-output connector empty",
       platform({}) + template_block("ZEPH_B_OUT", "P.BOUT", {{"STATUS_1_RED", "P.L1"}, {"STATUS_1_GRN", "P.L2"}}) +
           status_light("P.L1") + status_light("P.L2"),
       0, ""},
  };
  load_template_table();
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    e2e::workdir w;
    w.write("app.CDR", app::file(c.body));
    const e2e::result r = w.run({"app", "AUTORUN"});
    ASSERT_EQ(r.code, c.code) << r.out;
    if (c.code == 2) {
      EXPECT_TRUE(contains(r.out, "\n\nERROR:  " + std::string(c.message) + "\n\n")) << r.out;
    } else {
      EXPECT_EQ(w.compile_generated(), "");
    }
  }
}

// Fields that the program reads although a constant enable switches their
// block off are judged as when it runs: an interval input opens its channel
// with its interval and filter, a sampled tunable's start-up copies its
// value, and LATCH_F codes whatever its enable.
TEST(SwitchedOffRun, FieldsReadWhileSwitchedOffAreJudged) {
  load_template_table();
  auto intrvl = [](const char* interval) {
    return template_block("AI_INTRVL", "S.X",
                          {{"RATEGRP", rg("10")}, {"B_ENABLE", "FALSE"}, {"INTERVAL", interval}, {"FLTR_CO_1", "0.5"},
                           {"FLTR_CO_2", "0.5"}},
                          {{"RPT", 2}});
  };
  auto samp_tune = [](const char* type, const char* tune) {
    return template_block(type, "S.X", {{"RATEGRP", rg("10")}, {"B_ENABLE", "FALSE"}, {"TUNE", tune}});
  };
  auto latch_f = [](const char* trigger) {
    return template_block("LATCH_F", "S.X", {{"RATEGRP", rg("10")}, {"B_ENABLE", "FALSE"}, {"TRIGGER", trigger},
                                             {"RST", "FALSE"}});
  };
  struct row {
    std::string block;
    int code;
    const char* message;
  };
  const row rows[] = {
      {intrvl(""), 2, "S.X.INTERVAL: '' is empty: the input needs a link or a value"},
      {intrvl("1000"), 0, ""},
      {samp_tune("SAMP_TUNE", ""), 2, "S.X.TUNE: is empty: the block's code needs a value"},
      {samp_tune("SAMP_ITUNE", ""), 2, "S.X.TUNE: is empty: the block's code needs a value"},
      {samp_tune("SAMP_TUNE", "*5.0"), 0, ""},
      {latch_f(""), 2, "S.X.TRIGGER: '' is empty: the input needs a link or a value"},
      {latch_f("TRUE"), 0, ""},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.block.substr(0, c.block.find('\n')));
    e2e::workdir w;
    w.write("app.CDR", app::file(platform({}) + c.block));
    const e2e::result r = w.run({"app", "AUTORUN"});
    ASSERT_EQ(r.code, c.code) << r.out;
    if (c.code == 2)
      EXPECT_TRUE(contains(r.out, "\n\nERROR:  " + std::string(c.message) + "\n\n")) << r.out;
    else
      EXPECT_EQ(w.compile_generated(), "");
  }
}
