// The analog and boolean inputs of the ZEPH product, the interval and
// oxygen-sensor duty-cycle inputs, and the refusal of the manufacturing
// calibration blocks.
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/sysinfo.h"
#include "platform/cards.h"
#include "platform/io_blocks.h"

namespace platform_io {


// True only when the block has the field and that field has a source link; a missing field counts
// as unlinked.
bool linked(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && f->src;
}

const char* rc(double v) { return rclookup(v).c_str(); }

// Cases in order: no B_ENABLE field gives always; a linked field or one with flag bit 2 set gives
// varies; constant text read as true gives always; any other constant gives off, unless refuse is
// set and ram_opt_dummies is 1, which ends the run with exit 2.
enable_kind enable_of(ust_block* b, bool refuse) {
  ust_fld* en = find_block_field(b, "B_ENABLE");
  if (!en || en->src || (en->flags & 2)) return en ? enable_kind::varies : enable_kind::always;
  if (is_true_text(en->value)) return enable_kind::always;
  if (refuse && ram_opt_dummies == 1) {
    con("Error on block: %s.  Do not use B_ENABLE constant FALSE with EQEL.\n", b->name.c_str());
    coder_exit(2);
  }
  return enable_kind::off;
}

void gathered(const char* output) { f_code->print("/* %s was input during I/O gathering */\n", output); }

}  // namespace platform_io

using namespace platform_io;

namespace {

// These marks are shared by all blocks of a run and cleared only by reset_platform_io, so the
// shared tables are written once per run.
bool ai_intrvl_first = true;
bool ai_ego_first = true;
// Counts the AI_EGO blocks generated so far; each block takes the next slot k of Ai_Ego_Data.
int ai_ego_index = 0;

// The filter coefficients of an AI_INTRVL block, in instance order.
const ust_fld* coefficients(ust_block* b) {
  // The first field whose template kind is 1; null when there is none, which yields an empty
  // coefficient table.
  for (ust_fld& f : b->flds)
    if (f.tpl && f.tpl->kind == 1) return &f;
  return nullptr;
}

// A table of small numbers, declared in the header and defined in tmp_ram.c.
void uint8_table(const char* extern_fmt, const char* name, const int* values, int count) {
  // extern_fmt carries the count as its one %d; the definition leaves the size to its initialiser.
  f_hdr.print(extern_fmt, count);
  f_ram.print("const uint8 %s[] =\n", name);
  f_ram.print("   {\n");
  for (int i = 0; i < count; ++i) f_ram.print("   %d,\n", values[i]);
  f_ram.print("   };\n");
}

}  // namespace

// Must run before each generation run, or the first-block tables would be skipped and AI_EGO slots
// would continue from the last run; it also clears the speed and output state.
void reset_platform_io() {
  ai_intrvl_first = ai_ego_first = true;
  ai_ego_index = 0;
  reset_platform_io_speed();
  reset_platform_io_outputs();
}

void gen_mancal(ust_block* b) {
  con("Error on block: %s.  This block type is not supported on this platform.\n", b->name.c_str());
  coder_exit(2);
}

