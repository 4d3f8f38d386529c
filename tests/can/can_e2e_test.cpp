// Whole runs with CAN ports on the ZEPH main card: the start-up lands in
// tmp_init.c, the start-up routine calls it, and the generated C compiles.
#include "can/can_fixture.h"
#include "core/app_builder.h"

using namespace can_test;

namespace {

std::string main_card(const values& ports) { return gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", ports); }

TEST(CanE2e, PortsOnTheMainCard) {
  const std::string body =
      std::string(::app::zeph) + main_card({{"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}, {"CAN_03", "CAN.PC"}}) +
      port("CAN.PA", "CAN.CO", {{"CAN_P_STAT", "CAN.ST"}}) +
      block("COPEN_NTW", "CAN.CO", {{"CAN_NTW_EN", "TRUE"}}, {{"RPTpdo", "PDO_", {"CAN.R1", "CAN.K1"}}}) +
      block("CAN_READ", "CAN.R1") + block("CO_KVQ", "CAN.K1",
                                          {{"NODE_ID", "3"}, {"DEMAND", "0.0"}, {"TRK_MX_DIF", "0.0"}, {"TRK_TIME", "0"},
                                           {"RES_MX_DF1", "0.0"}, {"RES_MX_DF2", "0.0"}}) + block("CAN_P_STAT", "CAN.ST") +
      port("CAN.PB", "CAN.J", {{"CAN_P_STAT", "CAN.ST2"}}) +
      block("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}, {{"RPTtx", "Tx_PGN_", {"CAN.W1"}}}) +
      block("CAN_WRITE", "CAN.W1") + block("CAN_P_STAT", "CAN.ST2") + block("CAN_P_STAT", "CAN.ST3") +
      port("CAN.PC", "CAN.CU", {{"CAN_P_STAT", "CAN.ST3"}}) +
      block("CUSTOM_NTW", "CAN.CU", {{"CAN_NTW_EN", "TRUE"}}, {{"RPTrcv", "Rcv_", {"CAN.R2"}}}) +
      block("CAN_READ", "CAN.R2", {{"CAN_ID_EN", "TRUE"}}) + ::app::add_1;
  e2e::workdir w;
  w.write("app.CDR", ::app::file(body));
  e2e::result r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string init = w.read("tmp_init.c");
  EXPECT_TRUE(has(init, "FlexCANControllerSt CANControllerMemory[3];\n"));
  EXPECT_TRUE(has(init, "   COisused[0] = FALSE;\n"));
  EXPECT_TRUE(has(init, "   Customisused[2] = FALSE;\n"));
  EXPECT_TRUE(has(init, "   J1939isused[1] = FALSE;\n"));
  EXPECT_TRUE(has(init, "      init_can_protocols();\n"));
  EXPECT_LT(init.find("void init_can_protocols(void){\n"), init.find("      init_can_protocols();\n"));
  EXPECT_TRUE(has(init, " = CanVersion();\n"));
  // Receive 1 + 6, transmit 3 + 3 + 1 node, 3, one device, one node.
  EXPECT_TRUE(has(w.read("tmp_hdr.h"), "#define IDTABLEASIZE               19\n"));
}

TEST(CanE2e, NoPortNoStartUp) {
  e2e::workdir w;
  w.write("app.CDR", ::app::file(std::string(::app::zeph) + main_card({}) + ::app::add_1));
  e2e::result r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(has(w.read("tmp_init.c"), "init_can_protocols"));
}

// A network runs on one port: two ports listing it would define its images
// and functions twice.
TEST(CanE2e, NetworkOfTwoPortsIsRefused) {
  const std::string body =
      std::string(::app::zeph) + main_card({{"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}}) +
      port("CAN.PA", "CAN.J", {{"CAN_P_STAT", "CAN.ST"}}) + port("CAN.PB", "CAN.J", {{"CAN_P_STAT", "CAN.ST"}}) +
      block("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}) + block("CAN_P_STAT", "CAN.ST") +
      ::app::add_1;
  for (const bool simulate : {false, true}) {
    SCOPED_TRACE(simulate ? "SIMULATE" : "target");
    e2e::workdir w;
    w.write("app.CDR", ::app::file(body));
    std::vector<std::string> args = {"app", "AUTORUN"};
    if (simulate) args.push_back("SIMULATE");
    e2e::result r = w.run(args);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR:  CAN network CAN.J is listed by the CAN ports CAN.PA and CAN.PB.\n"
                           "        A network runs on one port: give each port a network of its own.\n"))
        << r.out;
  }
}

TEST(CanE2e, PortOutsideTheMainCardIsRefused) {
  e2e::workdir w;
  w.write("app.CDR", ::app::file(std::string(::app::zeph) + main_card({}) + port("CAN.PA", "CAN.CO") +
                               block("COPEN_NTW", "CAN.CO", {{"CAN_NTW_EN", "TRUE"}}) + ::app::add_1));
  // The target build checks the port's network in the free-running thread,
  // before any rate group is coded; the simulation build has no such thread
  // and refuses the port itself.
  e2e::result r = w.run({"app", "AUTORUN"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(has(r.out, "ERROR:  Invalid channel number in CAN_PORT.\n\n")) << r.out;
  r = w.run({"app", "AUTORUN", "SIMULATE"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(has(r.out, "Error on block: CAN.PA.  CAN_PORT not defined in chassis.\n")) << r.out;
}

// A port with no network (its entry may stay empty), or with only an XCP
// session or a UDS handler, still starts its controller: the controller
// memory is there.
TEST(CanE2e, PortWithoutANetworkBuilds) {
  struct {
    const char* name;
    std::string port;
    bool simulate;
  } cases[] = {
      {"empty entry", block("CAN_PORT", "CAN.PA"), false},
      {"empty entry, simulated", block("CAN_PORT", "CAN.PA"), true},
      {"XCP only, simulated", block("CAN_PORT", "CAN.PA", {}, {{"RPT_XCP", "XCP_DEF_", {"CAN.X"}}}) + block("XCP_CAN", "CAN.X"),
       true},
      {"UDS only, simulated", block("CAN_PORT", "CAN.PA", {}, {{"RPT_UDS", "UDS_DEF_", {"CAN.U"}}}) + block("UDS_CAN", "CAN.U"),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::workdir w;
    if (has(c.port, "UDS_CAN")) {  // the editor's UDS files
      w.write("app.qelODXUds", "");
      w.write("app.qelCODUds", "");
    }
    w.write("app.CDR", ::app::file(std::string(::app::zeph) + main_card({{"CAN_01", "CAN.PA"}}) + c.port + ::app::add_1));
    std::vector<std::string> args = {"app", "AUTORUN"};
    if (c.simulate) args.push_back("SIMULATE");
    e2e::result r = w.run(args);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string init = w.read("tmp_init.c");
    EXPECT_TRUE(has(init, "FlexCANControllerSt CANControllerMemory[1];\n"));
    EXPECT_TRUE(has(init, "   FlexCANInit(1, &CANControllerMemory[0]);\n"));
  }
}

// A network that no CAN_PORT lists has no port; the simulation build, which
// has no free-running network checks, refuses it as the target does.
TEST(CanE2e, NetworkOfNoPortIsRefused) {
  const std::string message =
      "\n\n\n\n\nERROR:  Invalid channel number in CAN_PORT.\n\n"
      "        If this is a KestaVin R, only one LEFT CPU can have CAN_PORT blocks\n";
  for (const char* type : {"COPEN_NTW", "J1939_NTW", "CUSTOM_NTW"}) {
    for (bool simulate : {false, true}) {
      SCOPED_TRACE(std::string(type) + (simulate ? " simulated" : ""));
      e2e::workdir w;
      w.write("app.CDR", ::app::file(std::string(::app::zeph) + main_card({}) +
                                   block(type, "CAN.N", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}) + ::app::add_1));
      std::vector<std::string> args = {"app", "AUTORUN"};
      if (simulate) args.push_back("SIMULATE");
      e2e::result r = w.run(args);
      EXPECT_EQ(r.code, 2);
      EXPECT_TRUE(has(r.out, message)) << r.out;
    }
  }
}

// A J1939 network on port A, a CANopen network with a device, a remote node,
// an SDO client and two node messages on port B, and a byte unpacker.
std::string constants_app(const std::map<std::string, values>& over = {}) {
  auto b = [&](const std::string& type, const std::string& name, values v = {}, const std::vector<list>& lists = {}) {
    if (auto it = over.find(name); it != over.end())
      for (const auto& [f, x] : it->second) v[f] = x;
    return block(type, name, v, lists);
  };
  return std::string(::app::zeph) + main_card({{"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}}) + port("CAN.PA", "CAN.J") +
         b("J1939_NTW", "CAN.J", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}},
           {{"RPTtx", "Tx_PGN_", {"CAN.JW"}}, {"RPTrcv", "Rcv_PGN_", {"CAN.JR"}}}) +
         b("CAN_WRITE", "CAN.JW", {}, {{"RPT", "DATA_", {"CAN.WI"}}}) + b("WRITE_I", "CAN.WI", {{"IIN", "3"}}) +
         b("CAN_READ", "CAN.JR", {}, {{"RPT", "DATA_", {"CAN.RI"}}}) + b("READ_I", "CAN.RI") +
         port("CAN.PB", "CAN.CO") +
         b("COPEN_NTW", "CAN.CO", {{"CAN_NTW_EN", "TRUE"}},
           {{"RPTpdo", "PDO_", {"CAN.K1", "CAN.N1"}}, {"RPTnmt", "MSG_", {"CAN.M1", "CAN.M2", "CAN.SD"}}}) +
         b("CO_KVQ", "CAN.K1",
           {{"NODE_ID", "3"}, {"DEMAND", "0.0"}, {"TRK_MX_DIF", "0.0"}, {"TRK_TIME", "0"}, {"RES_MX_DF1", "0.0"},
            {"RES_MX_DF2", "0.0"}}) +
         b("JV_RTD_8C", "CAN.N1", {{"NODE_ID", "5"}}) +
         b("CAN_MSG", "CAN.M1", {{"CAN_ID_EN", "TRUE"}, {"CAN_ID", "0x123"}}, {{"RPT", "DATA_", {"CAN.Y1"}}}) +
         b("WR_BYTE", "CAN.Y1") + b("CAN_MSG", "CAN.M2", {}, {{"RPT", "DATA_", {"CAN.Y2"}}}) + b("WR_BYTE", "CAN.Y2") +
         b("CO_SDO", "CAN.SD", {{"NODE_ID", "9"}}) + b("B_UNPACK8", "CAN.BU", {{"B_ENABLE", "TRUE"}, {"INPUT", "3"}}) +
         ::app::add_1;
}

// Constants that size arrays and loops, and constants the C shifts or
// masks: a value the C cannot take is refused before any build.
TEST(CanE2e, ConstantsTheCCannotTakeAreRefused) {
  struct {
    std::string block, field, text, why;
  } rows[] = {
      {"CAN.J", "IND_GRP_FD", "1.5", "is not an integer"},
      {"CAN.J", "MNFCTR_ID", "153.0", "is not an integer"},
      {"CAN.J", "RX_BAM_BUF", "-5", "is a negative count"},
      {"CAN.J", "RX_RTS_BUF", "-1", "is a negative count"},
      {"CAN.J", "RCV_BF_SZ", "0", "is outside the range (1 253)"},
      {"CAN.CO", "RCV_BF_SZ", "254", "is outside the range (1 253)"},
      {"CAN.WI", "BITS", "33", "is outside the range (1 32)"},
      {"CAN.RI", "BITS", "0", "is outside the range (1 32)"},
      {"CAN.CO", "NODE_ID", "1.5", "is not an integer"},
      {"CAN.K1", "NODE_ID", "3.0", "is not an integer"},
      {"CAN.N1", "NODE_ID", "5.5", "is not an integer"},
      {"CAN.SD", "NODE_ID", "9.5", "is not an integer"},
      {"CAN.M1", "CAN_ID", "1.5", "is not an integer"},
      {"CAN.M2", "MSG_NMBR", "1.5", "is not an integer"},
      {"CAN.M2", "NODE_ID", "2.5", "is not an integer"},
      {"CAN.BU", "INPUT", "1.5", "is not an integer"},
  };
  for (const auto& r : rows) {
    const std::string line = "\n\nERROR:  " + r.block + "." + r.field + ": '" + r.text + "' " + r.why + "\n\n";
    SCOPED_TRACE(line);
    e2e::workdir w;
    w.write("app.CDR", ::app::file(constants_app({{r.block, {{r.field, r.text}}}})));
    e2e::result res = w.run({"app", "AUTORUN"});
    EXPECT_EQ(res.code, 2);
    EXPECT_TRUE(has(res.out, line)) << res.out;
  }
}

// What compiles is kept: hexadecimal NAME fields, whole counts, the ends of
// the ranges, whole numbers in the fields the C only assigns.
TEST(CanE2e, ConstantsTheCTakesAreKept) {
  e2e::workdir w;
  w.write("app.CDR", ::app::file(constants_app({{"CAN.J",
                                               {{"IND_GRP_FD", "0x7"},
                                                {"MNFCTR_ID", "0x99"},
                                                {"ECU_INST", "7"},
                                                {"RX_BAM_BUF", "2"},
                                                {"RX_RTS_BUF", "3"},
                                                {"RCV_BF_SZ", "253"}}},
                                              {"CAN.WI", {{"BITS", "32"}}},
                                              {"CAN.CO", {{"HB_PDCR_RT", "2500"}}}})));
  e2e::result r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string init = w.read("tmp_init.c");
  EXPECT_TRUE(has(init, "      for(ti2=0;ti2<2;ti2++){\n"));
  EXPECT_TRUE(has(init, "      for(ti2=0;ti2<3;ti2++){\n"));
}

}  // namespace
