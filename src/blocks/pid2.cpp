// PID blocks computed by routines of the runtime: pid2, pid_opti and pid_hyd.
// Each block gets a parameter record "<C name>_vars" filled by the member
// rule and handed to its routine once per cycle.
#include "blocks/pid2.h"

#include "blocks/generators.h"
#include "blocks/member_rule.h"
#include "blocks/process_kit.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"

namespace {

// Slot numbers of the PID_2 fields, counted from 1 in the order fld() reads them; the names after
// each P2_ are the block's field names.
enum {
  P2_OUT = 1, P2_ENABLE, P2_PROP_GN, P2_PROP_ONLY, P2_RATE_CTRL, P2_INT_GN, P2_INT_GN_MIN, P2_S_D_R, P2_THRESH,
  P2_MIN_VAL, P2_MAX_VAL, P2_PROC, P2_SP, P2_FEEDBACK, P2_FEEDBACK1, P2_X1, P2_X2, P2_X3, P2_X5
};
// PID_OPTI field slots from 1. The PO_LAST_* and PO_X* slots name state variables that the runtime
// routine reaches through pointers.
enum {
  PO_OUT = 1, PO_PROC_ERR, PO_CALC_P, PO_CALC_I, PO_CALC_SDR, PO_OPTI_STATUS, PO_OPTI_ALARM, PO_OPTI_FAULT,
  PO_OPTI_MON, PO_ENABLE, PO_PROP_GN, PO_RATE_CTRL, PO_INT_GN, PO_S_D_R, PO_THRESH, PO_PROC, PO_SP, PO_DROOP,
  PO_FEEDBACK, PO_FEEDBACK1, PO_LSS_HSS, PO_CLR_STATE, PO_EN_OPTI, PO_PRC_MV_LMT, PO_OUT_MV_LMT, PO_DRP_MV_LMT,
  PO_DRP_REF, PO_RESP_TM_LMT, PO_P_PI_PID, PO_FAST_SLOW, PO_PROC_TYPE, PO_ACT_FB, PO_TYPE_VAR_1, PO_TYPE_VAR_2,
  PO_TYPE_VAR_3, PO_LAST_VME_MASTER, PO_FAIL_OVER_FAULT, PO_OPTI_RED_MODE, PO_X_INIT, PO_X1, PO_X2, PO_X3, PO_X5,
  PO_LASTY1, PO_LASTOUTY1, PO_LAST_CLR_STATE, PO_LAST_EN_OPTI, PO_LAST_OPTI_FAULT
};
// PID_HYD field slots from 1.
enum { PH_OUT = 1, PH_ENABLE, PH_H_INPUT, PH_H_REF, PH_FEEDBACK, PH_P_INPUT, PH_I_INPUT, PH_D_INPUT, PH_X0, PH_X1,
       PH_X2, PH_X3 };

// The controller type a PID_2 reads from the source of its in-control
// signal: 1 behind a low-select bus, 2 behind a high-select bus, else 0.
int bus_type(const ust_fld& in_control) {
  // An unlinked signal, or a source with no block or no template, gives type 0, so it is never
  // read as a bus.
  if (!in_control.src || !in_control.src->blk || !in_control.src->blk->tpl) return 0;
  // For example, an in-control signal wired from an HSS_BUS block gives 2, and one from any other
  // block type gives 0.
  const std::string& t = in_control.src->blk->type();
  if (t == "LSS_BUS") return 1;
  if (t == "HSS_BUS") return 2;
  return 0;
}

// The range check of a linked, untuned PID_OPTI input: its member is held
// between the two bounds.
void opti_range(ust_block* b, const ust_fld& in, const char* member, double low, double high) {
  // Constant inputs and inputs with flag bit 2 set get no check. The emitted test clamps the high
  // side first, so a value of 80 against int_gn's 1e-05..50 becomes 50.
  if (!in.src || (in.flags & 2)) return;
  const char* cn = b->cname.c_str();
  f_code->print("   if (REAL_GTR(%s_vars.%s, %s)) %s_vars.%s = %s;\n", cn, member, rcn(high), cn, member, rcn(high));
  f_code->print("   if (REAL_LES(%s_vars.%s, %s)) %s_vars.%s = %s;\n", cn, member, rcn(low), cn, member, rcn(low));
}

// The parameter record of a block handed to runtime routine `type`.
void declare_vars(const char* type, const char* cn) {
  // The record is defined in the runtime variables file and declared extern in the header, so code
  // in both files can name "<C name>_vars".
  f_rt_v.print("struct %s   %s_vars;\n", type, cn);
  f_hdr.print("extern struct %s   %s_vars;\n", type, cn);
}

// After the routine's call: a linked enable clears the output while it is off.
void zero_when_off(const ust_fld& en, const char* out) {
  // Nothing is written for a constant enable. The else attaches to the if that enable_open wrote,
  // so it must follow enable_close at once.
  if (!en.src) return;
  f_code->print("else\n");
  f_code->print("  %s = %s;\n", out, rcn(0.0));
}

}  // namespace

