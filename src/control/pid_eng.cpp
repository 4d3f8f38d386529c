// The engine PIDs PID_ENGA and PID_ENGALG: a sampled PID on values
// normalised to per cent of the process maximum, written inline. PID_ENGALG
// schedules its gain over the process range and guards more values against
// non-finite numbers.
#include <string>

#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/sysinfo.h"

namespace {

// Gives the generated text of the constant v from rclookup, so a constant can be passed straight
// to a print format as a C string.
const char* rc(double v) { return rclookup(v).c_str(); }

// Slots of PID_ENGA; PID_ENGALG has MIN_PROC before MAX_PROC and MIN_GN,
// MAX_GN in the place of GAIN.
struct eng_slots {
  // Each number is a field slot read through fld and val; -1 marks a slot this variant does not
  // have, and slots_of fills it in for PID_ENGALG.
  int out = 1, enable = 2, proc = 3, sp = 4, feedback = 5, new_sample = 6, thresh = 7, in_ctrl = 8, min_proc = -1,
      max_proc = 9, gain = 10, min_gn = -1, max_gn = -1, reset = 11, act_comp = 12, g_slope = 13, g_b_point = 14,
      err_window = 15, g_ratio = 16, x1 = 17, x2 = 18, x3 = 19, x4 = 20, x1z = 21, x4z = 22, pidoutz = 23,
      ts_count = 24;
};

eng_slots slots_of(bool alg) {
  eng_slots s;
  if (!alg) return s;
  s.min_proc = 9;
  s.max_proc = 10;
  s.gain = -1;
  s.min_gn = 11;
  s.max_gn = 12;
  // Every slot from RESET on moves two places, so PID_ENGALG has RESET at 13 instead of 11 and
  // TS_COUNT at 26 instead of 24.
  for (int* p : {&s.reset, &s.act_comp, &s.g_slope, &s.g_b_point, &s.err_window, &s.g_ratio, &s.x1, &s.x2, &s.x3,
                 &s.x4, &s.x1z, &s.x4z, &s.pidoutz, &s.ts_count})
    *p += 2;
  return s;
}

// The select bus an in-control input reports to: 1 low-signal, 2 high-signal,
// else 0. A boolean unit delay between bus and controller is looked through.
int bus_through_delay(const ust_fld& f) {
  const ust_fld* src = f.src;
  // Only one delay is looked through: the source of the delay's field 2 is taken, and if that
  // source is a second ZMINUS1_B its type matches neither bus, so the result is 0.
  if (src && src->blk && src->blk->type() == "ZMINUS1_B") {
    const ust_fld& fb = fld(src->blk, 2);
    src = fb.src;
  }
  // An unlinked input, or a link with no block behind it, reports no bus, so no bus code is
  // written for the block.
  if (!src || !src->blk) return 0;
  const std::string& type = src->blk->type();
  if (type == "LSS_BUS") return 1;
  if (type == "HSS_BUS") return 2;
  return 0;
}

// x is set to zero when it is not a finite number.
void zero_if_not_finite(out_file& f, const char* x, const char* zero) {
  f.print("    if(_finite(%s) == FALSE) %s = %s;\n", x, x, zero);
}

// store takes value, or zero when value is not a finite number.
void store_finite(out_file& f, const char* value, const char* store, const char* zero) {
  // Only store is replaced; value itself is left as it was, so a non-finite value can still be
  // read after this test.
  f.print("    if(_finite(%s) == FALSE) %s = %s;\n", value, store, zero);
  f.print("    else %s = %s;\n", store, value);
}

// A value kept for the next sample: PID_ENGALG stores it only when finite,
// PID_ENGA first zeroes the value itself.
void save_for_next(out_file& f, bool alg, const char* value, const char* store, const char* zero) {
  if (alg) {
    store_finite(f, value, store, zero);
  } else {
    // Here the value is zeroed in place before the copy, so for PID_ENGA both the value and the
    // store end up zero when the value is not finite.
    zero_if_not_finite(f, value, zero);
    f.print("    %s = %s;\n", store, value);
  }
}

// Start-up resets go to f_init and the per-cycle code goes to f_code; the else branch for a
// disabled block comes last and relies on the block having been opened by the enable test at the
// top.
void gen_engine_pid(ust_block* b, bool alg) {
  const eng_slots s = slots_of(alg);
  const ust_fld& en = fld(b, s.enable);
  // PID_ENGALG drops a switched-off block without the EQEL check.
  if (alg ? !(en.src || is_true_text(en.value)) : !enable_open(b, en)) return;
  // A constant true enable writes no test, and since en.src is then empty no else branch is
  // written at the end either.
  if (alg && en.src) f_code->print("if (%s == TRUE)  {\n", en.value.c_str());
  const double dt = block_dt(b);
  auto v = [b](int slot) { return val(b, slot); };
  const char* out = v(s.out);
  const char* zero = rc(0.0);

  // Start-up clears the cycle counter and the three kept values, so the first sample works from
  // zero history.
  f_init.print("  %s = 0;\n", v(s.ts_count));
  for (int slot : {s.x1z, s.x4z, s.pidoutz}) f_init.print("  %s = %s;\n", v(slot), zero);

  out_file& f = *f_code;
  // 1-2: count the cycle, keep the previous output.
  f.print("++%s;\n", v(s.ts_count));
  f.print("\n");
  f.print(alg ? "    /* set PIDOUTZ = last PID_ENGALG output value */\n"
              : "    /* set PIDOUTZ = last PID_ENGA output value */\n");
  // PIDOUTZ is taken on every cycle before the sample block can overwrite the output, so the
  // dynamic gain always sees the output of the previous sample.
  store_finite(f, out, v(s.pidoutz), zero);
  f.print("\n");
  // 3-6: the sample block, its locals and the sample time.
  f.print("if(%s)\n", v(s.new_sample));
  f.print("  {\n");
  f.print("    REAL proc,setpt,proc_err,abs_proc_err;\n");
  if (alg) {
    f.print("    REAL orm,orb;\n");
    f.print("    REAL s_max_gn,s_min_gn;\n");
    f.print("    REAL ts,norm_fctr,min_proc_norm,max_proc_norm;\n");
  } else {
    f.print("    REAL ts,norm_fctr;\n");
  }
  f.print("\n");
  f.print("    /* calculate time sample in seconds */\n");
  f.print("    ts       = REAL_MUL(REAL_FLOAT(%s),%s);\n", v(s.ts_count), rc(dt));
  f.print("\n");
  f.print("    /* zero rate group count */\n");
  // The counter is zeroed only after ts has been worked out from it; the other order would make ts
  // zero and the RESET/ts division below would fail.
  f.print("    %s = 0;\n", v(s.ts_count));
  f.print("\n");
  // 7: normalise.
  f.print("    /* Normalize proc and setpt */\n");
  // Dividing by MAX_PROC/100 expresses proc and setpoint in per cent of MAX_PROC: with MAX_PROC
  // 3000, norm_fctr is 30 and a proc of 1500 becomes 50.
  f.print("    norm_fctr = REAL_DIV(%s,%s);\n", v(s.max_proc), rc(100.0));
  if (alg) {
    // A value that is not finite is taken as zero before the division.
    f.print("    if(_finite(%s) == FALSE) proc = %s;\n", v(s.proc), zero);
    f.print("    else proc = REAL_DIV(%s,norm_fctr);\n", v(s.proc));
    f.print("    if(_finite(%s) == FALSE) setpt = %s;\n", v(s.sp), zero);
    f.print("    else setpt = REAL_DIV(%s,norm_fctr);\n", v(s.sp));
    f.print("\n");
    f.print("    /* Calculate normalized min_proc */\n");
    // MIN_PROC in per cent of MAX_PROC: with MAX_PROC 3000, a MIN_PROC of 600 gives 20.
    f.print("    min_proc_norm = REAL_DIV(%s,norm_fctr);\n", v(s.min_proc));
    f.print("\n");
    f.print("    /* Calculate normalized max_proc */\n");
    f.print("    max_proc_norm = REAL_DIV(%s,norm_fctr);\n", v(s.max_proc));
  } else {
    f.print("    proc = REAL_DIV(%s,norm_fctr);\n", v(s.proc));
    f.print("    setpt = REAL_DIV(%s,norm_fctr);\n", v(s.sp));
  }
  f.print("\n");
  // 8: the error, in process units.
  f.print("    /* Calculate proc error value */\n");
  if (alg) {
    // When proc is not finite the error is the raw setpoint; a non-finite setpoint then sets the
    // error to zero in either case.
    f.print("    if(_finite(%s) == FALSE) proc_err = %s;\n", v(s.proc), v(s.sp));
    f.print("    else  proc_err = REAL_SUB(%s,%s);\n", v(s.sp), v(s.proc));
    f.print("    if(_finite(%s) == FALSE) proc_err = %s;\n", v(s.sp), zero);
  } else {
    f.print("    proc_err = REAL_SUB(%s,%s);\n", v(s.sp), v(s.proc));
  }
  f.print("\n");
  // 9-12: X1 and X2.
  const char* min_pct = rc(7.5);
  f.print("    /* Check proc against Min proc */\n");
  // The lower limit on proc comes after the error, so the error uses the unlimited values while X1
  // and the gain schedule use the limited per cent.
  f.print("    if(REAL_LES(proc,%s))\n", min_pct);
  f.print("      proc = %s;\n", min_pct);
  f.print("\n");
  f.print("    /* X1 = proc + Reset/Ts*(proc-spdzm1) */\n");
  // With RESET 0.5 and ts 0.1, tr1 is 5, so a proc of 50 after 48 gives X1 = 50 + 5 * 2 = 60.
  f.print("    tr1 = REAL_DIV(%s,ts);\n", v(s.reset));
  f.print("    %s = REAL_ADD(proc,REAL_MUL(tr1,\n", v(s.x1));
  f.print("                      REAL_SUB(proc,%s)));\n", v(s.x1z));
  f.print("\n");
  f.print("    /* Save proc as spdzm1 for next time */\n");
  // What is kept is proc after the lower limit, in per cent.
  save_for_next(f, alg, "proc", v(s.x1z), zero);
  f.print("\n");
  f.print("    /* X2 = setpt - X1 */\n");
  f.print("    %s = REAL_SUB(setpt,%s);\n", v(s.x2), v(s.x1));
  zero_if_not_finite(f, v(s.x2), zero);
  f.print("\n");
  // 13: the gain, or the gain schedule of PID_ENGALG.
  if (alg) {
    f.print("  /* Limit operating range gain(org) to               */\n");
    f.print("  /*  if (MIN_PROC > 95 percent MAX_PROC              */\n");
    f.print("  /*    then  operating range gain = MAX_GN           */\n");
    f.print("  /*  else if (proc > MAX_PROC)                       */\n");
    f.print("  /*    then  operating range gain = MAX_GN           */\n");
    f.print("  /*  else if (proc < MIN_PROC)                       */\n");
    f.print("  /*    then  operating range gain = MIN_GN           */\n");
    f.print("  /*  else                                            */\n");
    f.print("  /*    then  Calculate operating range gain          */\n");
    // Both gain ends are scaled by ACT_COMP, the same way PID_ENGA scales its single gain.
    f.print("    s_max_gn = REAL_MUL(%s,%s);\n", v(s.max_gn), v(s.act_comp));
    f.print("    s_min_gn = REAL_MUL(%s,%s);\n", v(s.min_gn), v(s.act_comp));
    f.print("    if(REAL_GTR(min_proc_norm,%s))\n", rc(95.0));
    f.print("      tr1 = s_max_gn;\n");
    // proc is in per cent of MAX_PROC here, so 100 is MAX_PROC itself.
    f.print("    else if(REAL_GTR(proc,%s))\n", rc(100.0));
    f.print("      tr1 = s_max_gn;\n");
    f.print("    else if(REAL_LES(proc,min_proc_norm))\n");
    f.print("      tr1 = s_min_gn;\n");
    f.print("    else {\n");
    f.print("  /* Calculate operating range slope(orm)             */\n");
    f.print("  /* as                                               */\n");
    f.print("  /*   orm = (MAX_GN-MIN_GN)/(MAX_PROC-MIN_PROC)  */\n");
    f.print("       orm = REAL_DIV(REAL_SUB(s_max_gn,s_min_gn),\n");
    f.print("                      REAL_SUB(%s,%s));\n", v(s.max_proc), v(s.min_proc));
    f.print("\n");
    f.print("  /* Calculate operating range gain(org)              */\n");
    f.print("  /*   by org = orm*(proc-MAX_PROC) + MAX_GN          */\n");
    // At a proc of exactly 100 this gives s_max_gn, and the gain falls by orm for each unit below
    // it.
    f.print("       tr1 = REAL_ADD(s_max_gn,REAL_MUL(orm,\n");
    f.print("                     REAL_SUB(proc,max_proc_norm)));\n");
    f.print("    }\n");
  } else {
    f.print("    /* Calculate gain value                             */\n");
    f.print("    tr1 = REAL_MUL(%s,%s);\n", v(s.gain), v(s.act_comp));
  }
  f.print("\n");
  // 14: the dynamic gain above the breakpoint.
  f.print("    /* Calculate DYNAMIC GAIN(dg) as                    */\n");
  f.print("    /*  if PIDOUTZ(previous pidout value) <= G_B_POINT  */\n");
  f.print("    /*   dg = operating range gain(org)                 */\n");
  f.print("    /*  else {                                          */\n");
  f.print("    /*   temp2 = (((PIDOUTZ-G_B_POINT)/100)*G_SLOPE)+1) */\n");
  f.print("    /*   if temp2 < 1/10 then temp2 = 1/10              */\n");
  f.print("    /*   dg = org*temp2                                 */\n");
  f.print("    /*   }                                              */\n");
  // Below or at the breakpoint the gain is left as it is; above it the gain is scaled, e.g.
  // PIDOUTZ 80, G_B_POINT 60 and G_SLOPE 0.5 give 1 + 0.2 * 0.5 = 1.1.
  f.print("    if(REAL_GTR(%s,%s)) {\n", v(s.pidoutz), v(s.g_b_point));
  f.print("      tr2 = REAL_DIV(REAL_SUB(%s,%s),%s);\n", v(s.pidoutz), v(s.g_b_point), rc(100.0));
  f.print("      tr2 = REAL_ADD(%s,(REAL_MUL(tr2,%s)));\n", rc(1.0), v(s.g_slope));
  const char* tenth = rc(0.1);
  // The floor keeps a steep negative slope from reversing the gain: G_SLOPE -10 with the same
  // numbers gives -1, which is raised to 0.1.
  f.print("      if (REAL_LES(tr2,%s)) tr2 = %s;\n", tenth, tenth);
  f.print("      tr1 = REAL_MUL(tr2,tr1);\n");
  f.print("    }\n");
  f.print("\n");
  // 15-17: the error window and X3.
  f.print("    /* Get Absolute value of Speed Window Error       */\n");
  f.print("    if (REAL_LES(proc_err,%s)) \n", zero);
  f.print("          abs_proc_err = REAL_NEG(proc_err);\n");
  f.print("    else\n");
  f.print("          abs_proc_err = proc_err;\n");
  f.print("\n");
  f.print("    /* If (abs_proc_err > err_window) dg=dg*G_RATIO */\n");
  // Outside the window the whole dynamic gain, gain schedule included, is scaled by G_RATIO.
  f.print("    if (REAL_GTR(abs_proc_err,%s))\n", v(s.err_window));
  f.print("          tr1 = REAL_MUL(tr1,%s);\n", v(s.g_ratio));
  f.print("\n");
  f.print("    /* X3 = DYNAMIC GAIN*X2 */\n");
  f.print("    %s = REAL_MUL(tr1,%s);\n", v(s.x3), v(s.x2));
  zero_if_not_finite(f, v(s.x3), zero);
  f.print("\n");
  // 18-19: the feedback lag X4.
  f.print("    /* X4 = ((Ts/(Ts+Act_comp))*(FEEDBACK-X4Z))+X4Z  */\n");
  // With ts 0.1 and ACT_COMP 0.9 the factor is 0.1, so X4 moves a tenth of the way from X4Z
  // towards FEEDBACK on each sample.
  f.print("    tr1 = REAL_ADD(ts,%s);\n", v(s.act_comp));
  f.print("    tr1 = REAL_DIV(ts,tr1);\n");
  if (alg) {
    // A non-finite feedback makes the step zero, so X4 holds at X4Z.
    f.print("    if(_finite(%s) == FALSE) tr2 = %s;\n", v(s.feedback), zero);
    f.print("    else tr2 = REAL_SUB(%s,%s);\n", v(s.feedback), v(s.x4z));
  } else {
    f.print("    tr2 = REAL_SUB(%s,%s);\n", v(s.feedback), v(s.x4z));
  }
  f.print("    tr1 = REAL_MUL(tr1,tr2);\n");
  f.print("    %s = REAL_ADD(tr1,%s);\n", v(s.x4), v(s.x4z));
  f.print("\n");
  f.print("    /* Save X4 as X4Z for next time */\n");
  save_for_next(f, alg, v(s.x4), v(s.x4z), zero);
  f.print("\n");
  // 20-21: the output, clamped to 0..100.
  f.print("    /* Out = X3+X4 */\n");
  f.print("    tr1 = REAL_ADD(%s,%s);\n", v(s.x3), v(s.x4));
  f.print("\n");
  f.print("    /* Output Limit Clamping */\n");
  const char* hundred = rc(100.0);
  // The clamp keeps the normal output within 0 to 100; the bus values written next lie outside
  // that range and come after the clamp, so they are not limited by it.
  f.print("    if(REAL_GTR(tr1, %s))  tr1 = %s;\n", hundred, hundred);
  f.print("    else if(REAL_LES(tr1, %s))  tr1 = %s;\n", zero, zero);
  f.print("\n");
  // 22: a controller not in control of its select bus is pushed off it.
  const ust_fld& in_ctrl = fld(b, s.in_ctrl);
  // The bus is fixed when the code is generated, from how the in-control input is linked; an
  // unlinked input writes no bus code.
  const int bus = in_ctrl.src ? bus_through_delay(in_ctrl) : 0;
  const ust_fld& thresh = fld(b, s.thresh);
  // On a low-signal bus, a controller that is not in control and whose error exceeds THRESH is
  // given 101, just above the clamped range.
  if (bus == 1) {
    f.print("   if (!%s)\n", in_ctrl.value.c_str());
    f.print("     if (REAL_GTR(proc_err, %s))\n", thresh.value.c_str());
    f.print("         tr1 = %s;\n", rc(101.0));
  } else if (bus == 2) {
    f.print("   if (!%s)\n", in_ctrl.value.c_str());
    f.print("      if (REAL_LES(proc_err,");
    // A threshold held in storage is negated at run time, a constant here.
    if (has_storage(thresh))
      f.print("\n          REAL_MUL(%s,%s)))\n", thresh.value.c_str(), rc(-1.0));
    else
      f.print("          %s))\n", rc(-rc_value(thresh.value)));
    f.print("         tr1 = %s;\n", rc(-1.0));
  }
  // 23: the output.
  if (alg) {
    // PID_ENGALG writes zero instead of a non-finite output.
    store_finite(f, "tr1", out, zero);
  } else {
    f.print("    %s = tr1;\n", out);
  }
  f.print("  }\n");

  // While the block is disabled the output is held at zero.
  if (en.src) {
    f.print("}\n");
    f.print("else\n");
    f.print("  %s = %s;\n", out, zero);
  }
}

}  // namespace

void gen_pid_enga(ust_block* b) { gen_engine_pid(b, false); }
void gen_pid_engalg(ust_block* b) { gen_engine_pid(b, true); }
