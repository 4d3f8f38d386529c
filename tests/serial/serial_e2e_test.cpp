// Whole runs with port blocks: the ports of a ZEPH main card and its
// Ethernet configuration, an application without a platform block, and a
// port the platform does not know.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "e2e.h"
#include "gen_fixture.h"

using e2e::contains;
using e2e::workdir;

namespace {

// A ZEPH chassis whose main card has a SIO_PORT on COMM_1, a MOD_PORT on
// COMM_2 and an Ethernet configuration with a UDP_P and a TCP_P block.
std::string zeph_ports_app() {
  // The chassis holds the main card MAIN1 in slot 1, and the card names the two serial ports and
  // its Ethernet configuration.
  std::string s = app::block("ZEPH", "_MASTER.ZEPH", {{"SLOT_1", "MAIN1"}});
  s += app::block("ZEPH_MAIN", "MAIN1", {{"COMM_1", "COM_A"}, {"COMM_2", "MOD_A"}, {"ZEPH_ETH_CFG", "ETH1"}});
  // The configuration's rows attach UDP1 and TCP1 as its Ethernet ports.
  s += app::block("ZEPH_ETH_CFG", "ETH1",
                  {{"IP_ADDR1", "192"}, {"IP_ADDR2", "168"}, {"IP_ADDR3", "1"}, {"IP_ADDR4", "10"}},
                  {{{"ETHER_", "UDP1"}}, {{"ETHER_", "TCP1"}}});
  s += app::block("SIO_PORT", "COM_A",
                  {{"BAUD", "*9600"}, {"BITS", "8"}, {"STOP", "1"}, {"PARITY", "0"}, {"MODE", "0"}, {"FLOW", "0"},
                   {"ECHO", "0"}, {"ENDLINE", "10"}, {"IGNCR", "1"}, {"DRIVER", "0"}});
  s += app::block("MOD_PORT", "MOD_A", {{"BAUD", "*19200"}, {"STOP", "*1"}, {"PARITY", "*0"}, {"DRIVER", "*1"}});
  s += app::block("UDP_P", "UDP1",
                  {{"S_PORT", "\"5001\""}, {"RMT_IP_1", "*10"}, {"RMT_IP_2", "*0"}, {"RMT_IP_3", "*0"},
                   {"RMT_IP_4", "*2"}, {"RMT_PORT", "*5002"}});
  // Every TCP address input is constant, so InitEthPorts can write the address with plain numbers.
  s += app::block("TCP_P", "TCP1", {{"RMT_IP_1", "10"}, {"RMT_IP_2", "0"}, {"RMT_IP_3", "0"}, {"RMT_IP_4", "3"}});
  return app::file(s + app::add_1);
}

}  // namespace

TEST(SerialRun, ZephMainCardAndEthernetPorts) {
  workdir w;
  w.write("app.CDR", zeph_ports_app());
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string init = w.read("tmp_init.c");
  // Ports: 0 the placeholder, 1 SNTP, 2 UDP1, 3 TCP1, 4 its Modbus port,
  // 5 COM_A, 6 MOD_A.
  EXPECT_TRUE(contains(init, "\nconst INTEGER ndevs = 7;\n\nconst struct devsw devtab[7] = {\n   {\n      0,\n"));
  EXPECT_TRUE(contains(init, "const int dev_init_table[] =\n   {\n   6,\n   };\n"));
  EXPECT_TRUE(contains(init, "      (char *)&Sockpram1,\n      (int *)NULL,\n"));
  EXPECT_TRUE(contains(init, "      4,\n      107,\n      1,\n      tcpInit,\n"));
  EXPECT_TRUE(contains(init, "      (char *)&SciIFpram6,\n"));
  // The Modbus port of TCP1 is port 4, in agreement with the list above.
  EXPECT_TRUE(contains(w.read("tmp_ram.c"), "int TCPModPort = 4;\n"));
  EXPECT_TRUE(contains(w.read("tmp_ram.c"), "struct QsmSciSt SciIFpram5;\nstruct QsmSciSt SciIFpram6;\n"));

  // The port blocks' start-up, the sio_control sections and InitEthPorts.
  EXPECT_TRUE(contains(init, "   sio_control(5);\n"));
  EXPECT_TRUE(contains(init, "   sio_control(6);\n"));
  // COM_A's section, port 5, comes first in sio_control.
  EXPECT_TRUE(contains(init, "void sio_control(int port)\n   {\n   if (port == 5)\n      {\n"));
  // MOD_A writes the fixed ENDLINE value 3, as in the unit tests.
  EXPECT_TRUE(contains(init, "      VURE_devControl(6, TCENDLINE, 3, 0);\n"));
  const size_t eth = init.find("void InitEthPorts(void)\n   {\n");
  ASSERT_NE(eth, std::string::npos);
  // The body ends at the first closing brace line after the function head, so only InitEthPorts
  // lines are searched.
  const std::string eth_body = init.substr(eth, init.find("   }\n", eth) - eth);
  // TCP1 is port 3 and its constant address is written in ZEPH byte order, with RMT_IP_1 (10) in
  // the top byte.
  EXPECT_TRUE(contains(eth_body, "   PentEthPortIP[3]=(10<<24)+(0<<16)+(0<<8)+3;\n"));
  // UDP1 is port 2; its remote port is tunable, so it is written from storage.
  EXPECT_TRUE(contains(eth_body, "   PentEthPortNum[2]=mr_i["));
  const std::string serv = w.read("tmp_serv.c");
  EXPECT_TRUE(contains(serv, "      udpUpdate(&devtab[2]);\n"));
  // MOD_A's tunable DRIVER gets a tune hook on port 6.
  EXPECT_TRUE(contains(serv, "      VURE_devControl(6, TCDRIVER, "));

  // The main-card serial ports carry a chain of board 0; the system
  // information requests follow.
  EXPECT_TRUE(contains(init, "   if ((FALSE != mr_b["));
  EXPECT_TRUE(contains(init, " && (Board == 0))\n"));
  EXPECT_TRUE(contains(init, "      VURE_devControl(5,TCBAUD,mr_i["));
  EXPECT_TRUE(contains(init, "         SetIOLock();\n"));
  EXPECT_TRUE(contains(init, " = _SYS_INFO_RG_SLIP;\n\n   }\n"));
  EXPECT_TRUE(contains(w.read("tmp_ram.c"), "int _MODBUS_READ[1];\nint _MODBUS_WRITE[1];\n"));
}

