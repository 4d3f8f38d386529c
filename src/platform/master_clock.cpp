// The system-information block and MasterClockSched, which the controller
// runtime calls every tick: it copies the system state to the block's
// outputs and its inputs to the runtime, works out the CPU load on ZEPH,
// and releases each rate-group process once its period has elapsed,
// counting a release that finds the process still running as a slip.
#include <string>

#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/model.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/util.h"
#include "platform/app_frame.h"
#include "service/stamped_name.h"

namespace {

// Looks up the system-information block's fields by name for the generators below. A null block or
// an absent field reads as the empty string and as unconnected, so the generators never check for
// either case.
struct sys_info_pins {
  ust_block* b;
  // The value text of a field: an output's storage, a connected input's source.
  const char* operator()(const char* name) const {
    const ust_fld* f = b ? find_block_field(b, name) : nullptr;
    return f ? f->value.c_str() : "";
  }
  // An input counts as connected only when the field exists and has a source. The generators copy
  // an input into the runtime only in that case, and otherwise leave the runtime variable as it
  // stands.
  bool connected(const char* name) const {
    const ust_fld* f = b ? find_block_field(b, name) : nullptr;
    return f && f->src;
  }
};

// Values cross to and from the sequence-language group.
bool vlspl_moves() {
  // Scans column 1 of move_matrix from the last timed group down to the first, and stops at the
  // first nonzero entry.
  for (int m = last_timed_group; m >= first_timed_group; --m)
    if (move_matrix[m][1]) return true;
  return false;
}

// The release of the sequence-language processes, in the group that
// synchronises with them (or, without any, in the slowest group).
void release_sequence_processes(out_file& rt, int i, const sys_info_pins& pin, bool alarm_in_slowest_form) {
  // With compiled sequence code or any column-1 move, only vlspl_move_group gets the release, and
  // the slowest group gets none. Otherwise only the slowest used group gets it. Each branch
  // matches one group index, so the vl_sleep_ticks extern is printed at most once per release
  // loop.
  if (spl_compiled || vlspl_moves()) {
    if (i != vlspl_move_group) return;
    rt.print("      {\n");
    for (int m = last_timed_group; m >= first_timed_group; --m)
      if (move_matrix[m][1]) rt.print("      sched_move%s_RVLSPL = TRUE;\n", rate_group_table[m].name);
    rt.print("      /* release Freerun tasks */\n");
    f_hdr.print("extern int vl_sleep_ticks;\n");
    rt.print("      vl_sleep_ticks = 0;\n");
    rt.print("      %s=_SYS_INFO_ALARM;\n", pin("SYS_ALM"));
    rt.print("      vlspl_resched = FALSE;\n");
    rt.print("      }\n");
  } else if (i == slowest_used_group) {
    rt.print("      {\n");
    rt.print("   /* release Freerun tasks */\n");
    f_hdr.print("extern int vl_sleep_ticks;\n");
    rt.print("      vl_sleep_ticks = 0;\n");
    // Only the generic loop passes true here; the ZEPH loop copies no alarm in this form.
    if (alarm_in_slowest_form) rt.print("      %s=_SYS_INFO_ALARM;\n", pin("SYS_ALM"));
    rt.print("      vlspl_resched = FALSE;\n");
    rt.print("      }\n");
  }
}

// For each timed group o with a move into column i, sets the flag whose name joins o's name and
// then i's name. For example, groups named A and B give sched_moveAB.
void schedule_moves(out_file& rt, int i) {
  for (int o = last_timed_group; o >= first_timed_group; --o)
    if (move_matrix[o][i]) rt.print("   sched_move%s%s = TRUE;\n", rate_group_table[o].name, rate_group_table[i].name);
}

// Prints the download call only for a group with downloads, and the upload call only for a group
// with uploads. The placeholder text for a missing upload is passed in because the two loops print
// it differently.
void move_calls(out_file& rt, const rate_group& grp, const char* no_upload) {
  if (grp.n_download > 0)
    rt.print("         %s_download();\n\n", grp.name);
  else
    rt.print("         /*-> No DownLoad MMMove needed <-*/\n");
  if (grp.n_upload > 0)
    rt.print("         %s_upload();\n", grp.name);
  else
    rt.put(no_upload);
}

// Declares the counter in the header, defines it in RAM and increments it on each release of the
// group.
void watchdog(out_file& rt, const char* n) {
  f_hdr.print("extern uint8 jv%s_watchdog;\n", n);
  f_ram.print("uint8 jv%s_watchdog;\n", n);
  rt.print("   jv%s_watchdog++;\n", n);
}

void cpu_load(out_file& rt, const sys_info_pins& pin) {
  rt.print("   UpdateTaskTimes();\n");
  // The generated test uses the counter's value before the increment. Starting from 0, it passes
  // when that value is 401, so once every 402 calls, and then resets the counter.
  rt.print("if (TimeOutTimer++ > 400)  // every 2 second\n");
  rt.print("{\n");
  rt.print("   TimeOutTimer = 0;\n");
  rt.print("   UpdateTaskTimesLoadPercentages();\n");
  // The load indices run from 6 for RG160 down to 1 for RG5. RG1_LOAD, M_TOT_LOAD_C2, IDLE_TIME
  // and SYS_LOAD are only set to zero.
  rt.print("   %s=GetLoadPercentageForRG(6);  //RG_160\n", pin("RG160_LOAD"));
  rt.print("   %s=GetLoadPercentageForRG(5);  //RG_80\n", pin("RG80_LOAD"));
  rt.print("   %s=GetLoadPercentageForRG(4);  //RG_40\n", pin("RG40_LOAD"));
  rt.print("   %s=GetLoadPercentageForRG(3);  //RG_20\n", pin("RG20_LOAD"));
  rt.print("   %s=GetLoadPercentageForRG(2);  //RG_10\n", pin("RG10_LOAD"));
  rt.print("   %s=GetLoadPercentageForRG(1);  //RG_5\n", pin("RG5_LOAD"));
  rt.print("   %s=%s=0;                //RG_1,M_TOT_LOAD_C2\n", pin("RG1_LOAD"), pin("M_TOT_LOAD_C2"));
  rt.print("      %s =0;\n", pin("IDLE_TIME"));
  rt.print("   %s = 0;\n", pin("SYS_LOAD"));
  rt.print("}\n");
  // On every tick ti1 sums the six group loads plus SYS_LOAD. M_TOT_LOAD takes the sum only when
  // it lies between 0 and 100; a sum outside that range leaves the previous total in place. For
  // example, loads 10, 20 and 5 with the rest 0 give 35.
  rt.print("   ti1=ti2=0;\n");
  for (const char* load : {"RG5_LOAD", "RG10_LOAD", "RG20_LOAD", "RG40_LOAD", "RG80_LOAD", "RG160_LOAD"})
    rt.print("   ti1 = ti1 +%s;\n", pin(load));
  rt.print("   ti1 = ti1 + %s; //M_TOT_LOAD \n", pin("SYS_LOAD"));
  rt.print("   if ((ti1 <= 100) && (ti1 >= 0))\n");
  rt.print("      %s = ti1;\n\n", pin("M_TOT_LOAD"));
  // M_TOT_LOAD_C2 is zeroed on every tick, not only on the timeout.
  rt.print("   %s = 0;\n", pin("M_TOT_LOAD_C2"));
}

// The ZEPH release loop: the slip counter rises by _RgSlipIncVal per
// overrun and reports above _RgSlipTrip; each release on time takes one off.
void zeph_release_loop(out_file& rt, const sys_info_pins& pin, bool sim) {
  // slip_code doubles on every step, including groups that are skipped. The group at index i
  // therefore reports 5 << (last_timed_group - i): 5 for the last group, 10 for the one before it.
  for (int i = last_timed_group, slip_code = 5; i >= first_timed_group; --i, slip_code *= 2) {
    if (!group_has_process(i)) continue;
    const rate_group& grp = rate_group_table[i];
    const char* n = grp.name;
    // k runs from 0 at the last timed group and indexes both the task timing and GatherIO.
    // GatherIO has 10 entries, so this needs at most ten timed groups.
    const int k = last_timed_group - i;
    // The frame count is decremented on every tick and reloaded with the period on release, so a
    // period of 4 releases on every fourth tick.
    rt.print("if(--%s_frame_count <= 0)\n", n);
    rt.print("   {\n");
    release_sequence_processes(rt, i, pin, false);
    schedule_moves(rt, i);
    rt.print("   %s_frame_count = %d;\n", n, grp.period);
    // On the target, the transfers and the slip decay run only when the process is suspended. In
    // simulation the braces follow no test, so they run on every release.
    if (!sim) rt.print("      if(GETSTATE(%s_pid) == PRSUSPENDED) \n", n);
    rt.print("         {\n");
    rt.print("         StartTaskTimeForRG(%d);\n", k);
    move_calls(rt, grp, "         /* -> No UpLoad  MMMove needed <- */\n");
    // Each release that finds the process suspended takes one off the slip count, never going
    // below 0.
    rt.print("         if (--%s_slip_count < 0)\n", n);
    rt.print("            %s_slip_count = 0;\n\n", n);
    rt.print("         }\n");
    if (!sim) {
      // With the defaults 64 and 128, overruns starting from 0 give 64, then 128, then 192, so the
      // third in a row reports. A single on-time release then only brings 192 down to 191.
      rt.print("      else if((%s_slip_count += _RgSlipIncVal) > _RgSlipTrip)\n", n);
      rt.print("         {\n");
      // The report is bracketed by disable and restore on ps, the PSW local of MasterClockSched.
      rt.print("         disable(&ps);\n");
      rt.print("         _Slip_Error(%d);\n", slip_code);
      rt.print("         restore(ps);\n");
      rt.print("         }\n");
    }
    // The gather flag is set after the state test, so it is set on every release, overruns
    // included.
    if (grp.n_gather > 0) rt.print("         GatherIO[%d]=1;\n", k);
    if (!sim) rt.print("      SCHEDULE(%s_pid);\n", n);
    watchdog(rt, n);
    rt.print("   }\n");
  }
  // The I/O of every group released on this tick is gathered after all releases.
  for (int i = last_timed_group; i >= first_timed_group; --i) {
    if (rate_group_table[i].n_gather <= 0) continue;
    const int k = last_timed_group - i;
    rt.print("      if(GatherIO[%d]!=0)\n", k);
    rt.print("      {\n");
    rt.print("         %s_iogather();\n", rate_group_table[i].name);
    rt.print("         GatherIO[%d]=0;\n", k);
    rt.print("      }\n");
  }
}

// The release loop without a ZEPH block: fixed slip increments, the slip
// output set on a report, the key words and the time-stamp clock.
void generic_release_loop(out_file& rt, const sys_info_pins& pin, bool sim) {
  // Time-stamp clock code is emitted only when TS_CLOCK is connected, and only around the slowest
  // used group.
  const bool ts_clock = pin.connected("TS_CLOCK");
  const int slow_period = rate_group_table[slowest_used_group].period;
  for (int i = last_timed_group; i >= first_timed_group; --i) {
    if (!group_has_process(i)) continue;
    const rate_group& grp = rate_group_table[i];
    const char* n = grp.name;
    // This code depends on the absolute index: 5 for index 8 and above, and doubling for each step
    // below 8. For example, index 6 gives 20.
    const int slip_code = i >= 8 ? 5 : 5 << (8 - i);
    const bool slowest = i == slowest_used_group;
    rt.print("if(--%s_frame_count <= 0)\n", n);
    rt.print("   {\n");
    // The fastest used group's release sets sKey. A period-1 group sets key on each release, and
    // longer periods set it on the tick before their release. key starts each tick as _NO_KEY, and
    // the last assignment in loop order holds.
    if (i == fastest_used_group) rt.print("   sKey = %s_KEY;\n", n);
    release_sequence_processes(rt, i, pin, true);
    schedule_moves(rt, i);
    rt.print("   %s_frame_count = %d;\n", n, grp.period);
    if (grp.period == 1) rt.print("   key = %s_KEY;\n", n);
    // Here the watchdog is incremented before the state test, unlike in the ZEPH loop.
    watchdog(rt, n);
    if (sim)
      rt.print("      if(VLOS_ResumeProcess(%s_pid) == TRUE)\n", n);
    else
      rt.print("      if(GETSTATE(%s_pid) == PRSUSPENDED) \n", n);
    rt.print("         {\n");
    move_calls(rt, grp, "         /*-> No UpLoad   MMMove needed <-*/\n");
    rt.print("         if (--%s_slip_count < 0)\n", n);
    rt.print("            %s_slip_count = 0;\n\n", n);
    rt.print("         }\n");
    // The increments are fixed here. The third overrun in a row from 0 reaches 192 and reports,
    // and also sets the RG_SLIP pin, which is otherwise copied from _SYS_INFO_RG_SLIP at the start
    // of the tick.
    rt.print("      else if((%s_slip_count += 64) > 128)\n", n);
    rt.print("         {\n");
    if (!sim) rt.print("         disable(&ps);\n");
    rt.print("         _Slip_Error(%d);\n", slip_code);
    rt.print("         %s = TRUE;\n", pin("RG_SLIP"));
    if (!sim) rt.print("         restore(ps);\n");
    rt.print("         }\n");
    if (!sim) rt.print("      SCHEDULE(%s_pid);\n", n);
    // Groups with blocks and the slowest period take the clock value held before this release. The
    // clock is then updated from the TS_CLOCK pin.
    if (slowest && ts_clock) {
      for (int o = last_timed_group; o >= first_timed_group; --o)
        if (rate_group_table[o].blocks && rate_group_table[o].period == slow_period) {
          rt.print("   _SYS_INFO_TS_CLOCK_%d = ", o);
          rt.print("_SYS_INFO_TS_CLOCK;\n");
        }
      rt.print("   _SYS_INFO_TS_CLOCK = %s;\n", pin("TS_CLOCK"));
    }
    rt.print("   }\n");
    // Faster groups take the clock when the slowest group is that many ticks from its release.
    if (slowest && ts_clock) {
      for (int o = last_timed_group; o >= first_timed_group; --o) {
        const rate_group& og = rate_group_table[o];
        if (!og.blocks || og.period >= slow_period) continue;
        // Example: with a slow period of 16 and a group period of 4, the count is reloaded to 16
        // and reaches 12 on the fourth tick after the release.
        rt.print("else if (%s_frame_count == %d)\n", n, slow_period - og.period);
        rt.print("   {\n");
        rt.print("   _SYS_INFO_TS_CLOCK_%d = ", o);
        rt.print("_SYS_INFO_TS_CLOCK;\n");
        rt.print("   }\n");
      }
    }
    // This else closes the chain after the release and any clock branches, so the key test is
    // skipped on a tick where a clock branch fires.
    if (grp.period > 1) {
      rt.print("else\n");
      rt.print("   {\n");
      // A count of 1 marks the tick just before the next release; for period 2 that is the tick
      // right after the release.
      rt.print("   if (%s_frame_count == 1)\n", n);
      rt.print("      {\n");
      rt.print("      key = %s_KEY;\n", n);
      // Only the slowest group, and only on the target, writes 1 to START_MFT_CNT on that tick.
      if (slowest && !sim) rt.print("      VURE_fpgaWrUint16(START_MFT_CNT, 1);\n");
      rt.print("      }\n");
      rt.print("   }\n\n");
    }
  }
}

}  // namespace

