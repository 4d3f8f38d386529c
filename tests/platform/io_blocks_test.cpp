// The generators of the ZEPH product's I/O and system blocks, block by
// block: the texts that change with the configuration, the first-block
// tables, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "gen_fixture.h"
#include "platform/cards.h"
#include "platform/platform.h"

using gen_test::count_of;
using gen_test::has;
using gen_test::template_block;

namespace {

// Wraps a rate-group value in double quotes, so rg("10") gives the text "\"10\"", the quoted form
// that the RATEGRP field takes in a template block.
std::string rg(const char* ms) { return std::string("\"") + ms + "\""; }

// A generator run on blocks read into the model, with the I/O-gather
// function of the group open beside the code scratch.
struct io_run {
  // Holds the blocks read for this run; each test reads generated files and the console through
  // it.
  gen_fixture g;
  // Path of the scratch file that the I/O-gather handle writes to; it is read back by path in
  // gather().
  std::string gather_path;
  // The blocks are read first, then the global build flags are set. The destructor puts
  // simulate_mode and pf_zeph back to false and 0, so later tests do not inherit this run's build.
  explicit io_run(const std::string& blocks, bool sim = false) {
    g.read(blocks);
    simulate_mode = sim;
    pf_zeph = 1;
    reset_platform_state();
    // The process id in the name keeps test processes that run at the same time from sharing one
    // gather file.
    gather_path = (std::filesystem::temp_directory_path() / ("iogather-" + std::to_string(::getpid()))).string();
    f_iogather.open(gather_path, "w+");
  }
  // The handle is closed before the file is removed, and the flags set by the constructor are
  // cleared.
  ~io_run() {
    f_iogather.close();
    std::filesystem::remove(gather_path);
    simulate_mode = false;
    pf_zeph = 0;
  }
  // Sets the channel number before the block is coded; the default is 0. It also gives every
  // storage-owning field a record slot, numbered from 600.
  ust_block* block(const std::string& name, int channel = 0) {
    ust_block* b = g.block(name);
    b->channel_number() = channel;
    gen_test::give_slots(b, 600, gen_test::owns_storage);
    return b;
  }
  // Codes the block; the exit code (-1: none) and the console.
  std::pair<int, std::string> code(ust_block* b) {
    // rc stays -1 when the generator returns without exiting; a refusal that exits reports its
    // exit code, which is 2 in the tests below.
    int rc = -1;
    std::string out = gen_test::console_of(
        [&] { rc = gen_fixture::exit_code_of([&] { EXPECT_TRUE(platform_block_codegen(b->type(), b)); }); });
    return {rc, out};
  }
  std::string gather() {
    // The generator writes through the FILE*, so buffered text must be flushed before the file is
    // read by its path.
    std::fflush(f_iogather.fp());
    return e2e::read_file(gather_path);
  }
};

}  // namespace