void gen_ai_intrvl(ust_block* b) {
  // The channel and filter-size tables come from ai_intrvl_table as it stands when the first
  // AI_INTRVL block is generated.
  const int count = ai_intrvl_table.channel_count;
  if (ai_intrvl_first) {
    uint8_table("extern  const uint8 AiIntrvlChan[%d];\n", "AiIntrvlChan", ai_intrvl_table.channel.data(), count);
    uint8_table("extern const uint8 AiIntrvlFiltSize[%d];\n", "AiIntrvlFiltSize", ai_intrvl_table.filt_size.data(),
                ai_intrvl_table.filt_size_count);
    ai_intrvl_first = false;
  }
  const char* c = b->cname.c_str();
  const ust_fld* coef = coefficients(b);
  // Example: three sub-values give "_FiltCoef[3]" in the header and three lines in the definition.
  const int n = coef ? coef->nsub() : 0;
  f_hdr.print("extern const float %s_FiltCoef[%d];\n", c, n);
  f_ram.print("const float %s_FiltCoef[] =\n", c);
  f_ram.print("   {\n");
  if (coef)
    for (const ust_fld& k : coef->sub) f_ram.print("   %s,\n", k.value.c_str());
  f_ram.print("   };\n");
  // Every block, even a switched-off one, opens the interval input with the whole channel table
  // and its own INTERVAL and INTRVL_ACT.
  f_init.print("   OpenAiInterval((uint8*) AiIntrvlChan, %d, (uint8*)AiIntrvlFiltSize, %s, &%s);\n", count,
               fv(b, "INTERVAL"), fv(b, "INTRVL_ACT"));
  // A linked enable governs the read, the one line after it.
  const enable_kind en = enable_of(b, true);
  if (en == enable_kind::off) return;
  if (en == enable_kind::varies) f_iogather.print("   if (%s == TRUE)\n", fv(b, "B_ENABLE"));
  f_iogather.print("   ReadAiInterval(%d, (float*) %s_FiltCoef, &%s, &%s);\n", b->channel_number(), c,
                   fv(b, "FILT_OUT"), fv(b, "AI_INTRVL"));
}

