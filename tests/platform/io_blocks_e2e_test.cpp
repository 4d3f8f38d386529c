// Whole runs of a ZEPH application with the product's I/O and system
// blocks on their pins, for the target and the simulation build: the
// generated C compiles, and the texts that depend on the build, the channel
// and the card are the right ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_builder.h"
#include "core/templates.h"
#include "core/value_checks.h"
#include "e2e.h"
#include "gen_fixture.h"
#include "run/corpus.h"
#include "run/edit_support.h"

using e2e::contains;
using gen_test::count_of;
using gen_test::template_block;

namespace {

// Wraps a rate group in quote marks; rg("10") gives the text 10 with a quote mark on each side.
std::string rg(const char* ms) { return std::string("\"") + ms + "\""; }

// The cards and their groups, with the blocks on their pins.
std::string io_platform() {
  // The main card carries the boolean, output, analog and temperature groups, the digital filter,
  // SS_1 and SS_2, and the status and FPGA blocks. The auxiliary card has only its digital filter.
  return template_block("ZEPH", "P.ZEPH", {{"SLOT_1", "P.MAIN"}, {"SLOT_2", "P.AUX"}}) +
         template_block("ZEPH_MAIN", "P.MAIN",
                        {{"ZEPH_B_IN", "P.BIN"}, {"ZEPH_B_OUT", "P.BOUT"}, {"ZEPH_ANALOG", "P.ANA"},
                         {"ZEPH_TEMPERATURE", "P.TEMP"}, {"SS_DIG_FILT", "P.MDF"}, {"SS_1", "P.MPU"},
                         {"SS_2", "P.PWM_S"}, {"STATUS_ZEPH", "P.STAT"}, {"FPGA_STAT", "P.FPGA"}}) +
         template_block("ZEPH_AUX", "P.AUX", {{"SS_DIG_FILT", "P.ADF"}}) +
         template_block("ZEPH_B_IN", "P.BIN", {{"BI_4", "P.PWM_D"}, {"BI_10", "P.BI10"}}) +
         template_block("ZEPH_B_OUT", "P.BOUT",
                        {{"HS_BO_1", "P.BOW"}, {"LS_BO_1", "P.AOPWM"}, {"LS_BO_2", "P.AOFLT"}, {"TRIG_1", "P.TRIG10"},
                         {"TRIG_2", "P.TRIG5"}, {"STATUS_1_RED", "P.LED"}}) +
         template_block("ZEPH_ANALOG", "P.ANA",
                        {{"AI_1", "P.INT1"}, {"AI_2", "P.INT2"}, {"AI_3", "P.AN2"}, {"AI_4", "P.EGO"},
                         {"AI_9", "P.AN8"}, {"AO_2", "P.AO2"}, {"UEGO_2", "P.UEGO"}}) +
         template_block("ZEPH_TEMPERATURE", "P.TEMP", {{"RTD_TC4", "P.RTD"}, {"CJ_ZEPH", "P.CJ"}});
}

std::string io_blocks() {
  // Both interval inputs use group 10, INTERVAL 1000 and RPT 2, which the target test reads back
  // as two filter sizes of 2.
  auto intrvl = [](const char* name) {
    return template_block("AI_INTRVL", name,
                          {{"RATEGRP", rg("10")}, {"INTERVAL", "1000"}, {"FLTR_CO_1", "0.25"}, {"FLTR_CO_2", "0.75"}},
                          {{"RPT", 2}});
  };
  // The same duty cycle, frequency and limits serve both PWM output types, placed on LS_BO_1 and
  // LS_BO_2.
  auto pwm_out = [](const char* type, const char* name) {
    return template_block(type, name,
                          {{"RATEGRP", rg("10")}, {"DUTY_CYCLE", "50.0"}, {"FREQ", "100.0"}, {"MIN_FREQ", "10.0"},
                           {"MAX_FREQ", "2000.0"}});
  };
  // One block for each pin that io_platform names, plus blocks on no pin: the two histograms and
  // the SPI read and write on devices 3 and 4.
  return intrvl("P.INT1") + intrvl("P.INT2") +
         template_block("AN_IN", "P.AN2", {{"RATEGRP", rg("10")}, {"VAL_LO", "0.0"}, {"VAL_HI", "100.0"}}) +
         template_block("AN_IN", "P.AN8",
                        {{"RATEGRP", rg("10")}, {"IN_TYPE", "2"}, {"VAL_LO", "0.0"}, {"VAL_HI", "5.0"}}) +
         template_block("AI_EGO", "P.EGO", {{"RATEGRP", rg("10")}}) +
         template_block("BOOL_IN", "P.BI10", {{"RATEGRP", rg("10")}}) +
         template_block("AI_PWM", "P.PWM_D", {{"RATEGRP", rg("10")}, {"MIN_FREQ", "5.0"}}) +
         template_block("AI_PWM", "P.PWM_S", {{"RATEGRP", rg("10")}, {"MIN_FREQ", "5.0"}}) +
         template_block("AI_MPU_ENG", "P.MPU", {{"RATEGRP", rg("5")}, {"HZ_RPM", "\"RPM\""}, {"MF_ENABLE", "TRUE"}}) +
         template_block("AI_UEGO", "P.UEGO",
                        {{"RATEGRP", rg("10")}, {"RANGE", "FALSE"}, {"SENSR_COLD", "FALSE"}, {"START_CAL", "FALSE"}}) +
         template_block("AI_TEMPERATURE", "P.RTD",
                        {{"RATEGRP", rg("80")}, {"TYPE", "1"}, {"UNITS", "\"C\""}, {"CJ", "25.0"}}) +
         template_block("AI_CJ_ZEPH", "P.CJ", {{"RATEGRP", rg("80")}}) +
         template_block("BO_W_STS", "P.BOW", {{"RATEGRP", rg("10")}, {"IN", "TRUE"}}) +
         pwm_out("AO_PWM", "P.AOPWM") + pwm_out("AO_PWM_FLT", "P.AOFLT") +
         template_block("TRIG_OUT", "P.TRIG10", {{"RATEGRP", rg("10")}, {"DUTY_CYCLE", "50.0"}, {"FREQ", "100.0"}}) +
         template_block("TRIG_OUT", "P.TRIG5", {{"RATEGRP", rg("5")}, {"DUTY_CYCLE", "50.0"}, {"FREQ", "100.0"}}) +
         template_block("BOOL_OUT", "P.LED", {{"RATEGRP", rg("40")}, {"IN", "TRUE"}}) +
         template_block("AO_ZEPH", "P.AO2", {{"RATEGRP", rg("10")}, {"IN", "12.0"}, {"VAL_4", "0.0"}, {"VAL_20", "100.0"}}) +
         template_block("STATUS_ZEPH", "P.STAT", {{"RATEGRP", rg("160")}, {"BI_CFG_2", "TRUE"}}) +
         template_block("ZEPH_FPGA", "P.FPGA", {{"RATEGRP", rg("160")}}) +
         template_block("ZEPH_TEMP_HIST", "S.THIST", {{"RATEGRP", rg("160")}}) +
         template_block("FPGA_RET_HIST", "S.FHIST", {{"RATEGRP", rg("160")}}) +
         template_block("MAIN_SS_DF", "P.MDF", {{"RATEGRP", rg("160")}}) +
         template_block("AUX_SS_DF", "P.ADF", {{"RATEGRP", rg("160")}}) +
         template_block("SPI_RD", "S.RD3",
                        {{"RATEGRP", rg("40")}, {"SPI_DEVICE", "3"}, {"TRIGGER", "TRUE"}, {"REGISTER", "16"},
                         {"BYTES", "2"}}) +
         template_block("SPI_WR", "S.WR4",
                        {{"RATEGRP", rg("40")}, {"SPI_DEVICE", "4"}, {"TRIGGER", "TRUE"}, {"REGISTER", "16"},
                         {"BYTES", "2"}, {"DATA", "7"}});
}

struct run_files {
  int code = -1;
  std::string out, hdr, ram, init, blk;
};

// Writes the platform and the blocks into app.CDR and runs AUTORUN. The generated C is compiled
// only when a simulation run exits with code 1.
run_files run_io(const std::string& blocks, bool sim, const std::string& input) {
  load_template_table();
  e2e::workdir w;
  w.write("app.CDR", app::file(io_platform() + blocks));
  std::vector<std::string> args = {"app", "AUTORUN", "RMS_DATE=2024-01-02 03.04.05"};
  if (sim) args.push_back("SIMULATE");
  auto r = w.run(args, input);
  run_files f{r.code, r.out, w.read("tmp_hdr.h"), w.read("tmp_ram.c"), w.read("tmp_init.c"), w.read("tmp_blk.c")};
  if (sim && r.code == 1) {
    EXPECT_EQ(w.compile_generated(), "");
  }
  return f;
}

// Console answers for the password prompts of a target build; the simulation run gets empty input.
const char* const passwords = "VOL_MTVOL_MT\nGEH_TAGEH_TA\n";

// The text of one group's I/O-gather function.
std::string gather_of(const std::string& blk, const std::string& group) {
  const size_t at = blk.find("void " + group + "_iogather(void)");
  if (at == std::string::npos) return "";
  return blk.substr(at, blk.find("/****", at) - at);
}

}  // namespace

