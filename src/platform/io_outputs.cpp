// The outputs of the ZEPH product: trigger and PWM outputs, boolean
// outputs with and without fault status, and the 4-20 mA output. The block
// code computes the value; the write to the hardware goes into the group's
// I/O-gather function.
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "platform/cards.h"
#include "platform/io_blocks.h"

using namespace platform_io;

namespace {

// Set by the first trigger output in the group trig_out_max_rg and cleared only by
// reset_platform_io_outputs, so UpdateTriggerStatus appears once per run.
bool trigger_status_written = false;

// The enable of the trigger and PWM outputs: "if (%s == TRUE)" and "{".
bool open_enable(ust_block* b, enable_kind en) {
  // Returns false for a switched-off block so the caller writes nothing further; for varies it
  // opens a brace that the caller must close with "}" when en is varies.
  if (en == enable_kind::off) return false;
  if (en == enable_kind::varies) {
    f_code->print("if (%s == TRUE)\n", fv(b, "B_ENABLE"));
    f_code->print("{\n");
  }
  return true;
}

// Duty cycle into tr1 and frequency into tr2, held within their limits,
// the duty cycle 0 on shutdown; both shown on the display outputs.
void limit_duty_and_frequency(ust_block* b) {
  // tr1, tr2 and tr3 are temporaries of the generated code; tr3 holds the lower and then the upper
  // duty limit.
  out_file& f = *f_code;
  f.print("tr1 = %s;   /* DUTY_CYCLE */\n", fv(b, "DUTY_CYCLE"));
  f.print("tr2 = %s;   /* FREQ */\n\n", fv(b, "FREQ"));

  f.print("/* Min duty cycle is the greater of MIN_DC or 0.0 */\n");
  // Example: MIN_DC -5, MAX_DC 120 and DUTY_CYCLE 130 give limits 0 and 100, so tr1 ends at 100.
  f.print("if (%s > %s)\n", fv(b, "MIN_DC"), rc(0.0));
  f.print("{\n");
  f.print("   tr3 = %s;\n", fv(b, "MIN_DC"));
  f.print("}\n");
  f.print("else\n");
  f.print("{\n");
  f.print("   tr3 = %s;\n", rc(0.0));
  f.print("}\n\n");
  f.print("if (tr1 < tr3)\n");
  f.print("{\n");
  f.print("   tr1 = tr3;\n");
  f.print("}\n\n");

  f.print("/* Max duty cycle is the lesser of MAX_DC or 100.0 */\n");
  f.print("if (%s < %s)\n", fv(b, "MAX_DC"), rc(100.0));
  f.print("{\n");
  f.print("   tr3 = %s;\n", fv(b, "MAX_DC"));
  f.print("}\n");
  f.print("else\n");
  f.print("{\n");
  f.print("   tr3 = %s;\n", rc(100.0));
  f.print("}\n\n");
  f.print("if (tr1 > tr3)\n");
  f.print("{\n");
  f.print("   tr1 = tr3;\n");
  f.print("}\n\n");

  f.print("/* Limit frequency between MIN_FREQ and MAX_FREQ */\n");
  // The tests read FREQ itself and MIN_FREQ is checked first; FREQ 5 with MIN_FREQ 10 and MAX_FREQ
  // 1000 gives tr2 = 10.
  f.print("if (%s < %s)\n", fv(b, "FREQ"), fv(b, "MIN_FREQ"));
  f.print("{\n");
  f.print("   tr2 = %s;\n", fv(b, "MIN_FREQ"));
  f.print("}\n");
  f.print("else if (%s > %s)\n", fv(b, "FREQ"), fv(b, "MAX_FREQ"));
  f.print("{\n");
  f.print("   tr2 = %s;\n", fv(b, "MAX_FREQ"));
  f.print("}\n\n");

  const char* sd = fv(b, "SD");
  // A linked SD is tested at run time; a constant that reads true forces 0 unconditionally; any
  // other constant adds nothing.
  if (linked(b, "SD")) {
    f.print("/* Handle Shutdown Input */\n");
    f.print("if (%s == TRUE)\n", sd);
    f.print("{\n");
    f.print("   tr1 = %s;\n", rc(0.0));
    f.print("}\n");
  } else if (is_true_text(sd)) {
    f.print("/* Shutdown Input = TRUE */\n");
    f.print("tr1 = %s;\n", rc(0.0));
  }
  // The displays carry the limited values, which the trigger write and the PWM fault test read
  // later.
  f.print("%s = tr1;   /* Duty Cycle */\n", fv(b, "DC_DISPLAY"));
  f.print("%s = tr2;   /* Frequency */\n\n", fv(b, "FREQ_DISP"));
}

void pwm_output(ust_block* b, bool with_faults) {
  const int ch = b->channel_number();
  const char* c = b->cname.c_str();
  f_init.print("   /* Initialize the PWM output channel (%d) */\n", ch);
  // The channel is initialised on target even when the block then turns out to be switched off.
  if (!simulate_mode) f_init.print("   InitDOPwmOutput(%d);\n\n", ch);
  const enable_kind en = enable_of(b, true);
  if (!open_enable(b, en)) return;
  limit_duty_and_frequency(b);

  // Six per-block state variables, named after cname and starting at 0, carry the clock divider
  // and last frequency, duty and counts between cycles through the pointers passed below.
  f_hdr.print("extern int %s_PwmClkDiv;\n", c);
  f_hdr.print("extern REAL %s_PwmLastFreq;\n", c);
  f_hdr.print("extern int %s_PwmLastFreqCnt;\n", c);
  f_hdr.print("extern REAL %s_PwmLastDuty;\n", c);
  f_hdr.print("extern int %s_PwmLastDutyCnt;\n", c);
  f_hdr.print("extern int %s_PwmLastDiv;\n", c);
  f_ram.print("int %s_PwmClkDiv=0;\n", c);
  f_ram.print("REAL %s_PwmLastFreq=0;\n", c);
  f_ram.print("int %s_PwmLastFreqCnt=0;\n", c);
  f_ram.print("REAL %s_PwmLastDuty=0;\n", c);
  f_ram.print("int %s_PwmLastDutyCnt=0;\n", c);
  f_ram.print("int %s_PwmLastDiv=0;\n", c);

  const char* dc = fv(b, "DC_COUNT");
  const char* fc = fv(b, "FREQ_COUNT");
  // In simulation only the duty and frequency counts are produced.
  if (simulate_mode)
    f_code->print("PwmEngUnitsToRaw(tr1, tr2, &(%s), &(%s));\n", dc, fc);
  else
    f_code->print("PwmEngUnitsToRaw(tr1, tr2, &(%s), &(%s),&%s_PwmClkDiv,&%s_PwmLastFreq,&%s_PwmLastDuty);\n", dc, fc,
                  c, c, c);
  f_code->print("/* %s DUTY_CYCLE and %s FREQ are output during I/O scattering */\n", dc, fc);

  out_file& g = f_iogather;
  if (simulate_mode) {
    g.print("   WriteRawPWMOutput(%d, (REAL)%s, (REAL)%s);\n", ch, dc, fc);
  } else if (!with_faults) {
    // Without fault status the trailing three arguments are 0.
    g.print("   WriteRawPWMOutput(%d, %s, %s,%s_PwmClkDiv,&%s_PwmLastFreqCnt,&%s_PwmLastDutyCnt,&%s_PwmLastDiv,0,0,0);\n",
            ch, dc, fc, c, c, c, c);
  } else {
    // The fault status is read with the output taken as off at a duty
    // cycle of 0.001 % or less.
    g.print("{\n");
    g.print("   VLBOOLEAN tb1=TRUE;\n");
    g.print("   if(%s<=%s)\n", fv(b, "DC_DISPLAY"), rc(0.001));
    g.print("   {\n");
    g.print("      tb1=FALSE;\n");
    g.print("   }\n");
    g.print("   WriteRawPWMOutput(%d, %s, %s,%s_PwmClkDiv,&%s_PwmLastFreqCnt,&%s_PwmLastDutyCnt,&%s_PwmLastDiv,0,0,0);\n",
            ch, dc, fc, c, c, c, c);
    // The status is read after the write, with tb1 telling the driver whether the output should be
    // on.
    g.print("   GetBoolOutStatus(%ld, tb1, &%s,&%s,&%s,%s,&%s,&%s,&%s);\n", static_cast<long>(ch), fv(b, "OPEN_FLT"),
            fv(b, "SHORT_FLT"), fv(b, "CUR_FB"), fv(b, "RST"), fv(b, "DIAG_DIS_1"), fv(b, "DIAG_DIS_2"),
            fv(b, "DIAG_PULSE"));
    g.print("}\n");
  }
  // Closes the brace open_enable opened.
  if (en == enable_kind::varies) f_code->print("}\n");
}

}  // namespace

