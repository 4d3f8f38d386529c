// Analog processing blocks: limiter, min/max select, proportional block,
// two-band deadband, range monitor, command trim and dither.
#include "blocks/analog.h"

#include "blocks/generators.h"
#include "blocks/process_kit.h"
#include "core/files.h"

namespace {

// Field slots of each block, counted from 1 as fld and val index them.
enum { LIM_OUT = 1, LIM_ENABLE, LIM_IN, LIM_IN_LOW, LIM_IN_HI };
enum { SEL_OUT = 1, SEL_IN_1, SEL_IN_2 };
enum { PROP_OUT = 1, PROP_ENABLE, PROP_GN, PROP_PROC, PROP_SP };
enum {
  DB_ENABLE = 1, DB_RAISE_VAL, DB_LOWER_VAL, DB_EXCD_DB_2, DB_HYSTER, DB_DEMAND, DB_VAL, DB_ENBL, DB_DB_1, DB_DB_2
};
enum {
  RL_ENABLE = 1, RL_IN, RL_LATCH_DLY, RL_LO_SP, RL_HI_SP, RL_LO_LATCH, RL_HI_LATCH, RL_LATCH_OR, RL_OVRD, RL_RST,
  RL_LO_DLY, RL_HI_DLY
};
enum { CT_ENABLE = 1, CT_IN, CT_DSBL, CT_FEEDBACK, CT_OUT, CT_ALM, CT_TRIM };
// DI_T_TIME and DI_LOOP hold state that the generated code rewrites every cycle.
enum {
  DI_OUT = 1, DI_ENABLE, DI_ALM, DI_RST, DI_IN, DI_D_RATE, DI_CAL_ENBL, DI_CAL_PERM, DI_MAN_IN, DI_DI_IN, DI_T_TIME,
  DI_LOOP
};

// A min/max select: the comparison decides for IN_1, equal inputs give IN_2.
void gen_select(ust_block* b, bool minimum) {
  if (minimum)
    f_code->print("if (REAL_LES(%s,%s))\n", val(b, SEL_IN_1), val(b, SEL_IN_2));
  else
    f_code->print("if (REAL_GTR(%s,%s))\n", val(b, SEL_IN_1), val(b, SEL_IN_2));
  f_code->print("   %s = %s;\n", val(b, SEL_OUT), val(b, SEL_IN_1));
  f_code->print("else\n");
  f_code->print("   %s = %s;\n", val(b, SEL_OUT), val(b, SEL_IN_2));
}

// The deadband's band-2 test on the difference in tr1.
void deadband_band2(ust_block* b) {
  // Band 2 has hysteresis. With DB_2 10 and HYSTER 2, the flag sets when tr1 is above 10, holds
  // between 8 and 10, and clears below 8. Without a hysteresis the flag clears whenever tr1 is not
  // above DB_2.
  f_code->print("      if (REAL_GTR(tr1,%s))\n", val(b, DB_DB_2));
  f_code->print("         {\n");
  f_code->print("         %s = TRUE;\n", val(b, DB_EXCD_DB_2));
  f_code->print("         }\n");
  if (linked_or_nonzero(fld(b, DB_HYSTER)))
    f_code->print("      else if(REAL_LES(REAL_ADD(tr1,%s),%s))\n", val(b, DB_HYSTER), val(b, DB_DB_2));
  else
    f_code->print("      else\n");
  f_code->print("         {\n");
  f_code->print("         %s = FALSE;\n", val(b, DB_EXCD_DB_2));
  f_code->print("         }\n");
}

// The deadband's band-1 test setting one output.
void deadband_band1(ust_block* b, int out) {
  // Band 1 has no hysteresis: the output follows tr1 > DB_1 on each cycle.
  f_code->print("      if (REAL_GTR(tr1,%s))\n", val(b, DB_DB_1));
  f_code->print("         {\n");
  f_code->print("         %s = TRUE;\n", val(b, out));
  f_code->print("         }\n");
  f_code->print("      else\n");
  f_code->print("         {\n");
  f_code->print("         %s = FALSE;\n", val(b, out));
  f_code->print("         }\n");
}

// One half period of the dither: count down, switch halves at the end.
void dither_countdown(ust_block* b, const char* next_loop) {
  // The count is decremented before the test. When it reaches 0, LOOP flips to next_loop and the
  // count reloads as D_RATE divided by 10 times the block period; a period of 10 prints "/ 100".
  f_code->print("   if((--%s) <= 0)\n", val(b, DI_T_TIME));
  f_code->print("      {\n");
  f_code->print("      %s = %s;\n", val(b, DI_LOOP), next_loop);
  f_code->print("      %s = %s / %d;\n", val(b, DI_T_TIME), val(b, DI_D_RATE), 10 * block_period(b));
  f_code->print("      }\n");
}

}  // namespace

