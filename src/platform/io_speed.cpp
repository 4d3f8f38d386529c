// The speed input of a gear-teeth pickup, the wide-band oxygen sensor, and
// the RTD, thermocouple and cold-junction temperature inputs.
#include <cmath>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "platform/io_blocks.h"

using namespace platform_io;

namespace {

// Stays true until a hardware-mode call of gen_ai_mpu_eng writes the shared runtime declarations.
// It is cleared only outside simulate mode, so in simulate mode the first group of declarations is
// written for each block. reset_platform_io_speed sets it back to true.
bool mpu_first = true;

// Looks at the second character of HZ_RPM's text, not the first. A text shorter than two
// characters counts as not RPM, so the speed is left as read.
bool is_rpm(ust_block* b) {
  const std::string hz_rpm = fv(b, "HZ_RPM");
  return hz_rpm.size() > 1 && hz_rpm[1] == 'R';
}

// The comparison includes the quote marks and accepts either letter case. Any other text,
// including an unquoted F, leaves the output in degrees C.
bool is_fahrenheit(ust_block* b) {
  const std::string units = fv(b, "UNITS");
  return units == "\"F\"" || units == "\"f\"";
}

// The sampling function's start-up for one function type; at an indent of
// eight blanks inside the run-time choice, two otherwise.
struct mpu_args {
  // period is base_tick times the rate-group period, cast to int before it is printed as the tick
  // count of the sampling call.
  int ch, period;
  // Each pointer holds fv's text for a block field and is pasted unchanged into the generated C.
  const char *teeth, *revs, *prob, *samples, *min_spd, *teeth_smpl;
};

// Function type 4 passes 2 as the sixth InitSpeedInput argument and the teeth per cycle as the
// fifth, then sets TEETH_SMPL to 1. For example, NUM_TEETH 60 and REVS_CYCL 2 print (60 * (2 /
// 1)). chosen changes only the indent and the spacing around '*'.
void mpu_init_type4(const mpu_args& a, bool chosen) {
  if (chosen) {
    f_init.print("        InitSpeedInput(%d, %s, %s / %d, %s, (%s * (%s / %d)), 2, %d, FALSE, %s);\n", a.ch, a.teeth,
                 a.revs, 1, a.prob, a.teeth, a.revs, 1, a.period, a.min_spd);
    f_init.print("        %s = 1;\n", a.teeth_smpl);
  } else {
    f_init.print("  InitSpeedInput(%d, %s, %s / %d, %s, (%s*(%s / %d)), 2, %d, FALSE, %s);\n", a.ch, a.teeth, a.revs,
                 1, a.prob, a.teeth, a.revs, 1, a.period, a.min_spd);
    f_init.print("  %s = 1;\n", a.teeth_smpl);
  }
}

}  // namespace

// Call this before a new generation pass so that the first speed block of that pass writes the
// declarations again.
void reset_platform_io_speed() { mpu_first = true; }