void reset_platform_io_outputs() { trigger_status_written = false; }

void gen_trig_out(ust_block* b) {
  const int ch = b->channel_number();
  const enable_kind en = enable_of(b, true);
  // A switched-off trigger output writes no start-up and no hardware access at all.
  if (!open_enable(b, en)) return;
  const char* tmp_type = fv(b, "TMP_TYPE");
  if (!simulate_mode) {
    // The output type is taken once, when the output is opened.
    out_file& f = *f_code;
    // TMP_TYPE receives OUT_TYPE at the open and is what the gather tests below, so later changes
    // of OUT_TYPE do not reach the write.
    f.print("if (AllRgExecutedwMMM&&(%s==FALSE))\n", fv(b, "INIT_DONE"));
    f.print("{\n");
    f.print("   %s = %s;\n", tmp_type, fv(b, "OUT_TYPE"));
    f.print("   %s = TRUE;\n", fv(b, "INIT_DONE"));
    f.print("   InitDOTrigOutput(%d, %s);\n\n", ch, fv(b, "OUT_TYPE"));
    f.print("}\n");
  }
  limit_duty_and_frequency(b);
  f_code->print("/* %s DUTY_CYCLE and %s FREQ are output during I/O scattering */\n", fv(b, "DC_DISPLAY"),
                fv(b, "FREQ_DISP"));
  if (!simulate_mode) {
    // The trigger status is updated once, in the fastest group with a trigger output.
    if (!trigger_status_written && b->rg == trig_out_max_rg) {
      f_iogather.print("   UpdateTriggerStatus();\n");
      trigger_status_written = true;
    }
    // Only types 2, 3 and 4 are written; with any other latched type the hardware write is
    // skipped.
    f_iogather.print("   if((%s>1)&&(%s<=4))\n", tmp_type, tmp_type);
    f_iogather.print("   {\n");
    f_iogather.print("   WriteRawTrigOutput(%d, %s,%s,%s,&%s);\n", ch, fv(b, "FREQ_DISP"), fv(b, "DC_DISPLAY"),
                     fv(b, "RST_FLT"), fv(b, "FAULT"));
    f_iogather.print("   }\n");
  }
  if (en == enable_kind::varies) f_code->print("}\n");
}

