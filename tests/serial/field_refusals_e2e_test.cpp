// Whole runs with port, data output, Modbus and data-log blocks whose
// inputs the generated C could not use: an empty input the code reads, a
// buffer size out of its range. Each is refused before any build, naming
// the block and the field; inputs the code does not read may stay empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_builder.h"
#include "core/templates.h"
#include "core/value_checks.h"
#include "e2e.h"
#include "gen_fixture.h"
#include "run/corpus.h"
#include "run/edit_support.h"

using e2e::contains;
using e2e::workdir;
using gen_test::values;

namespace {

std::string refusal(const std::string& ref, const std::string& text, const std::string& why) {
  return "\n\nERROR:  " + ref + ": '" + text + "' " + why + "\n\n";
}
const char* const empty_why = "is empty: the input needs a link or a value";

const values sio_settings = {{"BAUD", "9600"}, {"BITS", "8"},     {"STOP", "1"},    {"PARITY", "0"},
                             {"MODE", "0"},    {"FLOW", "0"},     {"ECHO", "0"},    {"ENDLINE", "10"},
                             {"IGNCR", "1"},   {"DRIVER", "0"}};
const values mod_settings = {{"BAUD", "*19200"}, {"STOP", "*1"}, {"PARITY", "*0"}, {"DRIVER", "*1"}};
const values udp_settings = {{"S_PORT", "\"5001\""}, {"RMT_IP_1", "10"}, {"RMT_IP_2", "0"},
                             {"RMT_IP_3", "0"},      {"RMT_IP_4", "2"},  {"RMT_PORT", "5002"}};
const values tcp_settings = {{"RMT_IP_1", "10"}, {"RMT_IP_2", "0"}, {"RMT_IP_3", "0"}, {"RMT_IP_4", "3"}};

// A ZEPH main card with a SIO_PORT on COMM_1, a MOD_PORT on COMM_2, a UDP_P
// and a TCP_P port; each port's values replace the complete ones, and
// extra blocks follow.
struct port_values {
  values sio = sio_settings, mod = mod_settings, udp = udp_settings, tcp = tcp_settings;
};
std::string ports_app(const port_values& p, const std::string& extra = "") {
  std::string s = app::block("ZEPH", "_MASTER.ZEPH", {{"SLOT_1", "MAIN1"}});
  s += app::block("ZEPH_MAIN", "MAIN1", {{"COMM_1", "COM_A"}, {"COMM_2", "MOD_A"}, {"ZEPH_ETH_CFG", "ETH1"}});
  s += app::block("ZEPH_ETH_CFG", "ETH1",
                  {{"IP_ADDR1", "192"}, {"IP_ADDR2", "168"}, {"IP_ADDR3", "1"}, {"IP_ADDR4", "10"}},
                  {{{"ETHER_", "UDP1"}}, {{"ETHER_", "TCP1"}}});
  s += app::block("SIO_PORT", "COM_A", p.sio) + app::block("MOD_PORT", "MOD_A", p.mod);
  s += app::block("UDP_P", "UDP1", p.udp) + app::block("TCP_P", "TCP1", p.tcp);
  return app::file(s + extra + app::add_1);
}

TEST(SerialFieldRefusals, EmptyPortSettingIsRefused) {
  struct port_kind {
    const char* block;
    values port_values::*settings;
  };
  for (const port_kind& k : {port_kind{"COM_A", &port_values::sio}, port_kind{"MOD_A", &port_values::mod},
                             port_kind{"UDP1", &port_values::udp}, port_kind{"TCP1", &port_values::tcp}}) {
    port_values complete;
    for (const auto& [field, value] : complete.*k.settings) {
      if (field == "S_PORT") continue;
      SCOPED_TRACE(std::string(k.block) + "." + field);
      port_values p;
      (p.*k.settings)[field] = "";
      workdir w;
      w.write("app.CDR", ports_app(p));
      const e2e::result r = w.run({"app", "AUTORUN"});
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(contains(r.out, refusal(std::string(k.block) + "." + field, "", empty_why))) << r.out;
      EXPECT_FALSE(contains(r.out, "Building the generated application")) << r.out;
    }
  }
}

// A simulation build writes nothing of the port blocks: their open settings
// are no fault there.
TEST(SerialFieldRefusals, SimulationBuildLeavesPortSettingsOpen) {
  port_values p;
  p.sio.erase("BAUD");
  p.udp.erase("RMT_PORT");
  workdir w;
  w.write("app.CDR", ports_app(p));
  const e2e::result r = w.run({"app", "AUTORUN", "SIMULATE"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(w.compile_generated(), "");
}

// DATA_OUT and MESSAGEOUT without a platform block: the run compiles all
// it wrote and ends at the chassis check.
std::string output_blocks_app(const values& data_out, const values& message_out) {
  values d = {{"RATEGRP", "\"10\""}, {"CTRL", "TRUE"},   {"RST", "FALSE"},    {"F_PORT", "1"},
              {"T_PORT", "1"},       {"A_IN_1", "2.5"}, {"A_STR_1", "\"a \""}, {"B_IN_1", "TRUE"}};
  for (const auto& [k, v] : data_out) d[k] = v;
  values m = {{"RATEGRP", "\"20\""}, {"F_PORT", "1"},  {"T_PORT", "1"},
              {"STR_1", "\"hello\""}, {"CTRL_1", "TRUE"}, {"RST_1", "FALSE"}};
  for (const auto& [k, v] : message_out) m[k] = v;
  return app::file(gen_test::template_block("DATA_OUT", "SHEET1.DOUT", d) +
                   gen_test::template_block("MESSAGEOUT", "SHEET1.MOUT", m) + app::add_1);
}

TEST(SerialFieldRefusals, DataOutputInputsTheCodeReads) {
  struct refused {
    values data_out, message_out;
    std::string ref;
  };
  const refused cases[] = {
      {{{"CTRL", ""}}, {}, "SHEET1.DOUT.CTRL"},
      {{{"RST", ""}}, {}, "SHEET1.DOUT.RST"},
      {{{"F_PORT", ""}}, {}, "SHEET1.DOUT.F_PORT"},
      {{{"PORT_SEL", "TRUE"}, {"T_PORT", ""}}, {}, "SHEET1.DOUT.T_PORT"},
      {{{"A_IN_1", ""}}, {}, "SHEET1.DOUT.A_IN_1"},
      {{{"B_IN_1", ""}}, {}, "SHEET1.DOUT.B_IN_1"},
      {{}, {{"F_PORT", ""}}, "SHEET1.MOUT.F_PORT"},
      {{}, {{"CTRL_1", ""}}, "SHEET1.MOUT.CTRL_1"},
      {{}, {{"RST_1", ""}}, "SHEET1.MOUT.RST_1"},
  };
  for (const refused& k : cases) {
    SCOPED_TRACE(k.ref);
    workdir w;
    w.write("app.CDR", output_blocks_app(k.data_out, k.message_out));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(contains(r.out, refusal(k.ref, "", empty_why))) << r.out;
  }
  // The port PORT_SEL does not choose is never read.
  workdir w;
  w.write("app.CDR", output_blocks_app({{"T_PORT", ""}}, {{"PORT_SEL", "TRUE"}, {"F_PORT", ""}}));
  const e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_TRUE(e2e::ended_at_chassis(r)) << r.out;
}

// A Modbus slave on the MOD_PORT and a master on the SIO_PORT.
std::string modbus_app(const values& slave, const values& master) {
  values s = {{"RATEGRP", "\"20\""},         {"RST", "FALSE"},      {"INIT_MOD", "FALSE"}, {"PORT_1", "MOD_A.MOD_PORT"},
              {"TIME_OUT_1", "2.0"}, {"ASC_RTU_1", "2"}, {"NET_ADDR_1", "5"}};
  for (const auto& [k, v] : slave) s[k] = v;
  values m = {{"RATEGRP", "\"40\""}, {"SCAN_RATE", "1.0"}, {"PORT_1", "COM_A.SIO_PORT"},
              {"ASCII_RTU", "2"},    {"S_ADD_1", "7"},     {"AR_ADD_1", "100"}};
  for (const auto& [k, v] : master) m[k] = v;
  return ports_app({}, gen_test::template_block("MODBUS_S", "SHEET1.SLAVE", s) +
                           gen_test::template_block("MODBUS_M", "SHEET1.MASTER", m));
}

TEST(SerialFieldRefusals, ModbusInputsTheCodeReads) {
  struct refused {
    values slave, master;
    std::string ref;
  };
  const refused cases[] = {
      {{{"RST", ""}}, {}, "SHEET1.SLAVE.RST"},
      {{{"INIT_MOD", ""}}, {}, "SHEET1.SLAVE.INIT_MOD"},
      {{{"TIME_OUT_1", ""}}, {}, "SHEET1.SLAVE.TIME_OUT_1"},
      {{{"ASC_RTU_1", ""}}, {}, "SHEET1.SLAVE.ASC_RTU_1"},
      {{{"NET_ADDR_1", ""}}, {}, "SHEET1.SLAVE.NET_ADDR_1"},
      {{}, {{"ASCII_RTU", ""}}, "SHEET1.MASTER.ASCII_RTU"},
      {{}, {{"S_ADD_1", ""}}, "SHEET1.MASTER.S_ADD_1"},
      {{}, {{"PORT_1", ""}}, "SHEET1.MASTER.PORT_1"},
      {{}, {{"USE_PORT_2", "TRUE"}}, "SHEET1.MASTER.PORT_2"},
  };
  for (const refused& k : cases) {
    SCOPED_TRACE(k.ref);
    workdir w;
    w.write("app.CDR", modbus_app(k.slave, k.master));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(contains(r.out, refusal(k.ref, "", empty_why))) << r.out;
  }
  // The simulation's start-up does not pass the master's port.
  workdir w;
  w.write("app.CDR", modbus_app({}, {{"PORT_1", ""}}));
  const e2e::result r = w.run({"app", "AUTORUN", "SIMULATE"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(w.compile_generated(), "");
}

// A data log on the ZEPH main card printing to the SIO_PORT.
std::string data_log_app(const values& extra) {
  values v = {{"RATEGRP", "\"10\""},        {"START_LOG", "FALSE"}, {"STOP_LOG", "FALSE"}, {"PRINT", "FALSE"},
              {"F_PORT", "COM_A.SIO_PORT"}, {"A_STR_1", "\"a1\""}, {"A_IN_1", "SHEET1.ADD_1.ADD"}};
  for (const auto& [k, x] : extra) v[k] = x;
  return ports_app({}, gen_test::template_block("DATA_LOG", "SHEET1.DLOG", v));
}

// The buffer's size in kilobytes sizes an array and a loop.
TEST(SerialFieldRefusals, DataLogBufferSizeAndInputs) {
  for (const char* kb : {"0", "-4", "1001"}) {
    SCOPED_TRACE(kb);
    workdir w;
    w.write("app.CDR", data_log_app({{"MEM_SIZE_KB", kb}}));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(contains(r.out, refusal("SHEET1.DLOG.MEM_SIZE_KB", kb, "is outside the range (1 1000)"))) << r.out;
  }
  {
    // A real is no size in kilobytes.
    workdir w;
    w.write("app.CDR", data_log_app({{"MEM_SIZE_KB", "-2.5"}}));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(contains(r.out, refusal("SHEET1.DLOG.MEM_SIZE_KB", "-2.5", "is not an integer"))) << r.out;
  }
  for (const char* field : {"START_LOG", "STOP_LOG", "PRINT"}) {
    SCOPED_TRACE(field);
    workdir w;
    w.write("app.CDR", data_log_app({{field, ""}}));
    const e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(contains(r.out, refusal(std::string("SHEET1.DLOG.") + field, "", empty_why))) << r.out;
  }
  // The largest buffer builds; the memory selection is not read.
  workdir w;
  w.write("app.CDR", data_log_app({{"MEM_SIZE_KB", "1000"}}));
  const e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace

namespace {

// The target's Modbus master start-up passes each port number by its
// address: a constant port is refused, naming block and field.
TEST(SerialFieldRefusals, AConstantModbusPortIsRefusedOnTheTarget) {
  load_template_table();
  const run_corpus::fixture fx{std::filesystem::path(FIXTURE_DIR) / "edits/zeph_eth_cfg_tcp_p_sio_port", "app"};
  for (const char* value : {"3", "+3"}) {
    SCOPED_TRACE(value);
    std::string where;
    const std::string text = run_corpus::with_value(e2e::read_file(fx.file()), "MODBUS_M.PORT_1", value, &where);
    workdir w;
    const e2e::result r = run_corpus::run_as_it_says(w, fx, text);
    EXPECT_EQ(r.code, 2) << r.out;
    // Every spelling of the number is shown as its decimal text.
    EXPECT_TRUE(contains(r.out, refusal(where, "3", why_address_taken))) << r.out;
  }
}

}  // namespace
