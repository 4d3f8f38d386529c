// The CAN ports in the simulation: network and port status values, and the
// signals of enabled messages.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "simulation/sim_fixture.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"

namespace {

using e2e::contains;

app::values with_rg(app::values v) {
  v["RATEGRP"] = "\"160\"";
  return v;
}

TEST(SimCan, StatusValuesAndMessageSignals) {
  for (const char* enable : {"FALSE", "TRUE"}) {
    SCOPED_TRACE(enable);
    sim_fixture fx;
    fx.read(app::block("CAN_PORT", "SHEET1.PORT", with_rg({{"CAN_P_STAT", "SHEET1.PSTAT"}}), {{{"CAN_NTW_", "SHEET1.CO"}}}) +
            app::block("CAN_PORT", "SHEET1.PORT2", with_rg({}), {{{"CAN_NTW_", "SHEET1.CU"}}}) +
            app::block("COPEN_NTW", "SHEET1.CO", with_rg({})) + app::block("CAN_P_STAT", "SHEET1.PSTAT", with_rg({})) +
            app::block("CUSTOM_NTW", "SHEET1.CU", with_rg({}), {{{"Tx_", "SHEET1.CW"}, {"Rcv_", "SHEET1.CR"}}}) +
            app::block("CAN_WRITE", "SHEET1.CW", with_rg({{"CAN_WR_EN", enable}}),
                       {{{"DATA_", "SHEET1.WA"}}, {{"DATA_", "SHEET1.WB"}}}) +
            app::block("CAN_READ", "SHEET1.CR", with_rg({{"CAN_RD_EN", "TRUE"}}), {{{"DATA_", "SHEET1.RA"}}}) +
            app::block("WRITE_A", "SHEET1.WA", with_rg({})) + app::block("WRITE_B", "SHEET1.WB", with_rg({})) +
            app::block("READ_A", "SHEET1.RA", with_rg({})));
    fx.block("SHEET1.CO")->sim_status_base() = static_cast<int>(0xE0000000u);
    fx.block("SHEET1.PSTAT")->sim_status_base() = static_cast<int>(0xE0000090u);
    set_sim_addr(fx.block("SHEET1.WA"), 0xE0400000);
    set_sim_addr(fx.block("SHEET1.WB"), 0xE0400010);
    set_sim_addr(fx.block("SHEET1.RA"), 0xE0400020);
    sim_map_can_port(fx.block("SHEET1.PORT"));
    sim_map_can_port(fx.block("SHEET1.PORT2"));
    const std::string itab = fx.sim("tmp_itab.txt"), otab = fx.sim("tmp_otab.txt"), copy = fx.sim("tmp_copy.cpp"),
                      send = fx.sim("f_simC1");
    // A CANopen network without messages: nine status rows, 16 apart, from CAN_LOAD.
    EXPECT_TRUE(contains(itab, "\"\",\"COPEN_NTW_CAN_LOAD\",\"1.5\",\"wxE0000000\",\"\",\"SHEET1.CO\",\"xA\",\"AI_DEFAULT\","
                               "\"SHEET1.CO CAN_LOAD\",\"\",\"\",\"\"\n"))
        << itab;
    EXPECT_TRUE(contains(itab, "\"COPEN_NTW_NMT_STATUS\",\"5\",\"wxE0000080\""));
    EXPECT_TRUE(contains(itab, "\"COPEN_NTW_BUS_OFF\",\"0\",\"wxE0000020\",\"\",\"SHEET1.CO\",\"xB\""));
    EXPECT_TRUE(contains(copy, "   *wxE0000000 = (uint16)*in1;\n"));
    // The port status block: three boolean rows.
    EXPECT_TRUE(contains(itab, "\"CAN_P_STAT_BKUP_ERR\",\"0\",\"wxE00000B0\",\"\",\"SHEET1.PSTAT\",\"xB\""));
    // READ_A: the high word declared first; the read passes (R + 2, R).
    EXPECT_TRUE(contains(fx.sim("f_simR"), "case 0xE0400022:\n         ti1 = *(Uint16 *)wxE0400022;\n         break;\n"
                                           "      case 0xE0400020:"));
    EXPECT_TRUE(contains(copy, "   CanReadA(in1, (uint16 *)wxE0400022, (uint16 *)wxE0400020);\n"));
    EXPECT_TRUE(contains(itab, "\"\",\"READ_A\",\"\",\"wxE0400020\",\"\",\"SHEET1.RA\",\"oA\""));
    if (std::string(enable) == "FALSE") {
      EXPECT_EQ(otab, "");
      EXPECT_FALSE(contains(send, "CanWriteA"));
    } else {
      // WRITE_A passes the high word at R first (R, R + 2); WRITE_B is read and written.
      EXPECT_TRUE(contains(send, "   CanWriteA(&out1, (uint16 *)wxE0400000, (uint16 *)wxE0400002);\n"
                                 "   *(float *)pb = out1; //SHEET1.WA\n"));
      EXPECT_TRUE(contains(send, "   out1 = (float)*(uint16 *)wxE0400010;\n"));
      EXPECT_TRUE(contains(otab, "\"\",\"WRITE_B\",\"\",\"wxE0400010\",\"\",\"SHEET1.WB\",\"B\",\"AO_DEFAULT\""));
      EXPECT_TRUE(contains(fx.sim("f_simR"), "case 0xE0400010:"));
      EXPECT_TRUE(contains(fx.sim("f_simT"), "case 0xE0400010:"));
    }
  }
}

// Every block's registers are declared once: a port named twice, a status
// block named by two ports, a signal named twice by one message and again
// by another; a J1939_BAM in a transmit list maps nothing, and a signal
// whose messages were never coded (it has no register) maps nothing.
TEST(SimCan, EachBlockMappedOnce) {
  sim_fixture fx;
  fx.read(app::block("CAN_PORT", "S.PA", with_rg({{"CAN_P_STAT", "S.PS"}}), {{{"CAN_NTW_", "S.J"}}}) +
          app::block("CAN_PORT", "S.PB", with_rg({{"CAN_P_STAT", "S.PS"}}), {{{"CAN_NTW_", "S.CU"}}}) +
          app::block("CAN_P_STAT", "S.PS", with_rg({})) +
          app::block("J1939_NTW", "S.J", with_rg({}), {{{"Tx_PGN_", "S.BAM"}}, {{"Tx_PGN_", "S.CW"}}}) +
          app::block("CUSTOM_NTW", "S.CU", with_rg({}), {{{"Tx_", "S.CW2"}}}) +
          app::block("J1939_BAM", "S.BAM", with_rg({}), {{{"DATA_", "S.BA"}}, {{"DATA_", "S.WA"}}}) +
          app::block("CAN_WRITE", "S.CW", with_rg({}), {{{"DATA_", "S.WA"}}, {{"DATA_", "S.WA"}}, {{"DATA_", "S.WB"}}}) +
          app::block("CAN_WRITE", "S.CW2", with_rg({}), {{{"DATA_", "S.WA"}}, {{"DATA_", "S.WN"}}}) +
          app::block("WRITE_A", "S.WA", with_rg({})) + app::block("WRITE_A", "S.BA", with_rg({})) +
          app::block("WRITE_B", "S.WB", with_rg({})) + app::block("WRITE_B", "S.WN", with_rg({})));
  fx.block("S.PS")->sim_status_base() = static_cast<int>(0xE0000000u);
  set_sim_addr(fx.block("S.WA"), 0xF8000000);
  set_sim_addr(fx.block("S.BA"), 0xF0000010);
  set_sim_addr(fx.block("S.WB"), 0xF8000020);
  for (const char* port : {"S.PA", "S.PB", "S.PA"}) sim_map_can_port(fx.block(port));
  const std::string otab = fx.sim("tmp_otab.txt"), itab = fx.sim("tmp_itab.txt"), h = fx.sim("tmp_sim.h");
  auto count = [](const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++n;
    return n;
  };
  EXPECT_EQ(count(otab, "\"S.WA\""), 1) << otab;
  EXPECT_EQ(count(otab, "\"S.WB\""), 1) << otab;
  EXPECT_EQ(count(otab, "\"S.BA\"") + count(otab, "\"S.WN\""), 0) << otab;
  EXPECT_EQ(count(itab, "\"S.PS\""), 3) << itab;
  for (const char* reg : {"wxF8000000;", "wxF8000002;", "wxF8000020;", "wxE0000000;", "wxE0000020;"})
    EXPECT_EQ(count(h, std::string("extern \"C\" uint16 *") + reg), 1) << reg;
  EXPECT_FALSE(contains(h, "wxF0000010")) << h;
  EXPECT_FALSE(contains(h, "uint16 *wx0;")) << h;
  // Every register declared is a case once in each switch of its direction.
  EXPECT_EQ(count(fx.sim("f_simT"), "case 0x"), 3);
  EXPECT_EQ(count(fx.sim("f_simR"), "case 0x"), 4);
}

}  // namespace