void gen_a_limiter(ust_block* b) {
  const ust_fld& en = fld(b, LIM_ENABLE);
  if (!enable_open(b, en)) return;
  // tr1 starts as the input, so an in-range value passes unchanged. The high test is second, so
  // when both tests hold the high limit wins: low 10, high 5 and input 7 give 5.
  f_code->print("tr1 = %s;\n", val(b, LIM_IN));
  f_code->print("if (REAL_LES(%s, %s))\n", val(b, LIM_IN), val(b, LIM_IN_LOW));
  f_code->print("   tr1 = %s;\n", val(b, LIM_IN_LOW));
  f_code->print("if (REAL_GTR(%s, %s))\n", val(b, LIM_IN), val(b, LIM_IN_HI));
  f_code->print("   tr1 = %s;\n", val(b, LIM_IN_HI));
  f_code->print("%s = tr1;\n", val(b, LIM_OUT));
  enable_close(en);
}

void gen_a_min(ust_block* b) { gen_select(b, true); }

void gen_a_max(ust_block* b) { gen_select(b, false); }

void gen_prop(ust_block* b) {
  const ust_fld& en = fld(b, PROP_ENABLE);
  if (!enable_open(b, en)) return;
  // OUT = GN*(SP-PROC); GN 2, SP 50 and PROC 45 give 10.
  f_code->print("%s = REAL_MUL(%s,\n", val(b, PROP_OUT), val(b, PROP_GN));
  f_code->print("     REAL_SUB(%s,%s));\n", val(b, PROP_SP), val(b, PROP_PROC));
  enable_close(en);
  // Only a linked enable gets this else, printed after the enable's closing, which sets OUT to
  // zero while the enable is off.
  if (en.src) {
    f_code->print("else\n");
    f_code->print("  %s = %s;\n", val(b, PROP_OUT), rcn(0.0));
  }
}

