// The non-volatile data logger NV_LOG: on a rising edge of TRIGGER the
// inputs are captured and shown on the outputs, and a background routine
// stores them in non-volatile memory; at start-up the stored values are read
// back. On the ZEPH target the runtime's NV-log routines work from two
// constant tables and the free-running thread calls the update routine;
// elsewhere the block owns a process that reads and writes value by value.
#include <string>

#include "control/control.h"
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/value_checks.h"

// Counts the NV_LOG blocks generated so far; gen_nv_log raises it and stops the coder at the
// second block.
int nv_log_blocks = 0;

namespace {

// Slot numbers of the block's fields, counting from 1, so the repeat group S_RPT is slot 10.
enum { S_ENABLE = 1, S_TRIGGER, S_ALM, S_ALM_TMP, S_COUNT, S_COUNT_TMP, S_TRIG_EDGE, S_TRIGGERED, S_TRIG_UP, S_RPT };
// Each logged value takes PER_VALUE (4) consecutive records of the repeat group, in this order:
// input, output, captured copy, second temporary.
enum { R_IN, R_OUT, R_TEMP, R_TEMP1, PER_VALUE };

// A view of the repeat group that finds a value's records by the value's index and a record
// offset.
struct values {
  ust_fld& group;
  // The record sits at i * PER_VALUE + rec; for value 2, R_TEMP is record 2*4+2 = 10. at() throws
  // std::out_of_range past the group's end.
  ust_fld& f(int i, int rec) const { return group.sub.at(static_cast<size_t>(i * PER_VALUE + rec)); }
  const char* v(int i, int rec) const { return f(i, rec).value.c_str(); }
};

// The write that precedes a read of the start-up read-back: a pause before
// the 22nd read and every 22nd after it.
bool pause_before_read(int j) { return j % 22 == 21; }

// A line of the process loop, padded with blanks to 96 characters.
void padded(out_file& f, const char* text) { f.print("%-96s\n", text); }

// The capture runs only on the cycle where TRIGGER is TRUE while both TRIG_EDGE and TRIGGERED are
// FALSE. TRIGGERED stays TRUE until the background routine has stored the values, so any trigger
// seen before then is ignored. TRIG_EDGE clears once TRIGGER goes FALSE.
void trigger_code(ust_block* b, const values& p, int n) {
  out_file& o = *f_code;
  o.print("if (%s == TRUE)\n", val(b, S_TRIGGER));
  o.print("   {\n");
  o.print("   if ((%s == FALSE) && (%s == FALSE))\n", val(b, S_TRIG_EDGE), val(b, S_TRIGGERED));
  o.print("      {\n");
  o.print("      %s = TRUE;\n", val(b, S_TRIG_EDGE));
  // The output shows the captured value at once, and the background routine stores the copy in
  // R_TEMP.
  for (int i = 0; i < n; ++i) o.print("      %s = %s = %s;\n", p.v(i, R_TEMP), p.v(i, R_OUT), p.v(i, R_IN));
  o.print("      %s = TRUE;\n", val(b, S_TRIGGERED));
  o.print("      }\n");
  o.print("   }\n");
  o.print("else\n");
  o.print("   {\n");
  o.print("   %s = FALSE;\n", val(b, S_TRIG_EDGE));
  o.print("   }\n");
}

// The ZEPH target: the runtime's tables and the routine of the free-running
// thread, and the block's share of UpdateEventEE.
void zeph_variant(ust_block* b, const values& p, int n) {
  const char* c = b->cname.c_str();
  const char* count = val(b, S_COUNT);
  const char* alm = val(b, S_ALM);
  // The start-up table pairs each output's address with its index, for NVLOGEEGet to read the
  // stored values back.
  f_hdr.print("extern const struct KQD_NVLogInit nvLogInit%s[];\n", c);
  f_ram.print("const struct KQD_NVLogInit nvLogInit%s[] = \n   {\n", c);
  for (int i = 0; i < n; ++i) f_ram.print("   {&%s, %d},\n", p.v(i, R_OUT), i);
  f_ram.print("   };\n");

  f_hdr.print("extern const struct KQD_NVLogUpdate nvLogUpdate%s[];\n", c);
  // An unlinked input gets a REAL variable initialised to its given value, so the update table can
  // hold an address for it.
  for (int i = 0; i < n; ++i)
    if (!p.f(i, R_IN).src) f_ram.print("REAL %sNvLogIn_%d = %s;\n", c, i, p.v(i, R_IN));
  f_ram.print("const struct KQD_NVLogUpdate nvLogUpdate%s[] = \n   {\n", c);
  for (int i = 0; i < n; ++i) {
    if (p.f(i, R_IN).src)
      f_ram.print("   {&%s, &%s, %d},\n", p.v(i, R_OUT), p.v(i, R_IN), i);
    else
      f_ram.print("   {&%s, &%sNvLogIn_%d, %d},\n", p.v(i, R_OUT), c, i, i);
  }
  f_ram.print("   };\n");

  // Once is set on the first call of UpdateNvLog after the read-back; UpdateEventEE stores nothing
  // until it is TRUE.
  f_ram.print("VLBOOLEAN Once%s = FALSE;\n", c);
  f_hdr.print("extern VLBOOLEAN Once%s;\n", c);
  f_hdr.print("extern void UpdateNvLog%s();\n", c);

  out_file& v = f_vlsp;
  v.print("void UpdateNvLog%s()\n", c);
  v.print("   {\n");
  v.print("   if (Once%s == FALSE)\n", c);
  v.print("      {\n");
  v.print("      Once%s = TRUE;\n", c);
  v.print("      NVLOGEEGet(nvLogInit%s, &%s, %d);\n", c, count, n);
  v.print("      }\n");
  // A trigger is stored under the shared ee_update_sem; the count then goes up by one and
  // TRIGGERED clears to allow the next capture.
  v.print("   if (%s == TRUE)\n", val(b, S_TRIGGERED));
  v.print("      {\n");
  v.print("      VLOS_WaitSemaphore(ee_update_sem, VLOS_NOTIMELIMIT);\n");
  v.print("      NVLOGEEUpdate(nvLogUpdate%s, %d);\n", c, n);
  v.print("      VLOS_SignalSemaphore(ee_update_sem);\n");
  v.print("      %s++;\n", count);
  v.print("      %s = FALSE;\n", val(b, S_TRIGGERED));
  v.print("      }\n");
  // Once more than 100000 stores have been counted, ALM is set, and no shown code clears it.
  v.print("   if (%s > 100000)\n", count);
  v.print("      %s = TRUE;\n", alm);
  v.print("   }\n");

  out_file& e = f_UpdateEventEE;
  // When the count is above the stored count TempCnt, it is set back to TempCnt, the values are
  // stored again, and the count becomes TempCnt + 1.
  e.print("      if (Once%s == TRUE)//do not save until init is done\n", c);
  e.print("      {\n");
  e.print("         NVLOGEEGetCount(nvLogInit%s, &TempCnt);\n", c);
  e.print("         if (%s > TempCnt)\n", count);
  e.print("         {\n");
  e.print("            %s = TempCnt;\n", count);
  e.print("            NVLOGEEUpdate(nvLogUpdate%s, %d);\n", c, n);
  e.print("            %s++;\n", count);
  e.print("            if (%s > 100000)\n", count);
  e.print("               %s = TRUE;\n", alm);
  e.print("         }\n");
  e.print("      }\n");
}

// The generic target and the simulation build: a process of the block's own.
void process_variant(ust_block* b, const values& p, int n) {
  const char* c = b->cname.c_str();
  const char* count = val(b, S_COUNT);
  f_hdr.print("extern VLOS_PROCESSID _%spid;\n", c);
  // In simulation the id starts as NULL, so the init code can kill a process left from an earlier
  // run before it creates a new one.
  f_ram.print(simulate_mode ? "VLOS_PROCESSID _%spid=NULL;\n" : "VLOS_PROCESSID _%spid;\n", c);
  if (simulate_mode) {
    f_init.print("   if (_%spid != 0)\n", c);
    f_init.print("      VLOS_KillProcess(_%spid);\n", c);
    // In simulation the process gets priority 1; on the target it gets _FREERUN_PRIO.
    f_init.print("   VLOS_ResumeProcess(_%spid=VLOS_CreateProcess((VLOS_PROCESS)%s,REGIONSIZE,1,\"%s\",0));\n", c, c, c);
  } else {
    f_init.print("   VLOS_ResumeProcess(_%spid=VLOS_CreateProcess((VLOS_PROCESS)%s,REGIONSIZE,_FREERUN_PRIO,\"%s\",0));\n",
                 c, c, c);
  }
  f_kill.print("   if (_%spid != 0){\n", c);
  f_kill.print("      VLOS_KillProcess(_%spid);\n", c);
  f_kill.print("   }\n");
  f_hdr.print("\nextern VLOS_PROCESS   %s(void *pParam);\n", c);

  out_file& v = f_vlsp;
  v.print("VLOS_PROCESS %s(void *pParam)\n", c);
  v.print("{\n");
  v.print("int ti1;\n");
  // The process waits for app_inited before its first read.
  v.print("VLOS_WaitSemaphore(app_inited, VLOS_NOTIMELIMIT);\n");
  if (!simulate_mode) {
    v.print("if (verify_big_ee() == FAIL)\n");
    v.print("    nv_log_error();\n");
  }
  f_hdr.print("extern REAL EEget(int);\n");
  f_hdr.print("extern int EElog(int,REAL,int);\n");

  for (int j = 0; j < n; ++j) {
    // Reads 21, 43, 65 and so on are each preceded by a 20 ms sleep.
    if (pause_before_read(j)) v.print("VLOS_SleepMillisec(20);\n");
    v.print("%s = EEget(%d);\n", p.v(j, R_OUT), j);
  }
  // Index -1 of EEget holds the store count.
  v.print("%s = (int)EEget(-1);\n", count);
  v.print("VLOS_SleepSeconds(1);\n");

  v.print("   while(1)\n");
  v.print("   {\n");
  if (!simulate_mode) {
    padded(v, "      while (ApplicationRunning == FALSE)");
    padded(v, "      { /* When application is stopped sockets are closed, so hang here until task is killed */");
    padded(v, "         VLOS_SleepMillisec(100);");
    padded(v, "      }");
  }
  // The loop checks every 250 ms. The last value's EElog call is given TRUE, and its result goes
  // to ALM_TMP.
  v.print("      if (%s == TRUE)\n", val(b, S_TRIGGERED));
  v.print("      {\n");
  for (int j = 0; j + 1 < n; ++j) v.print("        EElog(%d,%s,FALSE);\n", j, p.v(j, R_TEMP));
  v.print("        %s = EElog(%d,%s,TRUE);\n", val(b, S_ALM_TMP), n - 1, p.v(n - 1, R_TEMP));
  v.print("      %s = %s + 1;\n", count, count);
  v.print("      %s = FALSE;\n", val(b, S_TRIGGERED));
  v.print("      }\n");
  v.print("      VLOS_SleepMillisec(250);\n");
  v.print("   }\n");
  v.print("}\n");
}

}  // namespace

