// The ZEPH platform in the simulation: the card and board walks, the address
// plan and the channel mappers.
#include <gtest/gtest.h>

#include <string>

#include "core/app_builder.h"
#include "core/coder.h"
#include "simulation/sim_fixture.h"
#include "simulation/sim_map.h"

namespace {

using e2e::contains;

// Rate group 160 field shared by most of the blocks below.
const app::values rg{{"RATEGRP", "\"160\""}};

// Hangs the block named on pin k (field record 3k) of a card or board.
void hang(ust_block* board, int k, const std::string& name) { board->flds.at(static_cast<size_t>(3 * k)).value = name; }

// The master ZEPH holds SHEET1.MAIN in slot 1. The boards and I/O blocks start unconnected until
// SetUp hangs them on pins.
std::string zeph_blocks() {
  return app::block("ZEPH", "_MASTER.ZEPH", {{"SLOT_1", "SHEET1.MAIN"}}) + app::block("ZEPH_MAIN", "SHEET1.MAIN", {}) +
         app::block("ZEPH_ANALOG", "SHEET1.ANA", {}) + app::block("ZEPH_B_OUT", "SHEET1.BO", {}) +
         app::block("AI_MPU_ENG", "SHEET1.SPD1", {{"RATEGRP", "\"160\""}, {"HZ_RPM", "\"RPM\""}, {"NUM_TEETH", "60"}}) +
         app::block("AI_MPU_ENG", "SHEET1.SPD2", {{"RATEGRP", "\"160\""}, {"HZ_RPM", "\"HZ\""}, {"NUM_TEETH", "30"}}) +
         app::block("STATUS_ZEPH", "SHEET1.STAT", rg) + app::block("AO_ZEPH", "SHEET1.AO2", rg) +
         app::block("AI_UEGO", "SHEET1.UEGO2", rg) +
         app::block("AN_IN", "SHEET1.AN1", {{"RATEGRP", "\"160\""}, {"GAIN", "1.0"}}) +
         app::block("BOOL_OUT", "SHEET1.BO0", rg) + app::block("BOOL_OUT", "SHEET1.BO5", rg) +
         app::block("AO_PWM", "SHEET1.PWM", rg);
}

class ZephMapping : public testing::Test {
 protected:
  // Output board on main pin 1, analog board on pin 2, speed inputs on pins 5 and 6, status on pin
  // 9. The analog board gets an input on 0, an output on 38 and UEGO on 40; the output board gets
  // channels 0 and 5.
  void SetUp() override {
    fx.read(zeph_blocks());
    ust_block* main = fx.block("SHEET1.MAIN");
    hang(main, 1, "SHEET1.BO");
    hang(main, 2, "SHEET1.ANA");
    hang(main, 5, "SHEET1.SPD1");
    hang(main, 6, "SHEET1.SPD2");
    hang(main, 9, "SHEET1.STAT");
    ust_block* ana = fx.block("SHEET1.ANA");
    hang(ana, 0, "SHEET1.AN1");
    hang(ana, 38, "SHEET1.AO2");
    hang(ana, 40, "SHEET1.UEGO2");
    hang(fx.block("SHEET1.BO"), 0, "SHEET1.BO0");
    hang(fx.block("SHEET1.BO"), 5, "SHEET1.BO5");
  }
  sim_fixture fx;
};

TEST_F(ZephMapping, AddressPlanRowsAndCalls) {
  // Maps the whole tree from the master block down; every check below reads the files this one
  // call writes.
  sim_map_platform_io(block_tree);
  const std::string copy = fx.sim("tmp_copy.cpp"), send = fx.sim("f_simC1"), itab = fx.sim("tmp_itab.txt"),
                    otab = fx.sim("tmp_otab.txt"), h = fx.sim("tmp_sim.h");
  // The main board's C name, which the speed-input calls use for the module-fault argument.
  const std::string main = block_cname(fx.block("SHEET1.MAIN"));
  // Speed inputs by pin: SS_1 0x11000000, SS_2 0x11000100; RPM passes 1, HZ 0.
  EXPECT_TRUE(contains(copy, "   Ai_Mpu_Eng(in1, in2, in3, in4, 60, 1, (uint16 *)wx11000000, (uint16 *)wx11000002, "
                             "(uint16 *)wx11000004, (uint16 *)wx11000006, (uint16 *)wx11000008, (uint16 *)wx1100000A, "
                             "(uint16 *)wx1100000C, *" + main + "_modFault);\n"))
      << copy;
  EXPECT_TRUE(contains(copy, "   Ai_Mpu_Eng(in1, in2, in3, in4, 30, 0, (uint16 *)wx11000100,"));
  // The status block on pin 9.
  EXPECT_TRUE(contains(itab, "\"\",\"STATUS_ZEPH_KEY_SW\",\"1\",\"wx11000900\",\"\",\"SHEET1.STAT\",\"xA\",\"AI_DEFAULT\","
                             "\"SHEET1.STAT KeySwich\",\"\",\"\",\"\"\n"));
  EXPECT_TRUE(contains(itab, "\"STATUS_ZEPH_MON_NEG_15V\",\"-15\",\"wx1100090E\",\"\",\"SHEET1.STAT\",\"xB\""));
  EXPECT_TRUE(contains(copy, "   Status_ZEPH(in1, in2, in3, in4, in5, in6, in7, in8, in9, in10,in11, in12, "
                             "(uint16 *)wx11000900, "));
  // The second analog output: read-back 0x11303700, outputs 0x11400100 and
  // 0x11400102, its fail row at 0x11400104 (no register there).
  const std::string ao = block_cname(fx.block("SHEET1.AO2"));
  EXPECT_TRUE(contains(send, "   An_Out_420(&out1, 1, 0, 0, 0, *" + ao +
                                 "_rb_fail, (uint16 *)wx11400100, (uint16 *)wx11400102, (uint16 *)wx11303700);\n"))
      << send;
  // The fail flag gets a table row at 0x11400104 but no register, so the header below must not
  // declare it.
  EXPECT_TRUE(contains(itab, "\"AO_ZEPH\",\"0\",\"wx11400104\",\"\",\"SHEET1.AO2\",\"xB\",\"AI_DEFAULT\","
                             "\"2 - SHEET1.AO2 readback fail (1=true)\""));
  EXPECT_FALSE(contains(h, "wx11400104;"));
  EXPECT_TRUE(contains(h, "extern \"C\" uint16 *wx11303700;\n"));
  // The UEGO input on channel 40: base 0x11500200, UA and UR registers.
  EXPECT_TRUE(contains(send, "(uint16 *)wx11500218, (uint16 *)wx11500200, (uint16 *)wx11500202, (uint16 *)wx1150021A, "
                             "(uint16 *)wx11303B00, (uint16 *)wx11303B02, (uint16 *)wx11303C00, (uint16 *)wx11303C02, "));
  // An unconnected GAIN of 1.0 is written "1".
  EXPECT_TRUE(contains(copy, "   An_In_ZEPH(in1, 1, 1, 0, 0, 0, (uint16 *)wx11300000, (uint16 *)wx11300002,0);\n"))
      << copy;
  // BOOL_OUT on channels 0 and 5: sequence numbers 1 and 6.
  EXPECT_TRUE(contains(otab, "\"\",\"BOOL_OUT\",\"\",\"wx11200000\",\"\",\"SHEET1.BO0\",\"B\",\"AO_DEFAULT\","
                             "\"1 - SHEET1.BO0 \",\"\",\"\",\"\"\n"));
  // A boolean output's sequence number is its channel plus one: channel 5 gives 6 - SHEET1.BO5.
  EXPECT_TRUE(contains(otab, "\"wx11200500\",\"\",\"SHEET1.BO5\",\"B\",\"AO_DEFAULT\",\"6 - SHEET1.BO5 \""));
  EXPECT_TRUE(contains(send, "   out1 = (float)*(uint16 *)wx11200500;\n"));
  // Channels in walk order: the output board (pin 1) before the analog board (pin 2).
  EXPECT_LT(otab.find("SHEET1.BO0"), otab.find("SHEET1.AO2"));
}

// An AO_PWM hung on channels 8 or 19 maps without exiting. On 7 or 20 the mapper prints the error
// and leaves through coder_exit_exception with code 2.
TEST_F(ZephMapping, AoPwmOnlyOnTheLowSideOutputs) {
  for (int ch : {7, 8, 19, 20}) {
    SCOPED_TRACE(ch);
    // A fresh fixture per channel, so earlier hangs and generated text cannot affect the next
    // channel.
    sim_fixture other;
    other.read(zeph_blocks());
    hang(other.block("SHEET1.BO"), ch, "SHEET1.PWM");
    testing::internal::CaptureStdout();
    // -1 stays only if the mapper never threw.
    int code = -1;
    try {
      sim_map_bool_out_board(other.block("SHEET1.BO"));
    } catch (const coder_exit_exception& e) {
      code = e.code;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    if (ch == 8 || ch == 19) {
      EXPECT_EQ(code, -1) << out;
      EXPECT_TRUE(contains(other.sim("f_simC1"), "   Ao_Pwm(&out1, &out2,  (uint16 *)wx112"));
    } else {
      EXPECT_EQ(code, 2);
      EXPECT_TRUE(contains(out, "\n\n\n\n\n\n\nERROR: AO_PWM block only allowed on LS_B0_9 through LS_BO_20\n"
                                "\n\n\n\n\n\n\n"))
          << out;
    }
  }
}

}  // namespace