// Members whose input may change go through member_file, which picks the stream by the field.
// Pointers, time_inc, type and rate_cntl go only to f_rtx, while fback is written into the cycle
// code each pass.
void gen_pid_2(ust_block* b) {
  const ust_fld& en = fld(b, P2_ENABLE);
  // enable_open decides whether the block is written at all. A false return means no vars record
  // and no call.
  if (!enable_open(b, en)) return;
  const char* cn = b->cname.c_str();
  f_rtx.print("\n");
  declare_vars("pid_2", cn);

  member_file(fld(b, P2_PROC)).print("%s_vars.actual     = %s;\n", cn, val(b, P2_PROC));
  member_file(fld(b, P2_SP)).print("%s_vars.ref        = %s;\n", cn, val(b, P2_SP));
  member_file(fld(b, P2_INT_GN)).print("%s_vars.i_gain     = %s;\n", cn, val(b, P2_INT_GN));
  member_file(fld(b, P2_PROP_GN)).print("%s_vars.p_gain     = %s;\n", cn, val(b, P2_PROP_GN));
  member_file(fld(b, P2_S_D_R)).print("%s_vars.sdr        = %s;\n", cn, val(b, P2_S_D_R));
  member_file(fld(b, P2_INT_GN_MIN)).print("%s_vars.i_gain_min = %s;\n", cn, val(b, P2_INT_GN_MIN));
  // The x1..x5 state cells and the output are passed by address, so the pid2 routine writes them
  // directly.
  f_rtx.print("%s_vars.x1         = &%s;\n", cn, val(b, P2_X1));
  f_rtx.print("%s_vars.x2         = &%s;\n", cn, val(b, P2_X2));
  f_rtx.print("%s_vars.x3         = &%s;\n", cn, val(b, P2_X3));
  f_rtx.print("%s_vars.x5         = &%s;\n", cn, val(b, P2_X5));
  f_rtx.print("%s_vars.output     = &%s;\n", cn, val(b, P2_OUT));
  member_file(fld(b, P2_THRESH)).print("%s_vars.thresh     = %s;\n", cn, val(b, P2_THRESH));
  member_file(fld(b, P2_MIN_VAL)).print("%s_vars.minout   = %s;\n", cn, val(b, P2_MIN_VAL));
  member_file(fld(b, P2_MAX_VAL)).print("%s_vars.maxout   = %s;\n", cn, val(b, P2_MAX_VAL));
  f_code->print("%s_vars.fback      = %s;\n", cn, val(b, P2_FEEDBACK));
  // time_inc is the real-constant name of the block's step time, from block_dt.
  f_rtx.print("%s_vars.time_inc   = %s;\n", cn, rcn(block_dt(b)));
  // The type is fixed when the code is generated, from the block that feeds FEEDBACK1 (the
  // in-control input), not from a value at run time.
  f_rtx.print("%s_vars.type       = %d;\n", cn, bus_type(fld(b, P2_FEEDBACK1)));
  f_rtx.print("%s_vars.rate_cntl  = %s;\n", cn, val(b, P2_RATE_CTRL));
  member_file(fld(b, P2_FEEDBACK1)).print("%s_vars.in_cntl    = %s;\n", cn, val(b, P2_FEEDBACK1));
  member_file(fld(b, P2_PROP_ONLY)).print("%s_vars.p_only     = %s;\n", cn, val(b, P2_PROP_ONLY));
  // The call comes after every member is set, so pid2 sees this cycle's inputs.
  f_code->print("pid2(&%s_vars);\n", cn);
  enable_close(en);
  // When a linked enable is off, the output is forced to 0.
  zero_when_off(en, val(b, P2_OUT));
}