// Writes into five outputs. Header and RAM get the declarations, init configures the channel,
// io-gather reads the status and raw speed, and the cyclic code works on those copies. Generation
// stops through coder_exit(2) on function type 2, on an unknown type, on a rate slower than 20 ms,
// or when misfire is used outside the 5 ms group.
void gen_ai_mpu_eng(ust_block* b) {
  const int ch = b->channel_number();
  const char* c = b->cname.c_str();
  const bool rpm = is_rpm(b);
  // 1. Declarations.
  if (simulate_mode || mpu_first) {
    for (const char* line :
         {"extern int InitSpeedInput(short, int, int, int, int, int, int, int, int);\n", "extern int IsSpeedNew(int);\n",
          "extern REAL ReadSpeedInput(int);\n", "extern REAL ReadDerivativeInput(int);\n",
          "extern void UpdateTPUCount(int, int);\n"})
      f_hdr.put(line);
  }
  // These declarations exist only on hardware. Clearing mpu_first here keeps both groups from
  // being written again for later blocks.
  if (!simulate_mode && mpu_first) {
    for (const char* line :
         {"extern void AdaptiveAlgorythmUpdate(int,REAL);\n",
          "extern void TriggerMisfireActivation(uint16 TeethPerCycle, uint16 CylCount, float TPUTimerFreq, uint8 "
          "Is24BitPeriod, uint8 channel);\n",
          "extern void TriggerMisfireDeActivation(uint8 channel);\n", "#define SS_SPEED_NEW 1\n",
          "#define SS_SPEED_OLD 0\n", "#define SS_SPEED_ERROR -1\n", "#define SS_SPEED_NEW_ERROR -2\n",
          "#define NUM_SMPL_MAX 50\n"})
      f_hdr.put(line);
    mpu_first = false;
  }
  // 2.
  const char* samples = fv(b, "SAMPLES");
  // Each block gets its own <cname>_Samples. Init loads it from SAMPLES, and the misfire gate in
  // io-gather tests it.
  f_hdr.print("extern int %s_Samples;\n", c);
  f_ram.print("int %s_Samples;\n", c);
  f_init.print("\n  /* config speed input channel (%d)*/\n", ch);
  // INIT_FUNC receives FUNC_TYPE's text at init. The tunable adaptive test in step 10 compares
  // INIT_FUNC with 5.
  f_init.print("  %s=%s;\n", fv(b, "INIT_FUNC"), fv(b, "FUNC_TYPE"));
  f_init.print("  %s_Samples=%s;\n", c, samples);

  // 3. The sampling function: chosen at run time when FUNC_TYPE is tunable.
  const mpu_args a{ch,
                   static_cast<int>(base_tick) * rate_group_table[block_rg(b)].period,
                   fv(b, "NUM_TEETH"),
                   fv(b, "REVS_CYCL"),
                   fv(b, "PROB_TYPE"),
                   samples,
                   fv(b, "MIN_SPD_SP"),
                   fv(b, "TEETH_SMPL")};
  // FUNC_TYPE counts as tunable when the field exists and the flag bit of value 2 is set. The type
  // is then picked by the generated init at run time. Otherwise rc_value's number, truncated to
  // int, selects one branch here.
  ust_fld* func = find_block_field(b, "FUNC_TYPE");
  const char* ft = fv(b, "FUNC_TYPE");
  const bool func_tunable = func && (func->flags & 2);
  const int func_type = static_cast<int>(rc_value(ft));
  // The run-time chain covers types 1, 3, 4 and 5, and anything else falls to type 4. A tunable
  // value of 2 therefore runs as type 4, while a constant 2 stops the coder below.
  if (func_tunable) {
    f_init.print("     if(%s == 1) {\n", ft);
    // Type 1 fixes both sample arguments at 16 and divides the teeth per cycle by 16. With 60
    // teeth and 2 revolutions this prints (60*(2 / 1)) / 16 for TEETH_SMPL.
    f_init.print("        InitSpeedInput(%d, %s, %s / %d, %s, 16, 16, %d, FALSE, %s);\n", ch, a.teeth, a.revs, 1, a.prob,
                 a.period, a.min_spd);
    f_init.print("         %s = (%s*(%s / %d)) / 16;\n", a.teeth_smpl, a.teeth, a.revs, 1);
    f_init.print("        }\n");
    f_init.print("     else if (%s == 3) {\n", ft);
    // Type 3 passes SAMPLES as both sample arguments, and TEETH_SMPL is the teeth per cycle
    // divided by SAMPLES.
    f_init.print("        InitSpeedInput(%d, %s, %s / %d, %s, %s, %s, %d, FALSE, %s);\n", ch, a.teeth, a.revs, 1, a.prob,
                 samples, samples, a.period, a.min_spd);
    f_init.print("        %s = (%s*(%s / %d)) / %s;\n", a.teeth_smpl, a.teeth, a.revs, 1, samples);
    f_init.print("        }\n");
    f_init.print("     else if(%s == 4) {\n", ft);
    mpu_init_type4(a, true);
    f_init.print("        }\n");
    f_init.print("     else if(%s == 5) {\n", ft);
    // Type 5 passes SAMPLES and then 1, with TRUE in place of FALSE. Its TEETH_SMPL is worked out
    // as in type 3.
    f_init.print("        InitSpeedInput(%d, %s, %s / %d, %s, %s, 1, %d, TRUE, %s);\n", ch, a.teeth, a.revs, 1, a.prob,
                 samples, a.period, a.min_spd);
    f_init.print("        %s = (%s*(%s / %d)) / %s;\n", a.teeth_smpl, a.teeth, a.revs, 1, samples);
    f_init.print("        }\n");
    f_init.print("     else {//default to type 4 \n");
    mpu_init_type4(a, true);
    f_init.print("        }\n");
  } else if (func_type == 1) {
    f_init.print("  InitSpeedInput(%d, %s, %s / %d, %s, 16, 16, %d, FALSE,%s);\n", ch, a.teeth, a.revs, 1, a.prob,
                 a.period, a.min_spd);
    f_init.print("  %s = (%s*(%s / %d)) / 16;\n", a.teeth_smpl, a.teeth, a.revs, 1);
  } else if (func_type == 2) {
    // A constant type 2 ends generation with exit code 2.
    con("\n\nERROR in block %s: Function type 2 is not supported.\n", b->name.c_str());
    coder_exit(2);
  } else if (func_type == 3) {
    f_init.print("  InitSpeedInput(%d, %s, %s / %d, %s, %s, %s, %d, FALSE, %s);\n", ch, a.teeth, a.revs, 1, a.prob,
                 samples, samples, a.period, a.min_spd);
    f_init.print("  %s = (%s*(%s / %d)) / %s;\n", a.teeth_smpl, a.teeth, a.revs, 1, samples);
  } else if (func_type == 4) {
    mpu_init_type4(a, false);
  } else if (func_type == 5) {
    f_init.print("  InitSpeedInput(%d, %s, %s / %d, %s, %s, 1, %d, TRUE, %s);\n", ch, a.teeth, a.revs, 1, a.prob, samples,
                 a.period, a.min_spd);
    f_init.print("  %s = (%s*(%s / %d)) / %s;\n", a.teeth_smpl, a.teeth, a.revs, 1, samples);
  } else {
    // A constant type outside 1 to 5 also ends generation.
    con("ERROR: Invalid Function Type \n");
    coder_exit(2);
  }

  // 4.
  const char* teeth_out = fv(b, "TEETH_OUT");
  // MIN_SPEED starts TRUE, so after power-up the block is in its stopped state.
  const char* min_speed = fv(b, "MIN_SPEED");
  f_init.print("  // Generate the MPU initialization code \n");
  // TEETH_OUT gets NUM_TEETH at init, and the RPM scaling divides by it.
  f_init.print("  %s = %s; //TEETH_OUT\n", teeth_out, a.teeth);
  f_init.print("\n");
  f_init.print("  %s = TRUE; \n", min_speed);
  f_init.print("\n");

  // 5.
  const enable_kind en = enable_of(b, true);
  // An off block keeps the declarations and init already written but gets no io-gather or cyclic
  // code.
  if (en == enable_kind::off) return;
  const char* enable = fv(b, "B_ENABLE");
  // A varying enable wraps both the cyclic and the io-gather code. Step 13 closes both wrappers.
  if (en == enable_kind::varies) {
    f_code->print("if (%s == TRUE)  {\n", enable);
    f_iogather.print("if (%s == TRUE)  {\n", enable);
  }

  // 6.
  const char* rawint = fv(b, "RAWINT");
  const char* raw = fv(b, "RAW");
  // The status is read on each pass. The speed is read only when it is new, so RAW otherwise keeps
  // the previous value.
  f_iogather.print("  %s = IsSpeedNew(%d);\n", rawint, ch);
  f_iogather.print("  if (%s == SS_SPEED_NEW)\n", rawint);
  f_iogather.print("     %s = ReadSpeedInput(%d);\n", raw, ch);

  // 7. The speed. The first speed above the minimum after a stop is
  // dropped; a speed below the minimum reads 0 and sets MIN_SPEED.
  out_file& f = *f_code;
  const char* out = fv(b, "AI_MPU");
  const char* mon = fv(b, "AI_MPU_MON");
  const char* deriv = fv(b, "DERIV");
  const char* new_sample = fv(b, "NEW_SAMPLE");
  const char* min_spd = a.min_spd;
  f.print("  // %s IsSpeedNew() was input during I/O Gathering \n", rawint);
  f.print("  // %s ReadSpeedInput() was input during I/O Gathering \n", raw);
  f.print("  if (%s == SS_SPEED_OLD) {\n", rawint);
  f.print("     %s = FALSE; \n", new_sample);
  f.print("     }\n");
  f.print("  else if (%s == SS_SPEED_NEW) { // New speed recieved\n", rawint);
  f.print("     %s = TRUE; \n", new_sample);
  // RPM scaling multiplies by 60 / TEETH_OUT. A RAW of 120 stays 120 with TEETH_OUT 60 and becomes
  // 240 with TEETH_OUT 30.
  if (rpm) f.print("     %s = REAL_MUL(%s,REAL_DIV(%s,REAL_FLOAT(%s)));\n", raw, raw, rc(60.0), teeth_out);
  // The printed factor is 1, so this line leaves RAW unchanged in the generated code.
  f.print("     %s = REAL_MUL(%s, REAL_FLOAT(%d));   //If useing CAM speed sensor mult by 2\n", raw, raw, 1);
  f.print("     %s = %s;// AI_MPU_MON = RAW\n", mon, raw);
  // Once MIN_SPEED has been cleared here, the next new sample goes through the else branch to the
  // output.
  f.print("     if ((%s == TRUE) && (%s>REAL_FLOAT(%s))) { //first new speed value is invalid\n", min_speed, raw, min_spd);
  f.print("        %s = FALSE; \n", min_speed);
  f.print("        %s = 0;\n", out);
  f.print("        }\n");
  f.print("     else\n");
  f.print("        {\n");
  f.print("        %s = %s;\n", out, raw);
  // With MIN_SPD_SP 100, a RAW of 80 gives output 0 and sets MIN_SPEED. A following 150 is dropped
  // and clears MIN_SPEED, and a 160 after that is passed out.
  f.print("        if(%s<REAL_FLOAT(%s)) {\n", out, min_spd);
  f.print("           %s = TRUE;\n", min_speed);
  f.print("           %s = 0;\n", out);
  f.print("           }\n");
  f.print("        }\n");
  f.print("     }\n");
  // Both error statuses zero the monitor, the output and the derivative. Only SS_SPEED_NEW_ERROR
  // together with CREEP_ACTV TRUE sets CREEP.
  f.print("  else  { //Error Case\n");
  f.print("     %s = 0; // AI_MPU_MON\n", mon);
  f.print("     %s = 0; \n", out);
  f.print("     %s = 0; \n", deriv);
  f.print("     %s = TRUE; \n", min_speed);
  f.print("     if((%s == SS_SPEED_NEW_ERROR) && (%s == TRUE)) // CREEP Detect\n", rawint, fv(b, "CREEP_ACTV"));
  f.print("        %s = TRUE;\n", fv(b, "CREEP"));
  f.print("     }\n");

  // 8.
  const double dt = block_dt(b);
  // dt is in seconds. The 1e-9 margin lets a period of exactly 0.02 pass despite floating-point
  // rounding.
  if (dt > 0.02 + 1e-9) {
    con("\n\n");
    con("ERROR: AI_MPU_ENG block %s must be placed in the 20mS rate group or faster\n", b->name.c_str());
    con("\n\n");
    coder_exit(2);
  }

  // 9. The derivative.
  f.print("  if(%s) {// if NEW_SAMPLE\n", new_sample);
  f.print("     %s = ReadDerivativeInput(%d);\n", deriv, ch);
  // The derivative gets the same 60 / TEETH_OUT scaling as the speed.
  if (rpm) f.print("     %s = REAL_MUL(%s,REAL_DIV(%s,REAL_FLOAT(%s)));\n", deriv, deriv, rc(60.0), teeth_out);

  // 10. The adaptive bias of function type 5.
  if (!simulate_mode && (func_tunable || func_type == 5)) {
    if (func_tunable)
      f.print("     if((%s == FALSE)&&(%s == TRUE)&&(%s == 5))\n", min_speed, fv(b, "ADPT_EN"), fv(b, "INIT_FUNC"));
    else
      f.print("     if((%s == FALSE)&&(%s == TRUE))\n", min_speed, fv(b, "ADPT_EN"));
    f.print("        AdaptiveAlgorythmUpdate(%d,%s);\n", ch, fv(b, "ADPT_GAIN"));
  }

  // 11. Creep: one capture per tooth while the engine creeps below the
  // minimum speed, back to TEETH_SMPL teeth when creep ends.
  if (linked(b, "CREEP_EN")) {
    const char* actv = fv(b, "CREEP_ACTV");
    const char* creep_en = fv(b, "CREEP_EN");
    const char* latch = fv(b, "CRP_LTCH");
    f.print("     if(%s == TRUE) // CREEP Detect\n", actv);
    f.print("        %s = TRUE;\n", fv(b, "CREEP"));
    f.print("     }\n");
    // Creep ends when MIN_SPEED has been cleared or CREEP_EN falls. The capture count goes back to
    // TEETH_SMPL teeth.
    f.print("  if((%s == TRUE) && ((%s == FALSE)||(%s == FALSE))) { // CREEP disable\n", actv, min_speed, creep_en);
    f.print("     %s = FALSE;\n", actv);
    f.print("     //change TPU to trigger every %s tooth\n", a.teeth_smpl);
    f.print("     UpdateTPUCount(%s, %d);\n", a.teeth_smpl, ch);
    f.print("     }\n");
    f.print("  else if(%s == TRUE) { // CREEP enable\n", creep_en);
    // The latch makes the switch to one tooth per capture happen once for each rise of CREEP_EN,
    // and only while MIN_SPEED is TRUE. It is released through the else branch once CREEP_EN is
    // FALSE and creep is not active.
    f.print("     if(%s == FALSE){ // CREEP Latch\n", latch);
    f.print("        %s = TRUE;\n", latch);
    f.print("        if(%s == TRUE){ // MIN_SPEED\n", min_speed);
    f.print("           //change TPU to trigger every tooth\n");
    f.print("           UpdateTPUCount(1, %d);\n", ch);
    f.print("           %s = TRUE;\n", actv);
    f.print("           }\n");
    f.print("        }\n");
    f.print("     }\n");
    f.print("  else {\n");
    f.print("     %s = FALSE; // Reset Latch\n", latch);
    f.print("     }\n");
    // CREEP stays set until CREEP_RST is TRUE while CREEP_EN is FALSE.
    f.print("  if((%s == TRUE) && (%s == FALSE)) { // CREEP reset\n", fv(b, "CREEP_RST"), creep_en);
    f.print("     %s = FALSE;\n", fv(b, "CREEP"));
    f.print("     }\n");
  } else {
    // Without creep linked, this line only closes the NEW_SAMPLE block.
    f.print("     }\n");
  }

  // 12. Misfire detection, only in the 5 ms group.
  const char* mf = fv(b, "MF_ENABLE");
  // Misfire applies when MF_ENABLE is linked or is constant true. The period must then equal 0.005
  // s within 1e-9.
  if (linked(b, "MF_ENABLE") || is_true_text(mf)) {
    if (std::fabs(dt - 0.005) > 1e-9) {
      con("\n\n");
      con("ERROR: AI_MPU_ENG block %s must be placed in the 5mS rate group\n", b->name.c_str());
      con("       if misfire will be used.\n");
      con("\n\n");
      coder_exit(2);
    }
    // These prototypes are printed for each misfire block. Repeated extern declarations are legal
    // C.
    f_hdr.print("extern void MisfireInit(uint16 TeethPerCycle, uint16 CylCount, float TPUTimerFreq, uint8 "
                "Is24BitPeriod, uint8 channel);\n");
    f_hdr.print("extern uint8 MisfireUpdate(float* MisfirePtr, float* SpeedPtr, float* SpdDeltaPtr, uint8 "
                "MisfireEnable, uint8 BEnable, uint8 channel);\n");
    f.print("  if (%s == TRUE)\n", mf);
    f.print("  {\n");
    // The teeth per cycle, teeth * revs, go in the TeethPerCycle position and SAMPLES goes in the
    // CylCount position. In simulate mode the braces are left empty.
    if (!simulate_mode) f.print("     TriggerMisfireActivation(%s * %s, %s, TCR1, TRUE, %d);\n", a.teeth, a.revs, samples, ch);
    f.print("  }\n");
    f.print("  else\n");
    f.print("  {\n");
    f.print("     TriggerMisfireDeActivation(%d);\n", ch);
    f.print("  }\n");
    f_init.print("  %s_Samples=%s;\n", c, samples);
    const char* misfire = fv(b, "MISFIRE");
    // MisfireUpdate runs when <cname>_Samples is even and between 4 and 20, MF_ENABLE is TRUE, and
    // the monitor is above MIN_SPD_SP. A value of 6 passes; 5 and 22 do not. "%%" prints a single
    // '%'.
    f_iogather.print("   if (( %s_Samples %% 2 == 0) && ( %s_Samples > 3) && ( %s_Samples < 21) && (%s == TRUE) && "
                     "(REAL_GTR(%s, %s)))\n",
                     c, c, c, mf, mon, min_spd);
    f_iogather.print("      MisfireUpdate(&%s, (float *) NULL, (float *) NULL, %s, %s, %d);\n", misfire, mf, enable, ch);
    f_iogather.print("   else\n");
    f_iogather.print("   {\n");
    f_iogather.print("      //MisfireUpdate(&%s, (float *) NULL, (float *) NULL, FALSE, %s, %d);\n", misfire, enable, ch);
    // When the gate fails, MISFIRE is set to RC_0_0 instead of being updated.
    f_iogather.print("      %s = %s;\n", misfire, "RC_0_0");
    f_iogather.print("   }\n");
  }

  // 13.
  if (en == enable_kind::varies) {
    f.print("}\n");
    f_iogather.print("}\n");
  }
  f.print("\n\n");
}