TEST(PlatformIoRun, TargetBuildCodesEveryBlockOnItsChannel) {
  run_files f = run_io(io_blocks(), false, passwords);
  ASSERT_EQ(f.code, 0) << f.out;
  EXPECT_FALSE(contains(f.out, "Unrecognized Block")) << f.out;
  // The interval inputs share one pair of tables.
  EXPECT_EQ(count_of(f.hdr, "extern  const uint8 AiIntrvlChan[2];\n"), 1);
  // AI_1 and AI_2 give channels 0 and 1, and RPT 2 gives each a filter size of 2.
  EXPECT_TRUE(contains(f.ram, "const uint8 AiIntrvlChan[] =\n   {\n   0,\n   1,\n   };\n"));
  EXPECT_TRUE(contains(f.ram, "const uint8 AiIntrvlFiltSize[] =\n   {\n   2,\n   2,\n   };\n"));
  // Each interval block opens with the same tables, a count of 2 and an interval of 1000.
  EXPECT_EQ(count_of(f.init, "   OpenAiInterval((uint8*) AiIntrvlChan, 2, (uint8*)AiIntrvlFiltSize, 1000, &"), 2);
  EXPECT_TRUE(contains(f.init, "   OpenAiEgo(1, Ai_Ego_Data);\n"));
  // The analog inputs: factory calibration on channel 2, none on channel 8.
  EXPECT_TRUE(contains(f.blk, "g_AINCalibrationAIN3_MemoryDefStruct.MODE4_20_Gain"));
  EXPECT_FALSE(contains(f.blk, "g_AINCalibrationAIN9_"));
  // Boolean input 9 reads through the status block's second bank setting.
  const std::string g10 = gather_of(f.blk, "_R10");
  // Either indentation is accepted; BI_10 reads boolean input 9, negated.
  EXPECT_TRUE(contains(g10, "      = !ReadBooleanInput(9);\n") || contains(g10, " = !ReadBooleanInput(9);\n")) << g10;
  // Duty-cycle inputs: discrete on the boolean-input card, speed elsewhere.
  EXPECT_TRUE(contains(g10, "          ReadPwmDutyFreqDiscrete(3,&"));
  EXPECT_TRUE(contains(g10, "          ReadPwmDutyFreqSpeed(1,&"));
  // The trigger status once, in the fastest group with a trigger output.
  EXPECT_EQ(count_of(f.blk, "   UpdateTriggerStatus();\n"), 1);
  // TRIG5 is in group 5, so the one status update lands in _R5's gather.
  EXPECT_TRUE(contains(gather_of(f.blk, "_R5"), "   UpdateTriggerStatus();\n"));
  // The AO_ZEPH block on AO_2 reads back its own output.
  EXPECT_TRUE(contains(g10, "ReadAnalogInput(ZEPH_AO_READBACK_2)"));
  EXPECT_TRUE(contains(f.blk, "   UpdateMainSpeedFilter4("));
  EXPECT_TRUE(contains(f.blk, "   UpdateAuxSpeedFilter2("));
  EXPECT_TRUE(contains(f.blk, "=TempHist[12];\n"));
  // The SPI read on device 3 reads 2 bytes of FPGA register 16 into ti1. The write on device 4
  // sends register 16 to the auxiliary side from an offset within ti1.
  EXPECT_TRUE(contains(f.blk, "    Fpga_Reg_Read((uint16)16 , (uint8*) &ti1, 2);\n"));
  EXPECT_TRUE(contains(f.blk, "=Aux_C_Reg_Write((uint16)16 , (uint8*) (((uint8*)&ti1)+(3)), 2);\n"));
  // The target init fills the part and serial numbers with GetPnSn, and the header defines
  // NUM_SMPL_MAX exactly once.
  EXPECT_TRUE(contains(f.init, "   GetPnSn(ee_part_num, ee_serial_num,"));
  EXPECT_EQ(count_of(f.hdr, "#define NUM_SMPL_MAX 50\n"), 1);
}

