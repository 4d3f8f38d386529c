// Whole runs with Modbus blocks on a ZEPH main card: a slave on the MOD_PORT
// of COMM_2, a master on the SIO_PORT of COMM_1 and a TCP_P port, on the
// controller and in a simulation build.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "e2e.h"
#include "gen_fixture.h"

using e2e::contains;
using e2e::workdir;

namespace {

std::string modbus_app() {
  std::string s = app::block("ZEPH", "_MASTER.ZEPH", {{"SLOT_1", "MAIN1"}});
  s += app::block("ZEPH_MAIN", "MAIN1", {{"COMM_1", "COM_A"}, {"COMM_2", "MOD_A"}, {"ZEPH_ETH_CFG", "ETH1"}});
  s += app::block("ZEPH_ETH_CFG", "ETH1", {}, {{{"ETHER_", "TCP1"}}});
  s += app::block("TCP_P", "TCP1", {{"RMT_IP_1", "10"}, {"RMT_IP_2", "0"}, {"RMT_IP_3", "0"}, {"RMT_IP_4", "3"}});
  s += app::block("SIO_PORT", "COM_A",
                  {{"BAUD", "9600"}, {"BITS", "8"}, {"STOP", "1"}, {"PARITY", "0"}, {"MODE", "0"}, {"FLOW", "0"},
                   {"ECHO", "0"}, {"ENDLINE", "10"}, {"IGNCR", "1"}, {"DRIVER", "0"}});
  s += app::block("MOD_PORT", "MOD_A", {{"BAUD", "*19200"}, {"STOP", "*1"}, {"PARITY", "*0"}, {"DRIVER", "*1"}});
  s += gen_test::template_block("MODBUS_S", "SHEET1.SLAVE",
                                {{"RATEGRP", "\"20\""}, {"RST", "FALSE"}, {"INIT_MOD", "FALSE"},
                                 {"PORT_1", "MOD_A.MOD_PORT"}, {"TIME_OUT_1", "2.0"}, {"ASC_RTU_1", "2"},
                                 {"NET_ADDR_1", "5"}});
  s += gen_test::template_block("MODBUS_M", "SHEET1.MASTER",
                                {{"RATEGRP", "\"40\""}, {"SCAN_RATE", "1.0"}, {"PORT_1", "COM_A.SIO_PORT"},
                                 {"ASCII_RTU", "2"}, {"S_ADD_1", "7"}, {"AR_ADD_1", "100"}});
  return app::file(s + app::add_1);
}

}  // namespace

TEST(ModbusRun, ControllerSetUpOnZeph) {
  workdir w;
  w.write("app.CDR", modbus_app());
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string init = w.read("tmp_init.c");
  // Ports: 0 placeholder, 1 SNTP, 2 TCP1, 3 its Modbus port, 4 COM_A, 5 MOD_A.
  EXPECT_TRUE(contains(init, "   modbus(&mr_i["));
  EXPECT_TRUE(contains(init, "   modmstr(&mr_i["));
  EXPECT_TRUE(contains(init, "scan_tcp,REGIONSIZE,_FREERUN_PRIO,\"scan_tcp\",0));\n"));
  // The start-up calls stand inside init_blks.
  EXPECT_LT(init.find("   modbus(&"), init.find("} /* close init_blks routine */"));
  EXPECT_TRUE(contains(init, "const struct modtable _MOD_TAB_"));
  const std::string rtv = w.read("tmp_rt_v.c");
  EXPECT_TRUE(contains(rtv, "int  ModbusLooper[2];\n"));
  EXPECT_TRUE(contains(rtv, "struct TCPaccept TCPMods[] = {\n{1,"));
  EXPECT_TRUE(contains(rtv, "}, /* SHEET1.SLAVE */ \n{-1,-1,-1}// dummy record to mark the end\n};\n"));
  // The slave's port comes from a MOD_PORT: kind 4; its instance follows the master's looper.
  EXPECT_TRUE(contains(init, ", 1, 4, &SHEET1_SLAVE_"));
}

TEST(ModbusRun, SimulationSetUpRowsCompile) {
  workdir w;
  w.write("app.CDR", modbus_app());
  auto r = w.run({"app", "AUTORUN", "SIMULATE"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(w.compile_generated(), "");
  const std::string init = w.read("tmp_init.c");
  EXPECT_TRUE(contains(init, "struct _ModbusSetup ModbusSetup[200];\n"));
  EXPECT_TRUE(contains(init, "   ModbusSetup[0].port=&mr_i["));
  EXPECT_TRUE(contains(init, "   ModMstrSetup[0].dout=_BW_SHEET1_MASTER_"));
  EXPECT_FALSE(contains(init, "modbus("));
  EXPECT_FALSE(contains(init, "scan_tcp"));
}
