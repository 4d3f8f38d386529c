// The device table: parameter variables, resynced_unit[], ndevs, devtab[]
// and dev_init_table[] by target, port kind and simulation.
#include <string>
#include <vector>

#include "core/app_builder.h"
#include "serial_fixture.h"

using sio_test::count_of;
using sio_test::has;
using sio_test::run;

namespace {

// Passes the kind, channel, board, name, status, fault and service index to add_port, with zero or
// null for every other argument, and returns its result. The tests check this value as the port
// number: 1, 2, 3 in the order of adding.
int add(int kind, int channel, const std::string& name, const std::string* status, const std::string* fault,
        int service_index, int board = 0) {
  return add_port(kind, channel, 0, board, 0, name, status, fault, "NA", nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, service_index);
}

// The table text from its head comment to the end of dev_init_table[].
std::string table_part(const std::string& init) {
  // Keeps the text from the head comment through the closing "   };\n" of dev_init_table; the 6
  // covers that closing text. The result is empty when either marker is missing.
  size_t from = init.find("/* Generated in");
  size_t to = init.find("   };\n", from);
  return from == std::string::npos || to == std::string::npos ? "" : init.substr(from, to + 6 - from);
}

// Memory names for status and fault. The table refers to them by address.
const std::string sntp_status = "mr_i[10]", sntp_fault = "mr_b[11]";
const std::string p1_status = "mr_i[20]", p1_fault = "mr_b[21]";
const std::string p2_status = "mr_i[30]", p2_fault = "mr_b[31]";

}  // namespace

TEST(DeviceTable, ZephMainCardSerialPortsAndSntp) {
  sio_test::app a(true);
  a.read(app::sys_info());
  a.block("_MASTER._SYS_INFO");
  EXPECT_EQ(add(PORT_UDP, 123, "ETH_CFG", &sntp_status, &sntp_fault, 1), 1);
  EXPECT_EQ(add(PORT_QSM_SCI, 1, "COM_A", &p1_status, &p1_fault, 0), 2);
  EXPECT_EQ(add(PORT_QSM_SCI, 2, "COM_B", &p2_status, &p2_fault, 0), 3);
  auto o = run([] { build_devtab_array(); });
  ASSERT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out, "");

  // The header must start with Dev0Invalid, then one parameter variable per port, typed by kind
  // (Sockpram for UDP, SciIFpram for QSM SCI), then dev_init_table.
  EXPECT_EQ(a.text("tmp_hdr.h").rfind("extern const VLBOOLEAN Dev0Invalid;\n"
                                      "extern  char * Sockpram1;\n"
                                      "extern  struct QsmSciSt SciIFpram2;\n"
                                      "extern  struct QsmSciSt SciIFpram3;\n"
                                      "extern const int dev_init_table[];\n",
                                      0),
            0u);
  // resynced_unit has four slots: the three ports plus device 0.
  EXPECT_EQ(a.text("tmp_ram.c").rfind("char *Sockpram1;\n"
                                      "struct QsmSciSt SciIFpram2;\n"
                                      "struct QsmSciSt SciIFpram3;\n"
                                      "int resynced_unit[4];\n\n",
                                      0),
            0u);
  const std::string init = a.text("tmp_init.c");
  EXPECT_EQ(init.rfind("const VLBOOLEAN Dev0Invalid = TRUE;\n", 0), 0u);
  // Formats each member on its own line, indented six spaces and ending with a comma.
  auto entry = [](const std::vector<std::string>& m) {
    std::string s;
    for (const auto& t : m) s += "      " + t + ",\n";
    return s;
  };
  // Expected: four devices. Entry 0 has null drivers and Dev0Invalid as its fault. The UDP entry
  // has udp drivers, a NULL status and its channel 123 last. The two serial entries point at their
  // status and fault memory and end with channels 1 and 2.
  const std::string expected =
      "/* Generated in ..\\BLK_SIO, build_devtab_array Line 3428*/\n"
      "\nconst INTEGER ndevs = 4;\n\n"
      "const struct devsw devtab[4] = {\n   {\n" +
      entry({"0", "0", "0", "ionull", "ionull", "ionull", "ioerr", "ionull", "ionull", "ionull", "ioerr", "ionull",
             "ionull", "(char *)0", "(char *)0", "(int *)0", "(VLBOOLEAN *)&Dev0Invalid", "0", "0"}) +
      "   },{\n" +
      entry({"1", "106", "1", "udpInit", "udpOpen", "udpClose", "udpRead", "udpWrite", "udpGetc", "udpPutc",
             "udpRecvfrom", "udpSendto", "udpCntl", "(char *)0x0", "(char *)&Sockpram1", "(int *)NULL", "&mr_b[11]",
             "0", "123"}) +
      "   },{\n" +
      entry({"2", "15", "0", "QsmSciInit", "QsmSciOpen", "QsmSciClose", "QsmSciRead", "QsmSciWrite", "QsmSciGetc",
             "QsmSciPutc", "ionull", "ionull", "QsmSciCntl", "(char *)0", "(char *)&SciIFpram2", "(int *)&mr_i[20]",
             "&mr_b[21]", "0", "1"}) +
      "   },{\n" +
      entry({"3", "15", "0", "QsmSciInit", "QsmSciOpen", "QsmSciClose", "QsmSciRead", "QsmSciWrite", "QsmSciGetc",
             "QsmSciPutc", "ionull", "ionull", "QsmSciCntl", "(char *)0", "(char *)&SciIFpram3", "(int *)&mr_i[30]",
             "&mr_b[31]", "0", "2"}) +
      "   }\n"
      "};\n"
      "const int dev_init_table[] =\n   {\n   3,\n   };\n";
  EXPECT_EQ(table_part(init), expected);
  // The check functions follow the table.
  EXPECT_LT(init.find("const int dev_init_table[]"), init.find("void CheckTTYControlPrams(void)\n"));
}

