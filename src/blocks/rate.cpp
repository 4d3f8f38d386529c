// Blocks that work over time: limited integrator, rate limiter, multi-setpoint
// ramp and accumulator.
#include "blocks/rate.h"

#include <string>
#include <vector>

#include "blocks/generators.h"
#include "blocks/process_kit.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"

namespace {

// Slot numbers of the INTEGRATE fields from 1. INT_X0 is the state cell that carries the integral
// between cycles.
enum {
  INT_OUT = 1, INT_ENABLE, INT_Z, INT_IN, INT_IN_LOW, INT_IN_HI, INT_OUT_LOW, INT_OUT_HI, INT_INIT_VAL, INT_RST,
  INT_RST_VAL, INT_X0
};
// Slots of RATE_LIMIT. RLM_ENABLE gates the whole block, while RLM_ENBL chooses between limiting
// and passing the input through.
enum { RLM_OUT = 1, RLM_ENABLE, RLM_IN, RLM_ENBL, RLM_RATE_UP, RLM_RATE_DN, RLM_X0 };
// Slots of RAMP. RAMP_RPTP and RAMP_RPTS are repeat groups of positions and of rates.
enum {
  RAMP_OUT = 1, RAMP_ENABLE, RAMP_REV, RAMP_USE_REV, RAMP_MOVING_UP, RAMP_MOVING_DN, RAMP_POS_SEL, RAMP_INIT,
  RAMP_REF, RAMP_DFLT_RATE, RAMP_CUR_VAL, RAMP_RPTP, RAMP_RPTS
};
// Members of one position instance: limit flag, select and setpoint, 3 per instance. R_* give 2
// per rate instance.
enum { P_LIM = 0, P_SEL, P_SP, P_FIELDS };
enum { R_SEL = 0, R_SP, R_FIELDS };
enum { ACC_ENBL = 1, ACC_INIT_VAL, ACC_RST, ACC_ELAP_TIME, ACC_ELAP_TEMP, ACC_RPT };
// Members of one accumulator repetition: input, time base and output, 3 per repetition.
enum { ACC_IN = 0, ACC_TM_BASE, ACC_OUT_, ACC_FIELDS };

// A member of instance i (from 0) of a repeat group.
const ust_fld& member(const ust_fld& group, int per_instance, int i, int m) {
  // Members are stored flat. For example, instance 2 with 3 per instance and member 2 is sub[8].
  // at() throws on an index past the end.
  return group.sub.at(static_cast<size_t>(i * per_instance + m));
}
const char* mval(const ust_fld& group, int per_instance, int i, int m) {
  return member(group, per_instance, i, m).value.c_str();
}

// A ramp selection chain: linked selects become tests, a constant TRUE is the
// last branch, other constants drop out. Returns the number of tests written.
template <typename Body>
int selection_chain(const ust_fld& group, int per_instance, int sel, const char* first, const char* next,
                    const char* fallback, Body body) {
  // For example, selects [linked A, FALSE, TRUE, linked B] give "if (A) body0 else body2" and
  // return 0. B is never looked at, and FALSE writes neither test nor body.
  int tests = 0;
  for (int i = 0; i < instances(group, per_instance); ++i) {
    const ust_fld& s = member(group, per_instance, i, sel);
    if (s.src) {
      f_code->print(tests == 0 ? first : next, s.value.c_str());
      ++tests;
    } else if (const_true(s) && tests > 0) {
      f_code->print("%s", fallback);
    }
    if (s.src || const_true(s)) body(i);
    if (const_true(s)) {
      // Returning 0 after a TRUE tells the caller the chain already ends in an else, so no other
      // else may be added.
      tests = 0;
      break;
    }
  }
  return tests;
}

// The ramp's move towards the target in tr1, down (tb1) or up (tb2).
void ramp_move(ust_block* b, bool down, const char* dt) {
  // Down: out = cur - rate*dt, and reaching or passing the target snaps to it and clears moving.
  // For example, cur 10, target 8, rate 3, dt 1 gives 7, so out becomes 8 and moving_dn is FALSE.
  const char* cur = val(b, RAMP_CUR_VAL);
  const char* moving = val(b, down ? RAMP_MOVING_DN : RAMP_MOVING_UP);
  f_code->print(down ? "      if (tb1)\n" : "      if (tb2)\n");
  f_code->print("      {\n");
  if (down) {
    f_code->print("         out = REAL_SUB(%s,REAL_MUL(tr2,%s));\n", cur, dt);
    f_code->print("         if (REAL_LEQ(out,tr1))\n");
  } else {
    f_code->print("         out = REAL_ADD(%s,REAL_MUL(tr2,%s));\n", cur, dt);
    f_code->print("         if (REAL_GEQ(out,tr1))\n");
  }
  f_code->print("         {\n");
  f_code->print("            out = tr1;\n");
  f_code->print("            %s = FALSE;\n", moving);
  f_code->print("         }\n");
  f_code->print("         else\n");
  f_code->print("            %s = TRUE;\n", moving);
  f_code->print("      }\n");
  // When this direction was not chosen, its moving flag is cleared.
  f_code->print("      else\n");
  f_code->print("         %s = FALSE;\n", moving);
}

// The divisor of an accumulator time base; false for a text that is none of
// the choices.
bool time_base_divisor(const std::string& base, double& divisor, bool& per_cycle) {
  // The texts carry their quotes. RG means add the input once per cycle, and divisor is left
  // untouched for it.
  per_cycle = base == "\"RG\"";
  if (per_cycle) return true;
  // Divisors convert rates per second, minute or hour. For example, "MIN" gives 60.
  if (base == "\"SEC\"") divisor = 1.0;
  else if (base == "\"MIN\"") divisor = 60.0;
  else if (base == "\"HR\"") divisor = 3600.0;
  else return false;
  return true;
}

}  // namespace

