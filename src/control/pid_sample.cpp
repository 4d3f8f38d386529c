// The sampled PID PID_SAMPLE: a discrete PID written inline whose
// coefficients are recomputed on every sample from the gains and the speed
// derivative ratio.
#include <string>

#include "control/control_blocks.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

namespace {

// The slots run on from 1 in this order, so S_TS_COUNT is slot 19.
enum { S_OUT = 1, S_ENABLE, S_PROP_GN, S_PROP_ONLY, S_RATE_CTRL, S_INT_GN, S_INT_GN_MIN, S_S_D_R, S_THRESH, S_PROC,
       S_NEW_SAMPLE, S_SP, S_FEEDBACK, S_IN_CTRL, S_X1, S_X2, S_X3, S_X5, S_TS_COUNT };

const char* rc(double v) { return rclookup(v).c_str(); }

// The integral gain, kept above zero; both ratio cases start from it.
void integral_gain(out_file& f, ust_block* b) {
  // An integral gain of zero or less is replaced by 0.001, so the divisions by pid_iprime that
  // follow see a positive gain.
  f.print("      pid_iprime = %s;\n", val(b, S_INT_GN));
  f.print("      if (REAL_LEQ(pid_iprime,%s))\n", rc(0.0));
  f.print("          pid_iprime = %s;\n", rc(0.001));
}

// Derivative and integral terms for a speed derivative ratio of at most 1.
void ratio_at_most_one(out_file& f, ust_block* b) {
  const char* sdr = val(b, S_S_D_R);
  integral_gain(f, b);
  // With INT_GN 2, S_D_R 0.5 and ts 0.1 (ts_recip 10): pid_d is 0.5 and pid_iprime is 4, which is
  // not above 10, so pid_tf is 0.2 * 0.5 * 0.5 = 0.05.
  f.print("      pid_d = REAL_DIV(%s,pid_iprime);\n", rc(1.0));
  f.print("      pid_iprime = REAL_DIV(pid_iprime,%s);\n", sdr);
  f.print("      if (REAL_LEQ(%s,%s) || REAL_GTR(pid_iprime, ts_recip))\n", sdr, rc(0.01));
  f.print("      {\n");
  f.print("         pid_tf = REAL_MUL(pid_d,%s);\n", rc(0.05));
  f.print("         pid_iprime = REAL_DIV(%s,pid_tf);\n", rc(1.0));
  f.print("      }\n");
  f.print("      else\n");
  f.print("         pid_tf = REAL_MUL(%s,\n", rc(0.2));
  f.print("                  REAL_MUL(pid_d,%s));\n", sdr);
}

// The same for a ratio above 1.
void ratio_above_one(out_file& f, ust_block* b) {
  const char* sdr = val(b, S_S_D_R);
  integral_gain(f, b);
  f.print("      pid_d = REAL_DIV(%s,\n", rc(1.0));
  f.print("              REAL_MUL(%s,pid_iprime));\n", sdr);
  // With INT_GN 2, S_D_R 4 and ts 0.1: pid_d is 1/8 = 0.125, which is not below ts, so pid_tf is
  // 0.025; a ratio of 100 or more removes the derivative instead.
  f.print("      if (REAL_GEQ(%s,%s) || REAL_LES(pid_d, ts))\n", sdr, rc(100.0));
  f.print("      {\n");
  f.print("         pid_d = %s;\n", rc(0.0));
  f.print("         pid_tf = REAL_DIV(%s,\n", rc(1.0));
  f.print("                  REAL_MUL(%s,pid_iprime));\n", rc(20.0));
  f.print("      }\n");
  f.print("      else\n");
  f.print("         pid_tf = REAL_MUL(pid_d,%s);\n", rc(0.2));
}

// The select bus the in-control input is linked to directly: 1 low-signal,
// 2 high-signal, else 0.
int direct_bus(const ust_fld& f) {
  // Unlike the engine PIDs, a delay between the bus and this block is not looked through, so it
  // reports 0.
  if (!f.src || !f.src->blk) return 0;
  const std::string& type = f.src->blk->type();
  if (type == "LSS_BUS") return 1;
  if (type == "HSS_BUS") return 2;
  return 0;
}

}  // namespace

