// Whole runs with CANopen devices on the ZEPH main card, with and without
// SIMULATE, the servo controller's prompt, and the simulated registers each
// device type takes.
#include "can/can_signals.h"
#include "canopen/devices_fixture.h"
#include "core/app_builder.h"

using namespace co_test;

namespace {

// Builds the whole application: the ZEPH main card's CAN_01 on port CAN.PA with a status block,
// the CANopen network listing the PDO devices and naming the SDO block, and the SDO block on node
// 9. That block's write and read repeats link to a WRITE_I and a READ_A block.
std::string devices_app(const std::vector<std::string>& pdo, const std::string& devices) {
  return std::string(::app::zeph) + gen_test::template_block("ZEPH_MAIN", "_MASTER.MAIN", {{"CAN_01", "CAN.PA"}}) +
         port("CAN.PA", "CAN.CO", {{"CAN_P_STAT", "CAN.ST"}}) + block("CAN_P_STAT", "CAN.ST") +
         network("CAN.CO", pdo, {"CAN.SDO"}) + devices +
         block("CO_SDO", "CAN.SDO", input_constants("CO_SDO", {{"NODE_ID", "9"}}), {{"RPTw", "DATA_TX_", {"CAN.WI"}}, {"RPTr", "DATA_RX_", {"CAN.RA"}}}) +
         block("WRITE_I", "CAN.WI", {{"IIN", "0"}}) + block("READ_A", "CAN.RA") + ::app::add_1;
}

// There are two valve controllers, one each of the other types, on nodes 1, 2, 3, 4 and 6.
std::string all_devices() {
  return device("CO_KVQ", "CAN.K1", "1") + device("CO_KVQ", "CAN.K2", "2") + device("CO_ZMR", "CAN.Z", "3") +
         device("CO_MORVIX", "CAN.M", "4") + device("CO_WXJ", "CAN.W", "6");
}
const std::vector<std::string> all_listed = {"CAN.K1", "CAN.K2", "CAN.Z", "CAN.M", "CAN.W"};

TEST(DevicesE2e, WholeRunCompiles) {
  e2e::workdir w;
  w.write("app.CDR", ::app::file(devices_app(all_listed, all_devices())));
  // The servo controller asks; "y" and the closing ENTER.
  e2e::result r = w.run({"app"}, "y\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  // The warning appears once because exactly one CO_WXJ block is listed.
  EXPECT_EQ(count_of(r.out, "WARNING:  CO_WXJ block has not been tested by Veltrane\n"), 1);
  const std::string vlsp = w.read("tmp_vlsp.c");
  // Although two CO_KVQ blocks are present, each process function is written exactly once.
  for (const char* p : {"VLOS_PROCESS CANOPEN_KVQSlowMsg0(void *pParam)\n", "VLOS_PROCESS ZMR_Tx_Rcv_Identity0(void *pParam)\n",
                        "VLOS_PROCESS CANOPEN_WXJSlowMsg0(void *pParam)\n",
                        "VLOS_PROCESS CO_MORVIX_Tx_Rcv_Identity0(void *pParam)\n"})
    EXPECT_EQ(count_of(vlsp, p), 1) << p;
  EXPECT_TRUE(has(vlsp, "       VLOS_SleepMillisec(375);\n"));
}

// There is no servo controller here, so nothing prompts under AUTORUN and SIMULATE.
TEST(DevicesE2e, SimulationBuildCompiles) {
  e2e::workdir w;
  w.write("app.CDR", ::app::file(devices_app({"CAN.K1", "CAN.K2", "CAN.Z", "CAN.M"},
                                           device("CO_KVQ", "CAN.K1", "1") + device("CO_KVQ", "CAN.K2", "2") +
                                               device("CO_ZMR", "CAN.Z", "3") + device("CO_MORVIX", "CAN.M", "4"))));
  e2e::result r = w.run({"app", "AUTORUN", "SIMULATE"});
  EXPECT_EQ(r.code, 0) << r.out;
  // An empty string means the generated sources built without diagnostics.
  EXPECT_EQ(w.compile_generated(), "");
  EXPECT_TRUE(has(w.read("tmp_init.c"), "   if (firstTimeKVQ == 1) {\n"));
}

// A valve device's tunable NODE_ID is held to 31 by its tune block's HI_LIM.
TEST(DevicesE2e, TunableNodeIdAboveThirtyOneEndsTheRun) {
  // The two runs sit on each side of the limit: 32 must end the run, and 31 must pass silently.
  for (const char* hi : {"32", "31"}) {
    SCOPED_TRACE(hi);
    e2e::workdir w;
    w.write("app.CDR", ::app::file(devices_app({"CAN.K1"}, device("CO_KVQ", "CAN.K1", "*3") +
                                                            block("I_TUNE", "CAN.K1.NODE_ID",
                                                                  {{"LO_LIM", "1"}, {"HI_LIM", hi}}))));
    e2e::result r = w.run({"app", "AUTORUN"});
    if (std::string(hi) == "32") {
      // An exit code of 2 marks the limit violation, with the warning naming the block and the
      // field.
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(has(r.out, "\n\n\nWARNING:  Your Tunable Limit in CAN.K1\nWARNING:  for NODE_ID is above the 31 limit \n"))
          << r.out;
    } else {
      EXPECT_EQ(r.code, 0) << r.out;
      EXPECT_FALSE(has(r.out, "WARNING:  Your")) << r.out;
    }
  }
}

TEST(DevicesE2e, ServoControllerPromptEndsTheRun) {
  const std::string two = device("CO_WXJ", "CAN.W1", "1") + device("CO_WXJ", "CAN.W2", "2");
  {
    e2e::workdir w;
    w.write("app.CDR", ::app::file(devices_app({"CAN.W1", "CAN.W2"}, two)));
    // Under AUTORUN the servo controller's question gets no answer, and the run stops with code 4
    // after the warning.
    e2e::result r = w.run({"app", "AUTORUN"});
    EXPECT_EQ(r.code, 4) << r.out;
    EXPECT_TRUE(has(r.out, "\n\nWARNING:  CO_WXJ block has not been tested by Veltrane\n          design assurance.\n"));
  }
  {
    e2e::workdir w;
    w.write("app.CDR", ::app::file(devices_app({"CAN.W1", "CAN.W2"}, two)));
    // Answering "n" at the first prompt ends the run with code 3.
    e2e::result r = w.run({"app"}, "n\n");
    EXPECT_EQ(r.code, 3) << r.out;
  }
  {
    // Each block asks.
    e2e::workdir w;
    w.write("app.CDR", ::app::file(devices_app({"CAN.W1", "CAN.W2"}, two)));
    // There is one "y" per CO_WXJ block, and the final newline is the closing ENTER.
    e2e::result r = w.run({"app"}, "y\ny\n\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "Coder Continuing .........\n"), 2);
  }
}

TEST(DevicesSimulation, RegistersPerDeviceType) {
  struct row {
    const char* type;
    int registers;
    int reads;
  };
  // Each row gives the number of simulated registers the type claims, and how many of those are
  // read registers, which come before the written ones.
  const row rows[] = {{"CO_KVQ", 22, 15}, {"CO_ZMR", 39, 21}, {"CO_WXJ", 32, 21}, {"CO_MORVIX", 36, 33}};
  for (const row& r : rows) {
    co_test::app a;
    simulate_mode = true;
    a.launch(port("S.PA", "S.N") + network("S.N", {"S.D"}) + device(r.type, "S.D", "5"), {"S.PA"},
             {{"S.D", 100}, {"S.N", 1500}});
    // Starting the counter at 7 means the checks below prove the device adds to an existing count
    // rather than starting from zero.
    can_sim_address_counter = 7;
    if (std::string(r.type) == "CO_WXJ")
      answering_yes([&] { a.gen("S.D"); });
    else
      a.gen("S.D");
    // Each register takes one counter step. For CO_KVQ the counter ends at 7 + 22 = 29.
    EXPECT_EQ(can_sim_address_counter, 7 + r.registers) << r.type;
    // The device's address is the write base plus 16 per step at its last register. For CO_KVQ
    // that is 0xF8000000 + 16 × 28 = 0xF80001C0.
    EXPECT_EQ(static_cast<unsigned>(device_sim_addr(a.block("S.D"))), 0xF8000000u + 16u * (7 + r.registers - 1))
        << r.type;
    // The first register read, the first written.
    char first_read[32], first_write[32];
    // The first read register sits at step 7 of the 0xF0000000 read space, which is 0xF0000070.
    std::snprintf(first_read, sizeof first_read, "(0x%8lX", 0xF0000000UL + 16UL * 7);
    // Writes follow the reads. For CO_KVQ the first write is at step 7 + 15 = 22, which is
    // 0xF8000160.
    std::snprintf(first_write, sizeof first_write, "(0x%8lX", 0xF8000000UL + 16UL * (7 + r.reads));
    const std::string all = a.code() + a.vlsp();
    EXPECT_TRUE(has(all, first_read)) << r.type;
    EXPECT_TRUE(has(all, first_write)) << r.type;
    EXPECT_EQ(a.check(), "") << r.type;
    // The flag is global, so it is cleared before the next row's app is built.
    simulate_mode = false;
  }
}

}  // namespace