TEST(DeviceTable, ServicePortOnlyGetsTheDeviceZeroEntry) {
  sio_test::app a(false);
  build_devtab_array();
  const std::string init = a.text("tmp_init.c");
  const std::string t = table_part(init);
  // Without added ports, the table holds device 0 and one tty entry, so ndevs is 2.
  EXPECT_TRUE(has(t, "\nconst INTEGER ndevs = 2;\n\nconst struct devsw devtab[2] = {\n   {\n      0,\n      0,\n"));
  EXPECT_TRUE(has(t, "      (VLBOOLEAN *)&Dev0Invalid,\n      0,\n      0,\n   },{\n"
                     "      1,\n      0,\n      0,\n      ttyinit,\n"));
  EXPECT_TRUE(has(t, "      ionull,\n      ionull,\n      ttycntl,\n      (char *)DUART_BASE,\n"
                     "      (char *)&pram1,   \n      (int *)NULL,\n      (VLBOOLEAN *)NULL,\n      0,\n      0,\n"
                     "   }\n};\n"));
  // The device-0 entry's own drivers: ioerr for read, getc and recvfrom.
  EXPECT_TRUE(has(t, "      ionull,\n      ionull,\n      ionull,\n      ioerr,\n      ionull,\n      ioerr,\n"
                     "      ionull,\n      ioerr,\n      ionull,\n      ionull,\n      (char *)0,\n"));
  EXPECT_TRUE(has(t, "const int dev_init_table[] =\n   {\n   1,\n   };\n"));
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), "extern struct tty pram1;\n"));
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "struct tty pram1; /* for tty_port */\nint resynced_unit[2];\n\n"));
  EXPECT_TRUE(has(init, "void CheckTTYControlPrams(void)\n   {\n   }\n"
                        "void CheckSIOControlPrams(int Board)\n   {\n   }\n"));
}