void gen_pid_sample(ust_block* b) {
  const ust_fld& en = fld(b, S_ENABLE);
  if (!enable_open(b, en)) return;
  const double dt = block_dt(b);
  auto v = [b](int slot) { return val(b, slot); };
  const char* out = v(S_OUT);
  // Rate control is decided when the code is generated, from the field's text, and changes both k2
  // and the X3 update.
  const bool rate_ctrl = is_true_text(fld(b, S_RATE_CTRL).value);

  f_init.print("  %s = 0;\n", v(S_TS_COUNT));

  out_file& f = *f_code;
  f.print("++%s;\n", v(S_TS_COUNT));
  f.print("if(%s)\n", v(S_NEW_SAMPLE));
  f.print("  {\n");
  f.print("  REAL pid_d, pid_iprime, pid_tf;\n");
  f.print("  REAL k1, k2, k3, k4, ts, ts_recip;\n\n");
  f.print("    ts       = REAL_MUL(REAL_FLOAT(%s), %s);\n", v(S_TS_COUNT), rc(dt));
  f.print("    ts_recip = REAL_DIV(%s, ts);\n\n", rc(1.0));
  f.print("    %s = 0;\n", v(S_TS_COUNT));

  // The branch of the speed derivative ratio, at run time when the ratio is
  // held in storage.
  const ust_fld& sdr = fld(b, S_S_D_R);
  // A ratio held in storage writes both cases with a run-time test; a constant ratio writes only
  // the case it selects.
  if (has_storage(sdr)) {
    f.print("   if (%s <= %s)\n", sdr.value.c_str(), rc(1.0));
    f.print("   {\n");
    ratio_at_most_one(f, b);
    f.print("   }\n");
    f.print("   else\n");
    f.print("   {\n");
    ratio_above_one(f, b);
    f.print("   }\n");
  } else if (rc_value(sdr.value) <= 1.0) {
    ratio_at_most_one(f, b);
  } else {
    ratio_above_one(f, b);
  }

  // The filter time is raised to at least ts, so 0.025 becomes 0.1; pid_iprime is capped at 1/ts.
  f.print("   if (REAL_LES(pid_tf, ts))\n");
  f.print("      pid_tf = ts;\n");
  f.print("   if (REAL_GTR(pid_iprime, ts_recip))\n");
  f.print("      pid_iprime = ts_recip;\n");

  // Proportional-only control.
  f.print("   if (%s && REAL_LEQ(%s,%s))\n", v(S_PROP_ONLY), v(S_INT_GN), v(S_INT_GN_MIN));
  f.print("   {\n");
  // tb1 records the proportional-only choice for the output step, which then leaves X3 out.
  f.print("      tb1 = TRUE;\n");
  f.print("      pid_d = %s;\n", rc(0.0));
  // ts/2 replaces the filter time set above, so k1 comes out as ts/(ts + ts) = 0.5.
  f.print("      pid_tf = REAL_DIV(ts, %s);\n", rc(2.0));
  f.print("      k2 = %s;\n", v(S_PROP_GN));
  f.print("   }\n");
  f.print("   else\n");
  f.print("   {\n");
  f.print("      tb1 = FALSE;\n");
  f.print("      k2 = REAL_MUL(\n");
  f.print("           REAL_MUL(%s,%s),\n", v(S_PROP_GN), v(S_INT_GN));
  f.print("           REAL_ADD(REAL_DIV(ts, %s),\n", rc(2.0));
  f.print("           REAL_DIV(%s,pid_iprime)));\n", rc(1.0));
  if (rate_ctrl) f.print("   k2 = REAL_MUL(k2, ts);\n");
  f.print("   }\n");

  // Coefficients.
  f.print("   tr1 = REAL_ADD(ts, REAL_MUL(%s,pid_tf));\n", rc(2.0));
  // With the cap on pid_iprime, tr2 is at most 0.5, so k4 is at least 1/3; ts 0.1 and pid_iprime 4
  // give tr2 0.2 and k4 = 0.8/1.2, about 0.67.
  f.print("   k1  = REAL_DIV(ts, tr1);\n");
  f.print("   k3  = REAL_DIV(REAL_MUL(%s, pid_d), tr1);\n", rc(2.0));
  f.print("   tr2 = REAL_DIV(REAL_MUL(pid_iprime, ts), %s);\n", rc(2.0));
  f.print("   k4  = REAL_DIV(\n");
  f.print("          REAL_SUB(%s,tr2),\n", rc(1.0));
  f.print("          REAL_ADD(%s,tr2));\n", rc(1.0));

  // Error and derivative state.
  const char* x1 = v(S_X1);
  const char* x2 = v(S_X2);
  f.print("   tr1 = REAL_SUB(%s,%s);\n", v(S_SP), v(S_PROC));
  // With no derivative term, X2 is just the error; otherwise the previous X2 and the last error X1
  // are filtered together with the new error.
  f.print("   if (REAL_NEQ(k3,%s))\n", rc(0.0));
  f.print("      %s = REAL_ADD(\n", x2);
  f.print("           REAL_ADD(%s,\n", x2);
  f.print("           REAL_MUL(k3,\n");
  f.print("           REAL_SUB(tr1,%s))),\n", x1);
  f.print("           REAL_MUL(k1,\n");
  f.print("           REAL_ADD(tr1,\n");
  f.print("           REAL_SUB(%s,\n", x1);
  f.print("           REAL_MUL(%s,%s)))));\n", rc(2.0), x2);
  f.print("   else\n");
  f.print("      %s = tr1;\n", x2);
  f.print("   if(_finite(%s) == FALSE) %s = %s;\n", x2, x2, rc(0.0));
  // X1 keeps this sample's raw error for the next derivative step.
  f.print("   %s = tr1;\n", x1);
  f.print("   if(_finite(%s) == FALSE) %s = %s;\n", x1, x1, rc(0.0));

  // Integral state, a lag on the feedback; with rate control plus the
  // feedback's change.
  const char* x3 = v(S_X3);
  const char* x5 = v(S_X5);
  const char* fb = v(S_FEEDBACK);
  // X3 lags towards the feedback by k4; with rate control it also takes the change in feedback
  // since X5 was last saved.
  if (rate_ctrl) {
    f.print("      %s = REAL_ADD(\n", x3);
    f.print("           REAL_SUB(%s,%s),\n", fb, x5);
    f.print("           REAL_ADD(%s,\n", fb);
    f.print("           REAL_MUL(k4,\n");
    f.print("           REAL_SUB(%s,%s))));\n", x3, fb);
  } else {
    f.print("      %s = REAL_ADD(%s,\n", x3, fb);
    f.print("           REAL_MUL(k4,\n");
    f.print("           REAL_SUB(%s,%s)));\n", x3, fb);
  }
  f.print("   if(_finite(%s) == FALSE) %s = %s;\n", x3, x3, rc(0.0));
  f.print("   %s = %s;\n", x5, fb);
  f.print("   if(_finite(%s) == FALSE) %s = %s;\n", x5, x5, rc(0.0));

  // A controller not in control of its select bus is pushed off it.
  const ust_fld& in_ctrl = fld(b, S_IN_CTRL);
  // When the bus test is met, out is set to the bus value and the normal output step is skipped
  // through the else brace, which is closed after that step.
  const int bus = direct_bus(in_ctrl);
  if (bus == 1) {
    f.print("   if (!%s && REAL_GTR(%s,%s))\n", in_ctrl.value.c_str(), x2, v(S_THRESH));
    f.print("      %s = %s;\n", out, rc(101.0));
    f.print("   else\n");
    f.print("   {\n");
  } else if (bus == 2) {
    f.print("   if (!%s && REAL_LES(%s,REAL_MUL(%s,%s)))\n", in_ctrl.value.c_str(), x2, rc(-1.0), v(S_THRESH));
    f.print("      %s = %s;\n", out, rc(-1.0));
    f.print("   else\n");
    f.print("   {\n");
  }

  // The output is k2 times X2 plus the lagged X3 (left out when proportional-only), clamped to
  // 0..100.
  f.print("      tr1 = REAL_MUL(k2,%s);\n", x2);
  f.print("      if (!tb1)\n");
  f.print("         tr1 = REAL_ADD(tr1,%s);\n", x3);
  const char* hundred = rc(100.0);
  f.print("      if (REAL_GTR(tr1,%s))\n", hundred);
  f.print("         tr1 = %s;\n", hundred);
  f.print("      if (REAL_LES(tr1,%s))\n", rc(0.0));
  f.print("         tr1 = %s;\n", rc(0.0));
  f.print("      %s = tr1;\n", out);
  if (bus != 0) f.print("   }\n");
  f.print("}\n");

  // While the block is disabled the output is held at zero.
  if (en.src) {
    f.print("}\n");
    f.print("else\n");
    f.print("  %s = %s;\n", out, rc(0.0));
  }
}
