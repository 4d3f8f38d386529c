// The synchronizer (a runtime routine with the mode selection and the manual
// breaker open around its call) and the protective relay.
#include "blocks/synchro.h"

#include "blocks/generators.h"
#include "blocks/member_rule.h"
#include "blocks/process_kit.h"
#include "core/files.h"

namespace {

// Each value is the field index passed to fld and val, starting at 1. Inserting a name shifts
// every later index.
enum {
  SY_SYNC_DIS = 1, SY_SYNC_RUN, SY_SYNC_CHECK, SY_SYNC_PER, SY_MODE_OUT, SY_STATE_OUT, SY_TMP_RST, SY_GEN_VOLT,
  SY_BUS_VOLT, SY_GEN_FREQ, SY_BUS_FREQ, SY_GEN_PHASE, SY_BUS_PHASE, SY_DEAD_GEN, SY_DEAD_BUS, SY_VOLT_OK,
  SY_MAN_OPEN, SY_BKR_AUX, SY_CLOSE_BKR, SY_OPEN_BKR, SY_TOKEN_IN, SY_REQ_TOKEN, SY_RAISE_SPD, SY_LOWER_SPD,
  SY_RAISE_VOLT, SY_LOWER_VOLT, SY_SPEED_BIAS, SY_VOLT_BIAS, SY_SYNCSCOPE, SY_SYNC_TO, SY_CLOSE_FLT, SY_DWELL,
  SY_BKR_DLY, SY_BKR_TYPE, SY_CB_HLD_TM, SY_CLOSE_ATT, SY_DB_CLOSURE, SY_SLIP_WIN, SY_PHASE_WIN, SY_RECLS_DLY,
  SY_SYNC_GAIN, SY_SYNC_STAB, SY_SYNC_TM, SY_VOLT_MATCH, SY_VOLT_WIND, SY_SYNC_TYPE, SY_SLIP_F_REF, SY_VOLT_RAMP,
  SY_AUTO_RESNC
};
// Field indices of PROTECTRLY, numbered the same way as the synchronizer's.
enum {
  PR_ENABLE = 1, PR_INPUT, PR_RELAY_ENABLE, PR_LO_WRN_PU, PR_LO_WRN_DO, PR_LO_ALM_PU, PR_LO_ALM_DO, PR_HI_WRN_PU,
  PR_HI_WRN_DO, PR_HI_ALM_PU, PR_HI_ALM_DO, PR_WRN_PU_DLY, PR_WRN_DO_DLY, PR_ALM_PU_DLY, PR_ALM_DO_DLY, PR_LEVEL_OK,
  PR_LO_WRN_OUT, PR_LO_ALM_OUT, PR_HI_WRN_OUT, PR_HI_ALM_OUT, PR_HW_PU_TM, PR_HW_DO_TM, PR_LW_PU_TM, PR_LW_DO_TM,
  PR_HA_PU_TM, PR_HA_DO_TM, PR_LA_PU_TM, PR_LA_DO_TM
};

// One relay check: an output with its pickup and dropout levels, delays and
// timers, looking below (low) or above (high) its levels.
struct relay_check {
  // Each member is a field index into the block. low selects the below-level direction for both
  // tests.
  int out, pickup, dropout, pickup_delay, dropout_delay, pickup_timer, dropout_timer;
  bool low;
};

// The rest of one side of a relay check, after its level test: while the
// level holds, timer runs up to delay and then sets out to state and clears
// the other side's timer; otherwise timer is cleared.
void timed_switch(const char* out, const char* state, const char* timer, const char* delay, const char* other,
                  const char* dt) {
  // Completes the caller's open "if (level)" and closes the brace the caller opened. With delay
  // 0.5 and dt 0.1, the timer reaches 0.5 on the fifth qualifying scan, and the output switches on
  // the sixth.
  f_code->print("         {\n");
  f_code->print("         if (REAL_GEQ(%s,%s))\n", timer, delay);
  f_code->print("            {\n");
  // The timer is held at delay rather than left to keep growing.
  f_code->print("            %s = %s;\n", timer, delay);
  // The opposite side's timer is zeroed, so the next transition times its full delay from zero.
  f_code->print("            %s = %s;\n", other, rcn(0.0));
  f_code->print("            %s = %s;\n", out, state);
  f_code->print("            }\n");
  f_code->print("         else\n");
  f_code->print("            %s = REAL_ADD(%s,%s);\n", timer, timer, dt);
  f_code->print("         }\n");
  f_code->print("      else\n");
  // Any scan that fails the level test restarts the delay.
  f_code->print("         %s = %s;\n", timer, rcn(0.0));
  f_code->print("      }\n");
}

// Reads the input from tr1, which gen_protectrly loads first. tr2 is recomputed for each check, so
// sharing it across checks is harmless.
void write_check(ust_block* b, const relay_check& c, const char* dt) {
  const char* out = val(b, c.out);
  const char* pu = val(b, c.pickup);
  const char* pt = val(b, c.pickup_timer);
  const char* dtm = val(b, c.dropout_timer);
  // The effective dropout level never lies on the wrong side of the pickup.
  if (c.low)
    f_code->print("   if (REAL_LES(%s,%s))\n", val(b, c.dropout), pu);
  else
    f_code->print("   if (REAL_GTR(%s,%s))\n", val(b, c.dropout), pu);
  f_code->print("      tr2 = %s;\n", pu);
  f_code->print("   else\n");
  f_code->print("      tr2 = %s;\n", val(b, c.dropout));

  f_code->print("   if (%s == FALSE)\n", out);
  f_code->print("      {\n");
  if (c.low)
    f_code->print("      if (REAL_LEQ(tr1,%s))\n", pu);
  else
    f_code->print("      if (REAL_GEQ(tr1,%s))\n", pu);
  timed_switch(out, "TRUE", pt, val(b, c.pickup_delay), dtm, dt);

  f_code->print("   else\n");
  f_code->print("      {\n");
  // The release side tests against tr2, the corrected dropout level, rather than the raw dropout
  // field.
  f_code->print(c.low ? "      if (REAL_GTR(tr1,tr2))\n" : "      if (REAL_LES(tr1,tr2))\n");
  timed_switch(out, "FALSE", dtm, val(b, c.dropout_delay), pt, dt);
}

}  // namespace