// Declares the block's internal variables and each value's two temporaries. The second argument
// differs per field, as given here.
void do_nv_log_dcl(ust_block* b) {
  do_vlspl_dcl(&fld(b, S_COUNT_TMP), true);
  do_vlspl_dcl(&fld(b, S_TRIG_UP), true);
  do_vlspl_dcl(&fld(b, S_TRIGGERED), false);
  values p{fld(b, S_RPT)};
  // n is the number of logged values in the repeat group.
  const int n = instances(p.group, PER_VALUE);
  for (int i = 0; i < n; ++i) {
    do_vlspl_dcl(&p.f(i, R_TEMP), false);
    do_vlspl_dcl(&p.f(i, R_TEMP1), true);
  }
}

void gen_nv_log(ust_block* b) {
  values p{fld(b, S_RPT)};
  const int n = instances(p.group, PER_VALUE);
  // The limits apply only outside simulation: 100 values generally and 200 on the ZEPH platform.
  if (!simulate_mode) {
    if (!pf_zeph && n > 100) {
      con("\n\n\n\n\n\nNV_LOG cannot have more than 100 RPT flds");
      coder_exit(2);
    }
    if (pf_zeph && n > 200) {
      con("\n\n\n\n\n\nNV_LOG cannot have more than 200 RPT flds");
      coder_exit(2);
    }
  }
  const ust_fld& en = fld(b, S_ENABLE);
  // A block whose enable stops generation is not counted against the once-per-application limit.
  if (!enable_open(b, en)) return;
  // Every value logged is read from a link or given.
  for (int i = 0; i < n; ++i) require_input(b, p.f(i, R_IN));
  if (++nv_log_blocks > 1) {
    con("\n\n\n\n\n\nError in NV_LOG -");
    con("block may only be used once per application\n\n\n");
    coder_exit(2);
  }
  // Capture code is written only when TRIGGER is linked.
  if (fld(b, S_TRIGGER).src) trigger_code(b, p, n);
  // The ZEPH target uses the runtime tables; any other target, and the simulation build, gets the
  // block's own process.
  if (zeph_target())
    zeph_variant(b, p, n);
  else
    process_variant(b, p, n);
  enable_close(en);
}