void gen_pid_opti(ust_block* b) {
  // A linked enable makes the block conditional. An unlinked TRUE writes the body unconditionally.
  const ust_fld& en = fld(b, PO_ENABLE);
  // A constant other than TRUE switches the block off, with or without dummies.
  if (!en.src && !const_true(en)) return;
  const char* cn = b->cname.c_str();
  // Only a linked enable writes an if. The brace that follows is then either its body or a bare
  // block.
  if (en.src) f_code->print("if (%s == TRUE)", en.value.c_str());
  f_code->print("   {\n");
  declare_vars("pid_opti_st", cn);
  f_rtx.print("\n");

  // Shorthand for the field in a slot, used in the many assign_member calls below.
  auto f = [&](int slot) -> const ust_fld& { return fld(b, slot); };
  assign_member(f(PO_PROC), f_rtx, "   %s_vars.proc     = %s;\n", "%s_vars.proc     = %s;\n", cn, val(b, PO_PROC));
  assign_member(f(PO_SP), f_rtx, "   %s_vars.sp        = %s;\n", "%s_vars.sp        = %s;\n", cn, val(b, PO_SP));
  // A linked droop is copied in every cycle and turns on the droop move check. A constant is set
  // once with the check off.
  if (f(PO_DROOP).src) {
    f_code->print("   %s_vars.droop     = %s;\n", cn, val(b, PO_DROOP));
    f_rtx.print("%s_vars.drp_mvt_check    = TRUE;\n", cn);
  } else {
    f_rtx.print("%s_vars.droop     = %s;\n", cn, val(b, PO_DROOP));
    f_rtx.print("%s_vars.drp_mvt_check    = FALSE;\n", cn);
  }
  assign_member(f(PO_INT_GN), f_rtx, "   %s_vars.int_gn     = %s;\n", "   %s_vars.int_gn     = %s;\n", cn,
                val(b, PO_INT_GN));
  // Linked tuning inputs are held to fixed ranges after they are assigned: int_gn to 1e-05..50,
  // prop_gn to 0..9e+20, sdr to 0.01..100.
  opti_range(b, f(PO_INT_GN), "int_gn", 1e-05, 50.0);
  assign_member(f(PO_PROP_GN), f_rtx, "   %s_vars.prop_gn     = %s;\n", "%s_vars.prop_gn     = %s;\n", cn,
                val(b, PO_PROP_GN));
  opti_range(b, f(PO_PROP_GN), "prop_gn", 0.0, 9e+20);
  assign_member(f(PO_S_D_R), f_rtx, "   %s_vars.sdr        = %s;\n", "%s_vars.sdr        = %s;\n", cn,
                val(b, PO_S_D_R));
  opti_range(b, f(PO_S_D_R), "sdr", 0.01, 100.0);
  assign_member(f(PO_TYPE_VAR_1), f_rtx, "   %s_vars.type_var_1     = %s;\n", "%s_vars.type_var_1   = %s;\n", cn,
                val(b, PO_TYPE_VAR_1));
  assign_member(f(PO_TYPE_VAR_2), f_rtx, "   %s_vars.type_var_2     = %s;\n", "%s_vars.type_var_2    = %s;\n", cn,
                val(b, PO_TYPE_VAR_2));
  assign_member(f(PO_TYPE_VAR_3), f_rtx, "   %s_vars.type_var_3     = %s;\n", "%s_vars.type_var_3     = %s;\n", cn,
                val(b, PO_TYPE_VAR_3));

  // Pointers to the block's state cells and outputs. The pid_opti routine reads and writes these
  // across cycles.
  f_rtx.print("%s_vars.x1              = &%s;\n", cn, val(b, PO_X1));
  f_rtx.print("%s_vars.x2              = &%s;\n", cn, val(b, PO_X2));
  f_rtx.print("%s_vars.x3              = &%s;\n", cn, val(b, PO_X3));
  f_rtx.print("%s_vars.x5              = &%s;\n", cn, val(b, PO_X5));
  f_rtx.print("%s_vars.lasty1          = &%s;\n", cn, val(b, PO_LASTY1));
  f_rtx.print("%s_vars.lastouty1       = &%s;\n", cn, val(b, PO_LASTOUTY1));
  f_rtx.print("%s_vars.last_clr_state  = &%s;\n", cn, val(b, PO_LAST_CLR_STATE));
  f_rtx.print("%s_vars.last_en_opti    = &%s;\n", cn, val(b, PO_LAST_EN_OPTI));
  f_rtx.print("%s_vars.last_opti_fault = &%s;\n", cn, val(b, PO_LAST_OPTI_FAULT));
  f_rtx.print("%s_vars.pid_opti_output = &%s;\n", cn, val(b, PO_OUT));
  f_rtx.print("%s_vars.calc_p          = &%s;\n", cn, val(b, PO_CALC_P));
  f_rtx.print("%s_vars.calc_i          = &%s;\n", cn, val(b, PO_CALC_I));
  f_rtx.print("%s_vars.calc_sdr        = &%s;\n", cn, val(b, PO_CALC_SDR));
  f_rtx.print("%s_vars.opti_status     = &%s;\n", cn, val(b, PO_OPTI_STATUS));
  f_rtx.print("%s_vars.opti_alarm      = &%s;\n", cn, val(b, PO_OPTI_ALARM));
  f_rtx.print("%s_vars.opti_fault      = &%s;\n", cn, val(b, PO_OPTI_FAULT));
  f_rtx.print("%s_vars.proc_err        = &%s;\n", cn, val(b, PO_PROC_ERR));
  f_rtx.print("%s_vars.opti_mon        = &%s;\n", cn, val(b, PO_OPTI_MON));
  f_rtx.print("%s_vars.x_init          = &%s;\n", cn, val(b, PO_X_INIT));
  // x_init starts FALSE in the runtime setup.
  f_rtx.print("%s = FALSE;\n", val(b, PO_X_INIT));

  // Each block gets its own persistent record and stack record. In simulate mode only the
  // persistent record is placed in the .StateData segment.
  f_hdr.print("extern RunOptiPIDPersistentData %s_pData;\n", cn);
  if (simulate_mode) f_ram.print("#pragma bss_seg(\".StateData\");\n");
  f_ram.print("RunOptiPIDPersistentData %s_pData;\n", cn);
  if (simulate_mode) f_ram.print("#pragma bss_seg();\n");
  f_hdr.print("extern RunOptiPIDStackData %s_sData;\n", cn);
  f_ram.print("RunOptiPIDStackData %s_sData;\n", cn);
  // The stack record points to the persistent record, and the vars record points to the stack
  // record. The routine reaches both through vars.SD.
  f_rtx.print("%s_sData.pd = &%s_pData;\n", cn, cn);
  f_rtx.print("%s_vars.SD        = &%s_sData;\n", cn, cn);
  // The persistent record starts with x1_not_empty FALSE, and the three edge memories of opti
  // fault, clear state and enable opti start at 0.
  f_rtx.print("%s_pData.x1_not_empty = FALSE;\n", cn);
  f_rtx.print("%s_vars.opti_fault_last    = 0;\n", cn);
  f_rtx.print("%s_vars.clr_state_last    = 0;\n", cn);
  f_rtx.print("%s_vars.en_opti_last    = 0;\n", cn);

  // Simulate mode takes precedence: it always uses a double in .StateData. Otherwise the eval5553
  // class uses a float and other platforms a double.
  if (simulate_mode) {
    f_hdr.print("extern double %s_vars_UseRef;\n", cn);
    f_ram.print("#pragma bss_seg(\".StateData\");\n");
    f_ram.print("double %s_vars_UseRef;\n", cn);
    f_ram.print("#pragma bss_seg();\n");
  } else if (pf_eval5553_class) {
    f_hdr.print("extern float %s_vars_UseRef;\n", cn);
    f_ram.print("float %s_vars_UseRef;\n", cn);
  } else {
    f_hdr.print("extern double %s_vars_UseRef;\n", cn);
    f_ram.print("double %s_vars_UseRef;\n", cn);
  }
  // The routine gets the UseRef cell through an untyped pointer, so its width is set only by the
  // declaration above.
  f_rtx.print("%s_vars.RunOptiPID_UseRef = (void*)&%s_vars_UseRef;\n", cn, cn);

  assign_member(f(PO_THRESH), f_rtx, "   %s_vars.thresh       = %s;\n", "   %s_vars.thresh      = %s;\n", cn,
                val(b, PO_THRESH));
  opti_range(b, f(PO_THRESH), "thresh", 0.0, 9e+20);
  // feedback is assigned in the cycle code on every pass, whatever its link state.
  f_code->print("   %s_vars.feedback     = %s;\n", cn, val(b, PO_FEEDBACK));
  f_rtx.print("%s_vars.time_inc   = %s;\n", cn, rcn(block_dt(b)));
  f_rtx.print("%s_vars.rate_ctrl  = %s;\n", cn, val(b, PO_RATE_CTRL));
  assign_member(f(PO_FEEDBACK1), f_rtx, "   %s_vars.feedback1    = %s;\n", "%s_vars.feedback1    = %s;\n", cn,
                val(b, PO_FEEDBACK1));
  assign_member(f(PO_CLR_STATE), f_rtx, "   %s_vars.clr_state    = %s;\n", "%s_vars.clr_state    = %s;\n", cn,
                val(b, PO_CLR_STATE));
  assign_member(f(PO_EN_OPTI), f_rtx, "   %s_vars.en_opti      = %s;\n", "%s_vars.en_opti      = %s;\n", cn,
                val(b, PO_EN_OPTI));
  assign_member(f(PO_PRC_MV_LMT), f_rtx, "   %s_vars.prc_mv_lmt   = %s;\n", "%s_vars.prc_mv_lmt   = %s;\n", cn,
                val(b, PO_PRC_MV_LMT));
  assign_member(f(PO_OUT_MV_LMT), f_rtx, "   %s_vars.out_mv_lmt   = %s;\n", "%s_vars.out_mv_lmt   = %s;\n", cn,
                val(b, PO_OUT_MV_LMT));
  opti_range(b, f(PO_OUT_MV_LMT), "out_mv_lmt", 0.0, 100.0);
  assign_member(f(PO_DRP_MV_LMT), f_rtx, "   %s_vars.drp_mv_lmt   = %s;\n", "%s_vars.drp_mv_lmt   = %s;\n", cn,
                val(b, PO_DRP_MV_LMT));
  assign_member(f(PO_DRP_REF), f_rtx, "   %s_vars.drp_ref   = %s;\n", "%s_vars.drp_ref   = %s;\n", cn,
                val(b, PO_DRP_REF));
  assign_member(f(PO_RESP_TM_LMT), f_rtx, "   %s_vars.resp_tm_lmt      = %s;\n", "%s_vars.resp_tm_lmt      = %s;\n",
                cn, val(b, PO_RESP_TM_LMT));
  opti_range(b, f(PO_RESP_TM_LMT), "resp_tm_lmt", 0.005, 10000.0);
  assign_member(f(PO_P_PI_PID), f_rtx, "   %s_vars.p_pi_pid     = %s;\n", "%s_vars.p_pi_pid     = %s;\n", cn,
                val(b, PO_P_PI_PID));
  // p_pi_pid is held to 1..3, but only when linked and flag bit 2 is clear, the same rule as
  // opti_range.
  if (f(PO_P_PI_PID).src && !(f(PO_P_PI_PID).flags & 2)) {
    f_code->print("   if (%s_vars.p_pi_pid > 3) %s_vars.p_pi_pid = 3;\n", cn, cn);
    f_code->print("   if (%s_vars.p_pi_pid < 1) %s_vars.p_pi_pid = 1;\n", cn, cn);
  }
  assign_member(f(PO_FAST_SLOW), f_rtx, "   %s_vars.fast_slow    = %s;\n", "%s_vars.fast_slow    = %s;\n", cn,
                val(b, PO_FAST_SLOW));
  opti_range(b, f(PO_FAST_SLOW), "fast_slow", 0.0, 200.0);
  assign_member(f(PO_PROC_TYPE), f_rtx, "   %s_vars.proc_type    = %s;\n", "%s_vars.proc_type    = %s;\n", cn,
                val(b, PO_PROC_TYPE));
  // The proc_type clamp goes to the stream member_file picks for this field, so it runs even for a
  // constant. The upper bound is 6 on pf_zeph and 4 elsewhere, and the lower bound is 1.
  out_file& proc_type_file = member_file(f(PO_PROC_TYPE));
  if (pf_zeph)
    proc_type_file.print("   if (%s_vars.proc_type  > 6) %s_vars.proc_type  = 6;\n", cn, cn);
  else
    proc_type_file.print("   if (%s_vars.proc_type  > 4) %s_vars.proc_type  = 4;\n", cn, cn);
  proc_type_file.print("   if (%s_vars.proc_type  < 1) %s_vars.proc_type  = 1;\n", cn, cn);
  assign_member(f(PO_LSS_HSS), f_rtx, "   %s_vars.lss_hss    = %s;\n", "%s_vars.lss_hss    = %s;\n", cn,
                val(b, PO_LSS_HSS));
  // lss_hss is held to 0..2 whenever it is linked. Unlike the checks above, flag bit 2 is not
  // tested.
  if (f(PO_LSS_HSS).src) {
    f_code->print("   if (%s_vars.lss_hss  > 2) %s_vars.lss_hss  = 2;\n", cn, cn);
    f_code->print("   if (%s_vars.lss_hss  < 0) %s_vars.lss_hss  = 0;\n", cn, cn);
  }
  assign_member(f(PO_ACT_FB), f_rtx, "   %s_vars.act_fb    = %s;\n", "%s_vars.act_fb    = %s;\n", cn,
                val(b, PO_ACT_FB));

  // The second argument is always 0 here, matching the NOT_REDUNDANT note.
  f_code->print("   pid_opti(&%s_vars, 0);  // NOT_REDUNDANT\n", cn);
  // This brace closes the block opened with the enable test, so zero_when_off's else can follow
  // it.
  f_code->print("   }\n");
  zero_when_off(en, val(b, PO_OUT));
}