// One interval block is enabled and one is switched off. Both share the AiIntrvlChan and
// AiIntrvlFiltSize tables and both are opened, but only the enabled one gets a read in the gather
// function.
TEST(PlatformIo, IntervalInputsShareOneTableAndASwitchedOffBlockIsNotRead) {
  auto intrvl = [](const char* name, const char* enable) {
    return template_block("AI_INTRVL", name,
                          {{"RATEGRP", rg("10")}, {"B_ENABLE", enable}, {"INTERVAL", "500"}, {"FLTR_CO_1", "0.1"},
                           {"FLTR_CO_2", "0.2"}, {"FLTR_CO_3", "0.7"}},
                          {{"RPT", 3}});
  };
  io_run r(intrvl("S.I1", "TRUE") + intrvl("S.I2", "FALSE"));
  // The shared interval table is filled directly with channels 4 and 9, each with a filter size of
  // 3. This matches the RPT count of 3 for the FLTR_CO fields and the channels the blocks are
  // given below.
  ai_intrvl_table.channel = {4, 9};
  ai_intrvl_table.channel_count = 2;
  ai_intrvl_table.filt_size = {3, 3};
  ai_intrvl_table.filt_size_count = 2;
  ust_block* i1 = r.block("S.I1", 4);
  ust_block* i2 = r.block("S.I2", 9);
  r.code(i1);
  r.code(i2);
  const std::string hdr = r.g.file("tmp_hdr.h"), ram = r.g.file("tmp_ram.c");
  // The header declarations are shared, so they must appear once even though two blocks were
  // coded.
  EXPECT_EQ(count_of(hdr, "extern  const uint8 AiIntrvlChan[2];\n"), 1);
  EXPECT_EQ(count_of(hdr, "extern const uint8 AiIntrvlFiltSize[2];\n"), 1);
  EXPECT_EQ(count_of(ram, "const uint8 AiIntrvlChan[] =\n   {\n   4,\n   9,\n   };\n"), 1);
  EXPECT_TRUE(has(hdr, "extern const float " + i2->cname + "_FiltCoef[3];\n")) << hdr;
  // Coefficients 0.1, 0.2 and 0.7 appear as the constants RC_0_1, RC_0_2 and RC_0_7.
  EXPECT_TRUE(has(ram, "const float " + i2->cname + "_FiltCoef[] =\n   {\n   RC_0_1,\n   RC_0_2,\n   RC_0_7,\n   };\n"));
  // Each block, switched off or not, writes its own open call with the full table, so the call
  // appears twice.
  EXPECT_EQ(count_of(r.g.file("tmp_init.c"), "   OpenAiInterval((uint8*) AiIntrvlChan, 2, (uint8*)AiIntrvlFiltSize, 500, &"),
            2);
  const std::string gather = r.gather();
  // The single read is the enabled block's, on channel 4.
  EXPECT_EQ(count_of(gather, "   ReadAiInterval("), 1) << gather;
  EXPECT_TRUE(has(gather, "   ReadAiInterval(4, (float*) " + i1->cname + "_FiltCoef, &"));
  EXPECT_EQ(r.g.compile_check(), "");
}

TEST(PlatformIo, ThreeOxygenInputsFillOneTableAndOpenAfterTheLast) {
  std::string blocks;
  for (const char* n : {"S.E1", "S.E2", "S.E3"}) blocks += template_block("AI_EGO", n, {{"RATEGRP", rg("10")}});
  io_run r(blocks);
  // The count of oxygen inputs is set before coding, because the open call must follow the last
  // block's channel line.
  ai_ego_count = 3;
  r.code(r.block("S.E1", 0));
  r.code(r.block("S.E2", 5));
  r.code(r.block("S.E3", 7));
  // Each of the three blocks adds one initialiser row to Ai_Ego_Data.
  EXPECT_EQ(count_of(r.g.file("tmp_ram.c"), "   {1000000,0,0,0,0,0,0,0,0,0,0,0,0,0,0},\n"), 3);
  EXPECT_EQ(count_of(r.g.file("tmp_hdr.h"), "extern AiEgoDataSt Ai_Ego_Data[3];\n"), 1);
  EXPECT_TRUE(has(r.g.file("tmp_init.c"),
                  "   Ai_Ego_Data[0].Channel = 0;\n   Ai_Ego_Data[1].Channel = 5;\n   Ai_Ego_Data[2].Channel = 7;\n"
                  "   OpenAiEgo(3, Ai_Ego_Data);\n"));
  // Only channels 0 to 3 offer the 0-1.25 V range.
  EXPECT_TRUE(has(r.g.code(), "==2)&&(5<4))\n")) << r.g.code();
  // Data[2] belongs to the third block, S.E3.
  EXPECT_TRUE(has(r.gather(), "   AiEgo.Data[2].Hysteresis= (uint16)REAL_DIV(tr1,SCALE_FACTOR_7);\n"));
  EXPECT_EQ(r.g.compile_check(), "");
}

