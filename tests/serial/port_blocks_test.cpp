// The port blocks: the start-up lines, the sio_control sections, the tune
// hooks and the InitEthPorts lines of the six port types, and the family's
// dispatcher.
#include <string>
#include <vector>

#include "serial_fixture.h"

using sio_test::count_of;
using sio_test::has;
using sio_test::rec;
using sio_test::run;

namespace {

// Compiles what the generators wrote, the sio_control and InitEthPorts
// bodies inside their functions.
std::string compile(sio_test::app& a) {
  // Wraps the sio_control text in a function taking the port argument and the InitEthPorts text in
  // a check function, so the lines are compiled in a context like their real one; every test
  // expects an empty result here.
  return a.g.compile_check("void sio_control(int port) {\n" + a.text("sio_control") +
                           "}\nvoid InitEthPorts_check(void) {\n" + a.text("InitEthPorts") + "}\n");
}

// The ten settings in the order the generator writes them; in the first test setting i gets the
// value i+1, so BAUD is 1 and DRIVER is 10.
const char* const serial_settings[] = {"BAUD", "BITS", "STOP", "PARITY", "MODE", "FLOW", "ECHO", "ENDLINE", "IGNCR",
                                       "DRIVER"};

}  // namespace

// A block with all ten settings constant except BAUD, which another block feeds; its section must
// keep that order and end with a fixed TCPROTOCOL line.
TEST(PortBlocks, SioPortPublishesItsNumberAndAppliesItsSettings) {
  sio_test::app a(true);
  sio_test::values v;
  for (int i = 0; i < 10; ++i) v[serial_settings[i]] = std::to_string(i + 1);
  a.read(sio_test::port_block("SIO_PORT", "SHEET1.COM_A", v));
  ust_block* b = a.block("SHEET1.COM_A");
  sio_test::feeds f;
  // Because BAUD is fed, the section writes the feed's storage mr_i[77] in place of the constant
  // 1.
  f.link(rec(b, "BAUD"), "mr_i[77]");
  // The lookup by name finds the port on channel 1, so every generated line uses port 1 and not 2.
  a.add(b, PORT_QSM_SCI, 1);
  a.add(b, PORT_QSM_SCI, 2);  // a second port of the same name is never found
  ASSERT_TRUE(sio_block_codegen("SIO_PORT", b, 0));

  // RAW receives the port number as text.
  EXPECT_EQ(rec(b, "RAW").value, "1");
  // The block's storage starts at mr_i[600] by default, so both start-up assignments fall in the
  // block's own slots before sio_control(1) runs.
  EXPECT_EQ(a.text("tmp_init.c"), "   mr_i[600] = 1;\n   mr_i[601] = 1;\n   sio_control(1);\n");
  EXPECT_EQ(a.text("sio_control"),
            "   if (port == 1)\n"
            "      {\n"
            "      VURE_devControl(1, TCBAUD, mr_i[77], 0);\n"
            "      VURE_devControl(1, TCBITS, 2, 0);\n"
            "      VURE_devControl(1, TCSTOP, 3, 0);\n"
            "      VURE_devControl(1, TCPARITY, 4, 0);\n"
            "      VURE_devControl(1, TCMODE, 5, 0);\n"
            "      VURE_devControl(1, TCFLOW, 6, 0);\n"
            "      VURE_devControl(1, TCECHO, 7, 0);\n"
            "      VURE_devControl(1, TCENDLINE, 8, 0);\n"
            "      VURE_devControl(1, TCIGNCR, 9, 0);\n"
            "      VURE_devControl(1, TCDRIVER, 10, 0);\n"
            "      VURE_devControl(1, TCPROTOCOL, 1, 0);\n"
            "      }\n");
  // A fed input is not tunable, so no tune hook is written.
  EXPECT_EQ(a.text("tmp_serv.c"), "");
  EXPECT_EQ(compile(a), "");
}