void gen_ao_pwm(ust_block* b) { pwm_output(b, false); }
void gen_ao_pwm_flt(ust_block* b) { pwm_output(b, true); }

// No enable handling: the output is initialised, written and its status read in every case.
void gen_bo_w_sts(ust_block* b) {
  const long ch = b->channel_number();
  const char* in = fv(b, "IN");
  f_init.print("   InitBooleanOutput(%ld);\n", ch);
  // The simulated calls take fewer arguments; on target DISPLAY is also passed to the write and
  // the three diagnostic pointers are NULL.
  if (simulate_mode) {
    f_iogather.print("   WriteBooleanOutput(%ld, %s);\n", ch, in);
    f_iogather.print("   GetBoolOutStatus(%ld, %s, &%s,&%s,&%s,%s);\n", ch, in, fv(b, "OPEN_FLT"), fv(b, "SHORT_FLT"),
                     fv(b, "CUR_FB"), fv(b, "RST"));
  } else {
    f_iogather.print("   WriteBooleanOutput(%ld, %s, %s);\n", ch, in, fv(b, "DISPLAY"));
    f_iogather.print("   GetBoolOutStatus(%ld, %s, &%s,&%s,&%s,%s,NULL,NULL,NULL);\n", ch, in, fv(b, "OPEN_FLT"),
                     fv(b, "SHORT_FLT"), fv(b, "CUR_FB"), fv(b, "RST"));
  }
  f_code->print("/* %s was output during I/O scattering */\n", in);
  f_code->print("%s = %s;\n", fv(b, "DISPLAY"), in);
}

void gen_bool_out(ust_block* b) {
  // Unlike the other outputs, the write sits in the block code, not in the I/O-gather function.
  f_code->print("   WriteStatusOutput(%d,%s);\n", b->channel_number(), fv(b, "IN"));
  f_code->print("%s = %s;\n", fv(b, "DISPLAY"), fv(b, "IN"));
}

