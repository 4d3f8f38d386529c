// The thermocouple monitor (band-checked average of like sensors, extremes,
// median) and the artificial processor load.
#include "blocks/tc_mon.h"

#include <string>

#include "blocks/generators.h"
#include "blocks/process_kit.h"
#include "core/files.h"

namespace {

// Slot numbers of the TC_MON block's fields, counted from 1. TC_RPT is the repeated group that
// holds the per-sensor members.
enum {
  TC_ENABLE = 1, TC_OVRD, TC_RST, TC_HI_DELTA, TC_LO_DELTA, TC_OUT, TC_MED_ENABLE, TC_MED, TC_HI_VAL, TC_HI_NUM,
  TC_LO_VAL, TC_LO_NUM, TC_NUM_IN_AVG, TC_COUNT, TC_DELTA, TC_RPT
};
// Members of one repeated sensor entry. Each instance has TC_FIELDS (3) members, so member m of
// instance i is sub[i*3+m]. For example, the fault output of the third sensor (i = 2) is sub[8].
enum { TC_IN = 0, TC_FLT_IN, TC_FLT_OUT, TC_FIELDS };
// Slot numbers of the LOAD_VAR block's fields, counted from 1.
enum {
  LV_OUT = 1, LV_ENABLE, LV_IN_LOW, LV_IN_HIGH, LV_RAMP, LV_RAMP_RATE, LV_ATEMP1, LV_ATEMP2, LV_ATEMP3, LV_BTEMP1,
  LV_BTEMP2, LV_BTEMP3
};

// Uses at(), so an instance or member past the end of the group's sub list throws
// std::out_of_range.
const ust_fld& input_member(ust_block* b, int i, int m) {
  return fld(b, TC_RPT).sub.at(static_cast<size_t>(i * TC_FIELDS + m));
}
// The returned pointer is into the field's own string, so it stays usable only while that field is
// unchanged.
const char* in_val(ust_block* b, int i, int m) { return input_member(b, i, m).value.c_str(); }

// The lines that take input i (from 0) into the average and the extremes.
// depth 3 has nine leading blanks, depth 2 six.
void accept_lines(ust_block* b, int i, int depth, bool median) {
  // Depth 3 gives nine spaces and any other depth gives six. The std::string must outlive pad,
  // which borrows its buffer.
  const std::string p(depth == 3 ? 9 : 6, ' ');
  const char* pad = p.c_str();
  const char* in = in_val(b, i, TC_IN);
  // Sensors are reported 1-based, so the high and low index outputs read 1 for the first entry and
  // 0 only when nothing was accepted.
  const int number = i + 1;
  f_code->print("%ssum = REAL_ADD(sum,%s);\n", pad, in);
  // The value is stored before num_inputs is incremented, so accepted values fill Median[0],
  // Median[1], … in order. The array sized n by gen_tc_mon holds them all, because each input is
  // accepted at most once per pass.
  if (median) f_code->print("%sMedian[num_inputs] = %s;\n", pad, in);
  f_code->print("%snum_inputs++;\n", pad);
  // The first accepted input seeds both the maximum tr1 and the minimum tr2 with their indexes.
  // Later inputs replace them only when strictly greater or smaller, so on a tie the earlier
  // sensor's number is kept.
  f_code->print("%sif (num_inputs == 1)\n", pad);
  f_code->print("%s{\n", pad);
  f_code->print("%s   tr1 = tr2 = %s;\n", pad, in);
  f_code->print("%s   ti1 = ti2 = %d;\n", pad, number);
  f_code->print("%s}\n", pad);
  f_code->print("%selse\n", pad);
  f_code->print("%s{\n", pad);
  f_code->print("%s   if (REAL_GTR(%s,tr1))\n", pad, in);
  f_code->print("%s   {\n", pad);
  f_code->print("%s      tr1 = %s;\n", pad, in);
  f_code->print("%s      ti1 = %d;\n", pad, number);
  f_code->print("%s   }\n", pad);
  f_code->print("%s   if (REAL_LES(%s,tr2))\n", pad, in);
  f_code->print("%s   {\n", pad);
  f_code->print("%s      tr2 = %s;\n", pad, in);
  f_code->print("%s      ti2 = %d;\n", pad, number);
  f_code->print("%s   }\n", pad);
  f_code->print("%s}\n", pad);
}

// After the decrement, num_inputs holds the last index k. Each Low pass scans the slots between
// Low and k-Low, swapping the smallest into Low and the largest into k-Low. The result is
// Median[k/2] plus half the gap to Median[(k+1)/2]. With 3 values (k=2) both indexes are 1, giving
// the middle value. With 4 values (k=3) slots 1 and 2 are averaged.
void tc_median(ust_block* b) {
  const char* med = val(b, TC_MED);
  // With no accepted input the decrement is skipped and the median is forced to 0.
  f_code->print("if(num_inputs == 0)\n");
  f_code->print("   %s = 0;// Median Value\n", med);
  f_code->print("else {\n");
  f_code->print("   num_inputs--;//Set to Max array value\n");
  f_code->print("   for(Low = 0;Low < (num_inputs/2); Low++){\n");
  f_code->print("      for(High = num_inputs-Low;High > Low; High--){\n");
  f_code->print("         if(REAL_LES(Median[High],Median[Low])){\n");
  f_code->print("            Temp = Median[Low];\n");
  f_code->print("            Median[Low] = Median[High];\n");
  f_code->print("            Median[High] = Temp;\n");
  f_code->print("            }\n");
  f_code->print("         if(REAL_GTR(Median[High],Median[num_inputs-Low])){\n");
  f_code->print("            Temp = Median[num_inputs-Low];\n");
  f_code->print("            Median[num_inputs-Low] = Median[High];\n");
  f_code->print("            Median[High] = Temp;\n");
  f_code->print("            }\n");
  f_code->print("         }\n");
  f_code->print("      }\n");
  f_code->print("   %s = REAL_ADD(Median[(num_inputs)/2],REAL_DIV(REAL_SUB(Median[(num_inputs+1)/2],"
                "Median[(num_inputs)/2]),%s));\n",
                med, rcn(2.0));
  f_code->print("   }\n");
}

}  // namespace