void gen_deadband(ust_block* b) {
  const ust_fld& en = fld(b, DB_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& enbl = fld(b, DB_ENBL);
  // A linked ENBL guards the body at run time, a constant true emits it unguarded, and a constant
  // false emits nothing, so the outputs keep their last values.
  if (enbl.src) {
    f_code->print("if(%s)\n", enbl.value.c_str());
    f_code->print("   {\n");
  }
  if (enbl.src || const_true(enbl)) {
    // tr1 = DEMAND-VAL. If it is zero or more, only RAISE can set; otherwise it is negated so both
    // bands test the magnitude. With DB_1 3, demand 55 and value 50 set RAISE; demand 45 sets
    // LOWER.
    f_code->print("   tr1 = REAL_SUB(%s,%s);\n", val(b, DB_DEMAND), val(b, DB_VAL));
    f_code->print("   if (REAL_GEQ(tr1,%s))\n", rcn(0.0));
    f_code->print("      {\n");
    f_code->print("      %s = FALSE;\n", val(b, DB_LOWER_VAL));
    deadband_band1(b, DB_RAISE_VAL);
    deadband_band2(b);
    f_code->print("      }\n");
    f_code->print("   else\n");
    f_code->print("      {\n");
    f_code->print("      %s = FALSE;\n", val(b, DB_RAISE_VAL));
    f_code->print("      tr1 = REAL_NEG(tr1);\n");
    deadband_band1(b, DB_LOWER_VAL);
    deadband_band2(b);
    f_code->print("      }\n");
  }
  // A linked ENBL that is false clears all three outputs.
  if (enbl.src) {
    f_code->print("   }\n");
    f_code->print("else\n");
    f_code->print("   {\n");
    f_code->print("   %s = FALSE;\n", val(b, DB_LOWER_VAL));
    f_code->print("   %s = FALSE;\n", val(b, DB_RAISE_VAL));
    f_code->print("   %s = FALSE;\n", val(b, DB_EXCD_DB_2));
    f_code->print("   }\n");
  }
  enable_close(en);
}

void gen_range_lim(ust_block* b) {
  const ust_fld& en = fld(b, RL_ENABLE);
  if (!enable_open(b, en)) return;
  // The delay grows by block_dt*1000 per cycle; a block_dt of 0.05 gives a step of 50.
  const char* step = rcn(block_dt(b) * 1000.0);
  const bool delayed = linked_or_nonzero(fld(b, RL_LATCH_DLY));
  const ust_fld& rst = fld(b, RL_RST);
  const ust_fld& ovrd = fld(b, RL_OVRD);

  // The reset is printed before the checks, so an input still out of range relatches in the same
  // cycle. The latches are cleared nowhere else.
  if (rst.src) f_code->print("if (%s == TRUE)\n", rst.value.c_str());
  if (rst.src || const_true(rst)) {
    f_code->print("   {\n");
    f_code->print("   %s=%s=%s=FALSE;\n", val(b, RL_LO_LATCH), val(b, RL_HI_LATCH), val(b, RL_LATCH_OR));
    f_code->print("   }\n");
  }

  f_code->print("if (REAL_GTR(%s,%s))\n", val(b, RL_IN), val(b, RL_HI_SP));
  // HI_DLY returns to 0 whenever the input is not above HI_SP, so the excursion must be
  // continuous. With a step of 50 and LATCH_DLY 200, HI_DLY reaches 200 on the fourth cycle above
  // and latches on the fifth.
  if (delayed) {
    f_code->print("   if (REAL_GEQ(%s,%s))\n", val(b, RL_HI_DLY), val(b, RL_LATCH_DLY));
    f_code->print("      %s=%s=TRUE;\n", val(b, RL_HI_LATCH), val(b, RL_LATCH_OR));
    f_code->print("   else\n");
    f_code->print("      %s = REAL_ADD(%s,%s);\n", val(b, RL_HI_DLY), val(b, RL_HI_DLY), step);
  } else {
    f_code->print("   %s=%s=TRUE;\n", val(b, RL_HI_LATCH), val(b, RL_LATCH_OR));
  }
  f_code->print("else\n");
  f_code->print("   %s = %s;\n", val(b, RL_HI_DLY), rcn(0.0));

  // A true OVRD skips the whole low check and leaves LO_DLY unchanged; a constant true OVRD omits
  // it from the code.
  if (ovrd.src) f_code->print("if (%s == FALSE)\n", ovrd.value.c_str());
  if (ovrd.src || !const_true(ovrd)) {
    f_code->print("   {\n");
    f_code->print("   if (REAL_LES(%s,%s))\n", val(b, RL_IN), val(b, RL_LO_SP));
    if (delayed) {
      f_code->print("      if (REAL_GEQ(%s,%s))\n", val(b, RL_LO_DLY), val(b, RL_LATCH_DLY));
      f_code->print("         %s=%s=TRUE;\n", val(b, RL_LO_LATCH), val(b, RL_LATCH_OR));
      f_code->print("      else\n");
      f_code->print("         %s = REAL_ADD(%s,%s);\n", val(b, RL_LO_DLY), val(b, RL_LO_DLY), step);
    } else {
      f_code->print("      %s=%s=TRUE;\n", val(b, RL_LO_LATCH), val(b, RL_LATCH_OR));
    }
    f_code->print("   else\n");
    f_code->print("      %s = %s;\n", val(b, RL_LO_DLY), rcn(0.0));
    f_code->print("   }\n");
  }
  enable_close(en);
}

void gen_cmd_trim(ust_block* b) {
  const ust_fld& en = fld(b, CT_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& dsbl = fld(b, CT_DSBL);
  if (dsbl.src) {
    f_code->print("if (%s)\n", dsbl.value.c_str());
    f_code->print("{\n");
  }
  // While disabled, the input passes through, the alarm clears and the trim resets to 0.
  if (dsbl.src || const_true(dsbl)) {
    f_code->print("   %s = %s;\n", val(b, CT_OUT), val(b, CT_IN));
    f_code->print("   %s = FALSE;\n", val(b, CT_ALM));
    f_code->print("   %s = %s;\n", val(b, CT_TRIM), rcn(0.0));
  }
  if (dsbl.src) {
    f_code->print("}\n");
    f_code->print("else\n");
    f_code->print("{\n");
  }
  if (dsbl.src || !const_true(dsbl)) {
    // The trim gains 1% of the error per cycle, clamped to ±15, and the alarm sets only when the
    // error is beyond ±10. IN 50 and FEEDBACK 40 give no alarm and a trim 0.1 higher.
    f_code->print("   tr1 = REAL_SUB(%s,%s);\n", val(b, CT_IN), val(b, CT_FEEDBACK));
    f_code->print("   if (REAL_GTR(tr1,%s) || REAL_LES(tr1,%s))\n", rcn(10.0), rcn(-10.0));
    f_code->print("      %s = TRUE;\n", val(b, CT_ALM));
    f_code->print("   else\n");
    f_code->print("      %s = FALSE;\n", val(b, CT_ALM));
    f_code->print("   tr2 = REAL_ADD(%s,REAL_MUL(tr1,%s));\n", val(b, CT_TRIM), rcn(0.01));
    f_code->print(" %s = REAL_GTR(tr2,%s) ? %s : (REAL_LES(tr2,%s) ? %s : tr2);\n", val(b, CT_TRIM), rcn(15.0),
                  rcn(15.0), rcn(-15.0), rcn(-15.0));
    f_code->print("   %s = REAL_ADD(%s,%s);\n", val(b, CT_OUT), val(b, CT_TRIM), val(b, CT_IN));
  }
  if (dsbl.src) f_code->print("}\n");
  enable_close(en);
}

void gen_dither(ust_block* b) {
  const ust_fld& en = fld(b, DI_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& rst = fld(b, DI_RST);
  const ust_fld& cal = fld(b, DI_CAL_ENBL);
  const ust_fld& perm = fld(b, DI_CAL_PERM);

  f_code->print("{\n");
  f_code->print("tr1 = %s;\n\n", val(b, DI_IN));
  // The reset comes before the calibration test, so a refused calibration in the same cycle leaves
  // ALM set; ALM is cleared only here.
  if (rst.src) f_code->print("if(%s)\n", rst.value.c_str());
  if (rst.src || const_true(rst)) f_code->print("   %s = FALSE;\n", val(b, DI_ALM));

  if (cal.src) {
    f_code->print("if(%s)\n", cal.value.c_str());
    f_code->print("   {\n");
  }
  // With calibration on and permitted, MAN_IN replaces IN; without permission, IN is kept and ALM
  // is raised.
  if (cal.src || const_true(cal)) {
    if (perm.src) {
      f_code->print("   if(%s)\n", perm.value.c_str());
      f_code->print("      tr1 = %s;\n", val(b, DI_MAN_IN));
      f_code->print("   else %s = TRUE;\n", val(b, DI_ALM));
    } else if (const_true(perm)) {
      f_code->print("   tr1 = %s;\n", val(b, DI_MAN_IN));
    } else {
      f_code->print("   %s = TRUE;\n", val(b, DI_ALM));
    }
  }
  if (cal.src) f_code->print("   }\n");

  // The output alternates around tr1 by DI_IN: tr1 20 and DI_IN 2 give 22 and then 18, one half
  // period each.
  f_code->print("if(%s)\n", val(b, DI_LOOP));
  f_code->print("   {\n");
  dither_countdown(b, "FALSE");
  f_code->print("   %s = REAL_ADD(%s,tr1);\n", val(b, DI_OUT), val(b, DI_DI_IN));
  f_code->print("   }\n");
  f_code->print("else\n");
  f_code->print("   {\n");
  dither_countdown(b, "TRUE");
  f_code->print("   %s = REAL_SUB(tr1,%s);\n", val(b, DI_OUT), val(b, DI_DI_IN));
  f_code->print("   }\n");
  f_code->print("}\n");
  enable_close(en);
}

void add_analog_blocks(fb_table& t) {
  // Each assignment maps a block type name to its generator and replaces any earlier entry under
  // that name.
  t["A_LIMITER"] = gen_a_limiter;
  t["A_MIN"] = gen_a_min;
  t["A_MAX"] = gen_a_max;
  t["PROP"] = gen_prop;
  t["DEADBAND"] = gen_deadband;
  t["RANGE_LIM"] = gen_range_lim;
  t["CMD_TRIM"] = gen_cmd_trim;
  t["DITHER"] = gen_dither;
}
