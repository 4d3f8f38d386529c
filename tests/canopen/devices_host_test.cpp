// The device code run on the host against a fake CANopen runtime: what the
// devices send for their inputs, how they decode and time out, and the
// identity reads.
#include <sstream>

#include "canopen/devices_fixture.h"

using namespace co_test;

namespace {

// A port A network listing one device of the type (slots from 100), the
// network's own records slotted from 1500, the device coded.
struct one_device : app {
  // d is the coded device block.
  ust_block* d = nullptr;
  // net is the network block whose ACTIVE and STATE the host program sets.
  ust_block* net = nullptr;
  explicit one_device(const std::string& type, values v = {}) {
    launch(port("S.PA", "S.N") + network("S.N", {"S.D"}) + device(type, "S.D", "5", v), {"S.PA"},
           {{"S.D", 100}, {"S.N", 1500}});
    d = block("S.D");
    net = block("S.N");
    // Marking after the start-up means host_run's since() takes only what the device generator
    // writes later. The start-up's own text is left out of init().
    mark();
  }
  // "slot = value;" for each pair.
  std::string set(const std::vector<std::pair<std::string, std::string>>& v) {
    std::string s;
    for (const auto& [field, value] : v) s += slot(d, field) + " = " + value + ";\n";
    return s;
  }
  // Puts the network in the state the device code needs before it sends or decodes. Without this,
  // the cycle code would have nothing active to run against.
  std::string active() { return slot(net, "ACTIVE") + " = TRUE; " + slot(net, "STATE") + " = 2;\n"; }
  // Prints a device record under its field name, so the expectations can match "FIELD value"
  // lines.
  std::string print(const std::string& field, const char* format = "%d") {
    return "printf(\"" + field + " " + format + "\\n\", " + slot(d, field) + ");\n";
  }
};

TEST(ValveControllerHost, DemandCommandAndSlowPdos) {
  one_device a("CO_KVQ");
  a.gen("S.D");
  // The first cycle sends the high demand, and the second sends the low one with RESET cleared. A
  // single slow-process pass, stopped at its 750 ms sleep, sends PDOs 2 and 3.
  const std::string out = host_run(
      a, "init();\n" + a.active() +
             a.set({{"DEMAND", "106.0"}, {"RESET", "TRUE"}, {"USE_A_BKUP", "TRUE"}, {"TRK_MX_DIF", "50.0"},
                    {"TRK_TIME", "0x1234"}, {"DIFF_ER_MD", "2"}, {"RES_MX_DF1", "100.0"}}) +
             "cycle();\n" + a.set({{"DEMAND", "-5.0"}, {"RESET", "FALSE"}}) + "cycle();\n" +
             "RUN_PROCESS(CANOPEN_KVQSlowMsg0(0), 750, 1);\n");
  // Above 105 % the demand is 0xFFFF, below -4.16 % 0; SD FALSE with RESET
  // and USE_A_BKUP TRUE is the command 0x12.
  EXPECT_TRUE(has(out, "PDO 1 3: FF FF 12\n")) << out;
  // The command falls from 0x12 to 0x10 when only RESET is cleared, so RESET contributes 0x02 and
  // USE_A_BKUP 0x10.
  EXPECT_TRUE(has(out, "PDO 1 3: 00 00 10\n")) << out;
  // 50 % goes out as the single 0.5; the time and mode as 16 bits.
  EXPECT_TRUE(has(out, "PDO 2 8: 00 00 00 3F 34 12 02 00\n")) << out;
  // RES_MX_DF1 of 100.0 goes out as the single-precision 1.0, which is 00 00 80 3F in
  // little-endian order.
  EXPECT_TRUE(has(out, "PDO 3 8: 00 00 80 3F 00 00 00 00\n")) << out;
}

TEST(ValveControllerHost, DecodingAndTimeOuts) {
  one_device a("CO_KVQ");
  a.gen("S.D");
  // Message m is stored in receive row R + m − 1, so with R at 0 message 1 is row 0.
  const int R = 0;
  // A compound literal shorter than 8 bytes is zero-filled, so "{0}" delivers an all-zero frame.
  auto rx = [&](int m, const std::string& bytes) {
    return "RxPdoBufferA[" + std::to_string(R + m - 1) + "].PdoReceived = TRUE; memcpy(RxPdoBufferA[" +
           std::to_string(R + m - 1) + "].RxPdoBuffer, (uint8[8])" + bytes + ", 8);\n";
  };
  // In the first frame, 0x24 0xF4 is 0xF424, which is 62500, read as 100.0. The three further
  // cycles make 30 ms of silence against TIMEOUT1 and TIMEOUT2 of 30.
  const std::string out = host_run(
      a, "int i;\ninit();\n" + a.active() + a.set({{"TIMEOUT1", "30"}, {"TIMEOUT2", "30"}}) +
             // Position 62500 (100 %), status bits 0x09; error word 2 with bit 11 only.
             rx(1, "{0x24, 0xF4, 0x09}") + rx(3, "{0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F}") +
             rx(6, "{0, 0, 0x00, 0x08, 0, 0}") + "cycle();\n" + a.print("POS_FDBK", "%.1f") +
             a.print("KVQ_AL") + a.print("KVQ_SD") + a.print("KVQ_SD_SYS") + a.print("EFICIENCY", "%.2f") +
             a.print("ANALOG_DMD", "%.1f") + a.print("COMM_ERR") + a.print("COMM_AN_E") +
             "for (i = 0; i < 3; i++) cycle();\n" + a.print("MSG_TO1") + a.print("POS_FDBK", "%.1f") +
             a.print("KVQ_AL") + a.print("MSG_TO2") + a.print("TEMP_I_FLG") + a.print("EFICIENCY", "%.2f") +
             // Every message coming each 10 ms cycle keeps the data rate at 10.
             "for (i = 0; i < 60; i++) {\n" + rx(1, "{0}") + rx(2, "{0}") + rx(3, "{0}") + rx(4, "{0}") + rx(5, "{0}") +
             rx(6, "{0}") + "cycle(); }\n" + a.print("MSG_TO1") + a.print("MSG_TO2") + a.print("MSG1DRATE", "%.1f") +
             a.print("MSG1ODATA"));
  EXPECT_TRUE(has(out, "POS_FDBK 100.0\nKVQ_AL 1\nKVQ_SD 1\nKVQ_SD_SYS 0\nEFICIENCY 1.00\nANALOG_DMD 50.0\n"
                       "COMM_ERR 0\nCOMM_AN_E 0\n"))
      << out;
  // Message 1 silent for 30 ms resets its values; message 3 keeps its value.
  EXPECT_TRUE(has(out, "MSG_TO1 1\nPOS_FDBK 0.0\nKVQ_AL 0\nMSG_TO2 1\nTEMP_I_FLG 62\nEFICIENCY 1.00\n")) << out;
  // After 60 cycles with every message arriving, both time-out flags are clear again.
  EXPECT_TRUE(has(out, "MSG_TO1 0\nMSG_TO2 0\n")) << out;
  EXPECT_TRUE(has(out, "MSG1ODATA 0\n")) << out;
  EXPECT_TRUE(has(out, "MSG1DRATE 10.0\n")) << out;
}

TEST(ValveControllerHost, IdentityReads) {
  one_device a("CO_KVQ");
  a.gen("S.D");
  // One pass runs the identity process until its 200 ms sleep has been called twice.
  const std::string pass = "RUN_PROCESS(KVQ_Tx_Rcv_Identity0(0), 200, 2);\n";
  const std::string out = host_run(
      a, "init();\n" + a.active() + a.set({{"RD_ID_TRG", "TRUE"}}) +
             // An abort for every value.
             "sdo_reply_on = 1; memcpy(sdo_reply, (uint8[8]){0x80, 0x18, 0x10, 0x01}, 8);\n" + pass +
             a.print("RD_ID_STAT", "%04X") + a.print("VENDOR_ID") +
             // Held TRUE: no further read.
             "printf(\"again\\n\");\n" + pass + pass +
             // FALSE for a pass, then TRUE: the next series; the vendor answers.
             a.set({{"RD_ID_TRG", "FALSE"}}) + pass + pass + a.set({{"RD_ID_TRG", "TRUE"}}) +
             "printf(\"next\\n\");\n" +
             "memcpy(sdo_reply, (uint8[8]){0x43, 0x18, 0x10, 0x01, 0x78, 0x56, 0x34, 0x12}, 8);\n" + pass +
             a.print("RD_ID_STAT", "%04X") + a.print("VENDOR_ID", "%X") + "sdo_reply_on = 0;\n" +
             a.set({{"RD_ID_TRG", "FALSE"}}) + pass + pass + a.set({{"RD_ID_TRG", "TRUE"}}) + pass +
             a.print("RD_ID_STAT", "%04X") + a.print("SER_NUM"));
  const size_t again = out.find("again\n"), next = out.find("next\n");
  ASSERT_NE(next, std::string::npos) << out;
  // Before "again", four upload requests (0x40) go out on index 0x1018, one per identity value.
  EXPECT_EQ(count_of(out.substr(0, again), "SDO 0: 40 18 10 0"), 4) << out;
  // Each status nibble holds one value's result. 2 is IDREQSDOABORT, so all four reads aborted.
  EXPECT_TRUE(has(out, "RD_ID_STAT 2222\nVENDOR_ID 0\n")) << out;
  // While RD_ID_TRG stays TRUE, no request is sent. A new series needs a FALSE pass first.
  EXPECT_EQ(count_of(out.substr(again, next - again), "SDO "), 0) << out;
  // The leading nibble is now IDREQSDOOK (1), and the other three are still 2.
  EXPECT_TRUE(has(out, "RD_ID_STAT 1222\nVENDOR_ID 12345678\n")) << out;
  // No answer at all: a time-out in every nibble.
  EXPECT_TRUE(has(out, "RD_ID_STAT 3333\nSER_NUM 0\n")) << out;
}

TEST(ValvePositionerHost, SlowTimeOutZeroesOnlyItsValues) {
  one_device a("CO_ZMR");
  a.gen("S.D");
  std::string all;
  // Every receive row except row 6 is marked received, both before the first cycle and inside each
  // of the four later ones.
  for (int r = 0; r < 8; ++r)
    if (r != 6) all += "RxPdoBufferA[" + std::to_string(r) + "].PdoReceived = TRUE;\n";
  // Row 6's frame arrives only once. Its 16-bit words 1 to 4 become STERR4 to STERR7. Row 5 keeps
  // arriving with 9 in its first byte.
  const std::string out = host_run(
      a, "int i;\ninit();\n" + a.active() + a.set({{"TIMEOUT1", "1000"}, {"TIMEOUT2", "30"}}) + all +
             "RxPdoBufferA[6].PdoReceived = TRUE;\n"
             "memcpy(RxPdoBufferA[6].RxPdoBuffer, (uint8[8]){1, 0, 2, 0, 3, 0, 4, 0}, 8);\n"
             "memcpy(RxPdoBufferA[5].RxPdoBuffer, (uint8[8]){9, 0, 0, 0, 0, 0, 0, 0}, 8);\n"
             "cycle();\n" +
             a.print("STERR4") + a.print("STERR7") + "for (i = 0; i < 4; i++) {\n" + all + "cycle(); }\n" +
             a.print("STERR4") + a.print("STERR5") + a.print("STERR6") + a.print("STERR7") + a.print("STERR0") +
             a.print("MSG_TO2") + a.print("TEMP_I_FLG") + a.set({{"DEMAND", "0.0"}, {"AUTODET_RQ", "TRUE"}}) +
             "cycle();\n");
  EXPECT_TRUE(has(out, "STERR4 1\nSTERR7 4\n")) << out;
  // After four silent cycles against TIMEOUT2 of 30, row 6's values are zero. STERR0 from row 5
  // stays 9.
  EXPECT_TRUE(has(out, "STERR4 0\nSTERR5 0\nSTERR6 0\nSTERR7 0\nSTERR0 9\nMSG_TO2 0\nTEMP_I_FLG 64\n")) << out;
  // The auto-detection request is byte 3 of the 4-byte PDO 1.
  EXPECT_TRUE(has(out, " 00 01\n")) << out;
}

TEST(ServoControllerHost, DemandScaling) {
  one_device a("CO_WXJ");
  // The servo block's generator asks a question, which answering_yes feeds.
  answering_yes([&] { a.gen("S.D"); });
  const std::string out = host_run(a, "init();\n" + a.active() + a.set({{"DEMAND", "0.0"}}) + "cycle();\n" +
                                          a.set({{"DEMAND", "-20.0"}, {"ALM_RST", "TRUE"}}) + "cycle();\n" +
                                          a.set({{"DEMAND", "120.0"}, {"CT_ENABLE", "TRUE"}}) + "cycle();\n");
  // 0 % is REAL_ROUND(10 x 546.125) = 5461.
  EXPECT_TRUE(has(out, "PDO 1 3: 55 15 00\n")) << out;
  // −20 % clamps to 0x0000, and ALM_RST alone sets the command 0x02.
  EXPECT_TRUE(has(out, "PDO 1 3: 00 00 02\n")) << out;
  // 120 % clamps to 0xFFFF. ALM_RST is still TRUE, so adding CT_ENABLE's 0x10 gives 0x12.
  EXPECT_TRUE(has(out, "PDO 1 3: FF FF 12\n")) << out;
}

TEST(ServoControllerHost, CalibrationWalk) {
  one_device a("CO_WXJ");
  answering_yes([&] { a.gen("S.D"); });
  // Each pass runs the slow process once, up to its 750 ms sleep, then prints the calibration
  // state.
  const std::string pass = "RUN_PROCESS(CANOPEN_WXJSlowMsg0(0), 750, 1);\n" + a.print("CAL_STAT_R");
  const std::string out = host_run(
      a, "init();\n" + a.active() + a.set({{"CAL_MODE_E", "TRUE"}}) + pass +
             a.set({{"AT_MIN_POS", "TRUE"}}) + pass + a.set({{"AT_MIN_POS", "FALSE"}, {"AT_MAX_POS", "TRUE"}}) + pass +
             a.set({{"AT_MAX_POS", "FALSE"}, {"SAVE_CAL", "TRUE"}}) + pass + pass +
             a.set({{"CAL_MODE_E", "FALSE"}, {"E_M_STROKE", "TRUE"}}) + pass +
             a.set({{"E_M_STROKE", "FALSE"}}) + pass);
  std::string states;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("CAL_STAT_R ", 0) == 0) states += l.substr(11);
  // One digit per pass. The states step 1 to 4, repeat 4 on the second save pass, move to 5 on
  // E_M_STROKE, and fall back to 0.
  EXPECT_EQ(states, "1234450") << out;
  // PDO 5 carries the state in bytes 4..5 and the calibration flag in byte 6.
  EXPECT_TRUE(has(out, "PDO 5 8: 00 00 00 00 05 00 01 00\n")) << out;
}

