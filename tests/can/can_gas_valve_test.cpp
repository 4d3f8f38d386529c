// The J1939_MVIX gas valve: its rows, the command it sends and the
// supervision of its four messages, run on the host.
#include <sstream>

#include "can/can_fixture.h"
#include "can/can_host.h"
#include "can/can_messages.h"
#include "can/can_signals.h"

using namespace can_test;

namespace {

// Wires port S.PA to an enabled J1939_NTW S.N with node 17 and lists the given valves in its
// VZ_DEV_ group; wired_app::setup gives the blocks storage and numbers S.PA as port 0.
struct valve_app : can_host::wired_app {
  void setup(const std::vector<std::string>& valves, const std::string& blocks) {
    wired_app::setup(port("S.PA", "S.N") +
                     can_test::block("J1939_NTW", "S.N", {{"CAN_NTW_EN", "TRUE"}, {"NODE_ID", "17"}}, {{"RPT_VZ_DEV", "VZ_DEV_", valves}}) +
                     blocks);
  }
};

TEST(J1939GasValve, TwoValvesOwnFourReceiveRowsEach) {
  valve_app a;
  a.setup({"S.V1", "S.V2"}, block("J1939_MVIX", "S.V1", {{"NODE_ID", "39"}, {"FLOW_RATE", "1.5"}}) +
                                block("J1939_MVIX", "S.V2", {{"NODE_ID", "40"}, {"FLOW_RATE", "1.5"}}));
  EXPECT_EQ(a.block("S.V1")->net_table_index(), 0);
  // S.V1 takes receive rows 0 to 3, so S.V2's low bits start at row 4.
  EXPECT_EQ(a.block("S.V2")->net_table_index(), 4 | (1 << 12));
  const std::string init = a.init();
  // S.V2's first receive row filters on its NODE_ID of 40, and its PGN is written both to the
  // MSG1IDOUT output and to the row.
  EXPECT_TRUE(has(init, "        " + a.out("S.V2", "MSG1IDOUT") + " = 65532 ; // MSG1IDOUT\n      J1939APgnRxTable[4].Pgn = 0xFFFC ;\n"
                        "      J1939APgnRxTable[4].SourceAddressFilter = 40;\n      J1939APgnRxTable[4].DataLength = 8;\n"))
      << init;
  // Row 7 is the last of S.V2's four rows (4 to 7).
  EXPECT_TRUE(has(init, "      J1939APgnRxTable[7].Pgn = 0xFFFD ;\n"));
  // Transmit row 1 is S.V2's command, and it is addressed to node 40.
  EXPECT_TRUE(has(init, " J1939APgnTxTable[1].MessageInterval = 10;\n      J1939APgnTxTable[1].Pgn = 0xEF00 ;\n"
                        "      J1939APgnTxTable[1].MessagePriority = 6;\n      J1939APgnTxTable[1].DataLength = 8;\n"
                        "      J1939APgnTxTable[1].DestinationAddress = 40;\n"));
  EXPECT_EQ(count_of(a.ram(), "{/* MVIX Gaseous Fuel Command */0,0,0},\n"), 2);
  ASSERT_TRUE(network_block_codegen("J1939_MVIX", a.block("S.V1")));
  ASSERT_TRUE(network_block_codegen("J1939_MVIX", a.block("S.V2")));
  // Each codegen call writes its own macro definition, so two valves give two copies.
  EXPECT_EQ(count_of(a.hdr(), "#define J1939_MVIX_MACRO_BYTE_1(x)"), 2);
  EXPECT_EQ(a.compile_check(), "");
}

TEST(J1939GasValve, ShutdownCommandAndTimeOutOnTheHost) {
  valve_app a;
  a.setup({"S.V"}, block("J1939_MVIX", "S.V", {{"NODE_ID", "39"}}));
  const std::string gravity = a.input("S.V", "SPEC_GRVTY"), heats = a.input("S.V", "SPEC_HEATS"),
                    flow = a.input("S.V", "FLOW_RATE"), sd = a.input("S.V", "SD");
  // Clears the files so that code() holds only the valve's task code.
  a.clear();
  gen_j1939_gas_valve(a.block("S.V"));
  std::string macros;
  std::istringstream in(a.hdr());
  for (std::string l; std::getline(in, l);)
    if (l.rfind("#define J1939_MVIX", 0) == 0) macros += l + "\n";
  // A single valve needs four receive rows and one transmit row. Only the J1939_MVIX macros are
  // taken from the header.
  const std::string decls = "J1939PgnRxTable_t J1939APgnRxTable[4];\nJ1939PgnTxTable_t J1939APgnTxTable[1];\n" + macros +
                            "void task(void) {\n" + can_host::task_locals + a.code() + "}\n";
  const std::string to1 = a.out("S.V", "MSG_TO1"), pos = a.out("S.V", "ACTUAL_POS");
  // After one message on row 0, 30 more calls run with no new data, and the values are printed at
  // calls 24 and 25. Then SD is set back to FALSE for one more call.
  const std::string body =
      "  int k;\n  " + a.out("S.V", "TEMP1_T") + " = 0;\n  " + gravity + " = 0.6f; " + heats + " = 1.3f; " + flow + " = 2.5f; " +
      sd + " = TRUE;\n"
      "  J1939APgnRxTable[0].Data[0] = 250; J1939APgnRxTable[0].NewData = TRUE;\n  task();\n"
      "  for (k = 0; k < 8; ++k) printf(\"%d \", J1939APgnTxTable[0].Data[k]);\n"
      "  printf(\"| %g\\n\", " + pos + ");\n"
      "  for (k = 1; k <= 30; ++k) { task(); if (k == 24 || k == 25) printf(\"%d %d %g\\n\", k, " + to1 + ", " + pos + "); }\n"
      "  " + sd + " = FALSE; task();\n"
      "  for (k = 4; k < 8; ++k) printf(\"%d \", J1939APgnTxTable[0].Data[k]);\n  printf(\"\\n\");\n";
  // 0.6 and 1.3 times 10000: 6000 = 0x1770 and 13000 = 0x32C8; 2.5 l/s is
  // 9000 l/h = 0x2328.
  EXPECT_EQ(can_host::run(decls, body), "112 23 200 50 0 0 0 0 | 100\n24 0 100\n25 1 0\n40 35 0 0 \n");
}

TEST(J1939GasValve, SwitchedOffStillNeedsItsNetwork) {
  {
    valve_app a;
    // A switched-off valve that its network lists writes no code.
    a.setup({"S.V"}, block("J1939_MVIX", "S.V", {{"J_MV_EN", "FALSE"}}));
    gen_j1939_gas_valve(a.block("S.V"));
    EXPECT_EQ(a.code(), "");
  }
  valve_app a;
  // Without a listing in the network, even a switched-off valve stops generation with exit code 2.
  a.setup({}, block("J1939_MVIX", "S.V", {{"J_MV_EN", "FALSE"}}));
  auto [code, out] = expect_exit_of([&] { gen_j1939_gas_valve(a.block("S.V")); });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "ERROR:S.V Not found in Parent.\n"));
}

TEST(J1939GasValve, SimulationTakesThirtySevenRegisters) {
  valve_app a;
  simulate_mode = true;
  a.setup({"S.V"}, block("J1939_MVIX", "S.V", {{"NODE_ID", "39"}}));
  gen_j1939_gas_valve(a.block("S.V"));
  // can_sim_address_counter counts the simulation registers that this one valve takes.
  EXPECT_EQ(can_sim_address_counter, 37);
  // In simulation, new data is forced TRUE for the first message.
  EXPECT_TRUE(has(a.code(), "   J1939APgnRxTable[0].NewData = TRUE; // NEW_MSG1\n"));
  EXPECT_TRUE(has(a.code(), "     VURE_vmeWrReal(0xF0000240," + a.out("S.V", "FLOW_RATE") + ");\n")) << a.code();
}

}  // namespace
