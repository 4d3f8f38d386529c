// The Modbus slave: arrays, per-cycle statistics, points with scaling and
// defaults, and the start-up of each port.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "modbus_fixture.h"
#include "service/strings.h"

using gen_test::count_of;
using gen_test::has;
using gen_test::rec;
using sio_test::run;

namespace {

// Looks the record up by its direct name through gen_test::rec, unlike the master test, which
// searches repeat groups.
const char* v(ust_block* b, const std::string& name) { return rec(b, name).value.c_str(); }

}  // namespace

// The block name SHEET1.MB1 appears in C as SHEET1_MB1; the app's text() and code() turn the
// generated C name into that form.
TEST(ModbusSlave, OnePortBlockDeclaresItsVariablesAndCallsModbus) {
  modbus_test::app a(false);
  a.read(modbus_test::slave("SHEET1.MB1", 1, 1, 1, 1, 1));
  ust_block* b = a.block("SHEET1.MB1");
  gen_test::feeds f;
  modbus_test::feed_ports(b, f, 1);
  do_modbus_array_dcl(0);
  ASSERT_TRUE(sio_block_codegen("MODBUS_S", b, 0));
  gen_modbus_setup(block_tree);

  const std::string ram = a.text("tmp_ram.c");
  // One point of each kind gives arrays of length 1.
  EXPECT_TRUE(has(ram, "VLBOOLEAN _BR_SHEET1_MB1[1];\nshort _AR_SHEET1_MB1[1];\nshort _AW_SHEET1_MB1[1];\n"
                       "VLBOOLEAN _BW_SHEET1_MB1[1];\n"));
  // ASC_RTU_1 and TIME_OUT_1, 2 and 1.5 from modbus_test::slave, go into block-wide variables that
  // tmp_ram.c declares, tmp_hdr.h declares extern, and start-up sets.
  EXPECT_TRUE(has(ram, "   int SHEET1_MB1ASCII_RTU;\n   REAL SHEET1_MB1TIME_OUT;\n"));
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), "   extern int SHEET1_MB1ASCII_RTU;\n   extern REAL SHEET1_MB1TIME_OUT;\n"));
  const std::string init = a.text("tmp_init.c");
  EXPECT_TRUE(has(init, "   SHEET1_MB1ASCII_RTU = 2;\n   SHEET1_MB1TIME_OUT = " + rclookup(1.5) + ";\n"));
  // The call passes port 1's storage, the network address, the format and each array with offset 0
  // and length 1, then the counters and the time-out; the rate-group count and the error count are
  // cleared after it.
  const std::string call = std::string("   modbus(&mr_i[40], &") + v(b, "NET_TEMP_1") +
                           ", &SHEET1_MB1ASCII_RTU, _MODBUS_READ, _BW_SHEET1_MB1, 0, 1,\n"
                           "           _BR_SHEET1_MB1, 0, 1, _AR_SHEET1_MB1, 0, 1, _AW_SHEET1_MB1,\n"
                           "           0, 1, &" +
                           v(b, "E_CNT_1") + ", &" + v(b, "T_CNT_1") + ", &" + v(b, "ERR_NUM_1") +
                           ", 0, 0, &SHEET1_MB1TIME_OUT, &" + v(b, "BWEN_TMP_1") + ", &" + v(b, "AWEN_TMP_1") +
                           ");\n   " + v(b, "RG_CNT_1") + " = RC_0_0;\n   " + v(b, "E_CNT_1") + " = 0;\n";
  EXPECT_TRUE(has(init, call)) << init;
  EXPECT_EQ(count_of(init, "   modbus("), 1);
  // The row reads {1,40,n}: 1 for mr_i storage, 40 its index, and n the number in NET_TEMP_1's
  // storage text.
  EXPECT_EQ(a.text("TCPMods"), "{1,40," + std::to_string(extract_number(v(b, "NET_TEMP_1"))) +
                                   "}, /* SHEET1.MB1 */ \n");
  EXPECT_EQ(modbus_port_instances, 1);
  EXPECT_EQ(a.g.compile_check(), "");
}

