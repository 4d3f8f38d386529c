// First-order lag, lead and lead-lag filters. LAG, LEAD and LEAD_LAG get
// their coefficients from runtime calls at start-up and on every tune of a
// time constant; the _2 types take their time constants as inputs and
// compute the coefficients in every cycle.
#include "control/control.h"
#include "control/control_blocks.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"

namespace {

const char* rc(double v) { return rclookup(v).c_str(); }

// "REAL_MUL(k,dt),3.14" of the lower limits of the time constants. The
// constants are named in the order they appear.
void span_line(const char* indent, double k, double dt) {
  const char* kn = rc(k);
  const char* dtn = rc(dt);
  const char* pi = rc(3.14);
  f_code->print("%sREAL_MUL(%s,%s),%s);\n", indent, kn, dtn, pi);
}

// The input sample into tr3, replaced by 0.0 when it is not finite on a
// floating-point target.
void input_sample(const char* in) {
  if (floating_point_platform()) {
    f_code->print("if (_finite(%s) == FALSE)\n", in);
    f_code->print("   tr3 = %s;\n", rc(0.0));
    f_code->print("else\n");
  }
  f_code->print("   tr3 = %s;\n", in);
}

// The lag step y += k1 (x + x0 - 2 y) and its derivative. LAG takes k1 from
// its K1 field into tr1, LAG_2 from tr1 into tr2.
void lag_step(ust_block* b, bool tau_input, double dt, int deriv, int x0) {
  const char* out = val(b, 1);
  const char* inc = tau_input ? "tr2" : "tr1";
  if (tau_input)
    f_code->print("tr2 = REAL_MUL(tr1,\n");
  else
    f_code->print("tr1 = REAL_MUL(%s,\n", val(b, 6));
  f_code->print("      REAL_SUB(\n");
  f_code->print("      REAL_ADD(tr3,%s),\n", val(b, x0));
  f_code->print("      REAL_MUL(%s,%s)));\n", rc(2.0), out);
  f_code->print("%s = REAL_ADD(%s,%s);\n", out, out, inc);
  f_code->print("%s = REAL_DIV(%s,%s);\n", val(b, deriv), inc, rc(dt));
  if (floating_point_platform()) {
    f_code->print("if (_finite(%s) == FALSE)\n", out);
    f_code->print("   %s=%s;\n", out, rc(0.0));
    f_code->print("if (_finite(%s) == FALSE)\n", val(b, deriv));
    f_code->print("   %s=%s;\n", val(b, deriv), rc(0.0));
  }
  f_code->print("%s = tr3;\n", val(b, x0));
}

// The lead-lag step y += k3 (x - x0) + k1 (x + x0 - 2 y), saturated when it
// overflows on a floating-point target.
void lead_lag_step(ust_block* b, const char* k1, const char* k3, int x0_slot) {
  const char* out = val(b, 1);
  const char* x0 = val(b, x0_slot);
  f_code->print("tr4= REAL_ADD(\n");
  f_code->print("     REAL_MUL(%s,\n", k3);
  f_code->print("     REAL_SUB(tr3,%s)),\n", x0);
  f_code->print("     REAL_ADD(%s,\n", out);
  f_code->print("     REAL_MUL(%s,\n", k1);
  f_code->print("     REAL_SUB(\n");
  f_code->print("     REAL_ADD(tr3,%s),\n", x0);
  f_code->print("     REAL_MUL(%s,%s)))));\n", rc(2.0), out);
  if (floating_point_platform()) {
    f_code->print("if (_finite(tr4) == FALSE)\n");
    f_code->print("   {\n");
    f_code->print("   if (REAL_GTR(REAL_SUB(tr3,%s),%s) == TRUE)\n", x0, rc(0.0));
    f_code->print("      %s = %s;\n", out, rc(1.0e34));
    f_code->print("   else\n");
    f_code->print("      %s = %s;\n", out, rc(-1.0e34));
    f_code->print("   }\n");
    f_code->print("else\n");
  }
  f_code->print("   %s = tr4;\n", out);
  f_code->print("%s = tr3;\n", x0);
}

// The coefficients of the _2 lead types from the lag constant in tr1 and
// the lead constant in tr2: tr1 = dt / (dt + 2 lag), tr2 = 2 lead / (dt + 2 lag).
void lead_lag_coefficients(double dt) {
  f_code->print("tr1 = REAL_ADD(%s,\n", rc(dt));
  f_code->print("      REAL_MUL(%s,tr1));\n", rc(2.0));
  f_code->print("tr2 = REAL_DIV(\n");
  f_code->print("      REAL_MUL(%s,tr2),tr1);\n", rc(2.0));
  f_code->print("tr1 = REAL_DIV(%s,tr1);\n", rc(dt));
}

}  // namespace

