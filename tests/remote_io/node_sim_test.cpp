// The simulation side of the remote I/O nodes: channel copy lines and their
// codes, status pins counted back from the node's last register, the rate
// pins' register pairs, and a node mapped once.
#include <gtest/gtest.h>

#include <string>

#include "can/can_fixture.h"
#include "remote_io/node_sim.h"
#include "remote_io/remote_io.h"
#include "simulation/sim_fixture.h"

namespace {

using can_test::block;
using e2e::contains;

// Counts occurrences of `needle` in `hay`. Each search restarts one character past the last match,
// so overlapping matches are counted too.
size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

struct node_sim : sim_fixture {
  // Sets the address of the block's last register. The simulation generator counts the block's
  // other registers back from it.
  void last(const std::string& b, uint32_t address) { channel_sim_addr(block(b)) = static_cast<int>(address); }
};

TEST(NodeSim, AnalogNodeChannelsThenTwentyEightStatusPins) {
  node_sim s;
  s.read(block("JV_AIO_10C", "N.A", {{"AI_3", "C.I"}, {"AO_2", "C.O"}}) +
         block("JV_AI", "C.I", {{"CONF", "\"CURRENT\""}, {"VAL_MIN", "0.0"}, {"VAL_MAX", "250.0"}}) +
         block("JV_AO_420", "C.O", {{"VAL_4", "0.0"}, {"VAL_20", "100.0"}, {"SD", "TRUE"}}));
  s.last("C.I", 0xE0000010);
  s.last("C.O", 0xE0000040);
  // 27 × 16 = 0x1B0, so the node's last register is 0xE0000200. The 28 status pins run back from
  // there in steps of 16 to 0xE0000050, and the last pin, DBS_M3_P2, sits at 0xE0000200.
  s.last("N.A", 0xE0000050 + 27 * 16);  // the node's 28 status registers follow
  gen_remote_node_sim_aio(s.block("N.A"));
  const std::string copy = s.sim("tmp_copy.cpp"), send = s.sim("f_simC1"), itab = s.sim("tmp_itab.txt"),
                    otab = s.sim("tmp_otab.txt");
  EXPECT_EQ(count(copy, "   JV_AI("), 1u);
  EXPECT_TRUE(contains(copy, "   JV_AI(in1, in2, 1, 0, 1,0,250,(uint16 *)wxE0000000, (uint16 *)wxE0000010);\n")) << copy;
  EXPECT_TRUE(contains(itab, "\"\",\"JV_AI\",\"\",\"wxE0000000\",\"\",\"C.I\",\"oA\",\"AI_DEFAULT\",\"3 - C.I \""));
  // The output: its register two counts back in the output space, the fault
  // variable's row before the call, the output row after it.
  EXPECT_EQ(count(send, "   JV_AO_420("), 1u);
  const std::string fault = s.block("C.O")->cname + "_fault";
  // The output call takes the output-space register 0xE8000020 together with input registers
  // 0xE0000030 and 0xE0000040, the latter being the channel's last register.
  EXPECT_TRUE(contains(send, "   JV_AO_420(&out1, 1, 0, 0, 100, 1, *" + fault +
                                 ", (uint16 *)wxE8000020, (uint16 *)wxE0000030, (uint16 *)wxE0000040);\n"
                                 "   *(float *)pb = out1; //C.O\n"))
      << send;
  EXPECT_TRUE(contains(itab, "\"JV_AO_420\",\"0\",\"wxE0000040\",\"\",\"C.O\",\"xB\",\"AI_DEFAULT\",\"2 - C.O fault (1=true)\""));
  EXPECT_TRUE(contains(otab, "\"\",\"JV_AO_420\",\"\",\"wxE8000020\",\"\",\"C.O\",\"A\",\"AO_DEFAULT\",\"2 - C.O \""));
  // 28 status pins from 0xE0000050, the rate pins with a second register at + 2.
  EXPECT_TRUE(contains(itab, "\"JV_AIO_10C_ACTIVE\",\"1\",\"wxE0000050\",\"\",\"N.A\",\"xB\",\"AI_DEFAULT\",\"N.A ACTIVE (1=true)\""));
  EXPECT_TRUE(contains(itab, "\"JV_AIO_10C_DBS_M3_P2\",\"0\",\"wxE0000200\""));
  EXPECT_TRUE(contains(itab, "\"JV_AIO_10C_MSG_3_RATE\",\"0\",\"wxE0000120\""));
  EXPECT_EQ(count(itab, "\"JV_AIO_10C_"), 28u);
  // Three rate pins are copied as 32-bit values split into two 16-bit registers; for example
  // 0xE00000C0 takes the high word and 0xE00000C2 the low word. The other 25 status pins are plain
  // copies, 25 + 3 = 28.
  EXPECT_EQ(count(copy, "iTemp1 = *(int*)in1;\n"), 3u);
  EXPECT_TRUE(contains(copy, "   iTemp1 = *(int*)in1;\n   *(uint16 *)wxE00000C0 = (uint16)(iTemp1>>16);\n"
                             "   *(uint16 *)wxE00000C2 = (uint16)(iTemp1 & 0xffff);\n"));
  EXPECT_TRUE(contains(copy, "   *wxE0000050 = (uint16)*in1;\n"));
  EXPECT_TRUE(contains(s.sim("f_simR"), "case 0xE00000C2:")) << "the rate pin's low word is declared";
  EXPECT_EQ(count(copy, "(uint16)*in1;\n"), 25u);

  // Mapped once: a second network's call writes nothing.
  gen_remote_node_sim_aio(s.block("N.A"));
  EXPECT_EQ(s.sim("tmp_copy.cpp"), copy);
  EXPECT_EQ(s.sim("tmp_itab.txt"), itab);
}

TEST(NodeSim, ChannelCodes) {
  struct row {
    std::string type, node_type, values_field, values_text, want;
  };
  // Unit matching is case-sensitive: "Ohms" gives code 0 where "ohms" gives 2. CURVE "a" changes
  // the last code from 2 to 1. For TC, "mV" gives 2, and TC_TYPE "s" gives 7, while "Q" falls back
  // to 0.
  const row rows[] = {
      {"JV_RTD", "JV_RTD_8C", "UNITS", "\"Ohms\"",
       "   JV_RTD(in1, in3, 1, 0, 0, (int)*in2, 1, 2,(uint16 *)wxE0000100, (uint16 *)wxE0000110);\n"},
      {"JV_RTD", "JV_RTD_8C", "UNITS", "\"ohms\"",
       "   JV_RTD(in1, in3, 1, 0, 2, (int)*in2, 1, 2,(uint16 *)wxE0000100, (uint16 *)wxE0000110);\n"},
      {"JV_RTD", "JV_RTD_8C", "CURVE", "\"a\"",
       "   JV_RTD(in1, in3, 1, 0, 0, (int)*in2, 1, 1,(uint16 *)wxE0000100, (uint16 *)wxE0000110);\n"},
      {"JV_TC", "JV_TC_8C", "UNITS", "\"mV\"",
       "   JV_TC(in1, in4, in3, 1, 0, 2, 0, (int)*in2, (uint16 *)wxE00000F0, (uint16 *)wxE0000110, "
       "(uint16 *)wxE0000100);\n"},
      {"JV_TC", "JV_TC_8C", "TC_TYPE", "\"s\"",
       "   JV_TC(in1, in4, in3, 1, 0, 0, 7, (int)*in2, (uint16 *)wxE00000F0, (uint16 *)wxE0000110, "
       "(uint16 *)wxE0000100);\n"},
      {"JV_TC", "JV_TC_8C", "TC_TYPE", "\"Q\"",
       "   JV_TC(in1, in4, in3, 1, 0, 0, 0, (int)*in2, (uint16 *)wxE00000F0, (uint16 *)wxE0000110, "
       "(uint16 *)wxE0000100);\n"},
      {"JV_BIN", "JV_BI_16C", "", "", "   JV_BI(in1, 0, (uint16 *)wxE0000110);\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.values_text + " " + r.type);
    node_sim s;
    can_test::values cv;
    // A row with no field name reads the channel with template defaults.
    if (!r.values_field.empty()) cv[r.values_field] = r.values_text;
    s.read(block(r.node_type, "N.X", {{"CH_1", "C.X"}}) + block(r.type, "C.X", cv));
    s.last("C.X", 0xE0000110);
    s.last("N.X", 0xE0001000);
    if (r.node_type == "JV_RTD_8C") gen_remote_node_sim_rtd(s.block("N.X"));
    if (r.node_type == "JV_TC_8C") gen_remote_node_sim_tc(s.block("N.X"));
    if (r.node_type == "JV_BI_16C") gen_remote_node_sim_bi(s.block("N.X"));
    const std::string copy = s.sim("tmp_copy.cpp");
    EXPECT_TRUE(contains(copy, r.want)) << copy;
  }
}

TEST(NodeSim, UnitsRowSharesTheValueRegister) {
  node_sim s;
  s.read(block("JV_TC_8C", "N.T", {{"CH_2", "C.T"}}) + block("JV_TC", "C.T"));
  s.last("C.T", 0xE0000020);
  // 22 × 16 = 0x160, so the last register is 0xE0000190, where the 23rd pin, DBS_M2_P2, sits.
  s.last("N.T", 0xE0000030 + 22 * 16);
  gen_remote_node_sim_tc(s.block("N.T"));
  const std::string itab = s.sim("tmp_itab.txt");
  EXPECT_TRUE(contains(itab, "\"\",\"JV_TC\",\"\",\"wxE0000000\",\"\",\"C.T\",\"oA\",\"AI_DEFAULT\",\"2 - C.T tc value\""));
  // The units row uses the value register's name with a `_1` suffix instead of a register of its
  // own.
  EXPECT_TRUE(contains(itab, "\"\",\"JV_TC_UNITS\",\"1\",\"wxE0000000_1\",\"\",\"C.T\",\"xA\",\"AI_DEFAULT\","
                             "\"2 - C.T Model Variable Units (0=C 1=F 2=V)\""));
  EXPECT_TRUE(contains(itab, "\"JV_TC_FAULT\",\"0\",\"wxE0000020\",\"\",\"C.T\",\"xB\",\"AI_DEFAULT\",\"C.T FAULT (0=no fault)\""));
  EXPECT_TRUE(contains(itab, "\"JV_TC_CJ\",\"32\",\"wxE0000010\""));
  // Two messages: 23 status pins from the first.
  EXPECT_TRUE(contains(itab, "\"JV_TC_8C_ACTIVE\",\"1\",\"wxE0000030\""));
  EXPECT_TRUE(contains(itab, "\"JV_TC_8C_DBS_M2_P2\",\"0\",\"wxE0000190\""));
  EXPECT_EQ(count(itab, "\"JV_TC_8C_"), 23u);
}

TEST(NodeSim, BinaryOutputReadbackErrorRow) {
  node_sim s;
  s.read(block("JV_BO_16C", "N.B", {{"CH_4", "C.B"}}) + block("JV_BOUT", "C.B"));
  s.last("C.B", 0xE0000010);
  // 17 × 16 = 0x110, so the node's last register is 0xE0000130, where the last of its 18 pins,
  // DBS_M1_P2, sits.
  s.last("N.B", 0xE0000020 + 17 * 16);
  gen_remote_node_sim_bo(s.block("N.B"));
  const std::string send = s.sim("f_simC1"), itab = s.sim("tmp_itab.txt"), otab = s.sim("tmp_otab.txt");
  // The binary output call also receives the channel's `_ReadbackError` variable, and that
  // variable has its own input-table row.
  EXPECT_TRUE(contains(send, "   JV_BO(&out1, (uint16 *)wxE8000000, (uint16 *)wxE0000010, *" + s.block("C.B")->cname +
                                 "_ReadbackError);\n   *(float *)pb = out1; //C.B\n"))
      << send;
  EXPECT_TRUE(contains(itab, "\"JV_BOUT_READBACK ERROR\",\"0\",\"wxE0000000\",\"\",\"C.B\",\"xB\",\"AI_DEFAULT\","
                             "\"C.B READBACK ERROR (1=true)\""));
  EXPECT_TRUE(contains(otab, "\"\",\"JV_BOUT\",\"\",\"wxE8000000\",\"\",\"C.B\",\"B\",\"AO_DEFAULT\",\"4 - C.B \""));
  EXPECT_EQ(count(itab, "\"JV_BO_16C_"), 18u);
  EXPECT_TRUE(contains(itab, "\"JV_BO_16C_DBS_M1_P2\",\"0\",\"wxE0000130\""));
}

}  // namespace
