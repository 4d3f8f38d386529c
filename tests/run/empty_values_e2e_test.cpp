// A field left empty (no link, no value, no template default) takes the
// side its block type records: what the code writes as it stands is refused
// before anything is built, naming block and field; what a generator copes
// with codes C that compiles. An input whose text the coder reads when it
// writes the program takes no link.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/app_builder.h"
#include "core/templates.h"
#include "core/value_checks.h"
#include "corpus.h"
#include "edit_support.h"
#include "e2e.h"

namespace {

using namespace run_corpus;
using e2e::contains;
using e2e::workdir;

const std::string rg = "\"10\"";

std::string zeph_app(const std::string& blocks) { return app::file(std::string(app::zeph) + blocks); }

// A block whose last repeat group is given as the lines of its entries
// (app::block fills the first group only).
std::string with_last_group(std::string block, const std::vector<std::string>& entries) {
  const size_t at = block.rfind("1\n\nEND_REPEAT\n");
  std::string group = std::to_string(entries.size()) + "\n";
  for (size_t i = 0; i < entries.size(); ++i) group += (i ? std::to_string(i + 1) + "\n" : "") + entries[i] + "\n";
  return block.replace(at, std::string::npos, group + "END_REPEAT\n");
}

std::string calculate(const std::vector<std::string>& pieces) {
  return with_last_group(
      app::block("CALCULATE", "S.C", {{"RATEGRP", rg}, {"B_ENABLE", "TRUE"}}, {{{"IN_", "1.5"}, {"NAME_", "\"x\""}}}),
      pieces);
}

std::string i_add(const std::vector<std::string>& ins) {
  std::vector<app::values> entries;
  for (const std::string& in : ins) entries.push_back({{"IN_", in}});
  return app::block("I_ADD", "S.IA", {{"RATEGRP", rg}, {"B_ENABLE", "TRUE"}}, entries) +
         app::name_block("I_NAME", "S.N", "10", "S.IA.I_ADD");
}

std::string needs(const std::string& where) { return where + ": " + why_needs_value; }
std::string empty_input(const std::string& where) { return where + ": '' " + why_empty; }

void expect_refused(const e2e::result& r, const std::string& message) {
  EXPECT_EQ(r.code, 2) << message << "\n" << tail(r.out, 3000);
  EXPECT_TRUE(contains(r.out, "\n\nERROR:  " + message + "\n\n")) << message << "\n" << tail(r.out, 3000);
  EXPECT_FALSE(contains(r.out, "Building the generated application")) << "refused before the build";
}

TEST(EmptyValues, WhatTheCodeWritesAsItStandsIsRefused) {
  const std::string z = app::name_block("B_NAME", "S.Z", "10", "TRUE");
  const struct {
    std::string blocks, message;
  } cases[] = {
      // A valve's address and flow demand.
      {app::block("J1939_MVIX", "S.V", {{"RATEGRP", rg}, {"FLOW_RATE", "1.0"}}), needs("S.V.NODE_ID")},
      {app::block("J1939_MVIX", "S.V", {{"RATEGRP", rg}, {"NODE_ID", "5"}}), needs("S.V.FLOW_RATE")},
      // A chain, a formula and a boolean function with no entry at all.
      {i_add({"", "", ""}), needs("S.IA.IN_1")},
      {calculate({""}), needs("S.C.FUNCT_1")},
      {with_last_group(app::block("B_FUNCTION", "S.BF", {{"RATEGRP", rg}}, {{{"IN_", "TRUE"}, {"NAME_", "\"a\""}}}),
                       {"", ""}),
       needs("S.BF.FUNCT_1")},
      // Names the blocks declare, and a function called by name.
      {app::block("CALCULATE", "S.C", {{"RATEGRP", rg}}, {{{"IN_", "1.5"}}}), needs("S.C.NAME_1")},
      {app::block("CALC_PLUS", "S.CP", {{"RATEGRP", rg}}), needs("S.CP.AO_NAME_1")},
      {app::block("C_FUNCTION", "S.U", {{"RATEGRP", rg}, {"FILE", "\"user.c\""}}), needs("S.U.FUNCT")},
      // A gain only ever tunable, whose storage the controller points at.
      {app::block("PID", "S.P",
                  {{"RATEGRP", rg}, {"INT_GN", "*0.5"}, {"S_D_R", "1.0"}, {"PROC", "1.0"}, {"SP", "2.0"},
                   {"FEEDBACK", "S.F.A_NAME"}}) +
           app::name_block("A_NAME", "S.F", "10", "1.0"),
       needs("S.P.PROP_GN")},
      // The exchange's identifiers, copied at start-up unless linked.
      {app::block("EGD_CON", "S.E", {{"RATEGRP", rg}}, {{{"PORT_", "S.Z.B_NAME"}}}) + z, needs("S.E.P_ID_1_1")},
      // An adaptive curve reads its adaptation values while SET_Z is linked.
      {app::block("A_CURVE2", "S.AC",
                  {{"RATEGRP", rg}, {"NUM_PTS", "3"}, {"X_IN", "1.0"}, {"FILE", "\"c.csv\""}, {"X_TABLE", "\"t\""},
                   {"SET_Z", "S.Z.B_NAME"}, {"NEW_Z", "1.0"}, {"HI_LIM", "2.0"}, {"LO_LIM", "0.0"}, {"SLEW_RATE", "1.0"}}) +
           z,
       needs("S.AC.SEL_X")},
      // Blocks that write these fields while switched off: the interval
      // input's set-up, a sampled tunable's start-up value; LATCH_F, whose
      // code does not read a constant enable.
      {app::block("AI_INTRVL", "S.AI", {{"RATEGRP", rg}, {"B_ENABLE", "FALSE"}, {"INTERVAL", "1000"}},
                  {{{"FLTR_CO_", "1.0"}}, {}}),
       empty_input("S.AI.FLTR_CO_2")},
      {app::block("SAMP_TUNE", "S.ST", {{"RATEGRP", rg}, {"B_ENABLE", "FALSE"}}), needs("S.ST.TUNE")},
      {app::block("LATCH_F", "S.LF", {{"RATEGRP", rg}, {"B_ENABLE", "FALSE"}, {"RST", "FALSE"}}),
       empty_input("S.LF.TRIGGER")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    workdir w;
    w.write("app.CDR", zeph_app(c.blocks));
    expect_refused(w.run({"app", "AUTORUN"}), c.message);
  }
}

// What an empty input among others of a chain or a formula leaves out, and
// what a block switched off does not write, codes and compiles.
TEST(EmptyValues, EmptyEntriesAmongOthersCode) {
  const struct {
    std::string blocks, code;  // code: a text of tmp_blk.c
  } cases[] = {
      {i_add({"1", "", ""}), "TYPE: I_ADD ***/\n   mr_i[0] = 1;\n"},
      {i_add({"", "", "3"}), "\n       + 3;\n"},
      {i_add({"2", "", "3"}), "\n      2 + \n       + 3;\n"},
      {calculate({"\"x*\"", "", "\"2.0\""}), "TYPE: CALCULATE"},
      {app::block("SAMP_TUNE", "S.ST", {{"RATEGRP", rg}, {"B_ENABLE", "FALSE"}, {"TUNE", "1.5"}}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    workdir w;
    w.write("app.CDR", zeph_app(c.blocks));
    const auto r = w.run({"app", "AUTORUN"});
    ASSERT_EQ(r.code, 0) << tail(r.out, 3000);
    EXPECT_TRUE(contains(w.read("tmp_blk.c"), c.code)) << w.read("tmp_blk.c");
  }
}

// An application text with value lines of its first TYPE block replaced:
// those pick chooses, by what replace makes of their old text; where names
// the first line replaced.
struct edited {
  std::string text, where;
  int replaced = 0;
};

edited with_lines(const std::string& text, const std::string& type, const std::function<bool(const value_line&)>& pick,
                  const std::function<std::string(const std::string&)>& replace) {
  std::vector<std::string> lines = split_lines(text);
  edited e;
  std::string block;
  for (const value_line& v : line_walker(lines).walk()) {
    if (v.type != type) continue;
    const std::string b = v.where.substr(0, v.where.rfind('.'));
    if (block.empty()) block = b;
    if (b != block || !pick(v)) continue;
    lines[v.index] = replace(lines[v.index]);
    if (e.where.empty()) e.where = v.where;
    ++e.replaced;
  }
  for (const std::string& l : lines) e.text += l + "\n";
  return e;
}

std::string nothing(const std::string&) { return ""; }

// A refused run of an application of the corpus, as its run file says.
e2e::result run_refused(const fixture& fx, const std::string& text) {
  workdir w;
  w.skip_compile_check();
  return run_as_it_says(w, fx, text);
}

TEST(EmptyValues, RefusedInApplicationsOfTheCorpus) {
  load_template_table();
  const struct {
    const char* fixture;
    const char* type;
    const char* field;
  } cases[] = {
      // A fieldbus master's port row (a simulation build).
      {"settings/fbus_m_io", "FBUS_M", "PORT_"},
      {"settings/fbus_m_io", "FBUS_M", "TIME_OUT_"},
      {"settings/fbus_m_io", "FBUS_M", "IP_ADR_3_"},
      // A 2-D curve's bias, which it reads without a data file.
      {"edits/curve_2d_s_spline_3", "CURVE_2D_S", "BIAS_"},
      {"edits/j1939_ntw_j1939_mvix", "J1939_MVIX", "NODE_ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.type + "." + c.field);
    const fixture fx{fs::path(FIXTURE_DIR) / c.fixture, "app"};
    const edited e = with_lines(
        e2e::read_file(fx.file()), c.type, [&](const value_line& v) { return v.field->name == c.field; }, nothing);
    ASSERT_GT(e.replaced, 0);
    expect_refused(run_refused(fx, e.text), needs(e.where));
  }
}

// The application text with value lines set, each named as the walker
// names it (block.field, with its instance in a list).
std::string with_values(const std::string& text, const std::map<std::string, std::string>& values) {
  std::vector<std::string> lines = split_lines(text);
  size_t set = 0;
  for (const value_line& v : line_walker(lines, true).walk())
    if (const auto it = values.find(v.where); it != values.end()) {
      lines[v.index] = it->second;
      ++set;
    }
  EXPECT_EQ(set, values.size()) << "a line to set is not in the application";
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// An empty value is refused only where the run's code reads it, each case
// in the application it comes from: a signal that nothing packs (no message,
// a message switched off, an SDO client that does not download), or that is
// packed as its fixed pattern, writes no value; a valve switched off by its
// own switch writes no flow demand, though its address still sets up the
// network's rows; a shared-memory consumer's blank timer default is a time
// of zero. Where the code does read the field, it is refused as before.
TEST(EmptyValues, RefusedOnlyWhereTheCodeReadsThem) {
  load_template_table();
  const struct {
    const char* fixture;
    std::map<std::string, std::string> values;
    std::string refused;          // the refusal, or "" for a run that codes
    const char* file = "";        // what a run that codes writes into a file
    const char* code = "";
  } cases[] = {
      // A WRITE_I under no message; one in the write list of an SDO client
      // that does not download, and one that does.
      {"edits/write_b_write_i_read_b", {{"S2.IIN", ""}}, ""},
      {"edits/copen_ntw_co_kvq_co_zmr", {{"CAN.WI.IIN", ""}}, ""},
      {"edits/copen_ntw_co_kvq_co_zmr",
       {{"CAN.WI.IIN", ""}, {"CAN.SDO.DN_TRIG", "CAN.K1.MSG_TO1"}},
       needs("CAN.WI.IIN")},
      // A 16-bit WRITE_I of a CAN message whose constant ERROR sends the
      // error pattern; with NOT_SUP constant and ERROR linked, or over 12
      // bits, the value is sent.
      {"edits/j1939_bam_j1939_msg_j1939_rdmp",
       {{"TX.EEC1_SPD.IIN", ""}, {"TX.EEC1_SPD.ERROR", "TRUE"}},
       "",
       "tmp_blk.c",
       " = (0xFE000000 >> 16);\n"},
      {"edits/j1939_bam_j1939_msg_j1939_rdmp",
       {{"TX.EEC1_SPD.IIN", ""}, {"TX.EEC1_SPD.NOT_SUP", "TRUE"}},
       needs("TX.EEC1_SPD.IIN")},
      {"edits/j1939_bam_j1939_msg_j1939_rdmp",
       {{"TX.EEC1_SPD.IIN", ""}, {"TX.EEC1_SPD.ERROR", "TRUE"}, {"TX.EEC1_SPD.BITS", "12"}},
       needs("TX.EEC1_SPD.IIN")},
      // A message switched off by a constant packs none of its signals.
      {"edits/j1939_bam_j1939_msg_j1939_rdmp",
       {{"TX.EEC1.CAN_WR_EN", "FALSE"}, {"TX.EEC1_SPD.IIN", ""}, {"TX.EEC1_TRQ.AIN", ""}},
       ""},
      {"edits/j1939_bam_j1939_msg_j1939_rdmp", {{"TX.EEC1_TRQ.AIN", ""}}, empty_input("TX.EEC1_TRQ.AIN")},
      // A DM25 freeze frame packs a constant NOT_SUP's pattern; a DM30 test
      // also sends the current value as it stands.
      {"edits/j1939_ntw_write_i_j1939_dma",
       {{"CAN.W16.IIN", ""}, {"CAN.W16.NOT_SUP", "TRUE"}, {"CAN.D7.DATA_1", "CAN.W12"}},
       "",
       "tmp_vlsp.c",
       " = (0xFF000000 >> 16);\n"},
      {"edits/j1939_ntw_write_i_j1939_dma", {{"CAN.W16.IIN", ""}, {"CAN.W16.NOT_SUP", "TRUE"}}, needs("CAN.W16.IIN")},
      // A gas valve switched off writes no command; its address is its
      // network's.
      {"edits/j1939_ntw_j1939_mvix", {{"CAN.V.J_MV_EN", "FALSE"}, {"CAN.V.FLOW_RATE", ""}}, ""},
      {"edits/j1939_ntw_j1939_mvix", {{"CAN.V.FLOW_RATE", ""}}, needs("CAN.V.FLOW_RATE")},
      {"edits/j1939_ntw_j1939_mvix", {{"CAN.V.J_MV_EN", "FALSE"}, {"CAN.V.NODE_ID", ""}}, needs("CAN.V.NODE_ID")},
      // The consumer's timer list holds one blank default.
      {"edits/j1939_ntw_sh_mem_prod_sh_mem_cons",
       {},
       "",
       "tmp_blk.c",
       "          mr_t[0].sec = 0U;\n          mr_t[0].Usec = 0;\n"},
  };
  for (const auto& c : cases) {
    std::string shown = c.fixture;
    for (const auto& [where, value] : c.values) shown += " " + where + "='" + value + "'";
    SCOPED_TRACE(shown);
    const fixture fx{fs::path(FIXTURE_DIR) / c.fixture, "app"};
    const std::string text = with_values(e2e::read_file(fx.file()), c.values);
    if (!c.refused.empty()) {
      expect_refused(run_refused(fx, text), c.refused);
      continue;
    }
    workdir w;
    w.skip_compile_check();
    const e2e::result r = run_as_it_says(w, fx, text);
    ASSERT_EQ(r.code, 0) << tail(r.out, 3000);
    EXPECT_EQ(hand_compile(w), "");
    if (*c.file) {
      EXPECT_TRUE(contains(w.read(c.file), c.code)) << c.code;
    }
  }
}

// An RTD channel's curve, resistance and units choose its conversion when
// the program is written: a link there would be read as its source's
// storage name.
TEST(EmptyValues, AnInputFixedWhenBuiltTakesNoLink) {
  load_template_table();
  const fixture fx{fs::path(FIXTURE_DIR) / "edits/copen_ntw_jv_rtd_8c_jv_aio_10c", "app"};
  // A text output to link, after the last block.
  std::string text = e2e::read_file(fx.file());
  text.erase(text.find_last_not_of('\n') + 1);
  text += "\n" + app::name_block("S_NAME", "C.SN", "10", "\"A\"");
  for (const char* field : {"CURVE", "OHM_VAL", "UNITS"}) {
    SCOPED_TRACE(field);
    ASSERT_EQ(tunable_setting_of("JV_RTD", field), tunable_setting::fixed_when_built);
    const edited e = with_lines(
        text, "JV_RTD", [&](const value_line& v) { return v.field->name == field; },
        [](const std::string&) { return std::string("C.SN.S_NAME"); });
    ASSERT_EQ(e.replaced, 1);
    expect_refused(run_refused(fx, e.text), e.where + ": " + why_fixed_takes_no_link);
  }
}

// A statements block of one entry in each list, its statement empty.
std::string calc_plus() {
  std::string b = app::block("CALC_PLUS", "S.CP", {{"RATEGRP", rg}}, {{{"AO_NAME_", "\"ao\""}}});
  b.erase(b.find("END_REPEAT\n") + 11);
  for (const char* entry : {"\"io\"", "\"bo\"", "1.5\n\"ai\"", "2\n\"ii\"", "TRUE\n\"bi\"", ""})
    b += std::string("1\n") + entry + "\nEND_REPEAT\n";
  return b;
}

// Applications built here for the block types no application of the corpus
// holds (and the statements block, whose texts the corpus walker passes
// over), their coped-with fields left empty.
std::map<std::string, std::string> built_applications() {
  return {
      {"S_COMPARE", app::block("S_COMPARE", "S.SC", {{"RATEGRP", rg}})},
      {"S_LIST", app::block("S_LIST", "S.SL", {{"RATEGRP", rg}}, {{}, {}})},
      {"MATLAB", app::block("MATLAB", "S.M", {{"RATEGRP", rg}, {"MODEL", "\"m.c\""}})},
      {"CALC_PLUS", calc_plus()},
  };
}

// Every field whose generator copes with an empty value codes C that
// compiles with it empty: one run per block type, every such field of its
// first block in the first application holding the type left empty (the
// block switched on). The shared-memory blocks' blank entries end their
// lists; SharedMemoryRun codes a blank entry of each kind.
TEST(EmptyValues, EveryFieldItsGeneratorCopesWithCodesEmpty) {
  load_template_table();
  std::map<std::string, std::set<std::string>> coped;
  app::each_field([&](const blk_template& b, const fld_template& f) {
    if (f.has_line() && empty_value_of(b.name, f) == empty_value::coped_with) coped[b.name].insert(f.name);
  });
  ASSERT_FALSE(coped.empty());
  std::vector<runnable> apps;
  for (fixture& fx : corpus()) apps.push_back({fx, run_setup_of(fx)});
  for (runnable& r : settings_applications()) apps.push_back(std::move(r));
  const auto built = built_applications();
  for (const auto& entry : coped) {
    // Named apart from the loop's binding, which a lambda cannot capture.
    const std::string& type = entry.first;
    const auto& fields = entry.second;
    SCOPED_TRACE(type);
    if (type == "SH_MEM_PROD" || type == "SH_MEM_CONS") continue;
    if (const auto it = built.find(type); it != built.end()) {
      // Compiled, not linked: the model block's model is no file here.
      workdir w;
      w.write("app.CDR", zeph_app(it->second));
      const auto r = w.run({"app", "AUTORUN"}, "", "CODER_TOOL_ROOT=" + e2e::quote(e2e::fake_tool_root()));
      EXPECT_EQ(r.code, 0) << tail(r.out, 3000);
      continue;
    }
    const runnable* holder = nullptr;
    edited e;
    for (const runnable& a : apps) {
      e = with_lines(
          e2e::read_file(a.fx.file()), type, [&](const value_line& v) { return fields.count(v.field->name) != 0; },
          nothing);
      if (e.replaced == 0) continue;
      holder = &a;
      // Switched on, unless a link switches it.
      e = with_lines(
          e.text, type, [](const value_line& v) { return v.field->name == "B_ENABLE"; },
          [](const std::string& was) { return contains(was, ".") ? was : std::string("TRUE"); });
      break;
    }
    if (!holder) {
      ADD_FAILURE() << "no application holds a " << type;
      continue;
    }
    workdir w;
    place(w, holder->fx, e.text);
    const auto r = run_placed(w, holder->fx, holder->how);
    EXPECT_EQ(r.code, 0) << holder->fx.file() << "\n" << tail(r.out, 3000);
  }
}

}  // namespace