void gen_ai_ego(ust_block* b) {
  // ai_ego_count sizes the shared data array; each row starts at 1000000 with all other members 0.
  const int count = ai_ego_count;
  if (ai_ego_first) {
    f_hdr.print("extern AiEgoDataSt Ai_Ego_Data[%d];\n", count);
    f_ram.print("AiEgoDataSt Ai_Ego_Data[] =\n");
    f_ram.print("{\n");
    for (int i = 0; i < count; ++i) f_ram.print("   {1000000,0,0,0,0,0,0,0,0,0,0,0,0,0,0},\n");
    f_ram.print("};\n");
    ai_ego_first = false;
  }
  const int k = ai_ego_index;
  const int ch = b->channel_number();
  f_init.print("   Ai_Ego_Data[%d].Channel = %d;\n", k, ch);
  // The open is emitted once, by the block in the last slot; with count 3 the blocks take k = 0,
  // 1, 2 and the third adds OpenAiEgo after its channel line, so every channel is set first.
  if (k + 1 == count) f_init.print("   OpenAiEgo(%d, Ai_Ego_Data);\n", count);
  f_ram.print("REAL  SCALE_FACTOR_%d;  \n", ch);
  f_ram.print("INTEGER  AI_%d_Type;  \n", ch);
  f_hdr.print("extern REAL  SCALE_FACTOR_%d;  \n", ch);
  f_hdr.print("extern INTEGER  AI_%d_Type;  \n", ch);

  // The input range follows AN_IN_MODE: 0-5 V on every channel, 0-1.25 V
  // only on channels 0 to 3.
  const char* mode = fv(b, "AN_IN_MODE");
  out_file& f = *f_code;
  // Re-initialises the channel whenever AN_IN_MODE differs from the cached type; in simulation the
  // type is only cached and the start-up gets a plain InitAnalogInput.
  f.print("if (AI_%d_Type != %s) \n", ch, mode);
  f.print("{\n");
  f.print("   AI_%d_Type = %s;  \n", ch, mode);
  if (simulate_mode) {
    f_init.print("   InitAnalogInput(%d);\n\n", ch);
  } else {
    f.print("   if(%s==1)\n", mode);
    f.print("   {\n");
    f.print("      InitAnalogInput(%d,VOLTAGE_0_5);\n\n", ch);
    f.print("      SCALE_FACTOR_%d=1.221;  \n", ch);
    f.print("   }\n");
    // The channel test stays in the generated code with ch as a literal; a mode of 2 on channel 4
    // or above changes neither the input range nor SCALE_FACTOR.
    f.print("   else if((%s==2)&&(%d<4))\n", mode, ch);
    f.print("   {\n");
    f.print("      InitAnalogInput(%d,VOLTAGE_0__1_25);\n\n", ch);
    f.print("      SCALE_FACTOR_%d=0.30525;  \n", ch);
    f.print("   }\n");
  }
  f.print("}\n");

  out_file& g = f_iogather;
  if (simulate_mode) {
    // Each channel has a 256-byte window of seven values 4 bytes apart; channel 2 reads DUTY_CYCLE
    // at 0x11300200 and NEW_SAMP at 0x11300218.
    const unsigned long base = 0x11300000UL + 256UL * static_cast<unsigned long>(ch);
    g.print("           %s = VURE_vmeRdReal(0x%8lX);\n", fv(b, "DUTY_CYCLE"), base);
    g.print("           %s = VURE_vmeRdReal(0x%8lX);\n", fv(b, "AI_EGO"), base + 4);
    g.print("           %s = VURE_vmeRdReal(0x%8lX);\n", fv(b, "HI_PEAK"), base + 8);
    g.print("           %s = VURE_vmeRdReal(0x%8lX);\n", fv(b, "LO_PEAK"), base + 0xC);
    g.print("           %s = (int)VURE_vmeRdReal(0x%8lX);\n", fv(b, "SAMPLES"), base + 0x10);
    g.print("           %s = VURE_vmeRdReal(0x%8lX);\n", fv(b, "AI_AVG"), base + 0x14);
    g.print("           %s = VURE_vmeRdUint16(0x%8lX);\n", fv(b, "NEW_SAMP"), base + 0x18);
  } else {
    // The hysteresis is the smaller of HYSTER and SW_POINT, never below 0;
    // the duty cycle is the share of samples above the switch point.
    const char* sw = fv(b, "SW_POINT");
    g.print("{\n");
    g.print("REAL tr1;\n");
    g.print("   AiEgo.Data[%d].Period= %s;\n", k, fv(b, "PERIOD"));
    // The switch point and hysteresis go to the driver in raw counts, the engineering value
    // divided by the channel's scale factor.
    g.print("   AiEgo.Data[%d].Trig_Point=(uint16)REAL_DIV(%s,SCALE_FACTOR_%d);\n", k, sw, ch);
    // Example: SW_POINT 0.05 and HYSTER 0.1 give a negative difference, so tr1 is 0.05; SW_POINT
    // 0.45 with the same HYSTER gives 0.1.
    g.print("   if(REAL_LES(REAL_SUB(%s,%s),0))\n", sw, fv(b, "HYSTER"));
    g.print("      tr1 = %s;\n", sw);
    g.print("   else\n");
    g.print("      tr1 = %s;\n", fv(b, "HYSTER"));
    g.print("   if(REAL_LES(tr1,0))\n");
    g.print("      tr1 = 0;\n");
    g.print("   AiEgo.Data[%d].Hysteresis= (uint16)REAL_DIV(tr1,SCALE_FACTOR_%d);\n", k, ch);
    // AI_EGO follows the last sample every cycle; the remaining outputs change only when the
    // driver flags a new sample, and clearing New_Samp at the end makes the next update wait for
    // another.
    g.print("   %s= AiEgo.Data[%d].New_Samp;\n", fv(b, "NEW_SAMP"), k);
    g.print("   %s= REAL_MUL((REAL)AiEgo.Data[%d].Last_Sample,SCALE_FACTOR_%d);\n", fv(b, "AI_EGO"), k, ch);
    g.print("   if( AiEgo.Data[%d].New_Samp==TRUE)\n", k);
    g.print("   {\n");
    // Average holds a sum until here; the guard skips the division when no samples were counted.
    g.print("      if( (AiEgo.Data[%d].Max_Samples+AiEgo.Data[%d].Min_Samples)>0)\n", k, k);
    g.print("      {\n");
    g.print("         AiEgo.Data[%d].Average= AiEgo.Data[%d].Average/(AiEgo.Data[%d].Max_Samples+AiEgo.Data[%d].Min_"
            "Samples);\n",
            k, k, k, k);
    g.print("      }\n");
    g.print("      %s= REAL_MUL((REAL)AiEgo.Data[%d].Average, SCALE_FACTOR_%d);\n", fv(b, "AI_AVG"), k, ch);
    // Example: 30 samples above and 70 below the switch point give 30 / 100 × 100 = 30 % duty.
    g.print("      %s= REAL_MUL(REAL_DIV((REAL)AiEgo.Data[%d].Max_Samples, (REAL)(AiEgo.Data[%d].Max_Samples+AiEgo."
            "Data[%d].Min_Samples)),%s);\n",
            fv(b, "DUTY_CYCLE"), k, k, k, rc(100.0));
    g.print("      %s= REAL_MUL((REAL)AiEgo.Data[%d].Max_Sample, SCALE_FACTOR_%d);\n", fv(b, "HI_PEAK"), k, ch);
    g.print("      %s= REAL_MUL((REAL)AiEgo.Data[%d].Min_Sample, SCALE_FACTOR_%d);\n", fv(b, "LO_PEAK"), k, ch);
    g.print("      %s= (INTEGER)(AiEgo.Data[%d].Max_Samples+AiEgo.Data[%d].Min_Samples);\n", fv(b, "SAMPLES"), k, k);
    g.print("      AiEgo.Data[%d].New_Samp=FALSE;\n", k);
    g.print("   }\n");
    g.print("}\n");
  }
  // Advancing after each block ties the order of generation to the slot numbers used in f_init and
  // the gather code.
  ++ai_ego_index;
}