void gen_integrate(ust_block* b) {
  const ust_fld& en = fld(b, INT_ENABLE);
  if (!enable_open(b, en)) return;
  const char* in = val(b, INT_IN);
  // On floating-point platforms a non-finite input is taken as 0. The printed "else " joins the
  // next line's assignment.
  if (floating_point_platform()) {
    f_code->print("if (_finite(%s) == FALSE)\n", in);
    f_code->print("   tr1 = %s;\n", rcn(0.0));
    f_code->print("else ");
  }
  f_code->print("tr1 = %s;\n", in);
  // The input is clamped to IN_LOW..IN_HI before integrating. For example, dt 0.1, x0 5 and an
  // input of 20 with IN_HI 10 give tr2 = 6.
  f_code->print("if (REAL_LES(tr1,%s))\n", val(b, INT_IN_LOW));
  f_code->print("   tr1 = %s;\n", val(b, INT_IN_LOW));
  f_code->print("else if (REAL_GTR(tr1,%s))\n", val(b, INT_IN_HI));
  f_code->print("   tr1 = %s;\n", val(b, INT_IN_HI));
  f_code->print("tr2 = REAL_ADD(%s,\n", val(b, INT_X0));
  f_code->print("     REAL_MUL(%s,tr1));\n", rcn(block_dt(b)));
  const ust_fld& rst = fld(b, INT_RST);
  // A linked reset replaces the sum before the output clamp, so the reset value is also held to
  // OUT_LOW..OUT_HI.
  if (rst.src) {
    f_code->print("if (%s == TRUE)\n", rst.value.c_str());
    f_code->print("   tr2 = %s;\n", val(b, INT_RST_VAL));
  }
  f_code->print("if (REAL_LES(tr2,%s))\n", val(b, INT_OUT_LOW));
  f_code->print("   tr2 = %s;\n", val(b, INT_OUT_LOW));
  f_code->print("else if (REAL_GTR(tr2,%s))\n", val(b, INT_OUT_HI));
  f_code->print("   tr2 = %s;\n", val(b, INT_OUT_HI));
  // Z gets the previous state before x0 is overwritten, so it lags the output by one cycle.
  f_code->print("%s = %s;\n", val(b, INT_Z), val(b, INT_X0));
  f_code->print("%s = %s = tr2;\n", val(b, INT_OUT), val(b, INT_X0));
  // The initial state is written only when INIT_VAL is linked or nonzero.
  if (linked_or_nonzero(fld(b, INT_INIT_VAL))) f_init.print("%s = %s;\n", val(b, INT_X0), val(b, INT_INIT_VAL));
  enable_close(en);
}