TEST(GasValveHost, ConstantDisableStillCodesTheBlock) {
  one_device a("CO_MORVIX", {{"CO_MV_EN", "FALSE"}});
  a.gen("S.D");
  EXPECT_TRUE(has(a.code(), "// CO_MORVIX Process RX Messages"));
  // Even with a constant FALSE, the enable is tested in the generated code rather than dropping
  // the block.
  EXPECT_TRUE(has(a.code(), "(" + slot(a.d, "CO_MV_EN") + " == TRUE)) // enable\n{\n"));
  EXPECT_TRUE(has(a.vlsp(), "VLOS_PROCESS CO_MORVIX_Tx_Rcv_Identity0(void *pParam)\n"));
  // An empty check means the device code compiles with the task temporaries.
  EXPECT_EQ(a.check(), "");
}

TEST(GasValveHost, FlowDemandStatusAndTimeOuts) {
  one_device a("CO_MORVIX");
  a.gen("S.D");
  auto rx = [](int row, const std::string& bytes) {
    return "RxPdoBufferA[" + std::to_string(row) + "].PdoReceived = TRUE; memcpy(RxPdoBufferA[" +
           std::to_string(row) + "].RxPdoBuffer, (uint8[8])" + bytes + ", 8);\n";
  };
  // TIMEOUT3 of 20 ms lets message 3 time out in the two SD cycles, while the 1000 ms limits keep
  // the others alive.
  const std::string out = host_run(
      a, "int i;\ninit();\n" + a.active() +
             a.set({{"DEMAND", "1.0"}, {"SPEC_GRVTY", "0.5"}, {"SPEC_HEATS", "1.25"}, {"TIMEOUT1", "1000"},
                    {"TIMEOUT2", "1000"}, {"TIMEOUT3", "20"}}) +
             rx(0, "{250, 250, 0, 0, 0, 0, 0, 0}") + rx(2, "{0x02, 0, 0x80, 0x30, 0, 0x82, 0x02, 0}") + "cycle();\n" +
             a.print("ACTUAL_POS", "%.1f") + a.print("DES_POS", "%.1f") + a.print("FUEL_TEMP", "%.1f") +
             a.print("HOLD_POS") + a.print("PS_SNR_FLT") + a.print("AN_DMD_FLT") + a.print("MV_INT_FLT") +
             a.print("KEY_STATE") + a.set({{"SD", "TRUE"}}) + "for (i = 0; i < 2; i++) cycle();\n" +
             a.print("MSG_TO3") + a.print("KEY_STATE") + a.print("MSG_TO1") + rx(2, "{0x02}") + "cycle();\n" +
             a.print("HOLD_POS") + a.print("MSG_TO3") + rx(2, "{0x02}") + "cycle();\n" + a.print("HOLD_POS"));
  // SPEC_GRVTY 0.5 and SPEC_HEATS 1.25 go out as 0x1388 = 5000 and 0x30D4 = 12500, ten thousand
  // times each. DEMAND 1.0 is 0x0E10.
  EXPECT_TRUE(has(out, "PDO 1 8: 88 13 D4 30 10 0E 00 00\n")) << out;
  // SD sends a zero flow demand.
  EXPECT_TRUE(has(out, "PDO 1 8: 88 13 D4 30 00 00 00 00\n")) << out;
  // Bytes of 250 in the first receive row read as 100.0 for both the actual and the desired
  // position.
  EXPECT_TRUE(has(out, "ACTUAL_POS 100.0\nDES_POS 100.0\nFUEL_TEMP -40.0\nHOLD_POS 1\nPS_SNR_FLT 1\n"
                       "AN_DMD_FLT 1\nMV_INT_FLT 1\nKEY_STATE 1\n"))
      << out;
  // Message 3 silent for 20 ms clears its bits; the first message after the
  // time-out leaves HOLD_POS FALSE, the next sets it.
  std::string values;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("PDO", 0) != 0) values += l + "\n";
  EXPECT_TRUE(has(values, "MSG_TO3 1\nKEY_STATE 0\nMSG_TO1 0\nHOLD_POS 0\nMSG_TO3 0\nHOLD_POS 1\n")) << out;
}

}  // namespace