void gen_lag(ust_block* b) {
  const ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const double dt = block_dt(b);
  input_sample(val(b, 5));
  lag_step(b, false, dt, 3, 7);
  enable_close(en);

  const char* tau = val(b, 4);
  f_init.print("   tune_lag(%s,\n", tau);
  f_init.print("            &%s,\n", val(b, 6));
  f_init.print("            %s);\n", rc(dt));
  ++init_blk_call;
  if (is_tunable(fld(b, 4))) {
    f_serv.print("   if (tune_addr == (ADDRESS)&%s)\n", tau);
    f_serv.print("      tune_lag(%s,\n", tau);
    f_serv.print("               &%s,\n", val(b, 6));
    f_serv.print("               %s);\n", rc(dt));
  }
}

void gen_lag_2(ust_block* b) {
  const ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const double dt = block_dt(b);
  const char* tau = val(b, 4);
  // The time constant is held at 2 dt / 3.14 at least.
  f_code->print("tr1 = REAL_DIV(\n");
  span_line("      ", 2.0, dt);
  f_code->print("if (REAL_GTR(%s,tr1))\n", tau);
  f_code->print("   tr1 = %s;\n", tau);
  f_code->print("tr1 = REAL_DIV(%s,\n", rc(dt));
  f_code->print("      REAL_ADD(%s,\n", rc(dt));
  f_code->print("      REAL_MUL(%s,tr1)));\n", rc(2.0));
  input_sample(val(b, 5));
  lag_step(b, true, dt, 3, 6);
  enable_close(en);
}

void gen_lead(ust_block* b) {
  const ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const double dt = block_dt(b);
  input_sample(val(b, 4));
  lead_lag_step(b, val(b, 5), val(b, 6), 7);
  enable_close(en);

  const char* tau = val(b, 3);
  f_init.print("   tune_lead(%s,\n", tau);
  f_init.print("             &%s,\n", val(b, 5));
  f_init.print("             &%s,\n", val(b, 6));
  f_init.print("             %s,0);\n", rc(dt));
  ++init_blk_call;
  if (is_tunable(fld(b, 3))) {
    f_serv.print("   if (tune_addr == (ADDRESS)&%s)\n", tau);
    f_serv.print("      tune_lead(%s,\n", tau);
    f_serv.print("                &%s,\n", val(b, 5));
    f_serv.print("                &%s,\n", val(b, 6));
    f_serv.print("                %s,0);\n", rc(dt));
  }
}

void gen_lead_2(ust_block* b) {
  const ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const double dt = block_dt(b);
  const char* lead = val(b, 3);
  // Lag = lead / 10, at least 2 dt / 3.14; lead at least 6 dt / 3.14.
  f_code->print("tr1 = REAL_DIV(\n");
  span_line("      ", 2.0, dt);
  f_code->print("tr2 = REAL_DIV(\n");
  span_line("      ", 6.0, dt);
  f_code->print("if (REAL_GTR(REAL_MUL(%s,%s),tr1))\n", lead, rc(0.1));
  f_code->print("   tr1 = REAL_MUL(%s,%s);\n", lead, rc(0.1));
  f_code->print("if (REAL_GTR(%s,tr2))\n", lead);
  f_code->print("   tr2 = %s;\n", lead);
  lead_lag_coefficients(dt);
  input_sample(val(b, 4));
  lead_lag_step(b, "tr1", "tr2", 5);
  enable_close(en);
}

void gen_lead_lag(ust_block* b) {
  const ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const double dt = block_dt(b);
  input_sample(val(b, 5));
  lead_lag_step(b, val(b, 6), val(b, 7), 8);
  enable_close(en);

  const char* lag = val(b, 3);
  const char* lead = val(b, 4);
  f_init.print("   tune_lead_lag(%s,\n", lead);
  f_init.print("                 %s,\n", lag);
  f_init.print("                 &%s,\n", val(b, 6));
  f_init.print("                 &%s,\n", val(b, 7));
  f_init.print("                 %s,0);\n", rc(dt));
  ++init_blk_call;
  if (is_tunable(fld(b, 3)) || is_tunable(fld(b, 4))) {
    f_serv.print("   if ((tune_addr == (ADDRESS)&%s) ||\n", lead);
    f_serv.print("       (tune_addr == (ADDRESS)&%s))\n", lag);
    f_serv.print("      tune_lead_lag(%s,\n", lead);
    f_serv.print("                    %s,\n", lag);
    f_serv.print("                    &%s,\n", val(b, 6));
    f_serv.print("                    &%s,\n", val(b, 7));
    f_serv.print("                    %s,0);\n", rc(dt));
  }
}

void gen_leadlag_2(ust_block* b) {
  const ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const double dt = block_dt(b);
  const char* lag = val(b, 3);
  const char* lead = val(b, 4);
  // Both time constants are held at 2 dt / 3.14 at least.
  f_code->print("tr1 = tr2 = REAL_DIV(\n");
  span_line("            ", 2.0, dt);
  f_code->print("if (REAL_GTR(%s,tr1))\n", lag);
  f_code->print("   tr1 = %s;\n", lag);
  f_code->print("if (REAL_GTR(%s,tr2))\n", lead);
  f_code->print("   tr2 = %s;\n", lead);
  lead_lag_coefficients(dt);
  input_sample(val(b, 5));
  lead_lag_step(b, "tr1", "tr2", 6);
  enable_close(en);
}