void gen_rate_limit(ust_block* b) {
  const ust_fld& en = fld(b, RLM_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& enbl = fld(b, RLM_ENBL);
  const char* out = val(b, RLM_OUT);
  const char* x0 = val(b, RLM_X0);
  const char* in = val(b, RLM_IN);
  // ENBL constant and not TRUE: the output follows the input with no limit, and the state tracks
  // it.
  if (!enbl.src && !const_true(enbl)) {
    f_code->print("%s = %s = %s;\n", out, x0, in);
    enable_close(en);
    return;
  }
  const char* dt = rcn(block_dt(b));
  if (enbl.src) {
    f_code->print("if (%s == TRUE)\n", enbl.value.c_str());
    f_code->print("   {\n");
  }
  // tr1 is the rate needed to reach the input this cycle. For example, x0 0, input 10 and dt 0.5
  // give 20. With RATE_UP 4 this is cut to 4, so the output becomes 2.
  f_code->print("   tr1 = REAL_DIV(\n");
  f_code->print("         REAL_SUB(%s,%s),%s);\n", in, x0, dt);
  f_code->print("   if (REAL_GEQ(tr1,%s))\n", rcn(0.0));
  f_code->print("      {\n");
  f_code->print("      if (REAL_GTR(tr1,%s))\n", val(b, RLM_RATE_UP));
  f_code->print("         tr1 = %s;\n", val(b, RLM_RATE_UP));
  f_code->print("      }\n");
  f_code->print("   else\n");
  f_code->print("      {\n");
  // Falling rates are compared by size against RATE_DN, which is taken as positive.
  f_code->print("      tr2 = REAL_NEG(tr1);\n");
  f_code->print("      if (REAL_GTR(tr2,%s))\n", val(b, RLM_RATE_DN));
  f_code->print("         {\n");
  f_code->print("         tr1 = REAL_NEG(%s);\n", val(b, RLM_RATE_DN));
  f_code->print("         }\n");
  f_code->print("      }\n");
  f_code->print("   %s = %s = REAL_ADD(%s,\n", out, x0, x0);
  f_code->print("             REAL_MUL(tr1,%s));\n", dt);
  if (enbl.src) {
    f_code->print("   }\n");
    f_code->print("else\n");
    f_code->print("   {\n");
    f_code->print("   %s = %s = %s;\n", out, x0, in);
    f_code->print("   }\n");
  }
  // After either branch, a non-finite state resets both state and output to 0.
  if (floating_point_platform()) {
    f_code->print("if (_finite(%s) == FALSE)\n", x0);
    f_code->print("   %s = %s = %s;\n", x0, out, rcn(0.0));
  }
  enable_close(en);
}

void gen_ramp(ust_block* b) {
  const ust_fld& en = fld(b, RAMP_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& pos = fld(b, RAMP_RPTP);
  const ust_fld& rates = fld(b, RAMP_RPTS);
  const ust_fld& ref = fld(b, RAMP_REF);
  const ust_fld& use_rev = fld(b, RAMP_USE_REV);
  const char* cur = val(b, RAMP_CUR_VAL);
  const char* pos_sel = val(b, RAMP_POS_SEL);
  const char* dt = rcn(block_dt(b));
  // n is the number of position instances. scaled is set when REF is linked or a constant other
  // than 1.0.
  const int n = instances(pos, P_FIELDS);
  const bool scaled = ref.src || rc_value(ref.value) != 1.0;

  f_code->print("{\n");
  // The block's local out is REAL on pf_zeph and double elsewhere.
  f_code->print(pf_zeph ? "   REAL out;\n" : "   double out;\n");
  // The current value starts at INIT.
  f_init.print("   %s = %s;\n", cur, val(b, RAMP_INIT));
  f_code->print("   out = %s;\n", rcn(0.0));
  f_code->print("   tb1 = FALSE;\n");
  f_code->print("   tb2 = FALSE;\n");
  // ti1 -1 means no position was selected this cycle.
  f_code->print("   ti1 = -1;\n");
  f_code->print("   tr1 = %s;\n", rcn(0.0));

  int tests = selection_chain(pos, P_FIELDS, P_SEL, "   if (%s)\n", "   else if (%s)\n", "   else\n", [&](int i) {
    f_code->print("   {\n");
    f_code->print("      tr1 = %s;\n", mval(pos, P_FIELDS, i, P_SP));
    f_code->print("      ti1 = %d;\n", i);
    f_code->print("      %s = %d;\n", pos_sel, i + 1);
    f_code->print("   }\n");
  });
  // With linked tests left open, none matching reports position 0.
  if (tests > 0) {
    f_code->print("   else\n");
    f_code->print("      %s = 0;\n", pos_sel);
  }

  // tb1 is set when the target is below the current value (move down), tb2 when it is above.
  f_code->print("   if (ti1 >= 0)\n");
  f_code->print("   {\n");
  f_code->print("      if (REAL_GTR(%s,tr1))\n", cur);
  f_code->print("      {\n");
  f_code->print("         tb1 = TRUE;\n");
  f_code->print("      }\n");
  f_code->print("      else if (REAL_LES(%s,tr1))\n", cur);
  f_code->print("      {\n");
  f_code->print("         tb2 = TRUE;\n");
  f_code->print("      }\n");
  f_code->print("   }\n");

  f_code->print("   if (tb1 || tb2)\n");
  f_code->print("   {\n");
  // The default rate applies unless a rate select chooses another.
  f_code->print("      tr2 = %s;\n", val(b, RAMP_DFLT_RATE));
  selection_chain(rates, R_FIELDS, R_SEL, "      if (%s)\n", "      else if (%s)\n", "      else\n",
                  [&](int j) { f_code->print("         tr2 = %s;\n", mval(rates, R_FIELDS, j, R_SP)); });
  ramp_move(b, true, dt);
  ramp_move(b, false, dt);
  f_code->print("   }\n");
  f_code->print("   else\n");
  f_code->print("   {\n");
  f_code->print("      out = %s;\n", cur);
  f_code->print("      %s = FALSE;\n", val(b, RAMP_MOVING_UP));
  f_code->print("      %s = FALSE;\n", val(b, RAMP_MOVING_DN));
  f_code->print("   }\n");

  // Each limit flag is TRUE while out equals that position's setpoint.
  for (int i = 0; i < n; ++i)
    f_code->print("   %s = (REAL_EQU(%s,(REAL)out)) ? TRUE : FALSE;\n", mval(pos, P_FIELDS, i, P_LIM),
                  mval(pos, P_FIELDS, i, P_SP));
  f_code->print("   %s = out;\n", cur);

  f_code->print("   %s = ", val(b, RAMP_OUT));
  if (scaled) f_code->print("REAL_MUL(%s,", ref.value.c_str());
  f_code->print("out");
  if (scaled) f_code->print(")");
  f_code->print(";\n");

  if (use_rev.src) {
    f_code->print("   if (%s)\n", use_rev.value.c_str());
    f_code->print("   {\n");
  }
  // The reverse output is REF*(first + (last - out)). The add is left out for a constant-zero
  // first setpoint. For example, setpoints 0..100 and out 30 give 70.
  if ((use_rev.src || const_true(use_rev)) && n > 0) {
    const ust_fld& first_sp = member(pos, P_FIELDS, 0, P_SP);
    int wrappers = 0;
    f_code->print("      %s = ", val(b, RAMP_REV));
    if (scaled) {
      f_code->print("REAL_MUL(%s,\n         ", ref.value.c_str());
      ++wrappers;
    }
    if (linked_or_nonzero(first_sp)) {
      f_code->print("REAL_ADD(%s,\n         ", first_sp.value.c_str());
      ++wrappers;
    }
    f_code->print("REAL_SUB(%s,out)", mval(pos, P_FIELDS, n - 1, P_SP));
    // wrappers counts the REAL_MUL and REAL_ADD calls opened above, so the parentheses balance.
    for (int w = 0; w < wrappers; ++w) f_code->print(")");
    f_code->print(";\n");
  }
  if (use_rev.src) {
    f_code->print("   }\n");
    f_code->print("   else\n");
    f_code->print("   {\n");
  }
  // REV is zeroed in the else of a linked USE_REV, or always for a constant that is not TRUE.
  if (use_rev.src || !const_true(use_rev)) f_code->print("      %s = %s;\n", val(b, RAMP_REV), rcn(0.0));
  if (use_rev.src) f_code->print("   }\n");
  f_code->print("}\n");
  enable_close(en);
  // When a linked enable is off, the output falls back to INIT.
  if (en.src) {
    f_code->print("else\n");
    f_code->print("   %s = %s;\n", val(b, RAMP_OUT), val(b, RAMP_INIT));
  }
}

void gen_accum(ust_block* b) {
  const ust_fld& rpt = fld(b, ACC_RPT);
  const ust_fld& enbl = fld(b, ACC_ENBL);
  const ust_fld& rst = fld(b, ACC_RST);
  const int n = instances(rpt, ACC_FIELDS);
  const char* elap = val(b, ACC_ELAP_TIME);
  const char* temp = val(b, ACC_ELAP_TEMP);

  // Every repetition needs a known time base before anything is written.
  std::vector<double> divisor(static_cast<size_t>(n), 0.0);
  std::vector<bool> per_cycle(static_cast<size_t>(n), false);
  // The block stops with exit code 2 on an unknown time base before any code is written, so no
  // partial block is left.
  for (int i = 0; i < n; ++i) {
    double d = 0.0;
    bool rg = false;
    const ust_fld& base = member(rpt, ACC_FIELDS, i, ACC_TM_BASE);
    if (!time_base_divisor(base.value, d, rg)) {
      con("Error on block: %s.  Repetition %d has the unknown time base %s (SEC, MIN, HR or RG).\n", b->name.c_str(),
          i + 1, base.value.c_str());
      coder_exit(2);
    }
    divisor[static_cast<size_t>(i)] = d;
    per_cycle[static_cast<size_t>(i)] = rg;
  }

  const double dt = block_dt(b);
  f_code->print("{\n");
  if (pf_zeph) {
    f_code->print("   REAL out[%d];\n", n);
    f_code->print("   REAL elap_time;\n");
  } else {
    f_code->print("   double out[%d];\n", n);
    f_code->print("   double elap_time;\n");
  }

  // A linked reset is tested each cycle. A constant TRUE writes the reset unconditionally, and any
  // other constant writes none.
  if (rst.src) f_code->print("if (%s == TRUE)\n", rst.value.c_str());
  if (rst.src || const_true(rst)) {
    f_code->print("   {\n");
    f_code->print("   %s = %s;\n", temp, rcn(0.0));
    // Reset clears the elapsed fraction, sets every output to INIT_VAL and zeroes the elapsed sec
    // and Usec.
    for (int i = 0; i < n; ++i) f_code->print("   %s = %s;\n", mval(rpt, ACC_FIELDS, i, ACC_OUT_), val(b, ACC_INIT_VAL));
    f_code->print("   %s.sec= %s.Usec = 0;\n", elap, elap);
    f_code->print("   }\n");
  }

  // The accumulate step joins the reset test only as an else when the reset is linked. With a
  // constant ENBL other than TRUE, nothing accumulates.
  if (enbl.src || const_true(enbl)) {
    if (rst.src) {
      f_code->print("else\n");
      f_code->print("   {\n");
    }
    if (enbl.src) f_code->print("   if (%s == TRUE)\n", enbl.value.c_str());
    f_code->print("      {\n");
    for (int i = 0; i < n; ++i) {
      const char* out = mval(rpt, ACC_FIELDS, i, ACC_OUT_);
      const char* in = mval(rpt, ACC_FIELDS, i, ACC_IN);
      // An RG base adds the input each cycle. Others add dt*input/divisor; for example, dt 0.1
      // with MIN and input 6 adds 0.01.
      if (per_cycle[static_cast<size_t>(i)])
        f_code->print("      out[%d] = REAL_ADD(%s,%s);\n", i, out, in);
      else
        f_code->print("      out[%d] = REAL_ADD(%s,REAL_MUL(%s,REAL_DIV(%s,%s)));\n", i, out, rcn(dt), in,
                      rcn(divisor[static_cast<size_t>(i)]));
      // A non-finite sum sets both the scratch value and the output to 0. This test is written on
      // every platform.
      f_code->print("      if(_finite(out[%d]) == TRUE)\n", i);
      f_code->print("         %s = out[%d];\n", out, i);
      f_code->print("      else{\n");
      f_code->print("         out[%d]=%s;\n", i, rcn(0.0));
      f_code->print("         %s = %s;\n", out, rcn(0.0));
      f_code->print("         }\n");
    }
    // With dt 0.25, a fraction of 0.75 gives 1.0, which is not over 1, so Usec grows by 250000.
    // The next cycle gives 1.25, so sec is incremented and the fraction becomes 0.25.
    f_code->print("      elap_time = REAL_ADD(%s,%s);\n", temp, rcn(dt));
    f_code->print("      if (REAL_GTR(elap_time,%s))\n", rcn(1.0));
    f_code->print("         {\n");
    f_code->print("         %s.sec++;\n", elap);
    f_code->print("         %s.Usec=0;\n", elap);
    f_code->print("         elap_time = REAL_SUB(elap_time,%s);\n", rcn(1.0));
    f_code->print("         }\n");
    f_code->print("      else\n");
    f_code->print("         {\n");
    f_code->print("         %s.Usec += REAL_TRUNC(%s);\n", elap, rcn(dt * 1000000.0));
    f_code->print("         }\n");
    f_code->print("      %s = elap_time;\n", temp);
    f_code->print("      }\n");
    if (rst.src) f_code->print("   }\n");
  }
  f_code->print("}\n");
}

// Adds the four generators to the table under their block type names.
void add_rate_blocks(fb_table& t) {
  t["INTEGRATE"] = gen_integrate;
  t["RATE_LIMIT"] = gen_rate_limit;
  t["RAMP"] = gen_ramp;
  t["ACCUM"] = gen_accum;
}