TEST(PlatformIo, AnalogInputRangesCalibrationAndEqualLimits) {
  auto an = [](const char* name, const char* type, const char* hi) {
    return template_block("AN_IN", name, {{"RATEGRP", rg("10")}, {"IN_TYPE", type}, {"VAL_LO", "0.0"}, {"VAL_HI", hi}});
  };
  // S.A2 and S.A8 differ in IN_TYPE and VAL_HI. S.SAME has equal limits (0.0 and 0.0), and S.OFF
  // is switched off.
  io_run r(an("S.A2", "1", "100.0") + an("S.A8", "2", "5.0") + an("S.SAME", "2", "0.0") +
           template_block("AN_IN", "S.OFF", {{"RATEGRP", rg("10")}, {"IN_TYPE", "1"}, {"B_ENABLE", "FALSE"}}));
  r.code(r.block("S.A2", 2));
  // IN_TYPE 1 on channel 2 is scaled with the gain of the AIN3 calibration record.
  EXPECT_TRUE(has(r.g.code(), "         ") && has(r.g.code(), "g_AINCalibrationAIN3_MemoryDefStruct.MODE4_20_Gain * "));
  EXPECT_TRUE(has(r.g.file("tmp_init.c"), "   /* Initialize the analog input channel (2) */\n   AI_2_Type = 1;  \n"));
  EXPECT_TRUE(has(r.gather(), " = ReadAnalogInput(2);\n"));
  EXPECT_EQ(r.g.compile_check(), "");
  // The generated text is cleared between blocks so that each check sees only the next block's
  // output.
  r.g.clear();
  r.code(r.block("S.A8", 8));
  // IN_TYPE 2 on channel 8 uses no calibration record.
  EXPECT_FALSE(has(r.g.code(), "g_AINCalibration")) << r.g.code();
  EXPECT_TRUE(has(r.g.code(), "   else if((8>=8)&&(2!=VOLTAGE_0_5)) \n"));
  // Switched off, the channel is still started with its type: the type is
  // declared, and nothing else of the block is written.
  r.g.clear();
  r.code(r.block("S.OFF", 4));
  EXPECT_TRUE(has(r.g.file("tmp_init.c"), "   AI_4_Type = 1;  \n")) << r.g.file("tmp_init.c");
  EXPECT_TRUE(has(r.g.file("tmp_hdr.h"), "extern INTEGER  AI_4_Type;  \n"));
  EXPECT_FALSE(has(r.g.code(), "AI_4_Type")) << r.g.code();
  EXPECT_EQ(r.g.compile_check(), "");
  // VAL_HI equal to VAL_LO is refused with exit code 2.
  auto [code, out] = r.code(r.block("S.SAME", 3));
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "\n\n\n\nERROR:  Block S.SAME: VAL_HI and VAL_LO can't be the same value.\n\n\n\n\n")) << out;
}

