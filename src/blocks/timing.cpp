// Delays, one-shots, jump-and-rate limiters, latches, counters,
// sample-and-hold and the toggle flip-flop.
#include "blocks/timing.h"

#include <string>

#include "blocks/generators.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/sysinfo.h"

// Numbers the LATCH1_TASK_n functions that latch1_split opens. It is global so that numbering
// continues across blocks; reset_latch1_task_count restarts it at 0.
int latch1_task_count = 0;

void reset_latch1_task_count() { latch1_task_count = 0; }

namespace {

// A constant input whose text is TRUE; a linked input is never "TRUE".
bool const_true(const ust_fld& f) { return !f.linked() && is_true_text(f.value); }
// Linked, or a constant TRUE: the input can be TRUE at run time.
bool may_be_true(const ust_fld& f) { return f.linked() || is_true_text(f.value); }
// Linked, or a constant that is not TRUE: the input can be FALSE at run time.
bool may_be_false(const ust_fld& f) { return f.linked() || !is_true_text(f.value); }
// A real input that is linked or holds a constant other than 0.
bool nonzero(const ust_fld& f) { return f.linked() || rc_value(f.value) != 0.0; }

// The constant name for the block's cycle time, added to timers once per cycle.
const char* dt_name(ust_block* b) { return rclookup(block_dt(b)).c_str(); }

// The else branch that clears an edge memory.
void else_clear(const char* edge) {
  out_file& c = *f_code;
  c.print("else\n");
  c.print("   {\n");
  c.print("   %s = FALSE;\n", edge);
  c.print("   }\n");
}
const char* zero() { return rclookup(0.0).c_str(); }

// ---------------------------------------------------------------- DELAY
void gen_delay(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& trig = fld(b, 2);
  const char* dly = val(b, 3);
  const char* neg = val(b, 4);
  const char* out = val(b, 5);
  const char* tmp_dly = val(b, 6);
  const char* r_time = val(b, 7);
  const char* tmp_time = val(b, 8);
  const char* t_neg = val(b, 9);
  const bool linked = trig.linked();
  const bool on = may_be_true(trig);
  const bool off = may_be_false(trig);
  out_file& c = *f_code;

  // With this option set, the output starts each cycle from the saved previous output.
  if (ram_opt_dummies == 1) c.print("%s = %s;\n", out, tmp_dly);
  if (linked) c.print("if (%s)\n   {\n", trig.value.c_str());
  // An output that is already TRUE pins the on-timer at the delay. It then stays elapsed, and the
  // remaining time reads 0.
  c.print("   if (%s == TRUE)\n", tmp_dly);
  c.print("      %s = %s;\n", tmp_time, dly);
  // A constant FALSE trigger drops the whole on branch.
  if (on) {
    // A constant zero delay needs no timer, so the output is set TRUE at once.
    if (nonzero(fld(b, 3))) {
      c.print("   if (REAL_GEQ(%s,%s))\n", tmp_time, dly);
      c.print("      %s = TRUE;\n", out);
      c.print("   else\n");
      c.print("   {\n");
      c.print("      %s = REAL_ADD(%s,%s);\n", tmp_time, tmp_time, dt_name(b));
      c.print("      %s = FALSE;\n", out);
      c.print("   }\n");
    } else {
      c.print("      %s = TRUE;\n", out);
    }
    // Clearing the off-timer while the trigger is on makes the next falling edge time the full
    // off-delay from 0.
    c.print("   %s = %s;\n", t_neg, zero());
  }
  if (linked) c.print("   }\nelse\n   {\n");
  // A previous output of FALSE loads t_neg with the off-delay, so it counts as already elapsed and
  // the output stays FALSE.
  if (off) {
    if (nonzero(fld(b, 4))) {
      c.print("   if (%s == FALSE)\n", tmp_dly);
      c.print("      %s=%s;\n", t_neg, neg);
      c.print("   if (REAL_GEQ(%s,%s))\n", t_neg, neg);
      c.print("      %s = FALSE;\n", out);
      c.print("   else\n");
      c.print("      %s = REAL_ADD(%s,%s);\n", t_neg, t_neg, dt_name(b));
    } else {
      c.print("      %s = FALSE;\n", out);
    }
    c.print("   %s = %s;\n", tmp_time, zero());
  }
  if (linked) c.print("   }\nif (%s == TRUE)\n", trig.value.c_str());
  // The remaining time is taken from whichever timer matches the trigger's current state, then
  // truncated and clamped to 0.
  if (on) c.print("   %s = REAL_TRUNC(REAL_SUB(%s,%s));\n", r_time, dly, tmp_time);
  if (linked) c.print("else\n");
  if (off) c.print("   %s = REAL_TRUNC(REAL_SUB(%s,%s));\n", r_time, neg, t_neg);
  c.print("if (%s < 0) %s = 0;\n", r_time, r_time);
  // Saves this cycle's output for the next cycle's tests above.
  c.print("%s = %s;\n", tmp_dly, out);
  enable_close(en);
}

// ---------------------------------------------------------------- ONE_SHOT
void gen_one_shot(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& trig = fld(b, 2);
  const char* dly = val(b, 3);
  const char* out = val(b, 4);
  const char* t_os = val(b, 5);
  const char* r_time = val(b, 6);
  ust_fld& rst = fld(b, 7);
  const char* t_d = val(b, 8);
  out_file& c = *f_code;

  // The timed branch runs while the trigger is TRUE or the previous output is still TRUE. The
  // pulse therefore lasts its full length even if the trigger drops early.
  if (trig.linked()) c.print("if (%s || %s)\n   {\n", trig.value.c_str(), t_os);
  if (may_be_true(trig)) {
    if (may_be_true(rst))
      c.print("   if (%s || REAL_GEQ(%s,%s))\n", rst.value.c_str(), t_d, dly);
    else
      c.print("   if (REAL_GEQ(%s,%s))\n", t_d, dly);
    c.print("      {\n");
    c.print("      %s = FALSE;\n", out);
    // At the end of the pulse, t_d is parked at twice the delay so it stays past the delay while
    // the trigger is held, and no new pulse starts. For example, with delay 1 and dt 0.5, the
    // output is TRUE for two cycles, then FALSE with t_d = 2.
    c.print("      %s = REAL_ADD(%s,%s);\n", t_d, dly, dly);
    c.print("      }\n");
    c.print("   else\n");
    c.print("      {\n");
    c.print("      %s = REAL_ADD(%s,%s);\n", t_d, t_d, dt_name(b));
    c.print("      %s = TRUE;\n", out);
    c.print("      }\n");
  } else {
    c.print("   %s = FALSE;\n", out);
  }
  if (trig.linked()) {
    // Once the trigger and the output are both FALSE, t_d returns to 0, which re-arms the one-shot
    // for the next rising edge.
    c.print("   }\nelse\n   {\n");
    c.print("   %s = %s;\n", t_d, zero());
    c.print("   %s = FALSE;\n", out);
    c.print("   }\n");
  }
  // The remaining time is the delay minus the elapsed time, clamped to 0. While t_d is parked, it
  // reads 0.
  c.print("   %s = REAL_TRUNC(REAL_SUB(%s,%s));\n", r_time, dly, t_d);
  c.print("   if (%s < 0) %s = 0;\n", r_time, r_time);
  c.print("   %s = %s;\n", t_os, out);
  enable_close(en);
}

// ---------------------------------------------------------------- JMP_RATE
// The continuation of a centre update: a linked rate is multiplied by the
// cycle time at run time, a constant one is folded now.
void rate_step(ust_block* b, const ust_fld& rate) {
  if (rate.linked())
    f_code->print("\n              REAL_MUL(%s,%s));\n", rate.value.c_str(), dt_name(b));
  else
    f_code->print("%s);\n", rclookup(rc_value(rate.value) * block_dt(b)).c_str());
}

// One direction of a jump-and-rate schedule: the input has passed the
// centre `lead` (test `pass`); the output jumps by at most `jmp` from it
// and the centre ramps by `op` towards the input (test `stop`), dragging
// the other centre along.
void jmp_rate_side(ust_block* b, const char* pass, const char* op, const char* stop, const char* lead,
                   const char* other, const char* jmp, const ust_fld& rate) {
  const char* out = val(b, 1);
  const char* in = val(b, 3);
  out_file& c = *f_code;
  c.print("         {\n");
  c.print("         tr1 = REAL_%s(%s,%s);\n", op, lead, jmp);
  c.print("         if (REAL_%s(%s,tr1))\n", pass, in);
  c.print("            %s = tr1;\n", out);
  c.print("         else\n");
  c.print("            %s = %s;\n", out, in);
  c.print("         %s = REAL_%s(%s,", lead, op, lead);
  rate_step(b, rate);
  c.print("         if (REAL_%s(%s,%s))\n", stop, lead, in);
  c.print("            %s = %s;\n", lead, in);
  c.print("         %s = %s;\n", other, lead);
  c.print("         }\n");
}

// One schedule of the jump-and-rate limiter; first is the slot of its jump up.
void jmp_rate_schedule(ust_block* b, int first) {
  // Field 14 is the upper centre and field 15 the lower one. Fields first to first+3 are the jump
  // up, the jump down, the rate up and the rate down.
  const char* out = val(b, 1);
  const char* in = val(b, 3);
  const char* cu = val(b, 14);
  const char* cd = val(b, 15);
  out_file& c = *f_code;

  // An input above the upper centre takes the rising side, one below the lower centre takes the
  // falling side, and one between them passes straight through. For example, with the upper centre
  // at 10, a jump of 2 and an input of 15, the output is 12. The centre then ramps by rate*dt
  // until it reaches 15.
  c.print("      if (REAL_GTR(%s,%s))\n", in, cu);
  jmp_rate_side(b, "GTR", "ADD", "GEQ", cu, cd, val(b, first), fld(b, first + 2));
  c.print("      else if (REAL_LES(%s,%s))\n", in, cd);
  jmp_rate_side(b, "LES", "SUB", "LEQ", cd, cu, val(b, first + 1), fld(b, first + 3));
  c.print("      else %s = %s;\n", out, in);
}

// The selector picks the schedule at slot 10 when TRUE and slot 6 otherwise. Constant inputs emit
// only the branch they can take.
void gen_jmp_rate(ust_block* b) {
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const char* out = val(b, 1);
  const char* in = val(b, 3);
  ust_fld& sel = fld(b, 4);
  ust_fld& enbl = fld(b, 5);
  out_file& c = *f_code;

  if (enbl.linked()) c.print("if (%s)\n   {\n", enbl.value.c_str());
  if (may_be_true(enbl)) {
    if (sel.linked()) c.print("   if (%s)\n      {\n", sel.value.c_str());
    if (may_be_true(sel)) jmp_rate_schedule(b, 10);
    if (sel.linked()) c.print("      }\n   else\n      {\n");
    if (may_be_false(sel)) jmp_rate_schedule(b, 6);
    if (sel.linked()) c.print("      }\n");
  }
  if (enbl.linked()) c.print("   }\nelse\n   {\n");
  // While disabled, the output and both centres follow the input. Re-enabling therefore starts
  // with no pending jump.
  if (may_be_false(enbl)) {
    c.print("   %s = %s;\n", out, in);
    c.print("   %s = %s;\n", val(b, 15), in);
    c.print("   %s = %s;\n", val(b, 14), in);
  }
  if (enbl.linked()) c.print("   }\n");
  enable_close(en);
}

// ---------------------------------------------------------------- JMP_RATE_1
void gen_jmp_rate_1(ust_block* b) {
  const char* out = val(b, 1);
  ust_fld& en = fld(b, 2);
  ust_fld& feedback = fld(b, 3);
  ust_fld& enbl = fld(b, 4);
  ust_fld& jmp = fld(b, 5);
  const char* out_val = val(b, 6);
  ust_fld& rate = fld(b, 7);
  const char* x1 = val(b, 8);

  // Tuned values must leave the jump above one cycle's worth of ramp.
  auto tunable = [](const ust_fld& f) { return f.linked() && (f.flags & 2) != 0; };
  if (tunable(rate) && tunable(jmp)) {
    double j = rc_value(jmp.init_value().value_or(""));
    double r = rc_value(rate.init_value().value_or(""));
    if (j < r * block_dt(b)) {
      con("\n\n\n\n");
      con("Error: JMP_RATE_1 block -%s-:The JMP_VAL must be larger than\n", b->name.c_str());
      con("        (Rate * RateGroup(mS)).\n\n\n\n");
      coder_exit(2);
    }
  }
  if (!enable_open(b, en)) return;
  out_file& c = *f_code;
  if (enbl.linked()) c.print("if (%s)\n   {\n", enbl.value.c_str());
  if (may_be_true(enbl)) {
    // x1 moves towards the feedback by dt*rate*(feedback-x1)/jmp each cycle, a first-order lag
    // whose speed is rate/jmp. The output is x1 offset by the jump.
    c.print("   %s = REAL_ADD(%s,\n", x1, x1);
    c.print("        REAL_MUL(%s,\n", dt_name(b));
    c.print("        REAL_DIV(\n");
    c.print("        REAL_MUL(%s,\n", rate.value.c_str());
    c.print("        REAL_SUB(%s,%s)),%s)));\n", feedback.value.c_str(), x1, jmp.value.c_str());
    // A result that is not finite, such as one from a zero jump, resets x1 to zero instead of
    // carrying on.
    c.print("   if (_finite(%s) == FALSE)\n", x1);
    c.print("      %s = %s;\n", x1, zero());
    c.print("   %s = REAL_ADD(%s,%s);\n", out, x1, jmp.value.c_str());
  }
  // While disabled, x1 tracks the feedback so that re-enabling starts from it. The output takes
  // field 6 only when the feedback is linked.
  if (enbl.linked()) {
    c.print("   }\nelse\n   {\n");
    c.print("   %s = %s;\n", x1, feedback.value.c_str());
  }
  if (may_be_false(enbl) && feedback.linked()) c.print("   %s = %s;\n", out, out_val);
  if (enbl.linked()) c.print("   }\n");
  enable_close(en);
}

// ---------------------------------------------------------------- latches
void gen_latch_r(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& trig = fld(b, 2);
  const char* out = val(b, 4);
  out_file& c = *f_code;
  c.print("if (%s == TRUE)\n", val(b, 3));
  c.print("   %s = FALSE;\n", out);
  if (trig.linked()) {
    c.print("else if (%s == TRUE)\n", trig.value.c_str());
    c.print("   %s = TRUE;\n", out);
  } else if (is_true_text(trig.value)) {
    c.print("else %s = TRUE;\n", out);
  }
  enable_close(en);
}

// The trigger is tested first, so setting wins over resetting. A constant TRUE trigger emits only
// the set line.
void gen_latch(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& trig = fld(b, 2);
  ust_fld& rst = fld(b, 3);
  const char* out = val(b, 4);
  out_file& c = *f_code;
  if (trig.linked()) c.print("if (%s)\n", trig.value.c_str());
  if (may_be_true(trig)) c.print("   %s = TRUE;\n", out);
  if (may_be_true(rst) && !const_true(trig)) {
    if (trig.linked()) c.print("else\n");
    if (trig.linked() && rst.linked()) c.print("   if (%s)\n", rst.value.c_str());
    c.print("      %s = FALSE;\n", out);
  }
  enable_close(en);
}

// A latch of either kind with a force mode. A constant enable is ignored:
// the code is always written.
void gen_latch_f(ust_block* b) {
  ust_fld& en = fld(b, 1);
  const char* trig = val(b, 2);
  const char* rst = val(b, 3);
  const char* out = val(b, 4);
  const char* forced = val(b, 5);
  out_file& c = *f_code;
  if (en.linked()) c.print("if (%s == TRUE)  {\n", en.value.c_str());
  c.print("if (%s == TRUE)\n", val(b, 7));
  c.print("   {\n");
  c.print("   %s = TRUE;\n", forced);
  c.print("   %s = %s;\n", out, val(b, 8));
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  c.print("   %s = FALSE;\n", forced);
  c.print("   if (%s == TRUE) /* LATCH_R */\n", val(b, 6));
  c.print("      {\n");
  c.print("      if (%s == TRUE)\n", rst);
  c.print("         %s = FALSE;\n", out);
  c.print("      else if (%s == TRUE)\n", trig);
  c.print("         %s = TRUE;\n", out);
  c.print("      }\n");
  c.print("   else /* LATCH */\n");
  c.print("      {\n");
  c.print("      if (%s == TRUE)\n", trig);
  c.print("         %s = TRUE;\n", out);
  c.print("      else if (%s == TRUE)\n", rst);
  c.print("         %s = FALSE;\n", out);
  c.print("      }\n");
  c.print("   }\n");
  enable_close(en);
}

// ---------------------------------------------------------------- LATCH1
// Closes the current piece of a large LATCH1 block and opens the function
// that takes over the rest of the block and the blocks after it. The new
// function declares every scratch local a task function offers, so the
// blocks that follow compile inside it.
void latch1_split(ust_fld& en) {
  out_file& c = *f_code;
  const int n = latch1_task_count;
  c.print("}\n");
  // Passes the OR built so far (tb1) to the new function, which restores it as tb1 = LogicalOr.
  // The OR therefore keeps accumulating across pieces. The header line declares the function for
  // the call written before it.
  c.print("LATCH1_TASK_%d(tb1);\n", n);
  f_hdr.print("extern void LATCH1_TASK_%d(VLBOOLEAN);\n", n);
  c.print("}\n\n");
  c.print("void LATCH1_TASK_%d(VLBOOLEAN LogicalOr)\n", n);
  ++latch1_task_count;
  c.print("{\n");
  c.print("REAL  tr1,tr2,tr3,tr4,tr5;\n");
  c.print("INTEGER ti1,ti2,ti3,ti4,ti5,ti6,ti7;\n");
  c.print("VLBOOLEAN tb1,tb2,tb3,tb4,tb5;\n");
  c.print("unsigned short tus1, tus2, tus3;\n");
  c.print("unsigned int tusl1, tusl2;\n");
  c.print("short ts1, ts2;\n");
  c.print("int temp;\n");
  c.print("int ioflag;\n");
  c.print("STRNG tc1, tc2;\n");
  c.print("struct time_event tt1, tt2;\n");
  c.print("uint8 tuc1;\n");
  c.print("REAL * tptr1;\n");
  c.print("INTEGER* tpti1;\n");
  c.print("INTEGER* tpti2;\n");
  c.print("uint32* tptui1;\n");
  c.print("PSW ps;\n\n");
  // The new function lies outside the block's enable test, so the test is repeated around the rest
  // of the block.
  if (en.linked()) c.print("if (%s == TRUE)\n", en.value.c_str());
  c.print("{\n");
  c.print("   tb1 = LogicalOr;\n");
}

// An unlinked enable that is not TRUE emits nothing, and under the ram_opt_dummies option it stops
// generation instead. A linked enable guards the braces opened below.
void gen_latch1(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (en.linked()) {
    f_code->print("if (%s == TRUE)\n", en.value.c_str());
  } else if (!is_true_text(en.value)) {
    if (ram_opt_dummies == 1) {
      con("Error on block: %s.  Do not use B_ENABLE constant FALSE with EQEL.\n", b->name.c_str());
      coder_exit(2);
    }
    return;
  }
  ust_fld& rst = fld(b, 2);
  ust_fld& ovrd = fld(b, 3);
  ust_fld& ackn = fld(b, 4);
  ust_fld& fa_rst = fld(b, 5);
  const char* latch = val(b, 6);
  const char* logical_or = val(b, 7);
  const char* horn = val(b, 8);
  const char* first = val(b, 9);
  const char* last_alrm = val(b, 10);
  const char* last_fa = val(b, 11);
  ust_fld& group = fld(b, 16);
  const int n = instances(group, 6);
  // Each alarm input has 6 members: the input, select, alarm number and in-alarm flag sit at
  // offsets 0, 1, 4 and 5.
  auto in = [&](int i) -> ust_fld& { return group.sub[static_cast<size_t>(i * 6)]; };
  auto sel = [&](int i) { return group.sub[static_cast<size_t>(i * 6 + 1)].value.c_str(); };
  auto alm_no = [&](int i) { return group.sub[static_cast<size_t>(i * 6 + 4)].value.c_str(); };
  auto in_alrm = [&](int i) { return group.sub[static_cast<size_t>(i * 6 + 5)].value.c_str(); };
  out_file& c = *f_code;

  c.print("{\n");
  // The reset clears the horn, the latch and every input's alarm, select and number. It also
  // zeroes the first-out and the alarm sequence, so numbering restarts at 1.
  if (may_be_true(rst)) {
    c.print("if (%s == TRUE)\n", rst.value.c_str());
    c.print("   {\n");
    c.print("   %s = FALSE;\n", horn);
    c.print("   %s = FALSE;\n", latch);
    for (int i = 0; i < n; ++i) c.print("   %s = %s = %s = FALSE;\n", in_alrm(i), sel(i), alm_no(i));
    c.print("   %s = %s = 0;\n", last_alrm, first);
    c.print("   }\n");
  }
  // An acknowledge silences the horn only; the latched alarms stay.
  if (may_be_true(ackn)) {
    c.print("if (%s)\n", ackn.value.c_str());
    c.print("   %s = FALSE;\n", horn);
  }
  if (may_be_true(fa_rst)) {
    c.print("if (%s)\n", fa_rst.value.c_str());
    c.print("   {\n");
    c.print("   %s = 0;\n", last_fa);
    c.print("   %s = 0;\n", first);
    c.print("   }\n");
  }
  c.print("tb1=FALSE;\n");
  for (int i = 0; i < n; ++i) {
    // The split happens at inputs 1001, 2001 and so on. The first function keeps inputs 1 to 1001,
    // and each later one holds the next thousand.
    if (i > 1000 && i % 1000 == 1) latch1_split(en);
    ust_fld& input = in(i);
    // Constant inputs that are not TRUE emit nothing and never feed the OR.
    if (!may_be_true(input)) continue;
    const char* iv = input.value.c_str();
    // A new alarm needs a TRUE input that is not already in alarm and no active override. A
    // constant TRUE override writes if (FALSE), so the code stays but never fires.
    if (ovrd.linked())
      c.print("if (%s == TRUE && %s == FALSE && %s == FALSE)\n", iv, in_alrm(i), ovrd.value.c_str());
    else if (!is_true_text(ovrd.value))
      c.print("if (%s == TRUE && %s == FALSE)\n", iv, in_alrm(i));
    else
      c.print("if (FALSE)\n");
    c.print("   {\n");
    // The first-out takes the 1-based input index whenever either sequence counter is zero, that
    // is after a reset or a first-alarm reset.
    c.print("   if (%s == 0 || %s == 0)\n", last_alrm, last_fa);
    c.print("      %s = %d;\n", first, i + 1);
    c.print("   %s = %s = %s = %s = TRUE;\n", in_alrm(i), latch, sel(i), horn);
    // The number comes from incrementing the shared sequence. For example, after a reset, new
    // alarms on inputs 3 and 5 in one cycle get 1 and 2, and the first-out is 3.
    c.print("   %s = %s = ++%s;\n", alm_no(i), last_fa, last_alrm);
    c.print("   }\n");
    // The OR output follows the raw inputs, not the latched alarms.
    c.print("   if (%s == TRUE)\n", iv);
    c.print("      tb1=TRUE;\n");
  }
  c.print("%s = tb1;\n", logical_or);
  c.print("}\n");
}

// ---------------------------------------------------------------- counters
void gen_counter(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  const char* trig = val(b, 2);
  const char* rst = val(b, 3);
  const char* rst_val = val(b, 4);
  const char* in1 = val(b, 5);
  const char* count = val(b, 6);
  const char* cmp = val(b, 7);
  const char* edge = val(b, 8);
  const char* rst_edge = val(b, 9);
  out_file& c = *f_code;

  c.print("if (%s == TRUE)\n", rst);
  c.print("   {\n");
  c.print("   if (%s == FALSE)\n", rst_edge);
  c.print("      {\n");
  c.print("      %s = REAL_FLOAT(%s);\n", count, rst_val);
  c.print("      %s = TRUE;\n", rst_edge);
  c.print("      %s = FALSE;\n", cmp);
  c.print("      }\n");
  c.print("   }\n");
  else_clear(rst_edge);

  c.print("if (%s == TRUE)\n", trig);
  c.print("   {\n");
  c.print("   if(%s == FALSE)\n", edge);
  c.print("      {\n");
  c.print("      %s = TRUE;\n", edge);
  c.print("      %s = REAL_ADD(%s,%s);\n", count, count, rclookup(1.0).c_str());
  c.print("      }\n");
  c.print("   }\n");
  else_clear(edge);

  // This goes to the initialisation code, so the count also starts from the reset value before any
  // reset edge.
  f_init.print("%s = REAL_FLOAT(%s);\n", count, rst_val);

  c.print("if(REAL_GEQ(%s,%s))\n", count, in1);
  c.print("   %s = TRUE;\n", cmp);
  enable_close(en);
}

// Counts up while the input is TRUE and down while it is FALSE. The output turns TRUE only when
// the accumulator reaches the threshold and FALSE only when it reaches 0, holding its state in
// between.
void gen_ud_counter(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  const char* input = val(b, 2);
  const char* threshold = val(b, 3);
  const char* up = val(b, 4);
  const char* down = val(b, 5);
  ust_fld& force_on = fld(b, 6);
  ust_fld& force_off = fld(b, 7);
  const char* out = val(b, 8);
  const char* accum = val(b, 9);
  const char* at0 = val(b, 10);
  out_file& c = *f_code;

  c.print("if (%s == TRUE)\n", input);
  c.print("   {\n");
  c.print("   %s = %s + %s;\n", accum, accum, up);
  c.print("   if (%s >= %s)\n", accum, threshold);
  c.print("      {\n");
  c.print("      %s = %s;\n", accum, threshold);
  c.print("      %s = TRUE;\n", out);
  c.print("      }\n");
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  c.print("   %s = %s - %s;\n", accum, accum, down);
  c.print("   if (%s <= 0)\n", accum);
  c.print("      {\n");
  c.print("      %s = 0;\n", accum);
  c.print("      %s = FALSE;\n", out);
  c.print("      }\n");
  c.print("   }\n");
  c.print("if (%s == 0)\n", accum);
  c.print("   %s = TRUE;\n", at0);
  c.print("else\n");
  c.print("   %s = FALSE;\n", at0);
  // A force input that can be TRUE sets the accumulator, the output and the
  // at-zero flag outright.
  auto force = [&](const ust_fld& in, const char* level, const char* out_state, const char* at0_state) {
    if (!may_be_true(in)) return;
    c.print("if (%s == TRUE)\n", in.value.c_str());
    c.print("   {\n");
    c.print("   %s = %s;\n", accum, level);
    c.print("   %s = %s;\n", out, out_state);
    c.print("   %s = %s;\n", at0, at0_state);
    c.print("   }\n");
  };
  // Force-on is written before force-off, so when both are TRUE, force-off's assignments are the
  // last to run.
  force(force_on, threshold, "TRUE", "FALSE");
  force(force_off, "0", "FALSE", "TRUE");
  enable_close(en);
}

// ---------------------------------------------------------------- SAMP_HOLD
void gen_samp_hold(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& trig = fld(b, 2);
  const char* edge = val(b, 3);
  // Each pair holds the source at member 2i and its held copy at 2i+1.
  ust_fld& group = fld(b, 4);
  const int n = instances(group, 2);
  out_file& c = *f_code;
  // A linked trigger copies the pairs only on its rising edge. The edge memory then blocks further
  // copies until the trigger drops.
  if (trig.linked()) {
    c.print("if (%s)\n", trig.value.c_str());
    c.print("   {\n");
    c.print("   if (!%s)\n", edge);
    c.print("      {\n");
    c.print("      %s = TRUE;\n", edge);
  }
  for (int i = 0; i < n; ++i)
    c.print("      %s = %s;\n", group.sub[static_cast<size_t>(2 * i + 1)].value.c_str(),
            group.sub[static_cast<size_t>(2 * i)].value.c_str());
  if (trig.linked()) {
    c.print("      }\n");
    c.print("   }\n");
    else_clear(edge);
  }
  enable_close(en);
}

// ---------------------------------------------------------------- T_FLIPFLOP
void toggle_on_edge(const char* in, const char* last, const char* out) {
  out_file& c = *f_code;
  c.print("   if (%s)\n", in);
  c.print("      {\n");
  c.print("      if (!%s)\n", last);
  c.print("         {\n");
  c.print("         %s = !%s;\n", out, out);
  c.print("         %s = TRUE;\n", last);
  c.print("         }\n");
  c.print("      }\n");
  c.print("   else\n");
  c.print("      {\n");
  c.print("      %s = FALSE; \n", last);
  c.print("      }\n");
}

void gen_t_flipflop(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  const char* in1 = val(b, 2);
  ust_fld& in2 = fld(b, 3);
  ust_fld& rst = fld(b, 4);
  const char* out = val(b, 5);
  const char* last1 = val(b, 6);
  const char* last2 = val(b, 7);
  out_file& c = *f_code;
  // A reset forces the output FALSE and loads the last flags with the current inputs. An input
  // already high when the reset releases therefore does not toggle.
  if (rst.linked()) c.print("if( %s)\n   {\n", rst.value.c_str());
  if (may_be_true(rst)) c.print("   %s = FALSE;\n", out);
  if (rst.linked()) {
    c.print("   %s = %s; \n", last1, in1);
    c.print("   %s = %s; \n", last2, in2.value.c_str());
    c.print("   }\n");
    c.print("else \n");
    c.print("   {\n");
  }
  if (may_be_false(rst)) {
    toggle_on_edge(in1, last1, out);
    // The second input toggles only when it is linked. Rising edges on both inputs in one cycle
    // flip the output twice, leaving it unchanged.
    if (in2.linked()) toggle_on_edge(in2.value.c_str(), last2, out);
  }
  if (rst.linked()) c.print("   }\n");
  enable_close(en);
}

}  // namespace

// The table keys are the block type names this file handles.
void add_timing_blocks(fb_table& t) {
  t["DELAY"] = gen_delay;
  t["ONE_SHOT"] = gen_one_shot;
  t["JMP_RATE"] = gen_jmp_rate;
  t["JMP_RATE_1"] = gen_jmp_rate_1;
  t["LATCH"] = gen_latch;
  t["LATCH_R"] = gen_latch_r;
  t["LATCH_F"] = gen_latch_f;
  t["LATCH1"] = gen_latch1;
  t["COUNTER"] = gen_counter;
  t["UD_COUNTER"] = gen_ud_counter;
  t["SAMP_HOLD"] = gen_samp_hold;
  t["T_FLIPFLOP"] = gen_t_flipflop;
}