// Emits MasterClockSched into f_rt, with its declarations in f_hdr, f_ram and f_init. The ZEPH
// flag selects the load-measuring release loop over the generic one.
void gen_master_sys_info(ust_block* sys_info) {
  const bool zeph = pf_zeph != 0, sim = simulate_mode;
  const sys_info_pins pin{sys_info};
  out_file& rt = f_rt;

  // The timestamp and the application name are C string literals, whatever
  // the RMS_DATE text or the basename hold.
  f_hdr.print("extern int rtc_defined;\n");
  f_ram.print("int rtc_defined;\n");
  f_hdr.print("extern const char _CdrDate[];\n");
  f_ram.print("const char _CdrDate[] = %s;\n", c_string_literal(run_timestamp).c_str());
  // The stamped name goes into the uvDateSection section only in a ZEPH target build.
  if (zeph && !sim)
    f_ram.print("const char _QELSystemName[] __attribute__ ((section (\"uvDateSection\"))) = %s;\n",
                c_string_literal(app_stamped_name()).c_str());
  f_hdr.print(sim ? "extern __declspec( dllexport ) void MasterClockSched(void);\n"
                  : "extern void MasterClockSched(void);\n");

  // TimeOutTimer and GatherIO are file-scope in the generated code, so they keep their values
  // between ticks; the load timeout and the gather flags rely on this.
  if (zeph) rt.print("int TimeOutTimer=0;\n");
  rt.print("short OldKey;\n");
  if (zeph) rt.print("short GatherIO[%d]={0};\n", 10);
  f_hdr.print("extern short OldKey;\n");
  rt.print("REAL GatherTime;\n");
  rt.print("void MasterClockSched(void)\n");
  rt.print("{\n");
  // ti1 holds cpu_load's sum, and ps is the status word that the release loops pass to disable and
  // restore.
  rt.print("int temp,ti1,ti2;\n");
  rt.print("VLBOOLEAN tb1;\n");
  rt.print("PSW ps;\n\n");
  f_hdr.print("extern REAL GatherTime;\n");

  // The system-state pins.
  rt.print("   %s = _SYS_INFO_FAULT;\n", pin("SYS_FLT"));
  if (sim) {
    f_hdr.print("extern uint8 IoLock;\n");
    // In simulation the I/O lock comes from IoLock, and on a ZEPH target from IsIOLockSet.
    // Otherwise _SYS_INFO_C_PWD is passed through as it stands.
    rt.print("   _SYS_INFO_C_PWD = IoLock;\n");
  }
  f_init.print("VLBOOLEAN _SYS_INFO_VLC_OL_EN = FALSE;\n");
  rt.print("   %s = _SYS_INFO_S_PWD;\n", pin("S_PWD"));
  if (zeph && !sim) rt.print("   _SYS_INFO_C_PWD = IsIOLockSet();\n");
  rt.print("   %s = _SYS_INFO_C_PWD;\n", pin("C_PWD"));
  rt.print("   %s = _SYS_INFO_EE_BUSY;\n", pin("EE_BUSY"));
  rt.print("   %s = _SYS_INFO_RG_SLIP;\n", pin("RG_SLIP"));
  if (pin.connected("STOP_PER")) rt.print("   _SYS_INFO_STOP_PER = %s;\n", pin("STOP_PER"));
  if (pin.connected("LOCK_PER")) rt.print("   _SYS_INFO_LOCK_PER = %s;\n", pin("LOCK_PER"));
  if (pin.connected("UPDATE_EE")) {
    // On the target a pending update is not cut short by the input falling.
    if (!sim) {
      rt.print("{\n");
      rt.print("     extern VLBOOLEAN _sysinfoUpdateEEtmp;\n");
      rt.print("     if( !(( _SYS_INFO_UPDATE_EE==TRUE)&&(_sysinfoUpdateEEtmp==FALSE)) )\n");
      rt.print("     {\n");
      rt.print("         _SYS_INFO_UPDATE_EE = %s;\n", pin("UPDATE_EE"));
      rt.print("     }\n");
      rt.print("}\n");
    } else {
      rt.print("         _SYS_INFO_UPDATE_EE = %s;\n", pin("UPDATE_EE"));
    }
  }
  if (pin.connected("LOCK_IO")) rt.print("   _SYS_INFO_LOCK_IO = %s;\n", pin("LOCK_IO"));
  // The alarm pin can be written again later in the same tick by the sequence-process release.
  rt.print("   %s = _SYS_INFO_ALARM;\n", pin("SYS_ALM"));
  if (pin.connected("ALM_RST")) rt.print("   _SYS_INFO_ALM_RST = %s;\n", pin("ALM_RST"));

  if (!zeph) {
    f_hdr.print("extern short key;\n");
    if (!sim) f_hdr.print("extern short cur_key;\n");
    f_hdr.print("extern int cpu_type;\n");
    f_ram.print("int cpu_type;\n");
    // key is reset on every tick before any release, so it stays _NO_KEY on a tick where no group
    // assigns it.
    rt.print("key = _NO_KEY;\n");
  }

  if (zeph) {
    // The load figures are computed before this tick's releases.
    cpu_load(rt, pin);
    // The slip increment and trip are non-const globals with extern declarations, so code outside
    // MasterClockSched can change them.
    f_ram.print("int _RgSlipIncVal=64;\n");
    f_hdr.print("extern int _RgSlipIncVal;\n");
    f_ram.print("int _RgSlipTrip=128;\n");
    f_hdr.print("extern int _RgSlipTrip;\n");
    zeph_release_loop(rt, pin, sim);
  } else {
    generic_release_loop(rt, pin, sim);
  }

  // The iogather temporaries are closed before the WS file is appended into MasterClockSched's
  // body, which the closing brace then ends.
  for (out_file* p : {&f_Co_J_Plus_iogather_5, &f_Co_J_Plus_iogather_10, &f_Co_J_Plus_iogather_20,
                      &f_Co_J_Plus_iogather_40, &f_Co_J_Plus_iogather_80, &f_Co_J_Plus_iogather_160})
    close_tmpfile(*p);
  append_file(rt, f_Co_J_Plus_WS);
  rt.print("}\n");
  rt.print("/****************************************************/\n\n");
  // The RTN gather and ws temporaries are closed only after the function is complete.
  for (out_file* p : {&f_Co_J_Plus_RTN_gather_5, &f_Co_J_Plus_RTN_gather_10, &f_Co_J_Plus_RTN_gather_20,
                      &f_Co_J_Plus_RTN_gather_40, &f_Co_J_Plus_RTN_gather_80, &f_Co_J_Plus_RTN_gather_160,
                      &f_Co_J_Plus_RTN_ws_5, &f_Co_J_Plus_RTN_ws_10, &f_Co_J_Plus_RTN_ws_20, &f_Co_J_Plus_RTN_ws_40,
                      &f_Co_J_Plus_RTN_ws_80, &f_Co_J_Plus_RTN_ws_160})
    close_tmpfile(*p);
}