TEST(DeviceTable, TcpPortsAndMissingStatusOrFault) {
  sio_test::app a(true);
  a.read(app::sys_info());
  // TCP1 takes port 1, its Modbus variant port 2, UDP1 port 3 and COM_A port 4, with COM_A on
  // board 4.
  add(PORT_TCP, 0, "TCP1", &p1_status, &p1_fault, 1);        // 1
  add(PORT_TCP_MODBUS, 0, "TCP1", &p1_status, &p1_fault, 1); // 2
  add(PORT_UDP, 5001, "UDP1", nullptr, nullptr, 1);          // 3
  add(PORT_QSM_SCI, 1, "COM_A", nullptr, nullptr, 0, 4);     // 4
  build_devtab_array();
  const std::string t = table_part(a.text("tmp_init.c"));
  EXPECT_TRUE(has(t, "      2,\n      107,\n      1,\n      tcpInit,\n"));
  // Both TCP entries use the same tcp receive, send and control drivers.
  EXPECT_EQ(count_of(t, "      tcpRecv,\n      tcpSend,\n      tcpCntl,\n      (char *)0,\n"), 2);
  // A TCP status member is written as a plain address, without the int cast.
  EXPECT_TRUE(has(t, "      (char *)&Sockpram2,\n      &mr_i[20],\n      &mr_b[21],\n      0,\n      0,\n"));
  // A UDP port's status member is always a null pointer; without a fault
  // name its fault member is one too, typed as for the other kinds.
  EXPECT_TRUE(has(t, "      (char *)&Sockpram3,\n      (int *)NULL,\n      (VLBOOLEAN *)NULL,\n      0,\n      5001,\n"));
  // COM_A's board, 4, appears just before its channel, 1.
  EXPECT_TRUE(has(t, "      (char *)&SciIFpram4,\n      (int *)NULL,\n      (VLBOOLEAN *)NULL,\n      4,\n      1,\n"));
  // TCP and UDP ports alike get a char pointer parameter.
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "char *Sockpram1;\nchar *Sockpram2;\nchar *Sockpram3;\n"));
}

TEST(DeviceTable, SimulationWritesOnlyTheDeclarationsAndTheCount) {
  for (bool zeph : {true, false}) {
    sio_test::app a(zeph);
    simulate_mode = true;
    add(PORT_UDP, 123, "ETH_CFG", &sntp_status, &sntp_fault, 1);
    build_devtab_array();
    const std::string init = a.text("tmp_init.c");
    // Off ZEPH the count is one higher because of the extra tty service entry. The same shift
    // makes the UDP port's variable Sockpram2 instead of Sockpram1.
    const std::string n = zeph ? "2" : "3";
    // In simulation, the init file holds only Dev0Invalid and ndevs: no table and no check
    // functions.
    EXPECT_EQ(init, "const VLBOOLEAN Dev0Invalid = TRUE;\n\nconst INTEGER ndevs = " + n + ";\n\n") << zeph;
    EXPECT_TRUE(has(a.text("tmp_ram.c"), "char *Sockpram" + std::string(zeph ? "1" : "2") + ";\n"));
    EXPECT_TRUE(has(a.text("tmp_ram.c"), "int resynced_unit[" + n + "];\n\n"));
    EXPECT_FALSE(has(a.text("tmp_hdr.h"), "dev_init_table"));
  }
}

TEST(DeviceTable, UnknownKindIsReportedAndTheRunGoesOn) {
  sio_test::app a(true);
  a.read(app::sys_info());
  // Kind 99 matches no known port kind. The message appears twice in the output, and the run still
  // ends without an exit.
  add(99, 0, "ODD", &p1_status, &p1_fault, 0);
  add(PORT_UDP, 5002, "UDP2", &p2_status, &p2_fault, 1);
  auto o = run([] { build_devtab_array(); });
  EXPECT_EQ(o.code, -1);
  EXPECT_EQ(o.out, "Error in build_devtab_arrayError in build_devtab_array");
  const std::string t = table_part(a.text("tmp_init.c"));
  // Port 1's entry is its separator alone; port 2 follows.
  EXPECT_TRUE(has(t, "      0,\n      0,\n   },{\n   },{\n      2,\n      106,\n"));
  EXPECT_TRUE(has(t, "const struct devsw devtab[3] = {\n"));
  EXPECT_TRUE(has(t, "   {\n   2,\n   };\n"));
  EXPECT_FALSE(has(a.text("tmp_hdr.h"), "pram1"));
}