// The runtime numbering starts at 1, so channel 0 uses the LSU1 signal names. An off block returns
// before SNSR_TYPE is checked.
void gen_ai_uego(ust_block* b) {
  const int n = b->channel_number() + 1;
  const enable_kind en = enable_of(b, true);
  if (en == enable_kind::off) return;
  const char* enable = fv(b, "B_ENABLE");
  if (en == enable_kind::varies) f_code->print("if (%s == TRUE)  {\n", enable);
  const char* type = fv(b, "SNSR_TYPE");
  // A linked type, or any constant other than 2, ends generation with exit code 2.
  if (linked(b, "SNSR_TYPE") || rc_value(type) != 2.0) {
    con("Error on block: %s.  Only Uego Sensor LSU 4.9 is supported, SNSR_TYPE must be a constant 2.\n",
        b->name.c_str());
    coder_exit(2);
  }
  // OpenUEGO receives SNSR_TYPE's text, which the check above has confined to a constant 2.
  f_init.print("   OpenUEGO(%d, %s);\n", n, type);
  // io-gather gets its own wrapper, separate from the cyclic one, so the UpdateUEGO call is
  // skipped too while the block is disabled.
  if (en == enable_kind::varies) {
    f_iogather.print("   if (%s == TRUE)\n", enable);
    f_iogather.print("   {\n");
  }
  // The pump-current and Nernst-cell voltages of the sensor.
  for (const char* v : {"UA", "UR"}) {
    const std::string tmp = std::string(v) + "_TMP";
    if (simulate_mode) {
      f_init.print("   InitAnalogInput(ZEPH_LSU%d_%s);\n\n", n, v);
      f_code->print("%s = AninRawToEngUnitsZEPH(ReadAnalogInput(ZEPH_LSU%d_%s), 0, 5, VOLTAGE_0_5,0);\n",
                    fv(b, tmp.c_str()), n, v);
    } else {
      f_init.print("   InitAnalogInput(ZEPH_LSU%d_%s,VOLTAGE_0_5);\n\n", n, v);
      f_code->print("%s = AninRawToEngUnits(ReadAnalogInput(ZEPH_LSU%d_%s), 0, 5, VOLTAGE_0_5,0);\n",
                    fv(b, tmp.c_str()), n, v);
    }
  }
  // UpdateUEGO takes the two voltages, the calibration and cold flags, and the range, and writes
  // its results through the pointers. FLT_NUM, VERSION and IC_NUM are cast to int32 pointers, and
  // CAL_IN_PRG to a uint8 pointer.
  f_iogather.print("      UpdateUEGO(%d, %s, %s, %s, %s, &%s, &%s, &%s, (uint8 *) &%s, (int32 *) &%s, (int32 *) &%s, "
                   "(int32 *) &%s, &%s, &%s, %s);\n",
                   n, fv(b, "SENSR_COLD"), fv(b, "START_CAL"), fv(b, "UA_TMP"), fv(b, "UR_TMP"), fv(b, "AMP_OFFSET"),
                   fv(b, "RI_OFFSET"), fv(b, "RI_GAIN"), fv(b, "CAL_IN_PRG"), fv(b, "FLT_NUM"), fv(b, "VERSION"),
                   fv(b, "IC_NUM"), fv(b, "UA_VOLTS"), fv(b, "UR_VOLTS"), fv(b, "RANGE"));
  // The io-gather wrapper and the cyclic wrapper are closed separately, each in the output where
  // it was opened.
  if (en == enable_kind::varies) {
    f_iogather.print("   }\n");
    f_code->print("}\n");
  }
}