// Each row is a serial type with BAUD, STOP, PARITY and DRIVER marked tunable, where the type has
// them, and every other setting constant.
TEST(PortBlocks, OtherSerialTypesSectionsAndTuneHooks) {
  struct row {
    const char* type;
    std::vector<std::string> section;  // the lines between the braces
    std::vector<const char*> hooks;    // setting, control name
  };
  // SIO232PORT settings: the tunable ones become mr_i[90] to mr_i[92], and the constants come
  // through as given.
  const std::vector<std::string> sio_head = {"TCBAUD, mr_i[90], 0", "TCBITS, 8, 0",    "TCSTOP, mr_i[91], 0",
                                             "TCPARITY, mr_i[92], 0", "TCMODE, 0, 0", "TCFLOW, 0, 0",
                                             "TCECHO, 0, 0",        "TCENDLINE, 10, 0", "TCIGNCR, 1, 0"};
  // Takes the head by value, so each row gets its own copy with the tail appended and the shared
  // heads stay unchanged.
  auto with = [](std::vector<std::string> v, std::initializer_list<std::string> tail) {
    v.insert(v.end(), tail);
    return v;
  };
  // The Modbus types write MODE, FLOW, ECHO, ENDLINE and IGNCR as 1, 1, 1, 3 and 2 whatever the
  // inputs are (0, 0, 0, 10, 1), and the first two lines have no spaces, exactly as written.
  const std::vector<std::string> mod_head = {"TCBAUD,mr_i[90],0", "TCSTOP,mr_i[91],0", "TCPARITY, mr_i[92], 0",
                                             "TCMODE, 1, 0",      "TCFLOW, 1, 0",      "TCECHO, 1, 0",
                                             "TCENDLINE, 3, 0",   "TCIGNCR, 2, 0"};
  // SIO232PORT writes no tune hooks; MOD_PORT hooks all four settings, and MOD232PORT only BAUD,
  // STOP and PARITY, its DRIVER being the constant 1.
  const std::vector<row> rows = {
      {"SIO232PORT", with(sio_head, {"TCDRIVER, 1, 0", "TCPROTOCOL, 1, 0"}), {}},
      {"MOD_PORT", with(mod_head, {"TCDRIVER, mr_i[93], 0"}), {"BAUD", "TCBAUD", "STOP", "TCSTOP", "PARITY", "TCPARITY",
                                                              "DRIVER", "TCDRIVER"}},
      {"MOD232PORT", with(mod_head, {"TCDRIVER, 1, 0"}), {"BAUD", "TCBAUD", "STOP", "TCSTOP", "PARITY", "TCPARITY"}},
  };
  for (const row& r : rows) {
    sio_test::app a(true);
    a.read(sio_test::port_block(r.type, "P1", {{"BITS", "8"}, {"MODE", "0"}, {"FLOW", "0"}, {"ECHO", "0"},
                                                {"ENDLINE", "10"}, {"IGNCR", "1"}, {"BAUD", "*9600"},
                                                {"STOP", "*1"}, {"PARITY", "*0"}, {"DRIVER", "*0"}}));
    ust_block* b = a.block("P1");
    // Slots go in order only to the settings the type has: BAUD 90, STOP 91, PARITY 92, and DRIVER
    // 93 where present.
    int slot = 90;
    for (const char* s : {"BAUD", "STOP", "PARITY", "DRIVER"})
      if (find_block_field(b, s)) sio_test::make_tunable(rec(b, s), "mr_i[" + std::to_string(slot++) + "]");
    // A port of another name registered first takes the next number, so the block's own port is
    // number 2.
    add_port(PORT_QSM_SCI, 1, 0, 0, 0, "OTHER", nullptr, nullptr, "NA", nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    a.add(b, PORT_QSM_SCI, 2);
    ASSERT_TRUE(sio_block_codegen(r.type, b, 0)) << r.type;

    EXPECT_EQ(rec(b, "RAW").value, "2") << r.type;
    // The same start-up lines as for SIO_PORT, now with port 2.
    EXPECT_EQ(a.text("tmp_init.c"), "   mr_i[600] = 2;\n   mr_i[601] = 1;\n   sio_control(2);\n") << r.type;
    std::string section = "   if (port == 2)\n      {\n";
    for (const auto& l : r.section) section += "      VURE_devControl(2, " + l + ");\n";
    EXPECT_EQ(a.text("sio_control"), section + "      }\n") << r.type;
    std::string hooks;
    // The hooks come in pairs of setting and control name, so the index steps by 2; x is the
    // storage the tunable record now holds.
    for (size_t i = 0; i < r.hooks.size(); i += 2) {
      std::string x = rec(b, r.hooks[i]).value;
      hooks += "   if (tune_addr == (ADDRESS)&" + x + ")\n      VURE_devControl(2, " + r.hooks[i + 1] + ", " + x +
               ", 0);\n";
    }
    EXPECT_EQ(a.text("tmp_serv.c"), hooks) << r.type;
    EXPECT_EQ(compile(a), "") << r.type;
  }
}

// A constant setting among the tune hooks is compared through a variable
// of the block (a constant has no address of its own).
TEST(PortBlocks, ConstantSettingsInTuneHooks) {
  // Only STOP is tunable; BAUD, PARITY and DRIVER are plain constants.
  sio_test::app a(true);
  a.read(sio_test::port_block("MOD_PORT", "P1", {{"BAUD", "9600"}, {"STOP", "1"}, {"PARITY", "0"}, {"DRIVER", "0"}}));
  ust_block* b = a.block("P1");
  sio_test::make_tunable(rec(b, "STOP"), "mr_i[91]");
  a.add(b, PORT_QSM_SCI, 1);
  ASSERT_TRUE(sio_block_codegen("MOD_PORT", b, 0));
  const std::string c = b->cname;
  const std::string serv = a.text("tmp_serv.c");
  // Compares only the text before the PARITY hook, so just the BAUD and STOP hooks are checked
  // exactly; BAUD goes through the block's variable <cname>_BAUD, STOP through its own storage.
  EXPECT_EQ(serv.substr(0, serv.find("   if (tune_addr == (ADDRESS)&" + c + "_PARITY")),
            "   if (tune_addr == (ADDRESS)&" + c + "_BAUD)\n      VURE_devControl(1, TCBAUD, " + c + "_BAUD, 0);\n"
            "   if (tune_addr == (ADDRESS)&mr_i[91])\n      VURE_devControl(1, TCSTOP, mr_i[91], 0);\n");
  // The variable that stands in for the constant is declared with the constant as its start value.
  EXPECT_TRUE(has(a.text("tmp_ram.c"), "INTEGER " + c + "_BAUD = 9600;\n"));
  EXPECT_EQ(compile(a), "");
}

// Each row picks the target and which address inputs are tunable; the inputs that are not tunable
// are fed.
TEST(PortBlocks, UdpTuneHookAndAddressByteOrder) {
  struct row {
    bool zeph;
    std::vector<const char*> tunable;
    std::string hook;
  };
  // The address inputs are fed by other blocks: mr_i[81] to mr_i[84];
  // RMT_PORT is mr_i[85].
  const std::string five =
      "   if ((tune_addr==(ADDRESS)&mr_i[81])||\n"
      "       (tune_addr==(ADDRESS)&mr_i[82])||\n"
      "       (tune_addr==(ADDRESS)&mr_i[83])||\n"
      "       (tune_addr==(ADDRESS)&mr_i[84])||\n"
      "       (tune_addr==(ADDRESS)&mr_i[85]) )\n"
      "      {\n";
  // With only RMT_IP_2 tunable the condition checks the four address slots but not the RMT_PORT
  // slot mr_i[85].
  const std::string four =
      "   if ((tune_addr==(ADDRESS)&mr_i[81])||\n"
      "       (tune_addr==(ADDRESS)&mr_i[82])||\n"
      "       (tune_addr==(ADDRESS)&mr_i[83])||\n"
      "       (tune_addr==(ADDRESS)&mr_i[84]) )\n"
      "      {\n";
  // On ZEPH RMT_IP_1 goes in the top byte; on other targets the order is reversed, so RMT_IP_4
  // (mr_i[84]) is shifted by 24.
  const std::string ip_zeph = "PentEthPortIP[3]=(mr_i[81]<<24)+(mr_i[82]<<16)+(mr_i[83]<<8)+mr_i[84];\n";
  const std::string ip_other = "PentEthPortIP[3]=(mr_i[84]<<24)+(mr_i[83]<<16)+(mr_i[82]<<8)+mr_i[81];\n";
  const std::string num = "PentEthPortNum[3]=mr_i[85];\n";
  // A tunable RMT_PORT adds its slot to the condition; with nothing tunable no hook is written at
  // all, and the update call depends on the target.
  const std::vector<row> rows = {
      {false, {"RMT_PORT"}, five + "      " + ip_other + "      " + num + "      xudpupdate_WSock(&devtab[3]);\n      }\n"},
      {true, {"RMT_PORT"}, five + "      " + ip_zeph + "      " + num + "      udpUpdate(&devtab[3]);\n      }\n"},
      {true, {"RMT_IP_2"}, four + "      " + ip_zeph + "      " + num + "      udpUpdate(&devtab[3]);\n      }\n"},
      {true, {}, ""},
  };
  for (const row& r : rows) {
    sio_test::app a(r.zeph);
    a.read(sio_test::port_block("UDP_P", "NET.UDP1",
                                {{"S_PORT", "\"5001\""}, {"RMT_IP_1", "*10"}, {"RMT_IP_2", "*0"}, {"RMT_IP_3", "*0"},
                                 {"RMT_IP_4", "*2"}, {"RMT_PORT", "*5002"}}));
    ust_block* b = a.block("NET.UDP1");
    sio_test::feeds f;
    // The five inputs take mr_i[81] to mr_i[85] in order, and each is either made tunable or fed.
    int slot = 81;
    for (const char* in : {"RMT_IP_1", "RMT_IP_2", "RMT_IP_3", "RMT_IP_4", "RMT_PORT"}) {
      const std::string storage = "mr_i[" + std::to_string(slot++) + "]";
      bool tune = false;
      for (const char* t : r.tunable) tune = tune || std::string(t) == in;
      if (tune)
        sio_test::make_tunable(rec(b, in), storage);
      else
        f.link(rec(b, in), storage);
    }
    // The port that the Ethernet set-up registered and stored in the block.
    b->net_table_index() = 3;
    // Registered as a UDP port on channel 5001 with service index 1; n is the number the start-up
    // line must write.
    const int n = a.add(b, PORT_UDP, 5001, 1);
    ASSERT_TRUE(sio_block_codegen("UDP_P", b, 0));

    const std::string what = std::to_string(r.zeph) + " " + std::to_string(r.tunable.size());
    // The start-up writes the port number to mr_i[602] and 1 to mr_i[604], two of the block's
    // slots counted from 600.
    EXPECT_EQ(a.text("tmp_init.c"),
              "   mr_i[602] = " + std::to_string(n) + ";\n   mr_i[604] = 1;\n")
        << what;
    EXPECT_EQ(a.text("tmp_serv.c"), r.hook) << what;
    // InitEthPorts receives the address and port lines in every row, tunable or not, using the
    // target's byte order.
    EXPECT_EQ(a.text("InitEthPorts"), "   " + (r.zeph ? ip_zeph : ip_other) + "   " + num) << what;
    EXPECT_EQ(compile(a), "") << what;
  }
}

// A fed address input off ZEPH, simulated or not, prints the warning and ends the run with code 4;
// on ZEPH, or with nothing fed, the run goes on.
TEST(PortBlocks, TcpPortWarnsOfFedAddressInputsOffZeph) {
  struct row {
    bool zeph, simulate;
    const char* fed;  // the address input fed by another block, or none
    int code;
  };
  const std::vector<row> rows = {
      {false, false, "RMT_IP_3", 4}, {false, true, "RMT_IP_1", 4}, {true, false, "RMT_IP_4", -1},
      {false, false, nullptr, -1},   {false, true, nullptr, -1},
  };
  for (const row& r : rows) {
    sio_test::app a(r.zeph);
    simulate_mode = r.simulate;
    // RMT_IP_2 is made tunable as mr_i[70] and the fed input, when there is one, takes mr_i[71];
    // the other inputs stay constants.
    a.read(sio_test::port_block("TCP_P", "NET.TCP1",
                                {{"RMT_IP_1", "10"}, {"RMT_IP_2", "*0"}, {"RMT_IP_3", "0"}, {"RMT_IP_4", "1"}}));
    ust_block* b = a.block("NET.TCP1");
    sio_test::make_tunable(rec(b, "RMT_IP_2"), "mr_i[70]");
    sio_test::feeds f;
    if (r.fed) f.link(rec(b, r.fed), "mr_i[71]");
    b->net_table_index() = 4;
    a.add(b, PORT_TCP, 0, 1);
    auto o = run([&] { EXPECT_TRUE(sio_block_codegen("TCP_P", b, 0)); });

    const std::string what = std::to_string(r.zeph) + std::to_string(r.simulate) + (r.fed ? r.fed : "-");
    EXPECT_EQ(o.code, r.code) << what;
    const std::string warning =
        "\n\n\n\nWarning:  TCP_P -NET.TCP1- constant or tunable RMT_IP_x inputs are \n"
        "only supported on this platform. If these inputs are fed by a NAME block\n"
        "the TCP_P block will not initialize reliably.\n\n\n\n\n";
    // The warning must open the console text exactly when the run ends with code 4.
    EXPECT_EQ(o.out.rfind(warning, 0) == 0, r.code == 4) << what << o.out;
    // After the warning exit, or in simulation, nothing is written to the start-up or
    // InitEthPorts.
    if (r.code != -1 || r.simulate) {
      EXPECT_EQ(a.text("tmp_init.c") + a.text("InitEthPorts"), "") << what;
      continue;
    }
    // The TCP port was the last one added, so the list tail holds the number that goes to
    // mr_i[601].
    EXPECT_EQ(a.text("tmp_init.c"), "   mr_i[601] = " + std::to_string(port_list_tail->number) + ";\n") << what;
    // ZEPH with RMT_IP_4 fed: 10, mr_i[70], 0, mr_i[71] from the top byte down; off ZEPH with
    // nothing fed the order is reversed: 1, 0, mr_i[70], 10.
    EXPECT_EQ(a.text("InitEthPorts"),
              r.zeph ? "   PentEthPortIP[4]=(10<<24)+(mr_i[70]<<16)+(0<<8)+mr_i[71];\n"
                     : "   PentEthPortIP[4]=(1<<24)+(0<<16)+(mr_i[70]<<8)+10;\n")
        << what;
    // The TCP block writes no tune hook even though RMT_IP_2 is tunable.
    EXPECT_EQ(a.text("tmp_serv.c"), "") << what;
  }
}

// No port is registered, so the name lookup fails; outside simulation that ends the run with code
// 2, and inside it nothing is looked up or written.
TEST(PortBlocks, UnregisteredPortsEndTheRunOutsideSimulation) {
  for (const char* type : {"SIO_PORT", "SIO232PORT", "MOD_PORT", "MOD232PORT", "UDP_P", "TCP_P"}) {
    for (bool simulate : {false, true}) {
      sio_test::app a(true);
      simulate_mode = simulate;
      a.read(sio_test::port_block(type, "P9"));
      ust_block* b = a.block("P9");
      auto o = run([&] { sio_block_codegen(type, b, 0); });
      EXPECT_EQ(o.code, simulate ? -1 : 2) << type << simulate;
      EXPECT_EQ(o.out, simulate ? "" : "Error in get_port_num.\n") << type << simulate;
      EXPECT_EQ(a.text("tmp_init.c") + a.text("sio_control") + a.text("tmp_serv.c") + a.text("InitEthPorts"), "")
          << type << simulate;
    }
  }
}

// Only the six exact type names are claimed: a different case, a trailing space, a similar name or
// an empty string all return false and write nothing.
TEST(SerialDispatcher, ClaimsExactlyThePortTypes) {
  sio_test::app a(false);
  a.read(gen_test::template_block("ADD", "A1", {{"RATEGRP", "\"10\""}}) + sio_test::port_block("UDP_P", "U1"));
  ust_block* b = a.block("A1");
  for (const char* other : {"ADD", "sio_port", "SIO_PORT ", "UDP", "CAN_PORT", ""})
    EXPECT_FALSE(sio_block_codegen(other, b, 0)) << other;
  EXPECT_EQ(a.text("tmp_init.c") + a.text("sio_control"), "");
  // A claimed type is claimed whatever its generator does: in simulation the
  // port block writes nothing.
  simulate_mode = true;
  for (const char* t : {"SIO_PORT", "SIO232PORT", "MOD_PORT", "MOD232PORT", "UDP_P", "TCP_P"})
    EXPECT_TRUE(sio_block_codegen(t, a.block("U1"), 0)) << t;
}
