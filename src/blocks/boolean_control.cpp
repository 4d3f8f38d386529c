// Forcing, manual/automatic control, device monitor, sequence action and
// alarm blocks.
#include <string>

#include "blocks/generators.h"
#include "blocks/process_kit.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

namespace {

// Bit 1 (mask 2) of a field's flags marks it tunable; level_force_open writes the inhibit clear
// and the first-cycle preset only when this is set.
bool tunable(const ust_fld& f) { return (f.flags & 2) != 0; }
// Name of the real constant holding the block's time step; timers and ramps add it once per cycle,
// so a step of 0.1 reaches a 2.0 limit after about 20 cycles.
const char* dt_name(ust_block* b) { return rclookup(block_dt(b)).c_str(); }
// Name of the real constant for 0.0, used when timers are cleared and when signs are tested.
const char* zero() { return rclookup(0.0).c_str(); }

// The limits of the tune block of a tunable field, as real-constant names.
// A field that is not a '*' tunable has no tune block: the run ends.
void tune_limits(ust_block* b, ust_fld& tune, std::string& lo, std::string& hi) {
  // The limit texts go through rc_value and back through rclookup, so the generated clamp compares
  // against named real constants rather than raw text.
  std::string lo_text, hi_text;
  tune_limit_texts(b, tune, lo_text, hi_text);
  lo = rclookup(rc_value(lo_text));
  hi = rclookup(rc_value(hi_text));
}

// ---------------------------------------------------------------- forcing
// Slots shared by A_FORCE and B_FORCE.
constexpr int tf_out = 1, tf_frc = 2, tf_en = 3, tf_in = 4, tf_finh = 5, tf_fmd = 6, tf_t_fmd = 7, tf_tune = 8;

// The toggled pair: step 1 opens the edge test, forced_preset writes the
// branch that starts forcing, then the common tail.
template <typename Preset>
void toggled_force(ust_block* b, Preset forced_preset) {
  const char* out = val(b, tf_out);
  const char* frc = val(b, tf_frc);
  const char* fmd = val(b, tf_fmd);
  const char* tune = val(b, tf_tune);
  out_file& c = *f_code;
  // Rising edge of the forcing-mode request: FMD is TRUE now and its memory from the previous
  // cycle is FALSE, so each press toggles forcing once.
  c.print("if((%s == TRUE) && (%s == FALSE))\n", fmd, val(b, tf_t_fmd));
  c.print("   {\n");
  // Forcing starts only when it is not inhibited and not already active; an edge while forced, or
  // any edge while inhibited, ends forcing instead.
  c.print("   if((%s == FALSE) && (%s == FALSE))\n", val(b, tf_finh), frc);
  c.print("      {\n");
  c.print("      %s = TRUE;\n", frc);
  forced_preset();
  c.print("      }\n");
  c.print("   else\n");
  c.print("      %s = FALSE;\n", frc);
  c.print("   }\n");
  // The output follows the input unless forced, in which case it holds the tune value that the
  // preset set when forcing began.
  c.print("if(%s == FALSE)\n", frc);
  c.print("   %s = %s;\n", out, val(b, tf_in));
  c.print("else\n");
  c.print("   %s = %s;\n", out, tune);
  // The memory is stored after the edge test, so the next cycle compares against this cycle's
  // request.
  c.print("%s = %s;\n", val(b, tf_t_fmd), fmd);
}

// The forced value starts at the input clamped into the tune limits; e.g. limits 0 and 100 with
// input 120 preset the tune value to 100, and input 50 presets 50.
void gen_a_force(ust_block* b) {
  ust_fld& en = fld(b, tf_en);
  // When enable_open writes nothing the block ends here; otherwise each path must reach
  // enable_close so the code it opened is closed.
  if (!enable_open(b, en)) return;
  std::string lo, hi;
  tune_limits(b, fld(b, tf_tune), lo, hi);
  toggled_force(b, [&] {
    out_file& c = *f_code;
    c.print("      tr1 = %s;\n", val(b, tf_in));
    c.print("      if (REAL_GTR(tr1,%s))\n", hi.c_str());
    c.print("         tr1 = %s;\n", hi.c_str());
    c.print("      else if (REAL_LES(tr1,%s))\n", lo.c_str());
    c.print("         tr1 = %s;\n", lo.c_str());
    c.print("      %s = tr1;\n", val(b, tf_tune));
  });
  enable_close(en);
}

// A boolean has no limits, so forcing simply starts from the current input.
void gen_b_force(ust_block* b) {
  ust_fld& en = fld(b, tf_en);
  if (!enable_open(b, en)) return;
  toggled_force(b, [&] { f_code->print("      %s = %s;\n", val(b, tf_tune), val(b, tf_in)); });
  enable_close(en);
}

// Slots shared by AO_FORCE and BO_FORCE.
constexpr int lf_out = 1, lf_frc = 2, lf_en = 3, lf_in = 4, lf_finh = 5, lf_fme = 6, lf_tune = 7;

// The opening both level-forced blocks share: the inhibit clears a tunable
// enable, and the forced branch presets a tunable forcing value from preset
// on its first cycle (t_fme: the slot of the enable's memory).
void level_force_open(ust_block* b, const char* preset, int t_fme) {
  ust_fld& fme = fld(b, lf_fme);
  const char* finh = val(b, lf_finh);
  out_file& c = *f_code;
  // A tunable enable is cleared by the inhibit before it is tested, so an inhibited block drops
  // out of forcing on the same cycle.
  if (tunable(fme)) {
    c.print("if(%s == TRUE)\n", finh);
    c.print("  %s = FALSE;\n", fme.value.c_str());
  }
  // This opens the forced branch and leaves it open: the caller writes its forced assignments and
  // the closing brace, then the else branch.
  c.print("if((%s == TRUE) && (%s == FALSE))\n", fme.value.c_str(), finh);
  c.print("   {\n");
  ust_fld& tune = fld(b, lf_tune);
  if (tunable(tune)) {
    // The enable's memory is FALSE only on the first forced cycle, so the tune value is preset
    // once and can then be changed while forced.
    c.print("   if(%s == FALSE)\n", val(b, t_fme));
    c.print("      %s = %s;\n", tune.value.c_str(), preset);
  }
  c.print("   %s = TRUE;\n", val(b, lf_frc));
}

void gen_bo_force(ust_block* b) {
  ust_fld& en = fld(b, lf_en);
  if (!enable_open(b, en)) return;
  const char* out = val(b, lf_out);
  const char* frc = val(b, lf_frc);
  out_file& c = *f_code;
  // Slot 8 is BO_FORCE's memory of the enable; it is stored after the if/else so the first-cycle
  // preset fires once per entry into forcing.
  level_force_open(b, out, 8);
  c.print("   %s = %s;\n", out, val(b, lf_tune));
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  c.print("   %s = FALSE;\n", frc);
  c.print("   %s = %s;\n", out, val(b, lf_in));
  c.print("   }\n");
  c.print("%s = %s;\n", val(b, 8), val(b, lf_fme));
  enable_close(en);
}

// Slots 8 to 11 are the ramp rate, the enable's memory, the ramp value and the ramp direction; the
// ramp value carries the output between forcing and following the input.
void gen_ao_force(ust_block* b) {
  ust_fld& en = fld(b, lf_en);
  if (!enable_open(b, en)) return;
  const char* out = val(b, lf_out);
  const char* frc = val(b, lf_frc);
  const char* in = val(b, lf_in);
  const char* rate = val(b, 8);
  const char* temp = val(b, 10);
  const char* dir = val(b, 11);
  out_file& c = *f_code;
  level_force_open(b, in, 9);
  // Both the output and the ramp value take the forced value, so leaving force ramps from where
  // the output stands.
  c.print("   %s = %s = %s;\n", out, temp, val(b, lf_tune));
  // Clearing the direction lets the next exit from forcing choose a new one.
  c.print("   %s = 0;\n", dir);
  c.print("   }\n");
  // Leaving force: ramp back to the input at RATE units per second.
  c.print("else\n");
  c.print("   {\n");
  c.print("   if(%s == TRUE)\n", frc);
  c.print("      {\n");
  // Direction is fixed on the first ramp cycle: 1 when the ramp value is above the input, 2 when
  // below.
  c.print("      tr3 = REAL_SUB(%s,%s);\n", temp, in);
  c.print("      if (%s == 0)\n", dir);
  c.print("         {\n");
  c.print("         if (tr3 > 0)\n");
  c.print("            %s = 1;\n", dir);
  c.print("         else\n");
  c.print("            %s = 2;\n", dir);
  c.print("         }\n");
  // Step per cycle is |RATE x DT| and distance is |ramp - input|; e.g. ramp 50, input 40, rate 20,
  // DT 0.1 give step 2 and distance 10, so the ramp moves to 48.
  c.print("      tr2 = REAL_MUL(%s,%s);\n", rate, dt_name(b));
  c.print("      if (REAL_LES(tr2,%s))\n", zero());
  c.print("         tr2 = REAL_NEG(tr2);\n");
  c.print("      if (REAL_LES(tr3,%s))\n", zero());
  c.print("         tr3 = REAL_NEG(tr3);\n");
  // Within one step of the input the ramp ends: forcing clears and the value snaps to the input.
  c.print("      if(REAL_LEQ(tr3,tr2))\n");
  c.print("         {\n");
  c.print("         %s = FALSE;\n", frc);
  c.print("         %s = %s;\n", temp, in);
  c.print("         }\n");
  c.print("      else\n");
  c.print("         {\n");
  c.print("         if (REAL_GTR(%s,%s))\n", temp, in);
  c.print("            {\n");
  c.print("            %s = REAL_SUB(%s,tr2);\n", temp, temp);
  c.print("            ti1 = 1;\n");
  c.print("            }\n");
  c.print("         else\n");
  c.print("            {\n");
  c.print("            %s = REAL_ADD(%s,tr2);\n", temp, temp);
  c.print("            ti1 = 2;\n");
  c.print("            }\n");
  // ti1 is this cycle's step direction; if it differs from the fixed direction the input has
  // crossed the ramp, so the value snaps to the input.
  c.print("         if (ti1 != %s)\n", dir);
  c.print("            %s = %s;\n", temp, in);
  c.print("         }\n");
  c.print("      }\n");
  c.print("   else\n");
  c.print("      {\n");
  // When not leaving force the ramp value tracks the input, so the output equals the input.
  c.print("       %s = %s;\n", temp, in);
  c.print("      }\n");
  c.print("   %s = %s;\n", out, temp);
  c.print("   }\n");
  c.print("%s = %s;\n", val(b, 9), val(b, lf_fme));
  enable_close(en);
}

// ---------------------------------------------------------------- B_CTL, B_CTL_T
// The output selection both control blocks open with: the override value
// when the override is set, else the automatic value outside manual mode.
void ctl_select(const char* out, const char* ovr, const char* ovr_val, const char* man, const char* auto_val) {
  out_file& c = *f_code;
  c.print("if(%s == TRUE)\n", ovr);
  c.print("   %s = %s;\n", out, ovr_val);
  c.print("else if(%s == FALSE)\n", man);
  c.print("   %s = %s;\n", out, auto_val);
}

// Slot 4 is the automatic value, 5 blocks entering manual, 14 and 15 the override value and flag.
// Mode and setpoint change only on rising edges (each input with its memory), and a reset edge is
// tested before its set edge, so reset wins.
void gen_b_ctl(ust_block* b) {
  ust_fld& en = fld(b, 3);
  if (!enable_open(b, en)) return;
  const char* out = val(b, 1);
  const char* man = val(b, 2);
  const char* set_man = val(b, 6);
  const char* t_mmd1 = val(b, 7);
  const char* rst_man = val(b, 8);
  const char* t_mmd0 = val(b, 9);
  const char* set_sp = val(b, 10);
  const char* t_msp1 = val(b, 11);
  const char* rst_sp = val(b, 12);
  const char* t_msp0 = val(b, 13);
  out_file& c = *f_code;
  c.print("if((%s == TRUE) && (%s == FALSE))\n", rst_man, t_mmd0);
  c.print("   %s = FALSE;\n", man);
  c.print("else if ((%s == TRUE) && (%s == FALSE) && (%s == FALSE))\n", set_man, t_mmd1, val(b, 5));
  c.print("   %s = TRUE;\n", man);
  ctl_select(out, val(b, 15), val(b, 14), man, val(b, 4));
  c.print("else if((%s==TRUE) && (%s==FALSE))\n", rst_sp, t_msp0);
  c.print("   %s = FALSE;\n", out);
  c.print("else if((%s==TRUE) && (%s==FALSE))\n", set_sp, t_msp1);
  c.print("   %s = TRUE;\n", out);
  // Edge memories are stored last, after all tests have used the previous cycle's values.
  c.print("%s = %s;\n", t_mmd1, set_man);
  c.print("%s = %s;\n", t_mmd0, rst_man);
  c.print("%s = %s;\n", t_msp1, set_sp);
  c.print("%s = %s;\n", t_msp0, rst_sp);
  enable_close(en);
}

// A rising edge of the toggle flips manual mode; slot 5 blocks entering it, and entering copies
// the current output into the manual setpoint so the output does not jump.
void gen_b_ctl_t(ust_block* b) {
  ust_fld& en = fld(b, 3);
  if (!enable_open(b, en)) return;
  const char* out = val(b, 1);
  const char* man = val(b, 2);
  const char* toggle = val(b, 6);
  const char* t_md = val(b, 7);
  const char* man_sp = val(b, 8);
  out_file& c = *f_code;
  // The edge test uses t_md, which is updated only at the end of the generated code.
  c.print("if((%s == TRUE) && (%s == FALSE))\n", toggle, t_md);
  c.print("   {\n");
  c.print("   if((%s == FALSE) && (%s == FALSE))\n", val(b, 5), man);
  c.print("      {\n");
  c.print("      %s = TRUE;\n", man);
  c.print("      %s = %s;\n", man_sp, out);
  c.print("      }\n");
  c.print("   else\n");
  c.print("      %s = FALSE;\n", man);
  c.print("   }\n");
  ctl_select(out, val(b, 10), val(b, 9), man, val(b, 4));
  c.print("else\n");
  c.print("   %s = %s;\n", out, man_sp);
  c.print("%s = %s;\n", t_md, toggle);
  enable_close(en);
}

// ---------------------------------------------------------------- B_MON
// One branch of the feedback timing: the other side's timer and flag are
// cleared while this side's timer runs up to its limit and sets its flag.
void b_mon_side(ust_block* b, const char* mr, const char* t, const char* lim, const char* other_mr,
                const char* other_t) {
  out_file& c = *f_code;
  c.print("   {\n");
  c.print("   %s = FALSE;\n", other_mr);
  c.print("   %s = %s;\n", other_t, zero());
  c.print("   if(REAL_GEQ(%s,%s))\n", t, lim);
  c.print("      %s = TRUE;\n", mr);
  c.print("   else\n");
  c.print("      %s = REAL_ADD(%s,%s);\n", t, t, dt_name(b));
  c.print("   }\n");
}

// Slot 7 is the command; its state picks which side times. The timer flag stands in for the
// feedback (slots 12 and 15) when slots 14 and 17 are FALSE. A side fails when its timer has run
// out without its position confirmed, e.g. command TRUE and feedback 1 still FALSE after the limit
// set FAIL_1 and FAIL.
void gen_b_mon(ust_block* b) {
  ust_fld& en = fld(b, 6);
  if (!enable_open(b, en)) return;
  const char* fail = val(b, 1);
  const char* fail_1 = val(b, 2);
  const char* fail_0 = val(b, 3);
  const char* pv1 = val(b, 4);
  const char* pv0 = val(b, 5);
  const char* t_t1 = val(b, 9);
  const char* t_t0 = val(b, 11);
  const char* t_fb1 = val(b, 13);
  const char* t_fb0 = val(b, 16);
  const char* t_mr1 = val(b, 18);
  const char* t_mr0 = val(b, 19);
  out_file& c = *f_code;
  c.print("if(%s == TRUE)\n", val(b, 7));
  b_mon_side(b, t_mr1, t_t1, val(b, 8), t_mr0, t_t0);
  c.print("else\n");
  b_mon_side(b, t_mr0, t_t0, val(b, 10), t_mr1, t_t1);
  c.print("%s = (%s) ? %s : %s;\n", t_fb1, val(b, 14), val(b, 12), t_mr1);
  c.print("%s = (%s) ? %s : %s;\n", t_fb0, val(b, 17), val(b, 15), t_mr0);
  // A position is confirmed only when exactly one of the two feedbacks is TRUE; both or neither
  // confirm nothing.
  c.print("%s = %s && !%s;\n", pv1, t_fb1, t_fb0);
  c.print("%s = !%s && %s;\n", pv0, t_fb1, t_fb0);
  c.print("%s = %s && !%s;\n", fail_1, t_mr1, pv1);
  c.print("%s = %s && !%s;\n", fail_0, t_mr0, pv0);
  c.print("%s = %s || %s;\n", fail, fail_1, fail_0);
  enable_close(en);
}

// ---------------------------------------------------------------- B_ACTION
struct action_fields {
  const char* out;
  const char* act_out;
  const char* e_time;
  const char* r_time;
  const char* d_time;
  const char* t_mr1;
  const char* t_mr2;
  const char* dt;
};

// The delay timing that L, D, SD, DS and SL share, after its test line.
void action_timing(const action_fields& a) {
  out_file& c = *f_code;
  c.print("            {\n");
  c.print("            if (REAL_GEQ(%s,%s))\n", a.e_time, a.d_time);
  c.print("               %s = TRUE;\n", a.t_mr1);
  c.print("            else\n");
  c.print("               %s=REAL_ADD(%s,%s);\n", a.e_time, a.e_time, a.dt);
  c.print("            }\n");
  c.print("         else\n");
  c.print("            {\n");
  c.print("            %s = FALSE;\n", a.t_mr1);
  c.print("            %s = %s;\n", a.e_time, zero());
  c.print("            }\n");
  c.print("         if (REAL_GTR(%s,%s))\n", a.e_time, a.d_time);
  c.print("            %s = %s;\n", a.e_time, a.d_time);
  c.print("         %s = REAL_SUB(%s,%s);\n", a.r_time, a.d_time, a.e_time);
}

// A reset-dominant store: tb2 clears target, else a TRUE set sets it
// (the stored outputs and the stored requests of the qualifiers).
void action_store(const char* target, const char* set) {
  out_file& c = *f_code;
  c.print("         if (tb2 == TRUE)\n");
  c.print("            %s = FALSE;\n", target);
  c.print("         else if (%s == TRUE)\n", set);
  c.print("            %s = TRUE;\n", target);
}

// Writes the OR of every member of a repeated input group; the group needs at least one member.
void action_ored(const char* target, const ust_fld& group) {
  f_code->print("         %s = %s", target, group.sub.at(0).value.c_str());
  for (size_t i = 1; i < group.sub.size(); ++i) f_code->print(" || %s", group.sub[i].value.c_str());
  f_code->print(";\n");
}

// The text of action qualifier k (1 = N ... 8 = SL).
void action_qualifier(ust_block* b, const action_fields& a, int k) {
  // tb1 is any request of group 13 and tb2 any reset of group 14; each qualifier reads both.
  out_file& c = *f_code;
  action_ored("tb1", fld(b, 13));
  action_ored("tb2", fld(b, 14));
  const char* request_test = "         if ((tb1 == TRUE) && (tb2 == FALSE))\n";
  switch (k) {
    // Output while requested and not reset.
    case 1:
      c.print("         %s = tb1 && !tb2;\n", a.out);
      break;
    case 2:
      action_store(a.out, "tb1");
      break;
    // L: on while requested until the delay runs out.
    case 3:
      c.print("%s", request_test);
      action_timing(a);
      c.print("         %s = tb1 && !tb2 && !%s;\n", a.out, a.t_mr1);
      break;
    // D: on once the request has lasted the delay.
    case 4:
      c.print("%s", request_test);
      action_timing(a);
      c.print("         %s = %s;\n", a.out, a.t_mr1);
      break;
    // A one-cycle pulse on the rising edge of the request; t_mr1 serves as the request's memory
    // here.
    case 5:
      c.print("         %s = tb1 && !%s && !tb2;\n", a.out, a.t_mr1);
      c.print("         %s = tb1;\n", a.t_mr1);
      break;
    // SD: the stored request starts the timer, and the output follows once the delay has passed.
    case 6:
      action_store(a.t_mr2, "tb1");
      c.print("         if (%s == TRUE)\n", a.t_mr2);
      action_timing(a);
      c.print("         %s = %s;\n", a.out, a.t_mr1);
      break;
    // DS: a request held for the delay sets a stored output that only a reset clears.
    case 7:
      c.print("%s", request_test);
      action_timing(a);
      action_store(a.out, a.t_mr1);
      break;
    // SL: after a stored request the output is on until the delay runs out.
    case 8:
      action_store(a.t_mr2, "tb1");
      c.print("         if (%s == TRUE)\n", a.t_mr2);
      action_timing(a);
      c.print("         %s = %s && !%s;\n", a.out, a.t_mr2, a.t_mr1);
      break;
    default:
      break;
  }
}

// A linked qualifier writes all eight texts inside a runtime switch, and any other value gives
// ACT_OUT 0; a constant writes only its own text, e.g. "4" writes the delayed one. A constant
// outside 1..8 still sets ACT_OUT to that number but writes no action.
void gen_b_action(ust_block* b) {
  ust_fld& en = fld(b, 11);
  if (!enable_open(b, en)) return;
  const action_fields a{val(b, 1), val(b, 2), val(b, 3), val(b, 4), val(b, 5), val(b, 7), val(b, 8), dt_name(b)};
  ust_fld& q = fld(b, 12);
  out_file& c = *f_code;
  if (q.linked()) {
    c.print("   switch(%s)\n", q.value.c_str());
    c.print("      {\n");
    for (int k = 1; k <= 8; ++k) {
      c.print("      case %d:\n", k);
      c.print("         {\n");
      action_qualifier(b, a, k);
      c.print("         %s = %d;\n", a.act_out, k);
      c.print("         break;\n");
      c.print("         }\n");
    }
    c.print("      default:\n");
    c.print("         {\n");
    c.print("         %s = 0;\n", a.act_out);
    c.print("         break;\n");
    c.print("         }\n");
    c.print("      }\n");
  } else {
    // The constant text is converted and truncated, so "3.7" selects qualifier 3.
    const int k = static_cast<int>(rc_value(q.value));
    c.print("%s = %d;\n", a.act_out, k);
    if (k >= 1 && k <= 8) action_qualifier(b, a, k);
  }
  enable_close(en);
}

// ---------------------------------------------------------------- B_ALARM
void gen_b_alarm(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  const char* in = val(b, 2);
  ust_fld& ovrd = fld(b, 3);
  const char* alarm = val(b, 4);
  const char* light = val(b, 5);
  const char* horn = val(b, 6);
  ust_fld& dly = fld(b, 7);
  ust_fld& ackn = fld(b, 8);
  ust_fld& rst = fld(b, 9);
  const char* temp = val(b, 10);
  // Only a constant TRUE override removes the raise logic from the code; a linked override is
  // tested at run time.
  const bool overridden = !ovrd.linked() && is_true_text(ovrd.value);
  out_file& c = *f_code;

  // Acknowledge only silences the horn; alarm and light stay set until reset.
  if (ackn.linked()) {
    c.print("if (%s)\n", ackn.value.c_str());
    c.print("   {\n");
    c.print("   %s = FALSE;\n", horn);
    c.print("   }\n");
  } else if (is_true_text(ackn.value)) {
    c.print("   %s = FALSE;\n", horn);
  }
  if (!overridden) {
    if (ovrd.linked())
      c.print("if (!%s && %s)\n", ovrd.value.c_str(), in);
    else
      c.print("if (%s)\n", in);
    c.print("   {\n");
    // A linked delay or a non-zero constant one needs the timer; a zero constant sets the outputs
    // on the first active cycle.
    const bool timed = dly.linked() || rc_value(dly.value) != 0.0;
    c.print("   if(!%s)\n", alarm);
    c.print("      {\n");
    if (timed) {
      c.print("      if (REAL_GEQ(%s,%s))\n", temp, dly.value.c_str());
      c.print("         {\n");
    }
    c.print("         %s = TRUE;\n", alarm);
    c.print("         %s = TRUE;\n", light);
    c.print("         %s = TRUE;\n", horn);
    if (timed) {
      c.print("         }\n");
      c.print("      else\n");
      c.print("         {\n");
      // The timer counts while the input stays active and clears in the else branch below, so the
      // delay must be met without a break.
      c.print("         %s = REAL_ADD(%s,%s);\n", temp, temp, dt_name(b));
      c.print("         }\n");
    }
    c.print("      }\n");
    c.print("   }\n");
    c.print("else\n");
    c.print("   {\n");
    c.print("   %s = %s;\n", temp, zero());
  }
  // Without override the reset is written inside the else branch, so it only clears the alarm
  // while the input is inactive; with a constant override it is unconditional code.
  if (rst.linked()) {
    c.print("   if (%s)\n", rst.value.c_str());
    c.print("      {\n");
    c.print("      %s = FALSE;\n", alarm);
    c.print("      %s = FALSE;\n", light);
    c.print("      %s = FALSE;\n", horn);
    c.print("      }\n");
  } else if (is_true_text(rst.value)) {
    c.print("   %s = FALSE;\n", alarm);
    c.print("   %s = FALSE;\n", light);
    c.print("   %s = FALSE;\n", horn);
  }
  if (!overridden) c.print("   }\n");
  enable_close(en);
}

}  // namespace

// Keys are the block type names the dispatcher matches exactly; each maps to the generator that
// writes that block's code.
void add_boolean_control_blocks(fb_table& t) {
  t["AO_FORCE"] = gen_ao_force;
  t["A_FORCE"] = gen_a_force;
  t["BO_FORCE"] = gen_bo_force;
  t["B_FORCE"] = gen_b_force;
  t["B_CTL"] = gen_b_ctl;
  t["B_CTL_T"] = gen_b_ctl_t;
  t["B_MON"] = gen_b_mon;
  t["B_ACTION"] = gen_b_action;
  t["B_ALARM"] = gen_b_alarm;
}