void gen_ao_zeph(ust_block* b) {
  // With refuse false, a constant FALSE enable only skips the block and never ends the run; a
  // switched-off block gets no start-up either.
  const enable_kind en = enable_of(b, false);
  if (en == enable_kind::off) return;
  const long ch = b->channel_number();
  const char* enable = fv(b, "B_ENABLE");
  out_file& f = *f_code;
  if (en == enable_kind::varies) f.print("if (%s == TRUE)  {\n", enable);
  f_init.print(" InitPwmOutput(%ld);\n", ch);
  // The run-time guard covers only the PwmOutputZEPH call; the readback below runs in every cycle.
  if (en == enable_kind::varies) f_iogather.print("   if (%s == TRUE)", enable);
  f_iogather.print("    PwmOutputZEPH(%ld,%s);\n", ch, fv(b, "RAW"));
  // The output current read back in mA.
  f_iogather.print(ch == 0 ? "   %s = REAL_DIV(REAL_SUB(ReadAnalogInput(ZEPH_AO_READBACK_1),%s),%s);\n"
                           : "   %s = REAL_DIV(REAL_SUB(ReadAnalogInput(ZEPH_AO_READBACK_2),%s),%s);\n",
                   fv(b, "READBACK"), rc(32.0), rc(163.472));

  // The current limits in counts, when MIN_CUR or MAX_CUR changed.
  const char* min_cur = fv(b, "MIN_CUR");
  const char* max_cur = fv(b, "MAX_CUR");
  const char* k_min = fv(b, "K_MINCURR");
  const char* k_max = fv(b, "K_MAXCURR");
  // MIN_CUR_T and MAX_CUR_T cache the last limits, so the count limits are recomputed only when
  // one changes.
  f.print("if ((%s != %s) || (%s != %s))   /* if MIN_CUR or MAX_CUR changes */\n", fv(b, "MIN_CUR_T"), min_cur,
          fv(b, "MAX_CUR_T"), max_cur);
  f.print("   {\n");
  f.print("   %s = %s;\n", fv(b, "MIN_CUR_T"), min_cur);
  f.print("   %s = %s;\n", fv(b, "MAX_CUR_T"), max_cur);
  f.print("   /* if MIN_CUR > MAX_CUR */\n");
  // When MIN_CUR exceeds MAX_CUR both count limits become 0, so the clamp below holds tr1 at 0
  // before 32 is added.
  f.print("   if (REAL_GTR(%s,%s))\n", min_cur, max_cur);
  f.print("      {\n");
  f.print("      %s = %s;\n", k_min, rc(0.0));
  f.print("      %s = %s;\n", k_max, rc(0.0));
  f.print("      }\n");
  f.print("   else\n");
  f.print("      {\n");
  f.print("      /* if MIN_CUR < 0 */\n");
  f.print("      if (REAL_LES(%s,%s))\n", min_cur, rc(0.0));
  f.print("         %s = %s;\n", k_min, rc(0.0));
  f.print("      else\n");
  f.print("         %s = REAL_MUL(%s,%s);\n", k_min, min_cur, rc(163.472));
  f.print("      /* if MAX_CUR > 25.0501mA */\n");
  // Example: MAX_CUR 20 gives 20 × 163.472 = 3269.44 counts; above 25.0501 the limit is 4095.
  f.print("      if (REAL_GTR(%s,%s))\n", max_cur, rc(25.0501));
  f.print("         %s = %s;\n", k_max, rc(4095.0));
  f.print("      else\n");
  f.print("         %s = REAL_MUL(%s,%s);\n", k_max, max_cur, rc(163.472));
  f.print("      }\n");
  f.print("   }\n");

  // Engineering units to counts: VAL_20 is 20 mA, VAL_4 is 4 mA.
  const char* v4 = fv(b, "VAL_4");
  const char* v20 = fv(b, "VAL_20");
  const char* slope = fv(b, "K_SLOPE");
  const char* offset = fv(b, "K_OFFSET");
  f.print("if ((%s != %s) || (%s != %s))   /* if VAL_4 or VAL_20 changes */\n", fv(b, "VAL_4_T"), v4,
          fv(b, "VAL_20_T"), v20);
  f.print("   {\n");
  f.print("   %s = %s;\n", fv(b, "VAL_4_T"), v4);
  f.print("   %s = %s;\n", fv(b, "VAL_20_T"), v20);
  f.print("   /* if VAL_4 == VAL_20 */\n");
  // Equal values give slope and offset 0, so every input becomes 0 counts before the clamp.
  f.print("   if (REAL_EQU(%s,%s))\n", v4, v20);
  f.print("      {\n");
  f.print("      %s = %s;\n", slope, rc(0.0));
  f.print("      %s = %s;\n", offset, rc(0.0));
  f.print("      }\n");
  f.print("   else\n");
  f.print("      {\n");
  // The offset makes VAL_20 map to 3269.448 counts and VAL_4 to 3269.448 − 2615.5584 = 653.8896;
  // example: VAL_4 0 and VAL_20 100 give slope 26.155584, so IN 50 with neutral GAIN and OFFSET
  // gives 1961.6688.
  f.print("      %s = \n", slope);
  f.print("           REAL_DIV(%s,\n", rc(2615.5584));
  f.print("           REAL_SUB(%s,%s));\n", v20, v4);
  f.print("      %s = \n", offset);
  f.print("           REAL_SUB(%s,\n", rc(3269.448));
  f.print("           REAL_MUL(%s,%s));\n", slope, v20);
  f.print("      }\n");
  f.print("   }\n\n");

  const char* in = fv(b, "IN");
  f.print("%s = %s;   /* DISPLAY equals IN */\n", fv(b, "DISPLAY"), in);
  f.print("\n");

  // The user's scaling, leaving out what is neutral.
  const char* off = fv(b, "OFFSET");
  const char* gain = fv(b, "GAIN");
  // A term is left out only when unlinked and its constant is neutral: OFFSET 0 or GAIN 1.
  const bool with_offset = linked(b, "OFFSET") || rc_value(off) != 0.0;
  const bool with_gain = linked(b, "GAIN") || rc_value(gain) != 1.0;
  if (with_offset && with_gain) {
    f.print("tr1 = REAL_ADD(%s,\n", off);
    f.print("      REAL_MUL(%s,%s));\n", gain, in);
  } else if (with_offset) {
    f.print("tr1 = REAL_ADD(%s,%s);\n", off, in);
  } else if (with_gain) {
    f.print("tr1 = REAL_MUL(%s,%s);\n", gain, in);
  } else {
    f.print("tr1 = %s;\n", in);
  }
  f.print("\n");

  f.print("/* Change current to raw bits. */\n");
  // The scaled value becomes counts, is clamped between K_MINCURR and K_MAXCURR, then shifted by
  // 32.
  f.print("tr1 = REAL_ADD(%s,\n", offset);
  f.print("      REAL_MUL(tr1,%s));\n", slope);
  f.print("if(REAL_GTR(tr1, %s))\n", k_max);
  f.print("   {\n");
  f.print("   tr1 = %s;\n", k_max);
  f.print("   }\n");
  f.print("else\n");
  f.print("   {\n");
  f.print("   if(REAL_LES(tr1, %s))\n", k_min);
  f.print("      {\n");
  f.print("      tr1 = %s;\n", k_min);
  f.print("      }\n");
  f.print("   }\n");
  f.print("tr1 = REAL_ADD(tr1,%s);\n", rc(32.0));

  // Only a linked SD is tested; it zeroes the count after the shift of 32.
  if (linked(b, "SD")) {
    f.print("if (%s == TRUE)\n", fv(b, "SD"));
    f.print("   tr1 = %s;\n", rc(0.0));
  }
  // The final clamp keeps the count within 0 to 4095 whatever the limits gave.
  f.print("if (REAL_LES(tr1, %s))\n", rc(0.0));
  f.print("   tr1 = %s;\n", rc(0.0));
  f.print("else if (REAL_GTR(tr1, %s))\n", rc(4095.0));
  f.print("   tr1 = %s;\n", rc(4095.0));
  f.print("\n");

  // The output is a share of 10000 of the converter's 4095 counts.
  f.print("tr1 =    REAL_MUL(REAL_DIV(tr1,%s),%s);\n", rc(4095.0), rc(10000.0));
  f.print("ti1 = REAL_TRUNC(tr1);\n");
  f.print("\n");
  f.print("/* %s will be output during I/O scattering */\n", fv(b, "RAW"));
  f.print("%s = (Uint16)ti1;\n", fv(b, "RAW"));
  // Closes the brace opened for a varies enable.
  if (en == enable_kind::varies) f.print("}\n");
}