TEST(PlatformIo, SpeedInputFunctionTypesGroupsAndUnits) {
  // Builds an AI_MPU_ENG block in the given rate group, with any extra fields added to RATEGRP.
  auto mpu = [](const char* name, const char* group, const gen_test::values& more) {
    gen_test::values v = {{"RATEGRP", rg(group)}};
    v.insert(more.begin(), more.end());
    return template_block("AI_MPU_ENG", name, v);
  };
  io_run r(mpu("S.T4", "10", {{"FUNC_TYPE", "4"}, {"HZ_RPM", "\"HZ\""}}) +
           mpu("S.T1", "10", {{"FUNC_TYPE", "1"}, {"HZ_RPM", "\"RPM\""}}) + mpu("S.T2", "10", {{"FUNC_TYPE", "2"}}) +
           mpu("S.T9", "10", {{"FUNC_TYPE", "9"}}) + mpu("S.SLOW", "40", {}) +
           mpu("S.MF", "10", {{"MF_ENABLE", "TRUE"}}));
  r.code(r.block("S.T4", 1));
  // FUNC_TYPE 4 with HZ units is opened in the 10 ms group, and its speed is not divided into 60.
  EXPECT_TRUE(has(r.g.file("tmp_init.c"), ", 2, 10, FALSE, ")) << r.g.file("tmp_init.c");
  EXPECT_TRUE(has(r.g.file("tmp_init.c"), " = 1;\n  // Generate the MPU initialization code \n"));
  EXPECT_FALSE(has(r.g.code(), "REAL_DIV(RC_60_0"));
  r.code(r.block("S.T1", 2));
  // RPM units divide 60.0 by the measured value.
  EXPECT_TRUE(has(r.g.code(), "REAL_DIV(RC_60_0,REAL_FLOAT("));
  // The shared declarations once outside the simulation build.
  EXPECT_EQ(count_of(r.g.file("tmp_hdr.h"), "extern int IsSpeedNew(int);\n"), 1);
  EXPECT_EQ(count_of(r.g.file("tmp_hdr.h"), "#define SS_SPEED_NEW 1\n"), 1);
  EXPECT_EQ(r.g.compile_check(), "");

  const struct {
    const char* block;
    const char* message;
  } refusals[] = {
      {"S.T2", "\n\nERROR in block S.T2: Function type 2 is not supported.\n"},
      {"S.T9", "ERROR: Invalid Function Type \n"},
      {"S.SLOW", "ERROR: AI_MPU_ENG block S.SLOW must be placed in the 20mS rate group or faster\n"},
      {"S.MF", "ERROR: AI_MPU_ENG block S.MF must be placed in the 5mS rate group\n       if misfire will be used.\n"},
  };
  // Each refused block is coded on channel 0 and must exit with code 2 and print its own message.
  for (const auto& c : refusals) {
    auto [code, out] = r.code(r.block(c.block));
    EXPECT_EQ(code, 2) << c.block;
    EXPECT_TRUE(has(out, c.message)) << out;
  }
}

TEST(PlatformIo, OxygenSensorAndTemperatureInputs) {
  io_run r(template_block("AI_UEGO", "S.U2", {{"RATEGRP", rg("10")}, {"SNSR_TYPE", "2"}}) +
           template_block("AI_UEGO", "S.U1", {{"RATEGRP", rg("10")}, {"SNSR_TYPE", "1"}}) +
           template_block("AI_TEMPERATURE", "S.TC", {{"RATEGRP", rg("80")}, {"TYPE", "5"}, {"UNITS", "\"C\""}, {"CJ", "20.0"}}) +
           template_block("AI_TEMPERATURE", "S.OFF", {{"RATEGRP", rg("80")}, {"B_ENABLE", "FALSE"}}));
  r.code(r.block("S.U2", 1));
  // The LSU sensor on channel 1 opens as shown and starts its current input in the 0 to 5 V range.
  EXPECT_TRUE(has(r.g.file("tmp_init.c"), "   OpenUEGO(2, 2);\n   InitAnalogInput(ZEPH_LSU2_UA,VOLTAGE_0_5);\n\n"));
  EXPECT_TRUE(has(r.gather(), "      UpdateUEGO(2, "));
  // SNSR_TYPE 1 is refused; only the constant 2 passes.
  auto [code, out] = r.code(r.block("S.U1", 0));
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "Error on block: S.U1.  Only Uego Sensor LSU 4.9 is supported, SNSR_TYPE must be a constant 2.\n"));
  r.g.clear();
  r.code(r.block("S.TC", 3));
  // The cold-junction value of 20.0 is loaded as the constant RC_20_0, and with UNITS "C" no
  // RC_1_8 constant is written.
  EXPECT_TRUE(has(r.g.code(), "         tr1 = RC_20_0;\n\n")) << r.g.code();
  EXPECT_FALSE(has(r.g.code(), "RC_1_8"));
  // The thermocouple on channel 3 is read at an offset from ZEPH_TC_RTD_INPUT_1.
  EXPECT_TRUE(has(r.gather(), "=ReadAnalogInput(3+ZEPH_TC_RTD_INPUT_1);\n"));
  EXPECT_EQ(r.g.compile_check(), "");
  // A constant B_ENABLE other than TRUE: nothing for the block.
  r.g.clear();
  r.code(r.block("S.OFF", 4));
  EXPECT_EQ(r.g.code(), "");
  EXPECT_FALSE(has(r.g.file("tmp_ram.c"), "TempOpen_4"));
}