void gen_ai_temperature(ust_block* b) {
  // A constant B_ENABLE other than TRUE switches the block off.
  const enable_kind en = enable_of(b, false);
  if (en == enable_kind::off) return;
  const int ch = b->channel_number();
  if (en == enable_kind::varies) f_code->print("if (%s == TRUE)  {\n", fv(b, "B_ENABLE"));
  const char* cj = fv(b, "CJ");
  const char* type = fv(b, "TYPE");
  const char* type_tmp = fv(b, "TYPE_TMP");
  if (simulate_mode) {
    // %8lX prints the address in hex, so channel 2 reads from 0x11600200. CJ is added to the value
    // read.
    f_iogather.print("           %s = VURE_vmeRdReal(0x%8lX)+%s;\n", fv(b, "TEMPERATURE"),
                     0x11600000UL + 256UL * static_cast<unsigned long>(ch), cj);
  } else {
    // The channel is opened once all groups have run; a type outside the
    // runtime's range opens it as a J thermocouple.
    out_file& f = *f_code;
    // The per-channel flag starts at 0. The open block below sets it, so OpenTemp is called once
    // per channel.
    f_hdr.print("   uint8 TempOpen_%d;\n", ch);
    f_ram.print("   uint8 TempOpen_%d=0;\n", ch);
    f.print("   if ((AllRgExecutedwMMM == TRUE)&&(TempOpen_%d==FALSE))\n", ch);
    f.print("   {\n");
    f.print("      if ((%s>=PT100)&&(%s<=TC_TYPE_K))\n", type, type);
    f.print("      {\n");
    f.print("         %s=%s;\n", type_tmp, type);
    f.print("      }\n");
    f.print("      else\n");
    f.print("      {\n");
    f.print("         %s=TC_TYPE_J;\n", type_tmp);
    f.print("      }\n");
    f.print("      OpenTemp(%d,%s);\n", ch, type_tmp);
    f.print("      TempOpen_%d=TRUE;\n", ch);
    f.print("   }\n");
    // RAW is read in io-gather on every pass, including before the channel is opened.
    f_iogather.print("   %s=ReadAnalogInput(%d+ZEPH_TC_RTD_INPUT_1);\n", fv(b, "RAW"), ch);

    const bool fahrenheit = is_fahrenheit(b);
    // Clearing TempUpdate[ch] means that each update flagged by the runtime is converted once.
    f.print("   if ((TempOpen_%d)&&(TempUpdate[%d]==1))\n", ch, ch);
    f.print("   {\n");
    f.print("      TempUpdate[%d]=0;\n", ch);
    f.print("      ti1 = %s;\n", type_tmp);
    // The cold junction in degrees C, limited to -40 .. 85.
    if (fahrenheit)
      f.print("         tr1 = REAL_DIV(REAL_SUB(%s, %s), %s);\n", cj, rc(32.0), rc(1.8));
    else
      f.print("         tr1 = %s;\n\n", cj);
    // For example, a cold junction of 90 °C is passed on as 85.
    f.print("         if (REAL_GTR(tr1, %s))   /* limit CJ to -40 and +85 degrees C */\n", rc(85.0));
    f.print("            tr1 = %s;\n", rc(85.0));
    f.print("         else if (REAL_LES(tr1, %s))\n", rc(-40.0));
    f.print("            tr1 = %s;\n\n", rc(-40.0));
    // tr1 is reused: from this point it holds the temperature returned by ReadTempInput rather
    // than the cold junction.
    f.print("         tr1=ReadTempInput(%s,%s,tr1,%d);\n", fv(b, "RAW"), type_tmp, ch);
    // Until the input has read well twice it shows the sensor's maximum.
    f.print("      if ((%s>=PT100)&&(%s<=PT1000)&&(TempGoodCount[%d]<2))\n", type_tmp, type_tmp, ch);
    f.print("      {\n");
    f.print("         tr1=RTD_MAX_TEMP;\n");
    f.print("      }\n");
    f.print("      else if ((%s==TC_TYPE_J)&&(TempGoodCount[%d]<2))\n", type_tmp, ch);
    f.print("      {\n");
    f.print("         tr1=MAX_J_TEMP;\n");
    f.print("      }\n");
    f.print("      else if ((%s==TC_TYPE_K)&&(TempGoodCount[%d]<2))\n", type_tmp, ch);
    f.print("      {\n");
    f.print("         tr1=MAX_K_TEMP;\n");
    f.print("      }\n");
    // Fahrenheit output is 32 + 1.8 × tr1, so 100 °C reads as 212.
    if (fahrenheit) {
      f.print("      %s = REAL_ADD(%s,\n", fv(b, "TEMPERATURE"), rc(32.0));
      f.print("         REAL_MUL(%s,tr1));\n", rc(1.8));
    } else {
      f.print("      %s = tr1;\n", fv(b, "TEMPERATURE"));
    }
    f.print("   }\n");
  }
  if (en == enable_kind::varies) f_code->print(" }\n");
}