// Without a platform block the run ends with the generic code, yet the device table, an empty
// CheckSIOControlPrams and an empty InitEthPorts are still written.
TEST(SerialRun, NoPlatformBlockGetsServicePortAndEmptyChecks) {
  workdir w;
  w.write("app.CDR", app::add_app(false));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  const std::string init = w.read("tmp_init.c");
  EXPECT_TRUE(contains(init, "const struct devsw devtab[2] = {\n"));
  // Device 0 points at Dev0Invalid and device 1 follows it, so the table has only the two list
  // ports.
  EXPECT_TRUE(contains(init, "      (VLBOOLEAN *)&Dev0Invalid,\n      0,\n      0,\n   },{\n      1,\n      0,\n"));
  EXPECT_TRUE(contains(init, "void CheckSIOControlPrams(int Board)\n   {\n   }\n"));
  EXPECT_TRUE(contains(init, "void InitEthPorts(void)\n   {\n   }\n"));
  EXPECT_TRUE(contains(w.read("tmp_ram.c"), "int _MODBUS_READ[1];\nint _MODBUS_WRITE[1];\n"));
  EXPECT_TRUE(contains(w.read("tmp_hdr.h"), "extern int _MODBUS_READ[];\nextern int _MODBUS_WRITE[];\n"));
}

// A SIO232PORT that no main card registered has no port, so the lookup ends the run with code 2.
TEST(SerialRun, PortBlockWithoutItsPortEndsTheRun) {
  workdir w;
  w.write("app.CDR", app::file(app::block("SIO232PORT", "COM_X", {}) + app::add_1));
  auto r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(contains(r.out, "Error in get_port_num.\n")) << r.out;
}

// Data and message output blocks on port 1 still generate code when the application has no
// platform block.
TEST(SerialRun, DataOutputBlocksWithoutPlatform) {
  workdir w;
  std::string s = gen_test::template_block("DATA_OUT", "SHEET1.DOUT",
                                           {{"RATEGRP", "\"10\""}, {"CTRL", "TRUE"}, {"RST", "FALSE"},
                                            {"F_PORT", "1"}, {"T_PORT", "1"}, {"A_IN_1", "SHEET1.ADD_1.ADD"},
                                            {"A_STR_1", "\"sum \""}, {"B_IN_1", "TRUE"}});
  s += app::block("MESSAGEOUT", "SHEET1.MOUT", {{"RATEGRP", "\"20\""}, {"F_PORT", "1"}, {"T_PORT", "1"}},
                  {{{"STR_", "\"hello\""}, {"CTRL_", "TRUE"}, {"RST_", "FALSE"}}});
  w.write("app.CDR", app::file(s + app::add_1));
  auto r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  const std::string vlsp = w.read("tmp_vlsp.c");
  // The string input is printed with %s and the analog input with %f, then a newline.
  EXPECT_TRUE(contains(vlsp, "         VURE_devPrintf(ti1,\"%s%f\\n\",\"sum \","));
  // The message is written with its length, 5 for "hello".
  EXPECT_TRUE(contains(vlsp, "      VURE_devWrite (ti1,\"hello\",5);\n"));
  EXPECT_TRUE(contains(w.read("tmp_init.c"), "VLOS_ResumeProcess(_SHEET1_MOUT_"));
}