TEST(PlatformIoRun, SimulationBuildWritesItsOwnReads) {
  // A simulation build with no console input, since it asks for no password.
  run_files f = run_io(io_blocks(), true, "");
  ASSERT_EQ(f.code, 0) << f.out;
  EXPECT_FALSE(contains(f.out, "Unrecognized Block")) << f.out;
  // AI_EGO on channel 3, the RTD on channel 3 and the cold junction.
  EXPECT_TRUE(contains(f.blk, " = VURE_vmeRdReal(0x11300300);\n"));
  EXPECT_TRUE(contains(f.blk, " = VURE_vmeRdReal(0x11600300)+"));
  EXPECT_TRUE(contains(f.blk, " = VURE_vmeRdReal(0x11600800);\n"));
  // In simulation the part number is copied from a fixed text rather than read by GetPnSn.
  EXPECT_TRUE(contains(f.init, "   strcpy(ee_part_num,\"MirTos\");\n"));
  // The trigger status update, the auxiliary register write and the histogram read all appear only
  // in the target build.
  EXPECT_FALSE(contains(f.blk, "UpdateTriggerStatus"));
  EXPECT_FALSE(contains(f.blk, "Aux_C_Reg_Write"));
  EXPECT_FALSE(contains(f.blk, "=TempHist["));
  // The simulation build writes the PWM outputs raw.
  EXPECT_TRUE(contains(f.blk, "   WriteRawPWMOutput(8, (REAL)"));
}

