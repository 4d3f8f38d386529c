// The CAN devices in the simulation: their registers counted back from the
// address their generators left, rows and conversions in device order, and
// the hand-over of ignition controllers and remote nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/app_builder.h"
#include "remote_io/node_sim.h"
#include "canopen/canopen.h"
#include "simulation/sim_fixture.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"

namespace {

using e2e::contains;
using gen_test::count_of;
using gen_test::template_block;

const gen_test::values rg{{"RATEGRP", "\"160\""}};

gen_test::values with(gen_test::values v) {
  v.insert(rg.begin(), rg.end());
  return v;
}

// A CANopen network listing the given blocks in its PDO group.
std::string copen(const std::string& name, const std::vector<std::string>& pdo) {
  gen_test::values v = rg;
  for (size_t i = 0; i < pdo.size(); ++i) v["PDO_" + std::to_string(i + 1)] = pdo[i];
  return template_block("COPEN_NTW", name, v, {{"RPTpdo", static_cast<int>(pdo.size())}});
}

// The rows the mappers wrote into a signal table.
int rows(const std::string& table) { return count_of(table, "\n"); }

std::string hex(uint32_t a) {
  char s[16];
  std::snprintf(s, sizeof s, "%X", a);
  return s;
}

TEST(SimDevices, ValveControllerCountsBackFromItsLastOutput) {
  sim_fixture fx;
  fx.read(copen("SHEET1.CO", {"SHEET1.KVQ"}) + template_block("CO_KVQ", "SHEET1.KVQ", with({{"CO_KVQ_EN", "TRUE"}})));
  fx.block("SHEET1.CO")->sim_status_base() = static_cast<int>(0xE0000000u);
  set_sim_addr(fx.block("SHEET1.KVQ"), 0xF8000000u + 16u * 121u);
  sim_map_canopen_network(fx.block("SHEET1.CO"));
  const std::string itab = fx.sim("tmp_itab.txt"), otab = fx.sim("tmp_otab.txt"), copy = fx.sim("tmp_copy.cpp"),
                    send = fx.sim("f_simC1"), reads = fx.sim("f_simR");
  // First input at 0xF0000000 + 16 x 100, its high word declared first.
  EXPECT_TRUE(contains(itab, "\"\",\"CO_KVQ_POS_FDBK\",\"\",\"wxF0000640\",\"\",\"SHEET1.KVQ\",\"oA\",\"AI_DEFAULT\","
                             "\"SHEET1.KVQ Position Feedback\",\"\",\"\",\"\"\n"))
      << itab;
  EXPECT_LT(reads.find("case 0xF0000642:"), reads.find("case 0xF0000640:"));
  EXPECT_TRUE(contains(copy, "   *in1=*(float *)pb; //SHEET1.KVQ\n   pb = pb + sizeof(float);\n"
                             "   CanReadA(in1, (uint16 *)wxF0000642, (uint16 *)wxF0000640);\n"));
  EXPECT_TRUE(contains(copy, "   *wxF0000650 = (uint16)*in1;\n"));
  EXPECT_TRUE(contains(itab, "\"CO_KVQ_STS_ERR3_L\",\"\",\"wxF0000720\""));
  // DEMAND, the first output, at 0xF8000000 + 16 x 115; the write routine
  // takes the high word at R first.
  EXPECT_TRUE(contains(send, "   CanWriteA(&out1, (uint16 *)wxF8000730, (uint16 *)wxF8000732);\n"
                             "   *(float *)pb = out1; //SHEET1.KVQ\n"));
  EXPECT_TRUE(contains(otab, "\"\",\"CO_KVQ_DEMAND\",\"\",\"wxF8000730\",\"\",\"SHEET1.KVQ\",\"A\",\"AO_DEFAULT\","
                             "\"SHEET1.KVQ Demand\""));
  EXPECT_TRUE(contains(send, "   out1 = (float)*(uint16 *)wxF8000740;\n"));
  // The fraction goes to the simulator in percent; the time as an integer.
  EXPECT_TRUE(contains(send, "   CanWriteA(&out1, (uint16 *)wxF8000750, (uint16 *)wxF8000752);\n   out1*=100.0;\n"
                             "   *(float *)pb = out1;"));
  EXPECT_TRUE(contains(send, "   CanWriteI(&out1, (uint16 *)wxF8000760, (uint16 *)wxF8000762);\n   *(float *)pb"));
  EXPECT_TRUE(contains(otab, "\"CO_KVQ_RES_MX_DF2\",\"\",\"wxF8000790\""));
  EXPECT_EQ(rows(itab), 9 + 15);
  EXPECT_EQ(rows(otab), 7);
  EXPECT_EQ(sim_addr(fx.block("SHEET1.KVQ")), 0xF8000790u);
}

// Each device type: where its first input, first output and last output
// lie for a generator that left its last register at 0xF8000000 + 16 x 200,
// and a row of its own.
TEST(SimDevices, EveryDeviceTypeInItsOrder) {
  struct device_case {
    const char* type;
    const char* enable;
    int registers;  // the generator's registers of the device
    int inputs, outputs;
    const char* row;  // a row of the device (input or output table)
  };
  const device_case cases[] = {
      {"CO_KVQ", "CO_KVQ_EN", 22, 15, 7, "\"CO_KVQ_DIFF_ER_MD\",\"\",\"wxF8000C60\""},
      // 21 + 11 registers; the last output is the calibration command.
      {"CO_WXJ", "CO_WXJ_EN", 32, 21, 11, "\"CO_WXJ_CAL_STAT_R\",\"\",\"wxF8000C80\",\"\",\"SHEET1.DEV\",\"A\""},
      // 21 + 18 registers, the last one unused.
      {"CO_ZMR", "CO_ZMR_EN", 39, 21, 17, "\"CO_ZMR_PE_S_SDTM\",\"\",\"wxF8000C70\""},
      {"CO_MORVIX", "CO_MV_EN", 36, 33, 3, "\"CO_MORVIX_MVX_INT_FLT\",\"\",\"wxF0000C50\",\"\",\"SHEET1.DEV\",\"oB\""},
  };
  for (const device_case& c : cases) {
    SCOPED_TRACE(c.type);
    sim_fixture fx;
    fx.read(template_block(c.type, "SHEET1.DEV", with({{c.enable, "TRUE"}})));
    ust_block* d = fx.block("SHEET1.DEV");
    set_sim_addr(d, 0xF8000000u + 16u * 200u);
    const uint32_t first = 0xF0000000u + 16u * static_cast<uint32_t>(201 - c.registers);
    const std::string type = c.type;
    if (type == "CO_KVQ") sim_map_co_kvq(d);
    if (type == "CO_WXJ") sim_map_co_wxj(d);
    if (type == "CO_ZMR") sim_map_co_zmr(d);
    if (type == "CO_MORVIX") sim_map_co_morvix(d);
    const std::string itab = fx.sim("tmp_itab.txt"), otab = fx.sim("tmp_otab.txt");
    EXPECT_EQ(rows(itab), c.inputs);
    EXPECT_EQ(rows(otab), c.outputs);
    // The first input row at the first register, the first output right
    // after the last input, in the output range.
    EXPECT_TRUE(contains(itab.substr(0, itab.find('\n')), "\"wx" + hex(first) + "\"")) << itab;
    EXPECT_TRUE(contains(otab.substr(0, otab.find('\n')),
                         "\"wx" + hex(first + 0x08000000u + 16u * static_cast<uint32_t>(c.inputs)) + "\""))
        << otab;
    EXPECT_TRUE(contains(itab + otab, c.row)) << itab << otab;
    EXPECT_EQ(sim_addr(d), first + 0x08000000u + 16u * static_cast<uint32_t>(c.inputs + c.outputs - 1));
  }
}

TEST(SimDevices, OutputsScaledAndWrittenWords) {
  sim_fixture fx;
  fx.read(template_block("CO_ZMR", "SHEET1.ZMR", with({{"CO_ZMR_EN", "TRUE"}})) +
          template_block("CO_WXJ", "SHEET1.WXJ", with({{"CO_WXJ_EN", "TRUE"}})));
  set_sim_addr(fx.block("SHEET1.ZMR"), 0xF8000000u + 16u * 38u);
  set_sim_addr(fx.block("SHEET1.WXJ"), 0xF8000000u + 16u * 70u);
  sim_map_co_zmr(fx.block("SHEET1.ZMR"));
  sim_map_co_wxj(fx.block("SHEET1.WXJ"));
  const std::string send = fx.sim("f_simC1"), itab = fx.sim("tmp_itab.txt"), otab = fx.sim("tmp_otab.txt");
  // The timing outputs reach the simulator in seconds.
  EXPECT_TRUE(contains(send, "   CanWriteA(&out1, (uint16 *)wxF80001B0, (uint16 *)wxF80001B2);\n   out1/=1000.0;\n"
                             "   *(float *)pb = out1; //SHEET1.ZMR\n"))
      << send;
  EXPECT_EQ(count_of(send, "   out1/=1000.0;\n"), 6);
  // The resolver error mode: one register the program writes.
  EXPECT_TRUE(contains(send, "   out1 = (float)*wxF80001D0;\n"));
  EXPECT_TRUE(contains(fx.sim("f_simT"), "case 0xF80001D0:"));
  EXPECT_FALSE(contains(fx.sim("f_simR"), "case 0xF80001D0:"));
  EXPECT_TRUE(contains(otab, "\"CO_ZMR_PE_M_ALLIM\",\"\",\"wxF80001E0\",\"\",\"SHEET1.ZMR\",\"A\",\"AO_DEFAULT\","
                             "\"SHEET1.ZMR PE_M_ALLIM\""));
  // The servo controller: integer inputs, the active demand boolean, and
  // no row for the two resolver difference limits.
  EXPECT_TRUE(contains(fx.sim("tmp_copy.cpp"), "   CanReadI(in1, (uint16 *)wxF0000342, (uint16 *)wxF0000340);\n"));
  EXPECT_TRUE(contains(itab, "\"CO_WXJ_ACT_OHMS\",\"\",\"wxF0000340\",\"\",\"SHEET1.WXJ\",\"oA\""));
  EXPECT_TRUE(contains(itab, "\"CO_WXJ_ACTIVE_DMD\",\"\",\"wxF0000370\",\"\",\"SHEET1.WXJ\",\"oB\""));
  EXPECT_TRUE(contains(send, "   CanWriteI(&out1, (uint16 *)wxF8000460, (uint16 *)wxF8000462);\n"));
  EXPECT_FALSE(contains(otab, "FB_DIF"));
}

TEST(SimDevices, J1939GasValveFromItsFirstRegister) {
  sim_fixture fx;
  fx.read(template_block("J1939_NTW", "SHEET1.J", with({{"VZ_DEV_1", "SHEET1.MVX"}})) +
          template_block("J1939_MVIX", "SHEET1.MVX", with({{"J_MV_EN", "TRUE"}})));
  set_sim_addr(fx.block("SHEET1.MVX"), 0xF0000100u);
  sim_map_j1939_network(fx.block("SHEET1.J"));
  const std::string itab = fx.sim("tmp_itab.txt"), otab = fx.sim("tmp_otab.txt"), copy = fx.sim("tmp_copy.cpp"),
                    send = fx.sim("f_simC1");
  EXPECT_EQ(rows(itab), 34);
  EXPECT_EQ(rows(otab), 3);
  EXPECT_TRUE(contains(copy, "   J1939Read(in1, (uint16 *)wxF0000102, (uint16 *)wxF0000100);\n")) << copy;
  // The status values are analog rows, KEY_STATE the last of them.
  EXPECT_TRUE(contains(itab, "\"J1939_MVIX_NO_PRESS\",\"\",\"wxF0000140\",\"\",\"SHEET1.MVX\",\"oA\",\"AI_DEFAULT\","
                             "\"SHEET1.MVX NO_PRESS\""));
  EXPECT_TRUE(contains(itab, "\"J1939_MVIX_KEY_STATE\",\"\",\"wxF00002E0\""));
  EXPECT_TRUE(contains(itab, "\"J1939_MVIX_FUEL_TEMP\",\"\",\"wxF0000310\",\"\",\"SHEET1.MVX\",\"oA\",\"AI_DEFAULT\","
                             "\"SHEET1.MVX Fuel Temperature\""));
  // The outputs stay in the input range, 16 on.
  EXPECT_TRUE(contains(send, "   J1939Write(&out1, (uint16 *)wxF0000320, (uint16 *)wxF0000322);\n"));
  EXPECT_TRUE(contains(otab, "\"J1939_MVIX_FLOW_RATE\",\"\",\"wxF0000340\""));
  EXPECT_EQ(sim_addr(fx.block("SHEET1.MVX")), 0xF0000340u);
}

TEST(SimDevices, ADisabledDeviceAddsNothing) {
  const char* const devices[][2] = {
      {"CO_KVQ", "CO_KVQ_EN"}, {"CO_WXJ", "CO_WXJ_EN"}, {"CO_ZMR", "CO_ZMR_EN"}, {"CO_MORVIX", "CO_MV_EN"}};
  for (const auto& d : devices) {
    SCOPED_TRACE(d[0]);
    sim_fixture fx;
    fx.read(copen("SHEET1.CO", {"SHEET1.DEV"}) + template_block(d[0], "SHEET1.DEV", with({{d[1], "FALSE"}})));
    set_sim_addr(fx.block("SHEET1.DEV"), 0xF8000000u + 16u * 200u);
    sim_map_canopen_network(fx.block("SHEET1.CO"));
    EXPECT_EQ(rows(fx.sim("tmp_itab.txt")), 9);  // the network's status rows only
    EXPECT_EQ(fx.sim("tmp_otab.txt"), "");
    EXPECT_FALSE(contains(fx.sim("tmp_sim.h"), "wxF"));
  }
  sim_fixture fx;
  fx.read(template_block("J1939_NTW", "SHEET1.J", with({{"VZ_DEV_1", "SHEET1.MVX"}})) +
          template_block("J1939_MVIX", "SHEET1.MVX", with({{"J_MV_EN", "false"}})));
  set_sim_addr(fx.block("SHEET1.MVX"), 0xF0000100u);
  sim_map_j1939_network(fx.block("SHEET1.J"));
  EXPECT_EQ(fx.sim("tmp_itab.txt"), "");
}

TEST(SimDevices, IgnitionControllerAndNodesHandedOver) {
  reset_node_sim_state();
  sim_fixture fx;
  fx.read(copen("SHEET1.CO", {"SHEET1.IC", "SHEET1.RTD", "SHEET1.TC", "SHEET1.AIO", "SHEET1.BI", "SHEET1.BO"}) +
          copen("SHEET1.CO2", {"SHEET1.BI"}) +
          template_block("RT_CAN_NTW", "SHEET1.RT1", with({{"RT_DEV_1", "SHEET1.BO2"}, {"RT_DEV_2", "SHEET1.TC2"}}),
                         {{"RPT_RT_DEV", 2}}) +
          template_block("RT_CAN_NTW", "SHEET1.RT2", with({{"RT_DEV_1", "SHEET1.BO2"}})) +
          template_block("CO_IC4730", "SHEET1.IC", rg) + template_block("JV_RTD_8C", "SHEET1.RTD", rg) +
          template_block("JV_TC_8C", "SHEET1.TC", rg) + template_block("JV_AIO_10C", "SHEET1.AIO", rg) +
          template_block("JV_BI_16C", "SHEET1.BI", rg) + template_block("JV_BO_16C", "SHEET1.BO", rg) +
          template_block("JV_BO_16C", "SHEET1.BO2", rg) + template_block("JV_TC_8C", "SHEET1.TC2", rg));
  const char* const networks[] = {"SHEET1.CO", "SHEET1.CO2", "SHEET1.RT1", "SHEET1.RT2"};
  for (int i = 0; i < 4; ++i) fx.block(networks[i])->sim_status_base() = static_cast<int>(0xE0000000u + 0x100u * i);
  auto rows_of = [&](const char* node) { return count_of(fx.sim("tmp_itab.txt"), std::string(",\"") + node + "\","); };
  // The controller without coils: its 64 registers end at the last write.
  set_sim_addr(fx.block("SHEET1.IC"), 0xF8000000u + 16u * 63);
  sim_map_canopen_network(fx.block("SHEET1.CO"));
  EXPECT_EQ(rows_of("SHEET1.IC"), 42);
  EXPECT_TRUE(contains(fx.sim("tmp_itab.txt"), "\"CO_IC4730_STALLED\",\"\",\"wxF0000000\""));
  for (const char* node : {"SHEET1.RTD", "SHEET1.TC", "SHEET1.AIO", "SHEET1.BI", "SHEET1.BO"})
    EXPECT_GT(rows_of(node), 0) << node;
  // A node on a second CANopen network is handed over again and adds nothing.
  const int bi_rows = rows_of("SHEET1.BI");
  sim_map_canopen_network(fx.block("SHEET1.CO2"));
  EXPECT_EQ(rows_of("SHEET1.BI"), bi_rows);
  // On real-time networks a node counted on two networks is mapped at its
  // last listing; a node never counted is mapped where it is listed.
  fx.block("SHEET1.BO2")->kw[KW_NET_COUNT] = 2;
  sim_map_rt_can_network(fx.block("SHEET1.RT1"));
  EXPECT_EQ(rows_of("SHEET1.BO2"), 0);
  EXPECT_GT(rows_of("SHEET1.TC2"), 0);
  EXPECT_EQ(fx.block("SHEET1.BO2")->kw[KW_NET_COUNT], 1);
  sim_map_rt_can_network(fx.block("SHEET1.RT2"));
  EXPECT_EQ(rows_of("SHEET1.BO2"), rows_of("SHEET1.BO"));
  // Each real-time network still gives its five status values.
  EXPECT_EQ(count_of(fx.sim("tmp_itab.txt"), "\"RT_CAN_NTW_NMT_STATUS\""), 2);
}

}  // namespace