// 62 + 63 + 62 + 63 = 250 points stay in the current function; one more binary write makes 251 and
// sets new_fn_request. The flag is cleared after each row so that no later test sees it.
TEST(ModbusSlave, MoreThan250PointsStartANewTaskFunction) {
  struct row {
    int bw, br, ar, aw, flag;
  };
  for (const row& r : std::vector<row>{{62, 63, 62, 63, 0}, {63, 63, 62, 63, 1}}) {
    modbus_test::app a(false);
    a.read(modbus_test::slave("MB1", 1, r.bw, r.br, r.ar, r.aw));
    ust_block* b = a.block("MB1");
    new_fn_request = 0;
    gen_modbus_s(b);
    EXPECT_EQ(new_fn_request, r.flag) << r.bw + r.br + r.ar + r.aw;
    new_fn_request = 0;
  }
}

TEST(ModbusSlave, PointsScaledDefaultedAndRead) {
  modbus_test::app a(false);
  // Binary write 2 and holding register 4 are read-type, with defaults TRUE for coil 1 and 3.0 for
  // register 4. Analog read 1 is the constant 5.0, and 1.00001 is a multiplier close to 1.0 but
  // not equal to it.
  a.read(modbus_test::slave("MB1", 1, 2, 1, 2, 4,
                            {{"BW_T_2", "\"READ\""}, {"BW_DR_1", "TRUE"}, {"AR_V_1", "5.0"}, {"AR_M_2", "1.00001"},
                             {"AW_M_2", "1.00001"}, {"AW_T_4", "\"READ\""}, {"AW_DR_4", "3.0"}}));
  ust_block* b = a.block("MB1");
  gen_test::feeds f;
  modbus_test::feed_ports(b, f, 1);
  f.link(rec(b, "AW_M_3"), "mr_r[77]");
  f.link(rec(b, "AR_V_2"), "mr_r[78]");
  f.link(rec(b, "BR_V_1"), "mr_b[79]");
  gen_modbus_s(b);
  const std::string code = a.code();
  const std::string m1 = rclookup(1.00001);
  // Point moves run only while LNK_ERR_1 is FALSE; the else branch puts in the defaults.
  const std::string link = std::string("if (((") + v(b, "LNK_ERR_1") + " == FALSE) ) && (FALSE == FALSE))\n   {\n";
  // Coils: the read-type point is written only while the link holds.
  EXPECT_TRUE(has(code, link + "    " + v(b, "BW_V_1") + " = _BW_MB1[0];\n    _BW_MB1[1] = FALSE;\n   }\nelse\n   {\n"
                      "   _BW_MB1[0] = " + v(b, "BW_V_1") + " = TRUE;\n   }\n_BR_MB1[0] = mr_b[79];\n"))
      << code;
  // The read-type coil is cleared inside the link branch and nowhere else.
  EXPECT_EQ(count_of(code, "_BW_MB1[1]"), 1);
  // Holding registers: a multiplier of exactly 1.0 is left out.
  EXPECT_TRUE(has(code, link + "   " + v(b, "AW_V_1") + " = REAL_FLOAT(_AW_MB1[0]);\n   " + v(b, "AW_V_2") +
                            " = REAL_MUL(" + m1 + ",REAL_FLOAT(_AW_MB1[1]));\n   " + v(b, "AW_V_3") +
                            " = REAL_MUL(mr_r[77],REAL_FLOAT(_AW_MB1[2]));\n   _AW_MB1[3] = REAL_ROUND(RC_3_0);\n"
                            "   }\nelse\n   {\n   " +
                            v(b, "AW_V_1") + " = RC_0_0;\n   _AW_MB1[0] = REAL_ROUND(RC_0_0);\n"))
      << code;
  EXPECT_TRUE(has(code, "   _AW_MB1[1] = REAL_ROUND(REAL_DIV(RC_0_0," + m1 + "));\n"));
  EXPECT_TRUE(has(code, "   _AW_MB1[2] = REAL_ROUND(REAL_DIV(RC_0_0,mr_r[77]));\n   }\n"));
  // Analog reads lie outside the link test: the constant 5.0 is rounded straight in, and analog
  // read 2 is scaled from its feed mr_r[78].
  EXPECT_TRUE(has(code, "_AR_MB1[0] = REAL_ROUND(RC_5_0);\n_AR_MB1[1] = REAL_ROUND(REAL_MUL(" + m1 + ",mr_r[78]));\n"));
  // Start-up holds only the defaults of the written points: coil 1's TRUE, and the zero of holding
  // registers 1 to 3, each divided by its multiplier. The read-type points get no start-up value.
  EXPECT_EQ(a.text("tmp_init.c"),
            "   _BW_MB1[0] = TRUE;\n   _AW_MB1[0] = REAL_ROUND(RC_0_0);\n   _AW_MB1[1] = REAL_ROUND(REAL_DIV(RC_0_0," + m1 +
                "));\n   _AW_MB1[2] = REAL_ROUND(REAL_DIV(RC_0_0,mr_r[77]));\n");
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(ModbusSlave, StatisticsHalveAbove1024Transactions) {
  struct row {
    int t_sav_before;
    const char* expected;  // T_SAV_, E_SAV_ and ERR_PCT_ x 100 after one cycle
  };
  // 1020 saved plus 5 new makes 1025, above 1024, so both counts halve, to 512 and 50; 1019 + 5 =
  // 1024 is not above, so both stay.
  for (const row& r : std::vector<row>{{1020, "512 50"}, {1019, "1024 100"}}) {
    modbus_test::app a(false);
    a.read(modbus_test::slave("MB1", 1, 1, 1, 1, 1));
    ust_block* b = a.block("MB1");
    gen_test::feeds f;
    modbus_test::feed_ports(b, f, 1);
    gen_modbus_s(b);
    // 5 transactions this cycle; 100 errors and the given transactions before.
    const std::string t = v(b, "T_SAV_1"), e = v(b, "E_SAV_1");
    const std::string out = modbus_test::host_run(
        a, t + " = " + std::to_string(r.t_sav_before) + "; " + v(b, "T_CNT_1") + " = 5; " + v(b, "E_CNT_1") + " = 0; " +
               e + " = 100;\ncycle();\nprintf(\"%d %d\", " + t + ", " + e + ");");
    EXPECT_EQ(out, r.expected) << r.t_sav_before;
  }
}

TEST(ModbusSlave, TransmitDelayAndLampsByTarget) {
  struct row {
    bool zeph, simulate, delay;
  };
  // The delay is set on the controller's ports only; the lamps follow ZEPH.
  for (const row& r : std::vector<row>{{true, false, true}, {true, true, false}, {false, false, false}}) {
    const bool zeph = r.zeph;
    modbus_test::app a(zeph);
    simulate_mode = r.simulate;
    // Port 1's delay is 0 and port 2's is 50; each port still writes one TCDELAY call when the
    // delay applies, hence two.
    a.read(modbus_test::slave("MB1", 2, 1, 1, 1, 1, {{"RXTX_DLY_1", "0"}, {"RXTX_DLY_2", "50"}}));
    ust_block* b = a.block("MB1");
    gen_test::feeds f;
    modbus_test::feed_ports(b, f, 2);
    auto o = run([&] { gen_modbus_s(b); });
    EXPECT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(o.out, "");
    const std::string code = a.code();
    const std::string t2 = v(b, "RXTX_T_2");
    // Port 2's delay is sent to its device only when the remembered value differs, and the new
    // value is then remembered.
    EXPECT_EQ(has(code, "if (" + t2 + " != 50)\n{\n   " + t2 + " = 50;\n   VURE_devControl(mr_i[41], TCDELAY, 50, 0);\n}\n"),
              r.delay);
    EXPECT_EQ(count_of(code, "TCDELAY"), r.delay ? 2 : 0) << zeph << r.simulate;
    // The lamp code tests port 1's storage value and sets the RS485 lamp to LIMP on an error while
    // the link holds.
    EXPECT_EQ(has(code, std::string("   if (mr_i[40] ==2)\n   {\n      if (((") + v(b, "ERR_NUM_1") + "!=0)||(" +
                            v(b, "EX_ERR_1") + "==TRUE))&&(" + v(b, "LNK_ERR_1") +
                            "==FALSE))\n      {\n         RS485_Led_Status = LIMP;\n"),
              zeph);
    EXPECT_EQ(count_of(code, "RS232_Led_Status = NO_FAULT;"), zeph ? 2 : 0);
    EXPECT_EQ(a.g.compile_check(), "") << zeph;
  }
}

TEST(ModbusSlave, Refusals) {
  struct row {
    const char* what;
    bool zeph, simulate;
    std::vector<std::string> ports;  // the PORT_ feeds; "" leaves a port constant
    sio_test::values extra;
    int code;
    std::string out;
  };
  const std::string head = "\n\n\n\n\n\nError in MODBUS_S block MB1 - ";
  // The three-port row repeats port 1's feed on port 3, and the message names Port1 and Port3. The
  // "invalid type" messages count ports from 0, so a constant PORT_2 is reported as PORT_1.
  // Temporary storage is refused except in simulation, and download storage is accepted.
  const std::vector<row> rows = {
      {"same port twice", false, false, {"mr_i[40]", "mr_i[41]", "mr_i[40]"}, {}, 2,
       "ERROR:  MODBUS_S block MB1  Port1 and Port3\n        cannot come from the same block.\n\n\n"},
      {"constant port", false, false, {"mr_i[40]", ""}, {{"PORT_2", "5"}}, 2, head + "PORT_1 input is invalid type.  5"},
      {"constant port in simulation", true, true, {""}, {{"PORT_1", "3"}}, 2, head + "PORT_0 input is invalid type.  3"},
      {"temporary port", false, false, {"temp_iR160[3]"}, {}, 2, head + "PORT_0 input is invalid type.  temp_"},
      {"temporary port in simulation", true, true, {"temp_iR160[3]"}, {}, -1, ""},
      {"download port", false, false, {"dn_i[7]"}, {}, -1, ""},
  };
  for (const row& r : rows) {
    modbus_test::app a(r.zeph);
    simulate_mode = r.simulate;
    a.read(modbus_test::slave("MB1", static_cast<int>(r.ports.size()), 1, 1, 1, 1, r.extra));
    ust_block* b = a.block("MB1");
    gen_test::feeds f;
    for (size_t p = 0; p < r.ports.size(); ++p)
      if (!r.ports[p].empty()) f.link(rec(b, "PORT_" + std::to_string(p + 1)), r.ports[p]);
    auto o = run([&] { gen_modbus_setup(block_tree); });
    EXPECT_EQ(o.code, r.code) << r.what;
    EXPECT_EQ(o.out, r.out) << r.what;
  }

  // A linked transmit delay is not supported off ZEPH: under AUTORUN the
  // warning ends the run; at the console one key press lets coding go on.
  const std::string warning = "\n\n\n\nWARNING RXTX_DLY_n on MODBUS_S block -MB1- is not supported in this platform.\n";
  for (bool autorun : {true, false}) {
    modbus_test::app a(false);
    a.read(modbus_test::slave("MB1", 1, 1, 1, 1, 1, {{"AR_V_1", "5.0"}}));
    ust_block* b = a.block("MB1");
    gen_test::feeds f;
    modbus_test::feed_ports(b, f, 1);
    f.link(rec(b, "RXTX_DLY_1"), "mr_i[90]");
    // stdin reads from a file holding one key, so a console prompt can consume it.
    const std::string key = (std::filesystem::path(f_hdr.path()).parent_path() / "key").string();
    e2e::write_file(key, "k");
    ASSERT_NE(std::freopen(key.c_str(), "r", stdin), nullptr);
    autorun_mode = autorun;
    testing::internal::CaptureStdout();
    const int code = gen_fixture::exit_code_of([&] { gen_modbus_s(b); });
    std::string out = testing::internal::GetCapturedStdout();
    // autorun_mode goes back to true and stdin to /dev/null, so later tests neither prompt nor
    // read a leftover key.
    autorun_mode = true;
    // A 'k' still unread means the warning ended the run before any prompt; EOF means the prompt
    // consumed the key.
    const int left = std::getchar();  // the key was read at the console
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    EXPECT_EQ(left, autorun ? 'k' : EOF) << autorun;
    // Drops everything from the exit message on; when the message is absent, find gives npos and
    // min keeps the whole output.
    out.erase(std::min(out.size(), out.find("\n\n\nERROR:  Coder Error Exit Number")));
    EXPECT_EQ(code, autorun ? 4 : -1) << autorun;
    EXPECT_EQ(out, autorun ? warning : warning + "Press any key to continue...\n") << autorun;
    // After the key the block is coded to its end: the analog reads.
    EXPECT_EQ(has(a.code(), "_AR_MB1[0] = REAL_ROUND("), !autorun) << a.code();
  }
}

TEST(ModbusSlave, SimulationSetupRowsAndInstanceLimit) {
  modbus_test::app a(true);
  simulate_mode = true;
  a.read(modbus_test::slave("MB1", 2, 3, 1, 1, 2,
                            {{"BW_ADD", "100"}, {"AW_ADD", "400"}, {"AW_EN_1", "false"}, {"BW_EN_2", "TRUE"}}));
  ust_block* b = a.block("MB1");
  gen_test::feeds f;
  modbus_test::feed_ports(b, f, 2);
  f.link(rec(b, "BW_EN_1"), "mr_b[91]");
  f.link(rec(b, "ASC_RTU_2"), "mr_i[92]");
  // Starting the setup count at 3 and the instance count at 7 makes this block's rows
  // ModbusSetup[3] and [4], with modnum 7 and 8.
  modbus_slave_setup_count = 3;
  modbus_port_instances = 7;
  gen_modbus_setup(block_tree);
  const std::string init = a.text("tmp_init.c");
  // BW_ADD 100 and AW_ADD 400 become the coil and register offsets, with lengths 3 and 2 from the
  // point counts. BW_EN_1, fed from mr_b[91], is passed by address, while the constant AW_EN_1
  // false points at ConstantFALSE.
  const std::string first = std::string("   ModbusSetup[3].port=&mr_i[40];\n") + "   ModbusSetup[3].unit=&" +
                            v(b, "NET_TEMP_1") +
                            ";\n"
                            "   ModbusSetup[3].format=&MB1ASCII_RTU;\n"
                            "   ModbusSetup[3].mdflags=_MODBUS_READ;\n"
                            "   ModbusSetup[3].dout=_BW_MB1;\n"
                            "   ModbusSetup[3].dout_offset=100;\n"
                            "   ModbusSetup[3].dout_length=3;\n"
                            "   ModbusSetup[3].din=_BR_MB1;\n"
                            "   ModbusSetup[3].din_offset=0;\n"
                            "   ModbusSetup[3].din_length=1;\n"
                            "   ModbusSetup[3].ain=_AR_MB1;\n"
                            "   ModbusSetup[3].ain_offset=0;\n"
                            "   ModbusSetup[3].ain_length=1;\n"
                            "   ModbusSetup[3].reg=_AW_MB1;\n"
                            "   ModbusSetup[3].reg_offset=400;\n"
                            "   ModbusSetup[3].reg_length=2;\n"
                            "   ModbusSetup[3].ecnt=&" +
                            v(b, "E_CNT_1") + ";\n   ModbusSetup[3].tcnt=&" + v(b, "T_CNT_1") +
                            ";\n   ModbusSetup[3].ernum=&" + v(b, "ERR_NUM_1") +
                            ";\n"
                            "   ModbusSetup[3].modnum=7;\n"
                            "   strncpy(ModbusSetup[3].identifier,\"MB1 (Port 1)\",51);\n"
                            "   ModbusSetup[3].devtab = devtab;\n"
                            "   Modbusb_en[3] = &mr_b[91];\n"
                            "   Modbusa_en[3] = &ConstantFALSE;\n";
  EXPECT_TRUE(has(init, first)) << init;
  // Port 2's format points at its linked ASC_RTU_2 storage, not at MB1ASCII_RTU.
  EXPECT_TRUE(has(init, "   ModbusSetup[4].format=&mr_i[92];\n"));
  EXPECT_TRUE(has(init, "   ModbusSetup[4].modnum=8;\n"));
  EXPECT_TRUE(has(init, "   Modbusb_en[4] = &ConstantTRUE;\n   Modbusa_en[4] = &ConstantTRUE;\n"));
  EXPECT_FALSE(has(init, "modbus("));
  // Two ports raise the setup count from 3 to 5.
  EXPECT_EQ(modbus_slave_setup_count, 5);

  // The limit counts every port instance, the masters' loopers included.
  for (bool zeph : {true, false}) {
    modbus_test::app l(zeph);
    simulate_mode = true;
    l.read(modbus_test::slave("MB2", 2, 1, 1, 1, 1));
    ust_block* s = l.block("MB2");
    gen_test::feeds g;
    modbus_test::feed_ports(s, g, 2);
    modbus_looper_count = 4;
    // With 4 loopers, 15 earlier instances number the ports 15 + 4 + 1 = 20 and 21 on ZEPH; off
    // ZEPH, 195 number them 200 and 201, so only the second port is over the limit.
    modbus_port_instances = zeph ? 15 : 195;  // the second port is instance 21 or 201
    auto o = run([] { gen_modbus_setup(block_tree); });
    EXPECT_EQ(o.code, 2) << zeph;
    EXPECT_EQ(o.out, std::string("\n\n\n\n\n\nError in MODBUS_S block MB2 - Modbus Slave exceeded ") +
                         (zeph ? "20" : "200") + " port instances\n");
    // Both ports' setup rows are written before the refusal ends coding.
    EXPECT_EQ(count_of(l.text("tmp_init.c"), ".devtab = devtab;"), 2) << zeph;
  }
}

TEST(ModbusSlave, ControllerPortsKindsVariablesAndTheTcpScan) {
  modbus_test::app a(true);
  a.read(modbus_test::slave("MB1", 2, 1, 1, 1, 1, {{"TIME_OUT_2", "2.5"}}) +
         sio_test::port_block("MOD_PORT", "COM_B") + modbus_test::slave("MB2", 1, 1, 1, 1, 1));
  ust_block* b = a.block("MB1");
  ust_block* port = a.block("COM_B", 700);
  ust_block* b2 = a.block("MB2", 800);
  gen_test::feeds f;
  f.link(rec(b, "PORT_1"), "up_i[3]");
  // Port 2 is fed from the MOD_PORT output of the port block COM_B, whose storage is mr_i[700].
  gen_fixture::link(rec(b, "PORT_2"), rec(port, "MOD_PORT"), "mr_i[700]");
  f.link(rec(b2, "PORT_1"), "mw_i[9]");
  modbus_looper_count = 2;
  // One earlier TCP port makes setup declare and start the scan_tcp process once; setup leaves the
  // counter at 0.
  tcp_mod_port_count = 1;
  gen_modbus_setup(block_tree);
  EXPECT_EQ(tcp_mod_port_count, 0);

  const std::string init = a.text("tmp_init.c");
  EXPECT_EQ(count_of(a.text("tmp_hdr.h"), "extern VLOS_PROCESSID _scan_tcpPid;\nextern VLOS_PROCESS scan_tcp();\n"), 1);
  EXPECT_EQ(count_of(init, "   VLOS_ResumeProcess(_scan_tcpPid=VLOS_CreateProcess((VLOS_PROCESS)scan_tcp,REGIONSIZE,"
                           "_FREERUN_PRIO,\"scan_tcp\",0));\n"),
            1);
  // At shutdown the scan_tcp process is ended, but only if it was started.
  EXPECT_EQ(a.text("f_kill"), "   if (_scan_tcpPid != 0)\n      VLOS_KillProcess(_scan_tcpPid);\n");
  // Port 2 of MB1 has a time-out variable of its own and comes from a MOD_PORT.
  EXPECT_TRUE(has(init, "   MB1TIME_OUT = " + rclookup(1.5) + ";\n"));
  EXPECT_TRUE(has(init, "   MB1TIME_OUT2 = " + rclookup(2.5) + ";\n"));
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "   int MB1ASCII_RTU2;\n"));
  // Instance numbers follow the loopers and the tree walk (node, right, child, left).
  const int first = init.find("&MB2TIME_OUT, ") < init.find("&MB1TIME_OUT, ") ? 3 : 2;
  // MB1's two ports take consecutive instance numbers after the two loopers, shifted by one when
  // MB2 comes first in the walk.
  EXPECT_TRUE(has(init, ", " + std::to_string(first) + ", 0, &MB1TIME_OUT, "));
  EXPECT_TRUE(has(init, ", " + std::to_string(first + 1) + ", 4, &MB1TIME_OUT2, "));
  const std::string rows = a.text("TCPMods");
  // up_i[3] gives kind 3 and index 3, the MOD_PORT feed gives 1 and 700, and mw_i[9] gives 4 and
  // 9.
  EXPECT_TRUE(has(rows, "{3,3," + std::to_string(extract_number(v(b, "NET_TEMP_1"))) + "}, /* MB1 */ \n"));
  EXPECT_TRUE(has(rows, "{1,700,"));
  EXPECT_TRUE(has(rows, "{4,9,"));
}