void gen_pid_hyd(ust_block* b) {
  if (pf_eval5553_class) platform_refuse("PID_HYD", b);
  const ust_fld& en = fld(b, PH_ENABLE);
  if (!enable_open(b, en)) return;
  const char* cn = b->cname.c_str();
  // The member separator is a single "." for all the pid_hyd members, as the record is a plain
  // struct.
  const char* op = ".";
  declare_vars("pid_hyd", cn);
  assign_member(fld(b, PH_H_INPUT), f_rtx, "%s_vars%sactual  = %s;\n", "%s_vars%sactual   = %s;\n", cn, op,
                val(b, PH_H_INPUT));
  assign_member(fld(b, PH_H_REF), f_rtx, "%s_vars%sref     = %s;\n", "%s_vars%sref      = %s;\n", cn, op,
                val(b, PH_H_REF));
  // Feedback is written into the cycle code on every pass.
  f_code->print("%s_vars%sfback      = %s;\n", cn, op, val(b, PH_FEEDBACK));
  assign_member(fld(b, PH_I_INPUT), f_rtx, "%s_vars%si_gain  = %s;\n", "%s_vars%si_gain   = %s;\n", cn, op,
                val(b, PH_I_INPUT));
  assign_member(fld(b, PH_P_INPUT), f_rtx, "%s_vars%sp_gain  = %s;\n", "%s_vars%sp_gain   = %s;\n", cn, op,
                val(b, PH_P_INPUT));
  assign_member(fld(b, PH_D_INPUT), f_rtx, "%s_vars%sd_gain  = %s;\n", "%s_vars%sd_gain   = %s;\n", cn, op,
                val(b, PH_D_INPUT));
  // The x0..x3 state cells and the output are passed by address. time_inc is the block's step time
  // as a real constant.
  f_rtx.print("%s_vars%sx0         = &%s;\n", cn, op, val(b, PH_X0));
  f_rtx.print("%s_vars%sx1         = &%s;\n", cn, op, val(b, PH_X1));
  f_rtx.print("%s_vars%sx2         = &%s;\n", cn, op, val(b, PH_X2));
  f_rtx.print("%s_vars%sx3         = &%s;\n", cn, op, val(b, PH_X3));
  f_rtx.print("%s_vars%soutput     = &%s;\n", cn, op, val(b, PH_OUT));
  f_rtx.print("%s_vars%stime_inc   = %s;\n", cn, op, rcn(block_dt(b)));
  f_code->print("pid_hyd(&%s_vars);\n", cn);
  enable_close(en);
  zero_when_off(en, val(b, PH_OUT));
}

// Adds the three generators to the table under their block type names.
void add_pid2_blocks(fb_table& t) {
  t["PID_2"] = gen_pid_2;
  t["PID_OPTI"] = gen_pid_opti;
  t["PID_HYD"] = gen_pid_hyd;
}
