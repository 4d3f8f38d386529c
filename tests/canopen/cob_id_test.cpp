// The COB-ID lines the CANopen network set-up writes for each device PDO.
#include <sstream>

#include "canopen/devices_fixture.h"
#include "core/rategroups.h"

using namespace co_test;

namespace {

// The emitter lines of the reset code (the COB-ID into ti1 and its copy to
// an output), run on the host; prints each output's slot and value.
std::string run_cob_id_lines(app& a) {
  // Reads the start-up text line by line, keeping the COB-ID assignments to ti1 and each copy of
  // ti1 into an output slot, in the order the set-up wrote them.
  std::istringstream in(a.init());
  std::string body;
  std::vector<std::string> outputs;
  for (std::string l; std::getline(in, l);) {
    // A zero start position for rfind makes this a starts-with test on the eight-space-indented
    // assignment.
    if (l.rfind("        ti1 = (", 0) == 0) body += l + "\n";
    const size_t at = l.find(" = ti1; // MSG");
    if (at != std::string::npos) {
      body += l + "\n";
      // Adds a printf after each copy. The label is the text after " // ", and the slot expression
      // runs from column 8 up to " = ti1". The value prints in hex, so 0x185 comes out as "185".
      body += "printf(\"%s %X\\n\", \"" + l.substr(l.find(" // ") + 4) + "\", " + l.substr(8, at - 8) + ");\n";
    }
  }
  a.clear();
  // The host main has no ti1 of its own, so the body declares it before the kept lines run.
  return host_run(a, "INTEGER ti1;\n" + body);
}

TEST(DeviceCobIds, ValveControllerPdos) {
  app a;
  a.launch(port("S.PA", "S.N") + network("S.N", {"S.K"}) + device("CO_KVQ", "S.K", "5"), {"S.PA"}, {{"S.K", 100}});
  EXPECT_TRUE(has(a.init(), "        ti1 = (1<<8) + 0x0080 + 5;\n"));
  EXPECT_TRUE(has(a.init(), "        ti1 = (1<<8) + 0x00E0 + 5;\n"));
  EXPECT_TRUE(has(a.init(), "      RxPdoCommunicationTableA5.TransmissionType = 0xFE;\n"));
  EXPECT_TRUE(has(a.init(), "      TxPdoCommunicationTableA2.TransmissionType = 0xFE;\n"));
  // One gather per PDO of the device's group.
  EXPECT_EQ(rate_group_table[a.block("S.K")->rg].n_gather, 9);
  // The first line, (1<<8) + 0x0080 + 5, is 0x100 + 0x80 + 5 = 0x185. Its 0x00E0 twin gives 0x1E5.
  // MSG7 to MSG9 use the 0x200 to 0x400 bases plus node 5.
  EXPECT_EQ(run_cob_id_lines(a),
            "MSG1IDOUT 185\nMSG2IDOUT 285\nMSG3IDOUT 385\nMSG4IDOUT 485\nMSG5IDOUT 1E5\nMSG6IDOUT 2E5\n"
            "MSG7IDOUT 205\nMSG8IDOUT 305\nMSG9IDOUT 405\n");
}

// The three types are on nodes 1, 2 and 3 with separate slot ranges, so each output line carries
// its own node digit.
TEST(DeviceCobIds, EachTypeFillsItsOutputs) {
  app a;
  a.launch(port("S.PA", "S.N") + network("S.N", {"S.Z", "S.W", "S.M"}) + device("CO_ZMR", "S.Z", "1") +
               device("CO_WXJ", "S.W", "2") + device("CO_MORVIX", "S.M", "3"),
           {"S.PA"}, {{"S.Z", 0}, {"S.W", 200}, {"S.M", 400}});
  const std::string out = run_cob_id_lines(a);
  // Positioner: transmit PDO 8 of node 1, receive PDO 5; servo receive
  // PDOs 4 and 5; gas valve: three transmit, one receive.
  EXPECT_TRUE(has(out, "MSG8IDOUT 4E1\n"));
  EXPECT_TRUE(has(out, "MSG13IDOUT 261\n"));
  EXPECT_TRUE(has(out, "MSG16IDOUT 561\n"));
  // There is one printed line per output: 16 for the positioner, 13 for the servo and 4 for the
  // gas valve.
  EXPECT_EQ(count_of(out, "\n"), 16 + 13 + 4);
  // Servo node 2's MSG12 and MSG13 must come out next to each other, in that order.
  EXPECT_TRUE(has(out, "MSG12IDOUT 502\nMSG13IDOUT 262\n"));
  // Gas valve node 3's last transmit (0x380 + 3) is followed directly by its receive (0x200 + 3).
  EXPECT_TRUE(has(out, "MSG3IDOUT 383\nMSG4IDOUT 203\n"));
}

// Nodes 1 to 31, PDOs 1 to 4 against the predefined connection set.
TEST(DeviceCobIds, PredefinedConnectionSet) {
  const int from_device[4] = {0x180, 0x280, 0x380, 0x480};
  const int to_device[4] = {0x200, 0x300, 0x400, 0x500};
  std::string blocks, expected;
  std::vector<std::string> names;
  for (int node = 1; node <= 31; ++node) {
    const std::string n = "S.Z" + std::to_string(node);
    names.push_back(n);
    blocks += device("CO_ZMR", n, std::to_string(node));
  }
  app a;
  // Two networks keep each under the 16 devices of a type.
  std::vector<std::string> first(names.begin(), names.begin() + 16), second(names.begin() + 16, names.end());
  std::vector<std::pair<std::string, int>> slotted;
  // Each device's slots start 40 after the previous one's, so node n begins at 40 × n.
  for (int node = 1; node <= 31; ++node) slotted.push_back({names[node - 1], 40 * node});
  a.launch(port("S.PA", "S.N") + port("S.PB", "S.M") + network("S.N", first) + network("S.M", second) + blocks,
           {"S.PA", "S.PB"}, slotted);
  for (int node = 1; node <= 31; ++node) {
    char line[64];
    for (int p = 0; p < 4; ++p) {
      // For example, node 17's PDO 2 expects "MSG2IDOUT 291" (0x280 + 17).
      std::snprintf(line, sizeof line, "MSG%dIDOUT %X\n", p + 1, from_device[p] + node);
      expected += line;
    }
  }
  const std::string out = run_cob_id_lines(a);
  std::string got;
  std::istringstream in(out);
  int k = 0;
  for (std::string l; std::getline(in, l); ++k)
    if (k % 16 < 4) got += l + "\n";
  EXPECT_EQ(got, expected);
  for (int node = 1; node <= 31; ++node)
    for (int p = 0; p < 4; ++p) {
      char line[64];
      // Receive PDOs 1 to 4 are the positioner's MSG9 to MSG12, so they are only searched for, not
      // checked in order.
      std::snprintf(line, sizeof line, "MSG%dIDOUT %X\n", p + 9, to_device[p] + node);
      EXPECT_TRUE(has(out, line)) << line;
    }
}

TEST(DeviceCobIds, PdoNumberBeyondTheTypeIsRefused) {
  struct row {
    id_writer writer;
    int n;
    const char* message;
  };
  const row rows[] = {
      {gen_co_valve_ctrl_read_ids, 7, "\n\n\nERROR:  More than 6 receive message for S.K\n"},
      {gen_co_valve_ctrl_write_ids, 4, "\n\n\nERROR:  More than 3 transmit messages for S.K\n"},
      {gen_co_valve_positioner_read_ids, 9, "\n\n\nERROR:  More than 8 receive message for S.K\n"},
      {gen_co_valve_positioner_write_ids, 9, "\n\n\nERROR:  More than 8 transmit messages for S.K\n"},
      {gen_co_servo_ctrl_read_ids, 9, "\n\n\nERROR:  More than 8 receive message for S.K\n"},
      {gen_co_servo_ctrl_write_ids, 6, "\n\n\nERROR:  More than 5 transmit messages for S.K\n"},
      {gen_co_gas_valve_read_ids, 4, "\n\n\nERROR:  More than 3 receive message for S.K\n"},
      {gen_co_gas_valve_write_ids, 2, "\n\n\nERROR:  More than 1 transmit messages for S.K\n"},
  };
  // Each row calls one ID writer with a PDO count one above its type's limit. The row expects exit
  // code 2 and the matching error text.
  for (const row& r : rows) {
    app a;
    a.start(port("S.PA", "S.N") + network("S.N", {"S.K"}) + device("CO_KVQ", "S.K"), {"S.PA"});
    // expect_exit_of returns the exit code and the captured output of the call.
    auto [code, out] = can_test::expect_exit_of([&] { r.writer(a.block("S.K"), r.n, 1, 0, 0); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(has(out, r.message)) << out;
  }
}

}  // namespace