void gen_an_in(ust_block* b) {
  const int ch = b->channel_number();
  const char* type = fv(b, "IN_TYPE");
  const char* raw = fv(b, "RAW");
  f_init.print("   /* Initialize the analog input channel (%d) */\n", ch);
  // The simulated start-up takes the channel alone; on target the type is cached and passed.
  if (simulate_mode) {
    f_init.print("   InitAnalogInput(%d);\n\n", ch);
  } else {
    f_init.print("   AI_%d_Type = %s;  \n", ch, type);
    f_init.print("   InitAnalogInput(%d,%s);\n\n", ch, type);
  }
  // The raw read is gathered whatever the enable, so RAW stays current even for a switched-off
  // block.
  f_iogather.print("   %s = ReadAnalogInput(%d);\n", raw, ch);
  gathered(raw);
  // The start-up above sets the channel's type, so it is declared even for
  // a block that is switched off.
  f_ram.print("INTEGER  AI_%d_Type;  \n", ch);
  f_hdr.print("extern INTEGER  AI_%d_Type;  \n", ch);
  const enable_kind en = enable_of(b, true);
  if (en == enable_kind::off) return;
  if (en == enable_kind::varies) {
    f_code->print("if (%s == TRUE)\n", fv(b, "B_ENABLE"));
    f_code->print("{\n");
  }

  out_file& f = *f_code;
  f.print("if (AI_%d_Type != %s) \n", ch, type);
  f.print("{\n");
  f.print("   AI_%d_Type = %s;  \n", ch, type);
  if (simulate_mode)
    f_init.print("   InitAnalogInput(%d);\n\n", ch);
  else
    f.print("   InitAnalogInput(%d,%s);\n\n", ch, type);
  f.print("}\n");

  // The two limits are compared as the text fv returns; equal text ends the run with exit 2 before
  // any scaling is written.
  if (std::string(fv(b, "VAL_HI")) == fv(b, "VAL_LO")) {
    con("\n\n\n\n");
    con("ERROR:  Block %s: VAL_HI and VAL_LO can't be the same value.\n", b->name.c_str());
    con("\n\n\n\n");
    coder_exit(2);
  }

  // Each channel accepts only the input types its hardware offers; any
  // other type flags an error and reads 0.
  const char* out = fv(b, "AN_IN");
  const char* err = fv(b, "ERR_FLAG");
  auto refused = [&] {
    f.print("   { \n");
    f.print("      %s=TRUE; \n", err);
    f.print("      %s = 0;\n", out);
    f.print("   } \n");
  };
  // Accepted types: channels 0 to 3 take 4-20 mA, 0-5 V and 0-1.25 V; channel 4 takes 4-20 mA, 0-5
  // V and -2.5 to 2.5 V; 5 to 7 take 4-20 mA and 0-5 V; 8 and up take 0-5 V only. Example: channel
  // 6 set to 0-1.25 V sets ERR_FLAG TRUE and AN_IN 0.
  f.print("   if((%d<4)&&(%s!=MA_4_20)&&(%s!=VOLTAGE_0_5)&&(%s!=VOLTAGE_0__1_25)) \n", ch, type, type, type);
  refused();
  f.print("   else if((%d==4)&&(%s!=MA_4_20)&&(%s!=VOLTAGE_0_5)&&(%s!=VOLTAGE_NEG2_5__POS2_5)) \n", ch, type, type, type);
  refused();
  f.print("   else if((%d>4)&&(%d<8)&&(%s!=MA_4_20)&&(%s!=VOLTAGE_0_5)) \n", ch, ch, type, type);
  refused();
  f.print("   else if((%d>=8)&&(%s!=VOLTAGE_0_5)) \n", ch, type);
  refused();
  f.print("   else  \n");
  f.print("   { \n");
  f.print("      %s=FALSE; \n", err);
  f.print(simulate_mode ? "      %s = AninRawToEngUnitsZEPH((uint16)%s, %s, %s, %s,%d);\n"
                        : "      %s = AninRawToEngUnits((uint16)%s, %s, %s, %s,%d);\n",
          out, raw, fv(b, "VAL_LO"), fv(b, "VAL_HI"), type, ch);
  // The calibration structures are numbered from 1, so channel 0 uses AIN1 and channel 7 AIN8.
  if (!simulate_mode && ch >= 0 && ch < 8) {
    // The factory calibration of the 4-20 mA range of channels 0 to 7.
    f.print("   if(%s==MA_4_20) \n", type);
    f.print("   { \n");
    f.print("         %s = g_AINCalibrationAIN%d_MemoryDefStruct.MODE4_20_Gain * %s + g_AINCalibrationAIN%d_"
            "MemoryDefStruct.MODE4_20_Offset;\n",
            out, ch + 1, out, ch + 1);
    f.print("   } \n");
  }
  // The user's GAIN and OFFSET apply after conversion and calibration, only in the accepted
  // branch.
  f.print("      %s = %s * %s + %s;\n", out, fv(b, "GAIN"), out, fv(b, "OFFSET"));
  f.print("   } \n");
  // Closes the brace opened for a linked or tunable enable.
  if (en == enable_kind::varies) f.print("}\n");
}