void gen_synchro(ust_block* b) {
  const char* cn = b->cname.c_str();
  // The runtime state is a struct object, not a pointer, so members are reached with ".".
  const char* op = ".";
  const double dt = block_dt(b);
  const ust_fld& man_open = fld(b, SY_MAN_OPEN);
  f_rt_v.print("struct synchronizer  %s_vars;\n", cn);
  f_hdr.print("extern struct synchronizer   %s_vars;\n", cn);
  // The rate is 1/dt printed with no decimals; a dt of 0.04 gives 25.
  f_rtx.print("   %s_vars%sClocksPerSec = %1.0f;\n", cn, op, 1.0 / dt);
  f_rtx.print("   %s_vars%sSampleTime = %s;\n", cn, op, rcn(dt));

  // assign_member receives the field itself, so its choice between the two formats may depend on
  // it. The two formats differ only in spacing.
  assign_member(fld(b, SY_CLOSE_ATT), f_rtx, "   %s_vars%sCloseAttemptsSp = %s;\n",
                "   %s_vars%sCloseAttemptsSp  = %s;\n", cn, op, val(b, SY_CLOSE_ATT));
  assign_member(fld(b, SY_TOKEN_IN), f_rtx, "   %s_vars%sTokenStatus     = %s;\n",
                "   %s_vars%sTokenStatus      = %s;\n", cn, op, val(b, SY_TOKEN_IN));
  assign_member(fld(b, SY_RECLS_DLY), f_rtx, "   %s_vars%sRecloseDelaySp  = %s;\n",
                "   %s_vars%sRecloseDelaySp   = %s;\n", cn, op, val(b, SY_RECLS_DLY));
  assign_member(fld(b, SY_SYNC_TM), f_rtx, "   %s_vars%sSyncTimeoutSp   = %s;\n",
                "   %s_vars%sSyncTimeoutSp    = %s;\n", cn, op, val(b, SY_SYNC_TM));
  assign_member(fld(b, SY_GEN_VOLT), f_rtx, "   %s_vars%sGenVolt         = %s;\n",
                "   %s_vars%sGenVolt          = %s;\n", cn, op, val(b, SY_GEN_VOLT));
  assign_member(fld(b, SY_BUS_VOLT), f_rtx, "   %s_vars%sBusVolt         = %s;\n",
                "   %s_vars%sBusVolt          = %s;\n", cn, op, val(b, SY_BUS_VOLT));
  assign_member(fld(b, SY_GEN_FREQ), f_rtx, "   %s_vars%sGenFreq         = %s;\n",
                "   %s_vars%sGenFreq          = %s;\n", cn, op, val(b, SY_GEN_FREQ));
  assign_member(fld(b, SY_BUS_FREQ), f_rtx, "   %s_vars%sBusFreq         = %s;\n",
                "   %s_vars%sBusFreq          = %s;\n", cn, op, val(b, SY_BUS_FREQ));
  assign_member(fld(b, SY_GEN_PHASE), f_rtx, "   %s_vars%sGenPhase        = %s;\n",
                "   %s_vars%sGenPhase         = %s;\n", cn, op, val(b, SY_GEN_PHASE));
  assign_member(fld(b, SY_BUS_PHASE), f_rtx, "   %s_vars%sBusPhase        = %s;\n",
                "   %s_vars%sBusPhase         = %s;\n", cn, op, val(b, SY_BUS_PHASE));
  assign_member(fld(b, SY_DB_CLOSURE), f_rtx, "   %s_vars%sDeadbusEnableSp = %s;\n",
                "   %s_vars%sDeadbusEnableSp  = %s;\n", cn, op, val(b, SY_DB_CLOSURE));
  assign_member(fld(b, SY_VOLT_WIND), f_rtx, "   %s_vars%sSvVoltageWindow = %s;\n",
                "   %s_vars%sSvVoltageWindow  = %s;\n", cn, op, val(b, SY_VOLT_WIND));
  assign_member(fld(b, SY_SLIP_F_REF), f_rtx, "   %s_vars%sSvSlipFreqRefSp = %s;\n",
                "   %s_vars%sSvSlipFreqRefSp  = %s;\n", cn, op, val(b, SY_SLIP_F_REF));
  assign_member(fld(b, SY_SLIP_WIN), f_rtx, "   %s_vars%sSvSlipWindowSp  = %s;\n",
                "   %s_vars%sSvSlipWindowSp   = %s;\n", cn, op, val(b, SY_SLIP_WIN));
  assign_member(fld(b, SY_DWELL), f_rtx, "   %s_vars%sSvDwellSp       = %s;\n",
                "   %s_vars%sSvDwellSp        = %s;\n", cn, op, val(b, SY_DWELL));
  assign_member(fld(b, SY_BKR_DLY), f_rtx, "   %s_vars%sSvBreakerDelaySp= %s;\n",
                "   %s_vars%sSvBreakerDelaySp = %s;\n", cn, op, val(b, SY_BKR_DLY));
  assign_member(fld(b, SY_SYNC_TYPE), f_rtx, "   %s_vars%sSvPhaseMatch    = %s;\n",
                "   %s_vars%sSvPhaseMatch     = %s;\n", cn, op, val(b, SY_SYNC_TYPE));
  assign_member(fld(b, SY_SYNC_GAIN), f_rtx, "   %s_vars%sSyncGain        = %s;\n",
                "   %s_vars%sSyncGain         = %s;\n", cn, op, val(b, SY_SYNC_GAIN));
  assign_member(fld(b, SY_SYNC_STAB), f_rtx, "   %s_vars%sSyncStability   = %s;\n",
                "   %s_vars%sSyncStability    = %s;\n", cn, op, val(b, SY_SYNC_STAB));
  assign_member(fld(b, SY_VOLT_RAMP), f_rtx, "   %s_vars%sVoltRampTm      = %s;\n",
                "   %s_vars%sVoltRampTm       = %s;\n", cn, op, val(b, SY_VOLT_RAMP));
  assign_member(fld(b, SY_PHASE_WIN), f_rtx, "   %s_vars%sSvMaxPhaseSp    = %s;\n",
                "   %s_vars%sSvMaxPhaseSp     = %s;\n", cn, op, val(b, SY_PHASE_WIN));
  assign_member(fld(b, SY_CB_HLD_TM), f_rtx, "   %s_vars%sSvHoldTime      = %s;\n",
                "   %s_vars%sSvHoldTime       = %s;\n", cn, op, val(b, SY_CB_HLD_TM));
  assign_member(fld(b, SY_VOLT_MATCH), f_rtx, "   %s_vars%sVoltageMatchSp  = %s;\n",
                "   %s_vars%sVoltageMatchSp   = %s;\n", cn, op, val(b, SY_VOLT_MATCH));
  assign_member(fld(b, SY_BKR_AUX), f_rtx, "   %s_vars%sCbAuxSw         = %s;\n",
                "   %s_vars%sCbAuxSw          = %s;\n", cn, op, val(b, SY_BKR_AUX));
  assign_member(fld(b, SY_DEAD_GEN), f_rtx, "   %s_vars%sDeadGen         = %s;\n",
                "   %s_vars%sDeadGen          = %s;\n", cn, op, val(b, SY_DEAD_GEN));
  assign_member(fld(b, SY_DEAD_BUS), f_rtx, "   %s_vars%sDeadBus         = %s;\n",
                "   %s_vars%sDeadBus          = %s;\n", cn, op, val(b, SY_DEAD_BUS));
  assign_member(fld(b, SY_VOLT_OK), f_rtx, "   %s_vars%sGenVoltOk       = %s;\n",
                "   %s_vars%sGenVoltOk        = %s;\n", cn, op, val(b, SY_VOLT_OK));
  assign_member(fld(b, SY_AUTO_RESNC), f_rtx, "   %s_vars%sAutoResyncSp    = %s;\n",
                "   %s_vars%sAutoResyncSp     = %s;\n", cn, op, val(b, SY_AUTO_RESNC));
  assign_member(fld(b, SY_BKR_TYPE), f_rtx, "   %s_vars%sBreakerType     = %s;\n",
                "   %s_vars%sBreakerType      = %s;\n", cn, op, val(b, SY_BKR_TYPE));
  assign_member(fld(b, SY_MAN_OPEN), f_rtx, "   %s_vars%sManualOpen      = %s;\n",
                "   %s_vars%sManualOpen       = %s;\n", cn, op, val(b, SY_MAN_OPEN));

  // Outputs are stored as addresses, so the struct points at the block's output variables rather
  // than holding their values.
  f_rtx.print("   %s_vars%sTokenCommand        = &%s;\n", cn, op, val(b, SY_REQ_TOKEN));
  f_rtx.print("   %s_vars%sSyncBias            = &%s;\n", cn, op, val(b, SY_SPEED_BIAS));
  f_rtx.print("   %s_vars%sVoltBias            = &%s;\n", cn, op, val(b, SY_VOLT_BIAS));
  f_rtx.print("   %s_vars%sBkrCloseRelay       = &%s;\n", cn, op, val(b, SY_CLOSE_BKR));
  f_rtx.print("   %s_vars%sSpeedRaise          = &%s;\n", cn, op, val(b, SY_RAISE_SPD));
  f_rtx.print("   %s_vars%sSpeedLower          = &%s;\n", cn, op, val(b, SY_LOWER_SPD));
  f_rtx.print("   %s_vars%sVoltRaise           = &%s;\n", cn, op, val(b, SY_RAISE_VOLT));
  f_rtx.print("   %s_vars%sVoltLower           = &%s;\n", cn, op, val(b, SY_LOWER_VOLT));
  f_rtx.print("   %s_vars%sOpenBkr             = &%s;\n", cn, op, val(b, SY_OPEN_BKR));
  f_rtx.print("   %s_vars%sSyncTimeout         = &%s;\n", cn, op, val(b, SY_SYNC_TO));
  f_rtx.print("   %s_vars%sCloseFault          = &%s;\n", cn, op, val(b, SY_CLOSE_FLT));
  f_rtx.print("   %s_vars%sSyncScopeOut        = &%s;\n", cn, op, val(b, SY_SYNCSCOPE));
  f_rtx.print("   %s_vars%sStateOut            = &%s;\n", cn, op, val(b, SY_STATE_OUT));

  const char* mode = val(b, SY_MODE_OUT);
  // Mode priority is Disable, then Permissive, then Check, then Run, otherwise 5. For example, PER
  // and RUN both TRUE give 4.
  f_code->print("if (%s == TRUE) %s=1; /* Disable */\n", val(b, SY_SYNC_DIS), mode);
  f_code->print("else if(%s == TRUE) %s=4; /* PermissiveMode */\n", val(b, SY_SYNC_PER), mode);
  f_code->print("else if(%s == TRUE) %s=2; /* CheckMode */\n", val(b, SY_SYNC_CHECK), mode);
  f_code->print("else if(%s == TRUE) %s=3; /* RunMode */\n", val(b, SY_SYNC_RUN), mode);
  f_code->print("else %s=5;\n", mode);
  // The selected mode is copied into the struct before the routine is called.
  f_code->print("%s_vars%sSMode = %s;\n", cn, op, mode);

  // With a linked MAN_OPEN, the pre-call code opens the breaker only while the auxiliary contact
  // is TRUE. In every other case it clears the open command.
  if (man_open.src) {
    f_code->print("if ((%s == TRUE) && (%s == TRUE))\n", man_open.value.c_str(), val(b, SY_BKR_AUX));
    f_code->print("   {\n");
    f_code->print("   %s = TRUE;\n", val(b, SY_OPEN_BKR));
    f_code->print("   %s = FALSE;\n", val(b, SY_CLOSE_BKR));
    f_code->print("   }\n");
    f_code->print("else\n");
    f_code->print("   %s = FALSE;\n", val(b, SY_OPEN_BKR));
  }
  f_code->print("SynchronizerFunction(&%s_vars);\n", cn);
  // After the call, the close command is forced FALSE again, so the routine cannot close while
  // manual open holds. A constant TRUE forces it every scan; any other constant adds nothing.
  if (man_open.src) {
    f_code->print("if (%s == TRUE)\n", man_open.value.c_str());
    f_code->print("   {\n");
    f_code->print("   %s = FALSE;\n", val(b, SY_CLOSE_BKR));
    f_code->print("   }\n");
  } else if (const_true(man_open)) {
    f_code->print("   %s = FALSE;\n", val(b, SY_CLOSE_BKR));
  }
}

