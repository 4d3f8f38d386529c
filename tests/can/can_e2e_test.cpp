// Whole runs with CAN ports on the ZEPH main card: the start-up lands in
// tmp_init.c, the start-up routine calls it, and the generated C compiles.
#include "can/can_fixture.h"
#include "core/app_builder.h"

using namespace can_test;

namespace {

std::string main_card(const values& ports) { return gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", ports); }

TEST(CanE2e, PortsOnTheMainCard) {
  const std::string body =
      std::string(app::zeph) + main_card({{"CAN_01", "CAN.PA"}, {"CAN_02", "CAN.PB"}, {"CAN_03", "CAN.PC"}}) +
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
      block("CAN_READ", "CAN.R2", {{"CAN_ID_EN", "TRUE"}}) + app::add_1;
  e2e::workdir w;
  w.write("app.CDR", app::file(body));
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
  w.write("app.CDR", app::file(std::string(app::zeph) + main_card({}) + app::add_1));
  e2e::result r = w.run({"app", "AUTORUN"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(has(w.read("tmp_init.c"), "init_can_protocols"));
}

TEST(CanE2e, PortOutsideTheMainCardIsRefused) {
  e2e::workdir w;
  w.write("app.CDR", app::file(std::string(app::zeph) + main_card({}) + port("CAN.PA", "CAN.CO") +
                               block("COPEN_NTW", "CAN.CO", {{"CAN_NTW_EN", "TRUE"}}) + app::add_1));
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

}  // namespace