void gen_bool_in(ust_block* b) {
  const long ch = b->channel_number();
  const char* in = fv(b, "BOOL_IN");
  gathered(in);
  f_init.print("   InitBooleanInput(%ld);\n", ch);
  int found = 0;
  // Only a STATUS_ZEPH block that is found decides polarity; without one every channel is read as
  // is.
  ust_block* status = find_block_of_type(block_tree, "STATUS_ZEPH", &found);
  if (status && found) {
    // The bank's source or sink setting of the status block decides the polarity.
    const char* cfg = ch < 8 ? "BI_CFG_1" : ch < 12 ? "BI_CFG_2" : ch < 16 ? "BI_CFG_3" : nullptr;
    if (cfg) {
      // A true bank setting inverts the raw read.
      f_iogather.print("   if(%s)\n", fv(status, cfg));
      f_iogather.print("   {\n");
      f_iogather.print("      %s = !ReadBooleanInput(%ld);\n", in, ch);
      f_iogather.print("   }\n");
      f_iogather.print("   else\n");
      f_iogather.print("   {\n");
      f_iogather.print("      %s = ReadBooleanInput(%ld);\n", in, ch);
      f_iogather.print("   }\n");
    }
  } else {
    f_iogather.print("   %s = ReadBooleanInput(%ld);\n", in, ch);
  }
  // BI_NOT is written in every case, as the complement of BOOL_IN.
  f_iogather.print("   %s = !%s;\n", fv(b, "BI_NOT"), in);
}