void gen_protectrly(ust_block* b) {
  const ust_fld& en = fld(b, PR_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& relay = fld(b, PR_RELAY_ENABLE);
  // The scan time is turned into constant text once and shared by all four checks.
  const char* dt = rcn(block_dt(b));
  // The checks are written in this order: low warning, high warning, low alarm, high alarm. The
  // two warnings share one pair of delays, and the two alarms share the other.
  static const relay_check checks[] = {
      {PR_LO_WRN_OUT, PR_LO_WRN_PU, PR_LO_WRN_DO, PR_WRN_PU_DLY, PR_WRN_DO_DLY, PR_LW_PU_TM, PR_LW_DO_TM, true},
      {PR_HI_WRN_OUT, PR_HI_WRN_PU, PR_HI_WRN_DO, PR_WRN_PU_DLY, PR_WRN_DO_DLY, PR_HW_PU_TM, PR_HW_DO_TM, false},
      {PR_LO_ALM_OUT, PR_LO_ALM_PU, PR_LO_ALM_DO, PR_ALM_PU_DLY, PR_ALM_DO_DLY, PR_LA_PU_TM, PR_LA_DO_TM, true},
      {PR_HI_ALM_OUT, PR_HI_ALM_PU, PR_HI_ALM_DO, PR_ALM_PU_DLY, PR_ALM_DO_DLY, PR_HA_PU_TM, PR_HA_DO_TM, false},
  };
  // A constant ENABLE other than TRUE switches the relay function off for
  // good: the outputs take their disabled values.
  if (!relay.src && !const_true(relay)) {
    // LEVEL_OK is set TRUE, and enable_close is still needed before returning to close the enable
    // wrapper.
    for (int out : {PR_LO_WRN_OUT, PR_HI_WRN_OUT, PR_LO_ALM_OUT, PR_HI_ALM_OUT})
      f_code->print("  %s = FALSE;\n", val(b, out));
    f_code->print("  %s = TRUE;\n", val(b, PR_LEVEL_OK));
    enable_close(en);
    return;
  }
  // tr1 is loaded once here and read by every check.
  f_code->print("tr1 = %s;\n", val(b, PR_INPUT));
  // A linked ENABLE wraps the checks in a runtime test. A constant TRUE writes them unwrapped.
  if (relay.src) {
    f_code->print("if (%s == TRUE)\n", relay.value.c_str());
    f_code->print("   {\n");
  }
  for (const auto& c : checks) write_check(b, c, dt);
  // LEVEL_OK is FALSE whenever any of the four outputs is set.
  f_code->print("   if((%s==TRUE)||(%s==TRUE)||(%s==TRUE)||(%s==TRUE))\n", val(b, PR_LO_WRN_OUT), val(b, PR_HI_WRN_OUT),
                val(b, PR_LO_ALM_OUT), val(b, PR_HI_ALM_OUT));
  f_code->print("      %s = FALSE;\n", val(b, PR_LEVEL_OK));
  f_code->print("   else\n");
  f_code->print("      %s = TRUE;\n", val(b, PR_LEVEL_OK));
  if (relay.src) {
    // The runtime-disabled branch gives the same values as a constant-off ENABLE.
    f_code->print("  }\n");
    f_code->print("else\n");
    f_code->print("  {\n");
    for (int out : {PR_LO_WRN_OUT, PR_HI_WRN_OUT, PR_LO_ALM_OUT, PR_HI_ALM_OUT})
      f_code->print("  %s = FALSE;\n", val(b, out));
    f_code->print("  %s = TRUE;\n", val(b, PR_LEVEL_OK));
    f_code->print("  }\n");
  }
  enable_close(en);
}

// Registers both generators under their block type names.
void add_synchro_blocks(fb_table& t) {
  t["SYNCHRO"] = gen_synchro;
  t["PROTECTRLY"] = gen_protectrly;
}