// Without a ZEPH block no dispatcher claims the product's blocks.
TEST(PlatformIoRun, NotClaimedWithoutThePlatform) {
  load_template_table();
  e2e::workdir w;
  w.skip_compile_check();
  // A lone BOOL_OUT with no ZEPH block; the run must report it as unrecognized and write no status
  // output.
  w.write("app.CDR", app::file(template_block("BOOL_OUT", "S.LED", {{"RATEGRP", rg("40")}, {"IN", "TRUE"}}) +
                               app::add_1));
  auto r = w.run({"app", "AUTORUN", "RMS_DATE=2024-01-02 03.04.05"});
  EXPECT_TRUE(contains(r.out, "Unrecognized Block")) << r.out;
  EXPECT_FALSE(contains(w.read("tmp_blk.c"), "WriteStatusOutput"));
}

namespace {

// An SPI read from a UEGO or RTD device (6 to 8) passes the register by its
// address: a constant register is refused, naming block and field; the
// other devices take it by value.
TEST(IoBlocksRun, SpiReadOfARegisterByAddressNeedsALink) {
  load_template_table();
  // The fixture application holds an SPI_RD and SPI_WR pair, and each pass rewrites only
  // SPI_RD.SPI_DEVICE.
  const run_corpus::fixture fx{std::filesystem::path(FIXTURE_DIR) / "edits/spi_rd_spi_wr", "app"};
  // Device 3 takes its register by value and passes; devices 6 and 8, the ends of the
  // address-taking range, are refused.
  for (const char* device : {"3", "6", "8"}) {
    SCOPED_TRACE(device);
    std::string where;
    // with_value also stores in where the path of the field it changed.
    const std::string text = run_corpus::with_value(e2e::read_file(fx.file()), "SPI_RD.SPI_DEVICE", device, &where);
    e2e::workdir w;
    const e2e::result r = run_corpus::run_as_it_says(w, fx, text);
    if (std::string(device) == "3") {
      EXPECT_EQ(r.code, 0) << r.out;
      continue;
    }
    // Dropping the last path segment leaves the block's name, so a field path B.SPI_DEVICE gives
    // B.
    const std::string block = where.substr(0, where.rfind('.'));
    EXPECT_EQ(r.code, 2) << r.out;
    // The message names the REGISTER field with its constant '16', followed by the shared reason
    // text.
    EXPECT_TRUE(contains(r.out, "\n\nERROR:  " + block + ".REGISTER: '16' " + why_address_taken + "\n\n")) << r.out;
  }
}

}  // namespace