void gen_ai_cj_zeph(ust_block* b) {
  const enable_kind en = enable_of(b, false);
  if (en == enable_kind::off) return;
  const int ch = b->channel_number();
  if (en == enable_kind::varies) f_code->print("if (%s == TRUE)  {\n", fv(b, "B_ENABLE"));
  const char* t = fv(b, "CJ_TEMPERATURE");
  if (simulate_mode) {
    // The cold-junction register sits 8 channel slots past the temperature ones, so channel 0
    // reads 0x11600800.
    f_iogather.print("           %s = VURE_vmeRdReal(0x%8lX);\n", t,
                     0x11600000UL + 256UL * static_cast<unsigned long>(ch + 8));
  } else {
    // The sensor voltage RAW x 5 / 4095 gives (voltage - 0.509) / 0.00645 degrees C.
    const char* raw = fv(b, "RAW");
    f_iogather.print("   %s=ReadAnalogInput(ZEPH_LOCALCOLDJCT);\n", raw);
    f_code->print("tr1 = REAL_DIV(\n");
    f_code->print("      REAL_MUL(%s,%s),%s);\n", rc(5.0), raw, rc(4095.0));
    f_code->print("%s =  REAL_DIV(REAL_SUB(tr1,%s),%s);\n", t, rc(0.509), rc(0.00645));
    // The Fahrenheit conversion overwrites CJ_TEMPERATURE in place after the Celsius value has
    // been stored.
    if (is_fahrenheit(b)) {
      f_code->print("%s = REAL_ADD(%s,\n", t, rc(32.0));
      f_code->print("     REAL_MUL(%s,%s));\n", rc(1.8), t);
    }
  }
  if (en == enable_kind::varies) f_code->print("  }\n");
}