// The generated code runs inside its own braces, so sum, num_inputs, the limits and the median
// scratch stay local to this block's code.
void gen_tc_mon(ust_block* b) {
  const ust_fld& en = fld(b, TC_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& ovrd = fld(b, TC_OVRD);
  const ust_fld& rst = fld(b, TC_RST);
  // When the median is disabled, no Median array or sort locals are declared, and the median
  // output is written as 0 at the end.
  const bool median = const_true(fld(b, TC_MED_ENABLE));
  const int n = instances(fld(b, TC_RPT), TC_FIELDS);
  const char* avg = val(b, TC_OUT);
  const char* count = val(b, TC_COUNT);
  const char* delta = val(b, TC_DELTA);

  f_code->print("{\n");
  f_code->print("REAL sum;\n");
  f_code->print("int num_inputs;\n");
  f_code->print("REAL high_lim, low_lim;\n");
  if (median) {
    f_code->print("int Low,High;\n");
    f_code->print("REAL Temp;\n");
    f_code->print("REAL Median[%d];\n", n);
  }
  // Each cycle starts from an empty average. Only inputs accepted later in this pass count.
  f_code->print("sum = %s;\n", rcn(0.0));
  f_code->print("num_inputs = 0;\n");

  // The band-checked pass. It is emitted when the override is linked (then it is wrapped in if
  // (!override)) or when the override is a constant that is not TRUE. Together with the branch at
  // 161, exactly one of the two passes runs in any cycle.
  if (ovrd.src || !const_true(ovrd)) {
    if (ovrd.src) {
      f_code->print("if (!%s)\n", ovrd.value.c_str());
      f_code->print("{\n");
    }
    // The limits are built from the average output of the previous cycle, because avg is only
    // rewritten further down. While count is above 0 the band is widened by delta, and each cycle
    // takes 1 off count and 20 off delta. After an override leaves 100 and 2000, both reach 0
    // together after 100 cycles, and the band narrows to the plain hi/lo deltas.
    f_code->print("   if (%s <= 0)\n", count);
    f_code->print("   {\n");
    f_code->print("      high_lim = REAL_ADD(%s,%s);\n", avg, val(b, TC_HI_DELTA));
    f_code->print("      low_lim = REAL_SUB(%s,%s);\n", avg, val(b, TC_LO_DELTA));
    f_code->print("   }\n");
    f_code->print("   else\n");
    f_code->print("   {\n");
    f_code->print("      high_lim = REAL_ADD(%s,\n", avg);
    f_code->print("                 REAL_ADD(%s,%s));\n", val(b, TC_HI_DELTA), delta);
    f_code->print("      low_lim = REAL_SUB(%s,\n", avg);
    f_code->print("                REAL_ADD(%s,%s));\n", val(b, TC_LO_DELTA), delta);
    f_code->print("      %s--;\n", count);
    f_code->print("      %s = REAL_SUB(%s,%s);\n", delta, delta, rcn(20.0));
    f_code->print("   }\n");
    // A constant TRUE fault-in skips the input entirely. A constant fault-in that is not TRUE
    // tests only the latched fault-out. A linked fault-in is tested at run time together with
    // fault-out.
    for (int i = 0; i < n; ++i) {
      const ust_fld& flt_in = input_member(b, i, TC_FLT_IN);
      const char* in = in_val(b, i, TC_IN);
      const char* flt_out = in_val(b, i, TC_FLT_OUT);
      if (flt_in.src)
        f_code->print("   if (!%s && !%s)\n", flt_in.value.c_str(), flt_out);
      else if (!const_true(flt_in))
        f_code->print("   if (!%s)\n", flt_out);
      else
        continue;
      f_code->print("      {\n");
      // The test is strict, so a value exactly on a limit is rejected. A rejection latches
      // fault-out TRUE, which keeps the sensor out until the reset clears it.
      f_code->print("      if (REAL_GTR(%s,low_lim) &&\n", in);
      f_code->print("          REAL_LES(%s,high_lim))\n", in);
      f_code->print("      {\n");
      accept_lines(b, i, 3, median);
      f_code->print("      }\n");
      f_code->print("      else\n");
      f_code->print("      {\n");
      f_code->print("         %s = TRUE;\n", flt_out);
      f_code->print("      }\n");
      f_code->print("   }\n");
    }
    if (ovrd.src) f_code->print("}\n");
  }

  // The override pass seeds count 100 and delta 2000 so that normal operation restarts with a wide
  // band. It accepts every input whose fault-in is false, with no band test, and ignores the
  // latched fault-outs.
  if (ovrd.src || const_true(ovrd)) {
    if (ovrd.src) {
      f_code->print("else\n");
      f_code->print("{\n");
    }
    f_code->print("   %s = 100;\n", count);
    f_code->print("   %s = %s;\n", delta, rcn(2000.0));
    for (int i = 0; i < n; ++i) {
      f_code->print("   if (!%s)\n", in_val(b, i, TC_FLT_IN));
      f_code->print("   {\n");
      accept_lines(b, i, 2, median);
      f_code->print("   }\n");
    }
    if (ovrd.src) f_code->print("}\n");
  }

  // A linked reset clears every fault-out when it is TRUE, and a constant TRUE reset clears them
  // every cycle. This runs after the checks, so a fault latched in this same cycle is cleared too.
  if (rst.src) {
    f_code->print("if (%s)\n", rst.value.c_str());
    f_code->print("{\n");
  }
  if (rst.src || const_true(rst))
    for (int i = 0; i < n; ++i) f_code->print("   %s = FALSE;\n", in_val(b, i, TC_FLT_OUT));
  if (rst.src) f_code->print("}\n");

  f_code->print("\n");
  // With no accepted input every result is zeroed, so the next cycle's band centres on 0.
  f_code->print("if (num_inputs < 1)\n");
  f_code->print("{\n");
  f_code->print("   %s = %s;\n", val(b, TC_HI_VAL), rcn(0.0));
  f_code->print("   %s = %s;\n", val(b, TC_LO_VAL), rcn(0.0));
  f_code->print("   %s = %s;\n", avg, rcn(0.0));
  f_code->print("   %s = 0;\n", val(b, TC_HI_NUM));
  f_code->print("   %s = 0;\n", val(b, TC_LO_NUM));
  f_code->print("}\n");
  f_code->print("else\n");
  f_code->print("{\n");
  f_code->print("   %s = tr1;\n", val(b, TC_HI_VAL));
  f_code->print("   %s = tr2;\n", val(b, TC_LO_VAL));
  // The division is only reached when num_inputs is at least 1.
  f_code->print("   %s = REAL_DIV(sum,REAL_FLOAT(num_inputs));\n", avg);
  f_code->print("   %s = ti1;\n", val(b, TC_HI_NUM));
  f_code->print("   %s = ti2;\n", val(b, TC_LO_NUM));
  f_code->print("}\n");
  // The count is written before tc_median decrements num_inputs, so it reports the true number
  // accepted.
  f_code->print("%s = num_inputs;\n", val(b, TC_NUM_IN_AVG));
  if (median)
    tc_median(b);
  else
    f_code->print("%s = 0;// Median Value\n", val(b, TC_MED));
  f_code->print("}\n");
  enable_close(en);
}

// The generated code resets the scratch a2 to 44.44 every cycle. The loop below then repeats two
// lines of arithmetic on it, once for each whole unit of the output value. The work therefore
// scales with the output.
void gen_load_var(ust_block* b) {
  const ust_fld& en = fld(b, LV_ENABLE);
  if (!enable_open(b, en)) return;
  const char* a2 = val(b, LV_ATEMP2);
  const char* a1 = val(b, LV_ATEMP1);
  const char* dir = val(b, LV_BTEMP1);
  f_code->print("%s = %s;\n", a2, rcn(44.44));
  // The ramp step tr2 is the cycle time divided by the rate, so the rate is the time for a full
  // 0-to-1 sweep. For example, dt 0.1 and rate 10 give a step of 0.01, or 100 cycles per sweep. A
  // zero rate gives a step of 0: a linked rate is tested at run time, and a constant one is
  // decided now.
  if (const_true(fld(b, LV_RAMP))) {
    const ust_fld& rate = fld(b, LV_RAMP_RATE);
    const double dt = block_dt(b);
    if (rate.src) {
      f_code->print("if (REAL_EQU(%s,%s) == TRUE)\n", rate.value.c_str(), rcn(0.0));
      f_code->print("   tr2 = %s;\n", rcn(0.0));
      f_code->print("else tr2=REAL_DIV(%1.9f,%s);\n", dt, rate.value.c_str());
    } else if (rc_value(rate.value) != 0.0) {
      f_code->print("tr2=REAL_DIV(%1.9f,%s);\n", dt, rate.value.c_str());
    } else {
      f_code->print("tr2=%s;\n", rcn(0.0));
    }
    // BTEMP1 is the direction: TRUE counts down and FALSE counts up. Passing 1 clamps tr1 to 1 and
    // turns the direction down. Passing 0 clamps it to 0 and turns the direction up. The fraction
    // in tr1 therefore runs as a triangle wave.
    f_code->print("if (%s == TRUE)\n", dir);
    f_code->print("   tr1=%s=REAL_SUB(%s,tr2);\n", a1, a1);
    f_code->print("else\n");
    f_code->print("   tr1=%s=REAL_ADD(%s,tr2);\n", a1, a1);
    f_code->print("if (REAL_GTR(tr1, %s))\n", rcn(1.0));
    f_code->print("   tr1=%s,%s=TRUE;\n", rcn(1.0), dir);
    f_code->print("else if (REAL_LES(tr1, %s))\n", rcn(0.0));
    f_code->print("   tr1=%s,%s=FALSE;\n", rcn(0.0), dir);
    // Maps the fraction onto the low-to-high range as low + frac*(high-low). For example, low 10,
    // high 50 and frac 0.25 give 20.
    f_code->print("tr1 = REAL_ADD(%s,REAL_MUL(tr1,REAL_SUB(%s,%s)));\n", val(b, LV_IN_LOW), val(b, LV_IN_HIGH),
                  val(b, LV_IN_LOW));
    f_code->print("%s = tr1;\n", val(b, LV_OUT));
    f_code->print("for (ti1=REAL_TRUNC(tr1); ti1>0; ti1--)\n");
  } else {
    // Without the ramp, the output is simply the low input, and the loop runs that many times.
    f_code->print("%s = %s;\n", val(b, LV_OUT), val(b, LV_IN_LOW));
    f_code->print("for (ti1=REAL_TRUNC(%s); ti1>0; ti1--)\n", val(b, LV_IN_LOW));
  }
  f_code->print("   {\n");
  f_code->print("   %s = %s * %s / %s + %s - %s;\n", a2, a2, a2, a2, a2, a2);
  f_code->print("   %s = %s * %s / %s + %s - %s;\n", a2, a2, a2, a2, a2, a2);
  f_code->print("   }\n");
  enable_close(en);
}

// The table keys are the block type names this file handles.
void add_tc_mon_blocks(fb_table& t) {
  t["TC_MON"] = gen_tc_mon;
  t["LOAD_VAR"] = gen_load_var;
}