TEST(PlatformIo, AnalogOutputScalingAndReadBack) {
  io_run r(template_block("AO_ZEPH", "S.AO",
                          {{"RATEGRP", rg("10")}, {"IN", "4.0"}, {"VAL_4", "0.0"}, {"VAL_20", "100.0"}}) +
           template_block("AO_ZEPH", "S.AOG",
                          {{"RATEGRP", rg("10")}, {"IN", "4.0"}, {"GAIN", "2.0"}, {"VAL_4", "0.0"}, {"VAL_20", "1.0"}}));
  r.code(r.block("S.AO", 1));
  // Without a GAIN field the input constant is taken as it is.
  EXPECT_TRUE(has(r.g.code(), "tr1 = RC_4_0;\n\n/* Change current to raw bits. */\n")) << r.g.code();
  // The output on channel 1 is read back through ZEPH_AO_READBACK_2.
  EXPECT_TRUE(has(r.gather(), "ReadAnalogInput(ZEPH_AO_READBACK_2)"));
  EXPECT_EQ(r.g.compile_check(), "");
  r.g.clear();
  r.code(r.block("S.AOG", 0));
  // A GAIN of 2.0 multiplies the input before scaling.
  EXPECT_TRUE(has(r.g.code(), "tr1 = REAL_MUL(RC_2_0,RC_4_0);\n"));
}

TEST(PlatformIo, StatusFpgaAndRegisterAccess) {
  io_run r(template_block("STATUS_ZEPH", "S.RST", {{"RATEGRP", rg("160")}, {"RESTART", "TRUE"}}) +
               template_block("ZEPH_FPGA", "S.FPGA", {{"RATEGRP", rg("160")}}) +
               template_block("SPI_RD", "S.RD2",
                              {{"RATEGRP", rg("40")}, {"SPI_DEVICE", "2"}, {"TRIGGER", "TRUE"}, {"BYTES", "2"}}) +
               template_block("SPI_WR", "S.WR4",
                              {{"RATEGRP", rg("40")}, {"SPI_DEVICE", "4"}, {"TRIGGER", "TRUE"}, {"REGISTER", "8"},
                               {"BYTES", "2"}, {"DATA", "3"}}) +
               template_block("MANCAL_AI", "S.CAL", {{"RATEGRP", rg("40")}}),
           true);
  // A constant TRUE restart is refused with exit code 2.
  auto [code, out] = r.code(r.block("S.RST"));
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(has(out, "ERROR: STATUS_ZEPH field RESTART must not be constant TRUE..\n"));
  r.g.clear();
  // The FPGA block writes only init code and adds nothing to the cycle.
  r.code(r.block("S.FPGA"));
  EXPECT_EQ(r.g.code(), "");
  EXPECT_TRUE(has(r.g.file("tmp_init.c"), " Fpga_FROM_Read_FixString((uint8*)&"));
  // In the simulation build the SPI read on device 2 adds nothing to the cycle.
  r.code(r.block("S.RD2"));
  EXPECT_EQ(r.g.code(), "");
  // In the simulation build device 4 gets the trigger logic, not the write.
  r.code(r.block("S.WR4"));
  EXPECT_TRUE(has(r.g.code(), "    ti1=3;\n    ")) << r.g.code();
  EXPECT_FALSE(has(r.g.code(), "Aux_C_Reg_Write"));
  // MANCAL_AI is refused on this platform with exit code 2.
  auto [cal, cal_out] = r.code(r.block("S.CAL"));
  EXPECT_EQ(cal, 2);
  EXPECT_TRUE(has(cal_out, "Error on block: S.CAL.  This block type is not supported on this platform.\n"));
}