void gen_ai_pwm(ust_block* b) {
  const long ch = b->channel_number();
  // A channel on a boolean-input card uses the discrete PWM calls, any other the speed calls with
  // IN_TYPE.
  const bool discrete = b->card_kind() == card_b_in;
  const char* duty = fv(b, "DUTY_CYCLE");
  const char* freq = fv(b, "FREQ");
  const char* done = fv(b, "INIT_DONE");
  const char* min_freq = fv(b, "MIN_FREQ");
  gathered(duty);
  const enable_kind en = enable_of(b, true);
  if (en == enable_kind::off) return;
  if (en == enable_kind::varies) {
    f_code->print("if (%s == TRUE)\n", fv(b, "B_ENABLE"));
    f_code->print("{\n");
  }
  if (!simulate_mode) {
    // The channel is opened once all groups have run, with the longest
    // period 1/MIN_FREQ in microseconds.
    out_file& f = *f_code;
    // INIT_DONE latches so the open happens once, after all groups have run; example: MIN_FREQ 10
    // gives 1/10 = 0.1 s, divided by 0.000001 = 100000 µs.
    f.print("if (AllRgExecutedwMMM&&(%s==FALSE))\n", done);
    f.print("{\n");
    if (discrete)
      f.print("   InitPwmInputDiscrete(%ld,REAL_DIV(REAL_DIV(1,%s),%s));\n", ch, min_freq, rc(0.000001));
    else
      f.print("   InitPwmInputSpeed(%ld,REAL_DIV(REAL_DIV(1,%s),%s),%s);\n", ch, min_freq, rc(0.000001),
              fv(b, "IN_TYPE"));
    f.print("   %s = TRUE;\n", done);
    f.print("}\n");
  }
  out_file& g = f_iogather;
  // The gather tests B_ENABLE at run time whatever its kind; a false enable zeroes DUTY_CYCLE and
  // FREQ.
  g.print("   if(%s)\n", fv(b, "B_ENABLE"));
  g.print("   {\n");
  if (simulate_mode) {
    g.print("     extern void ReadPWMInput(int chan, float Frequency, float *MeasuredFrequency, float *DutyCycle, int "
            "*Fault);\n");
    g.print("     int ti2 = %d;\n", static_cast<int>(ch));
    g.print("     ReadPWMInput(ti2,(float) %s, (float*)&%s, (float*)&%s, (int*)&ti1);\n", min_freq, freq, duty);
  } else {
    // On target no reading is taken until the channel has been opened.
    g.print("      if (%s==TRUE)\n", done);
    g.print("       {\n");
    g.print(discrete ? "          ReadPwmDutyFreqDiscrete(%ld,&%s,&%s);\n" : "          ReadPwmDutyFreqSpeed(%ld,&%s,&%s);\n",
            ch, duty, freq);
    g.print("       }\n");
  }
  g.print("   }\n");
  g.print("   else\n");
  g.print("   {\n");
  g.print("      %s=0;\n", duty);
  g.print("      %s=0;\n", freq);
  g.print("   }\n");
  if (en == enable_kind::varies) f_code->print("}\n");
}
