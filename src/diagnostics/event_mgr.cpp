// The event manager: the fault and event memory of an application. For each
// EVENT_MGR block the coder writes its constants and tables, the event
// memory with its non-volatile copy, a short piece of rate-group code that
// latches the inputs and handles the reset commands, and one processing
// function for the free-running thread that logs the events, saves the
// memory to EE and works out the derate and lamp states. The logging itself
// is done by the runtime's event-manager library.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "diagnostics/diagnostics.h"

namespace {

// Run-wide state, all clear at the start of a run.
bool numbered = false;         // blocks numbered and the runtime prototypes written
bool constants_written = false;  // EM_False, EM_True, EM_zero
bool tod_written = false;      // MirTosTOD (simulation runs)
// The next number that number_event_mgr hands out. It counts EVENT_MGR blocks from 0 in the order
// for_each_block_of_type visits them.
int next_number = 0;


// Lookups throw std::runtime_error through diag_field when the block lacks the field, so a
// misspelled field name stops generation instead of yielding an empty value.
ust_fld& field(ust_block* b, const char* name) { return diag_field(b, name); }
const char* text(ust_block* b, const char* name) { return field(b, name).value.c_str(); }
// Truncates the field's rc_value to int. DERATE_HRS, which is written as a float constant, is
// tested with rc_value directly in write_constants, so a value such as 0.5 is not read as 0.
int int_value(const ust_fld& f) { return static_cast<int>(rc_value(f.value)); }

// The event time the runtime functions receive.
std::string event_time(ust_block* b) {
  // A linked REAL_TIME is passed as the signal it names. Otherwise simulation runs use the
  // MirTosTOD constant that gen_event_mgr writes once, and target runs use a zero compound
  // literal.
  ust_fld& rt = field(b, "REAL_TIME");
  if (rt.linked()) return rt.value;
  return simulate_mode ? "MirTosTOD" : "(struct time_event){0,0}";
}

// Declarations of the runtime event-manager functions that the generated code calls. gen_event_mgr
// writes them only while numbered is false, so the header gets one copy per run.
void write_prototypes() {
  f_hdr.print(
      "extern void InitEventMgrBlock(struct EventMgr EEmemPtr[], struct EventMgr valPtr[],struct EventrptStat "
      "EventTemp[], int Num, VLBOOLEAN *EventInit, int* pEventStateCounter, int *EventEELocation);\n");
  f_hdr.print(
      "extern void UpdateEventMgrBlock(struct EventMgr EEmemPtr[], struct EventMgr valPtr[], int Num, int "
      "*EventEELocation, struct EventrptStat EventTemp[]);\n");
  f_hdr.print(
      "extern int EventMgrUpdateFaultRam(struct EventMgr valPtr[],struct EventrptStat EventTemp[], int ,struct "
      "time_event,int ,int, int *, int LoopStart, const struct EventMgrrpt Eventrpt[],int ,int);\n");
  f_hdr.print(
      "extern int EventMgrLogFaultRam(struct EventMgr b[], int, int, struct time_event, int, int,const struct "
      "EventMgrrpt Eventrpt[],struct EventrptStat c[],int *,VLBOOLEAN *);\n");
  f_hdr.print(
      "extern void EventProcessGroupOutputs(struct EventMgr b[],const VLBOOLEAN *GL[],const VLBOOLEAN *GC[],const "
      "struct EventMgrrpt Eventrpt[], int,int, int);\n");
  f_hdr.print(
      "extern void EventProcessDerateStatus(struct EventMgr b[],const struct EventMgrrpt Eventrpt[], int "
      "NumRamStructs, REAL DerateHrs, VLBOOLEAN *Derated);\n");
  f_hdr.print(
      "extern void EventResetManager(struct EventMgr b[],struct EventrptStat EventTemp[], int NumRamStructs, int "
      "RstCommand, struct Eventrst_ack RstAck, int RstNum, int ClrNum, VLBOOLEAN *FLT_RST, VLBOOLEAN *PEND_RST, "
      "VLBOOLEAN *PROT_RST, const int pID[], struct time_event,const struct EventMgrrpt Eventrpt[]);\n");
  f_hdr.print(
      "extern void EventMgrOverideFault(struct EventMgr valPtr[],int item, int NumRamStructs,struct EventrptStat "
      "EventTemp[],  int *StateCount);\n");
}

// An integer of an unconnected field that needs a constant of its own.
bool needs_constant(const ust_fld& f) { return !f.linked() && int_value(f) != 0; }

// Emits a named constant for each unconnected non-zero value that an event row must point at; a
// zero needs none because rows share EM_zero. Names are prefix, block cname and event index, e.g.
// EMpend, Pump and 3 give EMpendPump3. write_event_rows rebuilds the same names from its own copy
// of this prefix table, so the two tables must stay alike. These constants must reach f_ram before
// the rows, since C needs a declaration before the table takes its address.
void write_constants(ust_block* b, int events) {
  const char* c = b->cname.c_str();
  ust_fld& rt = field(b, "REAL_TIME");
  if (needs_constant(rt)) f_ram.print("const int EMrt%s = %s;\n", c, rt.value.c_str());
  ust_fld& dh = field(b, "DERATE_HRS");
  // The service record reads this constant as a float.
  if (!dh.linked() && rc_value(dh.value) != 0) f_ram.print("const float EMdh%s = %s;\n", c, dh.value.c_str());
  static const struct {
    int which;
    const char* prefix;
  } ints[] = {{EV_PEND, "EMpend"}, {EV_GROUP, "EMgroup"}, {EV_T_RST, "EMtrst"}, {EV_E_RST, "EMerst"}};
  // Events form the outer loop and kinds the inner one, so the constants come out event by event.
  for (int i = 0; i < events; ++i)
    for (const auto& k : ints) {
      ust_fld& f = event_field(b, i, k.which);
      if (needs_constant(f)) f_ram.print("const int %s%s%d = %s;\n", k.prefix, c, i, f.value.c_str());
    }
}

// Writes one initializer row per event for Eventrpt<cname>: four int pointers (pend, group, T
// reset, E reset), then five VLBOOLEAN pointers (in, prot, emiss, derate, over). Position is the
// only link to the members of struct EventMgrrpt, so reordering ints or bools changes which
// members they fill.
void write_event_rows(ust_block* b, int events) {
  const char* c = b->cname.c_str();
  f_ram.print("const struct EventMgrrpt Eventrpt%s[] = \n", c);
  f_ram.print("{\n");
  static const struct {
    int which;
    const char* prefix;
  } ints[] = {{EV_PEND, "EMpend"}, {EV_GROUP, "EMgroup"}, {EV_T_RST, "EMtrst"}, {EV_E_RST, "EMerst"}};
  static const int bools[] = {EV_IN, EV_PROT, EV_EMISS, EV_DERATE, EV_OVER};
  for (int i = 0; i < events; ++i) {
    f_ram.print("{");
    for (const auto& k : ints) {
      ust_fld& f = event_field(b, i, k.which);
      // A linked field points at its signal, an unconnected non-zero field at the constant from
      // write_constants, and a zero field at the shared EM_zero.
      if (f.linked())
        f_ram.print("(int*)&%s, ", f.value.c_str());
      else if (int_value(f) != 0)
        f_ram.print("(int*)&%s%s%d,  ", k.prefix, c, i);
      else
        f_ram.print("(int*)&EM_zero,  ");
    }
    for (int which : bools) {
      ust_fld& f = event_field(b, i, which);
      // Over is the last member, so a linked over gets no trailing comma. Unconnected booleans
      // point at EM_True or EM_False according to their text, so they never change at run time.
      if (f.linked())
        f_ram.print(which == EV_OVER ? "(VLBOOLEAN*)&%s " : "(VLBOOLEAN*)&%s, ", f.value.c_str());
      else
        f_ram.print(is_true_text(f.value) ? "(VLBOOLEAN*)&EM_True, " : "(VLBOOLEAN*)&EM_False, ");
    }
    f_ram.print("},\n");
  }
  f_ram.print("   };\n");
}

// Writes a pointer table of one group's signals. The group's sub-fields come in pairs and only the
// member-th field of each pair is taken: with member 1 and six sub-fields, k runs 0, 2, 4 and
// picks sub-fields 1, 3 and 5. That is the nsub()/2 count write_rate_group_code passes.
void write_group_outputs(ust_block* b, const char* table, const char* group, int member) {
  f_ram.print("const VLBOOLEAN *%s%s[] =\n", table, b->cname.c_str());
  f_ram.print("   {\n");
  ust_fld& g = diag_group(b, group);
  for (int k = 0; k + member < g.nsub(); k += 2) f_ram.print("   &%s,\n", g.sub[static_cast<size_t>(k + member)].value.c_str());
  f_ram.print("   };\n");
}

// The head of every identifier-check message.
void id_error_head(ust_block* b) { con("\n\n\n\nERROR:  EVENT_MGR block -- %s  --\n", b->name.c_str()); }

// The first event from RPT1 up whose non-zero value another event repeats,
// and the first event it repeats; -1 when every non-zero value is unique.
// Reported as "RPT<other> and RPT<tested>".
struct duplicate {
  int tested = -1;
  int other = -1;
};
// Tests each index below upto against every other index. A repeated non-zero value is found at its
// lowest index, so other is always later. For {0, 5, 7, 5}, index 0 is skipped as zero and the
// result is tested 1, other 3, which is reported as RPT4 and RPT2. Repeated zeros are never
// reported.
duplicate first_duplicate(const std::vector<long long>& v, size_t upto) {
  for (size_t i = 0; i < upto; ++i) {
    if (v[i] == 0) continue;
    for (size_t j = 0; j < v.size(); ++j)
      if (j != i && v[j] == v[i]) return {static_cast<int>(i), static_cast<int>(j)};
  }
  return {};
}

// One identifier table, each value line after its event's checks. check is
// called for each event before its line; it ends the run on a refusal.
template <typename Check>
void write_id_table(ust_block* b, const char* table, const std::vector<long long>& v, Check check) {
  f_ram.print("const int %s%s[] =\n", table, b->cname.c_str());
  f_ram.print("   {\n");
  for (size_t i = 0; i < v.size(); ++i) {
    // Each value line follows its check, so a refused event leaves the earlier lines of the table
    // in f_ram when coder_exit is called.
    check(i);
    f_ram.print("   %lld,\n", v[i]);
  }
  f_ram.print("   };\n");
}

void write_id_tables(ust_block* b, int events) {
  // The three tables hold one value per event: ID, K_ID, and FMI times 16777216 (1 << 24) plus
  // SPN. FMI 3 with SPN 100 gives 50331748. gen_dm_mangr points pEventMgrID at the DM1 table, and
  // dm_write_dtc splits that value into bytes.
  std::vector<long long> id(static_cast<size_t>(events)), kw(id.size()), dm1(id.size());
  for (int i = 0; i < events; ++i) {
    id[static_cast<size_t>(i)] = int_value(event_field(b, i, EV_ID));
    kw[static_cast<size_t>(i)] = int_value(event_field(b, i, EV_K_ID));
    dm1[static_cast<size_t>(i)] =
        static_cast<long long>(int_value(event_field(b, i, EV_FMI))) * 16777216 + int_value(event_field(b, i, EV_SPN));
  }
  // The pairwise scan stops at the first event that has a duplicate; since
  // events are checked in order, that event is found once, up front, and the
  // refusal comes when the table reaches it.
  const duplicate id_dup = first_duplicate(id, id.size());
  write_id_table(b, "EventMgrID", id, [&](size_t i) {
    // The range test comes before the duplicate test, so an event with ID 5 that is also repeated
    // is refused for its range. An ID of 0 passes both tests.
    if (id[i] >= 1 && id[i] <= 12) {
      id_error_head(b);
      con("        Each ID must be unique and set to 0 or > 12.\n");
      con("        ID values between 1 and 12 are not allowed.\n");
      con("        ID is set to  %lld.\n\n\n\n\n", id[i]);
      coder_exit(2);
    }
    // Only the lowest-index event of the first repeated ID triggers this refusal; its partner's
    // number comes from other.
    if (static_cast<int>(i) == id_dup.tested) {
      id_error_head(b);
      con("        Each ID must be unique, RPT%d and RPT%d are the same.\n\n\n\n\n", id_dup.other + 1, id_dup.tested + 1);
      coder_exit(2);
    }
  });
  // K_ID has no range rule. Zero may appear any number of times, because first_duplicate never
  // tests a zero.
  const duplicate kw_dup = first_duplicate(kw, kw.size());
  write_id_table(b, "EventMgrKwID", kw, [&](size_t i) {
    if (static_cast<int>(i) == kw_dup.tested) {
      id_error_head(b);
      con("        Each K_ID must be unique or 0, RPT%d and RPT%d are the same.\n\n\n\n\n", kw_dup.other + 1,
          kw_dup.tested + 1);
      coder_exit(2);
    }
  });
  // A pair counts as zero only when the sum is zero. FMI 0 with SPN 7 is a real value and must be
  // unique.
  const duplicate dm1_dup = first_duplicate(dm1, dm1.size());
  write_id_table(b, "EventMgrDM1ID", dm1, [&](size_t i) {
    if (static_cast<int>(i) == dm1_dup.tested) {
      id_error_head(b);
      con("        Each (FMI_ID,SPN_ID) combo must be unique or 0,\n");
      con("        RPT%d and RPT%d are the same.\n\n\n\n\n", dm1_dup.other + 1, dm1_dup.tested + 1);
      coder_exit(2);
    }
  });
}

// The rate-group code: latching of the inputs, the reset commands and the
// group outputs, once the stored events have been loaded.
void write_rate_group_code(ust_block* b, const event_mgr_sizes& n) {
  out_file& f = *f_code;
  const char* c = b->cname.c_str();
  const std::string when = event_time(b);
  // In simulation the processing function is called here on each pass, ahead of the latching.
  if (simulate_mode) f.print("   EventMgrProcessEvents%s();\n", c);
  f.print("if (%s)\n", text(b, "INITDONE"));
  f.print("{\n");
  f.print(" for (ti1=0;ti1<%d;ti1++) \n", n.events);
  f.print("   {\n");
  // An input is latched only once processing has caught up, that is, when temp_ equals latchtemp_.
  // While they differ, EventMgrProcessEvents logs the event, so each latched change waits to be
  // logged before the next one is taken. While replaced_ is set, nothing is latched until the
  // input drops to FALSE, which clears replaced_. An event whose over is TRUE keeps its latched
  // value.
  f.print("   if (InStat%s[ti1].temp_ == InStat%s[ti1].latchtemp_)\n", c, c);
  f.print("      {\n");
  f.print("      if (InStat%s[ti1].replaced_ == TRUE)\n", c);
  f.print("         {\n");
  f.print("         if (*Eventrpt%s[ti1].in_ == FALSE)\n", c);
  f.print("            InStat%s[ti1].replaced_ = FALSE;\n", c);
  f.print("         }\n");
  f.print("      else if (*Eventrpt%s[ti1].over_ == FALSE)\n", c);
  f.print("         InStat%s[ti1].latchtemp_ = *Eventrpt%s[ti1].in_;\n", c, c);
  f.print("      }\n");
  f.print("   }\n");

  // ti1 is reused as a bit set of this pass's reset requests: 1 RST, 2 RST_ALL, 4 RST_PEND, 16
  // CLEAR, 32 DM_11, 64 DM_3. An input sets its bit only while its RstAck copy from the last pass
  // is FALSE, so a held input makes one request, on its rising edge. The DM requests are one-shot
  // flags, cleared as soon as they are taken.
  f.print("   ti1 = 0;\n");
  static const struct {
    const char* input;
    const char* ack;
    int bit;
  } edges[] = {{"RST", "Rst", 1}, {"RST_ALL", "Rst_all", 2}, {"RST_PEND", "Rst_pend", 4}, {"CLEAR", "Clear", 16}};
  for (const auto& e : edges) {
    f.print("   if ((%s) && (!%sRstAck.%s))\n", text(b, e.input), c, e.ack);
    f.print("      ti1 |= %d;\n", e.bit);
  }
  static const struct {
    const char* request;
    int bit;
  } dm[] = {{"DM_11", 32}, {"DM_3", 64}};
  for (const auto& d : dm) {
    f.print("   if (%sDMReset.%s)\n", c, d.request);
    f.print("   {\n");
    f.print("      ti1 |= %d;\n", d.bit);
    f.print("      %sDMReset.%s =0;\n", c, d.request);
    f.print("   }\n");
  }

  // EventResetManager gets FLT_RST, PEND_RST and PROT_RST by address below. Because they are
  // tested before that call, flags set on one pass bump STATE_CNT and are cleared on the next
  // pass. A STATE_CNT change is what makes the processing function save the memory to EE.
  const char* flt = text(b, "FLT_RST");
  const char* pend = text(b, "PEND_RST");
  const char* prot = text(b, "PROT_RST");
  f.print("  if( %s || %s || %s)\n", flt, pend, prot);
  f.print("     ++%s;\n", text(b, "STATE_CNT"));
  f.print("  %s = FALSE;\n", flt);
  f.print("  %s = FALSE;\n", pend);
  f.print("  %s = FALSE;\n", prot);
  // This if governs only the EventResetManager call. The acknowledgement copies after it run on
  // every pass whatever their indent, which keeps each RstAck tracking its input for the edge
  // tests above.
  f.print("   if (ti1 != 0)\n");
  f.print(
      "      EventResetManager(EventMgrMem%s,InStat%s,%d, ti1, %sRstAck, %s, %s, &%s, &%s, &%s,EventMgrID%s,%s,"
      "Eventrpt%s);\n",
      c, c, n.memory, c, text(b, "RST_NUM"), text(b, "CLEAR_NUM"), flt, pend, prot, c, when.c_str(), c);

  f.print("      %sRstAck.Rst = %s;\n", c, text(b, "RST"));
  f.print("      %sRstAck.Rst_all = %s;\n", c, text(b, "RST_ALL"));
  f.print("      %sRstAck.Rst_pend = %s;\n", c, text(b, "RST_PEND"));
  // CLEAR and its ack are both zeroed, so each write of CLEAR makes one clear request.
  f.print("      %sRstAck.Clear = %s =0;\n", c, text(b, "CLEAR"));

  // The processing function passes LOG_FLT by address to EventMgrLogFaultRam. A TRUE LOG_FLT with
  // its ack FALSE sets the ack; the next pass takes the else branch and zeroes both, so a TRUE
  // lasts one pass.
  const char* log = text(b, "LOG_FLT");
  f.print("      if ((%s == TRUE) && (%sRstAck.LogFlt == FALSE))\n", log, c);
  f.print("          %sRstAck.LogFlt = TRUE;\n", c);
  f.print("      else\n");
  f.print("          %s = %sRstAck.LogFlt = FALSE;\n", log, c);
  // The pointer tables are passed logged first, then current. The counts follow the memory size,
  // with RPTgc first and RPTgl second, each nsub()/2 as in write_group_outputs.
  f.print("   EventProcessGroupOutputs(EventMgrMem%s, EventMgrLogGrpOuts%s,EventMgrCurrGrpOuts%s, Eventrpt%s, %d, %d, "
          "%d);\n",
          c, c, c, c, n.memory, diag_group(b, "RPTgc").nsub() / 2, diag_group(b, "RPTgl").nsub() / 2);
  f.print("}\n");
}

// EventMgrProcessEvents<ev>() and the block's piece of UpdateEventEE().
void write_processing(ust_block* b, const event_mgr_sizes& n) {
  const char* c = b->cname.c_str();
  const char* init = text(b, "INITDONE");
  const char* state = text(b, "STATE_CNT");
  const std::string when = event_time(b);
  // Declared in the header as well, since both simulation's rate-group code and the call line from
  // gen_event_mgr_process_call invoke it.
  f_hdr.print("extern void EventMgrProcessEvents%s();\n", c);
  out_file& f = f_vlsp;
  f.print("void EventMgrProcessEvents%s()\n", c);
  f.print("{\n");
  f.print("    int ti1 = 0;\n");
  f.print("    VLBOOLEAN tb1 = FALSE;\n");
  f.print("    PSW ps;\n");
  f.print("\n");
  // InitEventMgrBlock receives INITDONE and STATE_CNT by address. Nothing else in the function
  // runs while INITDONE is FALSE, and a busy EE also skips the rest of the pass.
  f.print("    if (%s == FALSE)\n", init);
  f.print("       InitEventMgrBlock(EventMgrEEMem%s, EventMgrMem%s,InStat%s,%d, &%s, &%s, &EventEELoc%s);\n", c, c, c,
          n.memory, init, state, c);
  f.print("    if ((%s)&&(_SYS_INFO_EE_BUSY==FALSE))\n", init);
  f.print("    {\n");
  f.print("       for (ti1=0; ti1<%d; ti1++)\n", n.events);
  f.print("       {\n");
  // Each event whose latch has moved away from temp_ is logged, passing its number counted from 1
  // (ti1+1).
  f.print("          if (InStat%s[ti1].temp_ != InStat%s[ti1].latchtemp_)\n", c, c);
  f.print("          {\n");
  f.print("             EventMgrLogFaultRam(EventMgrMem%s, ti1+1, %s, %s, %s, %d,Eventrpt%s,InStat%s,&%s, &%s);\n", c,
          text(b, "T_VAL"), when.c_str(), text(b, "E_VAL"), n.memory, c, c, state, text(b, "LOG_FLT"));
  f.print("          }\n");
  // Each edge of an event's over input bumps STATE_CNT once, with overtemp_ holding the last value
  // seen, so override changes also reach EE.
  f.print("          if ((*Eventrpt%s[ti1].over_ == TRUE) && (InStat%s[ti1].overtemp_ == FALSE))\n", c, c);
  f.print("          {\n");
  f.print("             ++%s;\n", state);
  f.print("             InStat%s[ti1].overtemp_ = TRUE;\n", c);
  f.print("          }\n");
  f.print("          else if ((*Eventrpt%s[ti1].over_ == FALSE) && (InStat%s[ti1].overtemp_ == TRUE))\n", c, c);
  f.print("          {\n");
  f.print("             ++%s;\n", state);
  f.print("             InStat%s[ti1].overtemp_ = FALSE;\n", c);
  f.print("          }\n");
  f.print("       }\n");
  // EventLoopStart keeps the returned value and feeds it back in as LoopStart on the next call.
  f.print(
      "       EventLoopStart%s = EventMgrUpdateFaultRam(EventMgrMem%s,InStat%s, %s, %s, %s, %d,&%s,EventLoopStart%s,"
      "Eventrpt%s, %s, %s);\n",
      c, c, c, text(b, "T_VAL"), when.c_str(), text(b, "E_VAL"), n.memory, state, c, c, text(b, "MIL_TIME"),
      text(b, "MIL_CNTDWN"));
  f.print("/* Generated by %s, Line %i*/\n", "blk_eventMgr", 639);
  // STATE_CNT is compared and copied with interrupts off because the rate-group code can bump it.
  // restore comes before UpdateEventMgrBlock, so the EE write runs with interrupts back on.
  // Without GlobalSerialEEEnable the change is still recorded but not saved.
  f.print("       disable(&ps);\n");
  f.print("       if (%s != EventGlobalState%s)\n", state, c);
  f.print("       {\n");
  f.print("          EventGlobalState%s = %s;\n", c, state);
  f.print("          restore(ps);\n");
  f.print("          if (GlobalSerialEEEnable == TRUE)\n");
  f.print("             UpdateEventMgrBlock(EventMgrEEMem%s, EventMgrMem%s, %d, &EventEELoc%s, InStat%s);\n", c, c,
          n.memory, c, c);
  f.print("       }\n");
  f.print("       else\n");
  f.print("          restore(ps);\n");
  f.print("       EventProcessDerateStatus(EventMgrMem%s,Eventrpt%s,%d, %s, &%s);\n", c, c, n.memory,
          text(b, "DERATE_HRS"), text(b, "DERATED"));
  f.print("       tb1 = FALSE;\n");
  // MIL_STAT is TRUE when any slot with a non-zero inputNum has its mil flag set. Slots still at
  // the inputNum 0 that f_init gives them do not count.
  f.print("       for (ti1=0; ti1<%d; ti1++)\n", n.memory);
  f.print("          if ((EventMgrMem%s[ti1].status.mil == TRUE)&&(EventMgrMem%s[ti1].inputNum!=0))\n", c, c);
  f.print("             tb1 = TRUE;\n");
  f.print("       %s = tb1;\n", text(b, "MIL_STAT"));
  f.print("    }\n");
  f.print("}\n\n");

  // The INITDONE test keeps UpdateEventEE from writing the EE copy before InitEventMgrBlock has
  // run.
  f_UpdateEventEE.print("      if (%s == TRUE)//do not save until init is done\n", init);
  f_UpdateEventEE.print("      {\n");
  f_UpdateEventEE.print("         UpdateEventMgrBlock(EventMgrEEMem%s, EventMgrMem%s, %d, &EventEELoc%s, InStat%s);\n",
                        c, c, n.memory, c, c);
  f_UpdateEventEE.print("      }\n");
}

}  // namespace

// Throws std::runtime_error naming the block and the field when find_block_field returns null.
// Every field lookup in these generators goes through here.
ust_fld& diag_field(ust_block* b, const char* name) {
  ust_fld* f = find_block_field(b, name);
  if (!f) throw std::runtime_error(b->name + " has no field " + name);
  return *f;
}

// Returns the first field with that name whose template kind is 1. A plain field of the same name
// is passed over, and a missing group throws.
ust_fld& diag_group(ust_block* b, const char* name) {
  for (ust_fld& f : b->flds)
    if (f.tpl && f.tpl->kind == 1 && f.name == name) return f;
  throw std::runtime_error(b->name + " has no repeat group " + name);
}

// RPTin is one flat list of sub-fields, fields_per_event per event, so field w of event e sits at
// e*fields_per_event + w. at() throws std::out_of_range past the end.
ust_fld& event_field(ust_block* b, int event, int which) {
  return diag_group(b, "RPTin").sub.at(static_cast<size_t>(event * fields_per_event + which));
}

// Integer division counts whole events only and drops a partial tail. memory is capped at events:
// MAX_EVENTS 50 with 20 events gives 20 slots, and MAX_EVENTS 8 gives 8.
event_mgr_sizes event_mgr_size(ust_block* em) {
  event_mgr_sizes n;
  n.events = diag_group(em, "RPTin").nsub() / fields_per_event;
  n.memory = std::min(int_value(field(em, "MAX_EVENTS")), n.events);
  return n;
}

// Blocks are accepted only on pf_zeph. On any other platform the message names the type and the
// block, and generation ends with code 2.
void event_platform_check(const char* type, const ust_block* b) {
  if (pf_zeph) return;
  con("\n\n\n\n");
  con("Error:  %s block -%s- is not supported in this platform.", type, b->name.c_str());
  con("\n\n\n\n");
  coder_exit(2);
}

// Stores each number as a short in HMI_VAL's nconsumers. reset_event_mgr_state restarts the count
// at 0.
void number_event_mgr(const std::string&, ust_block* b, void*) {
  field(b, "HMI_VAL").nconsumers = static_cast<short>(next_number++);
}

// The order of steps matters: numbering and prototypes once per run, then the per-block globals,
// then the constants before the rows that take their address. After those come the EE copy and
// working memory sized by memory, InStat sized by events, and the group and identifier tables. The
// rate-group and processing code come last. write_id_tables can end the run part way.
void gen_event_mgr(ust_block* b) {
  event_platform_check("EVENT_MGR", b);
  const event_mgr_sizes n = event_mgr_size(b);
  const char* c = b->cname.c_str();
  if (!numbered) {
    numbered = true;
    // Every EVENT_MGR is numbered when the first one is generated, so the numbers do not depend on
    // which block comes first.
    for_each_block_of_type(block_tree, "EVENT_MGR", number_event_mgr, nullptr);
    write_prototypes();
  }

  f_hdr.print("extern int EventEELoc%s;\n", c);
  f_ram.print("int EventEELoc%s = 0;\n", c);
  f_hdr.print("extern int EventLoopStart%s;\n", c);
  f_ram.print("int EventLoopStart%s = 0;\n", c);
  f_hdr.print("extern int EventGlobalState%s;\n", c);
  f_ram.print("int EventGlobalState%s = 0;\n", c);
  f_hdr.print("extern uint8 EventProcessCase%s;\n", c);
  f_ram.print("uint8 EventProcessCase%s = 0;\n", c);
  f_hdr.print("extern struct EM_DM_rst %sDMReset;\n", c);
  f_ram.print("struct EM_DM_rst %sDMReset;\n", c);

  // All blocks' rows share EM_False, EM_True and EM_zero, so they are written once per run.
  if (!constants_written) {
    constants_written = true;
    f_ram.print("const VLBOOLEAN EM_False = FALSE; //const false for event manager inputs\n");
    f_ram.print("const VLBOOLEAN EM_True = TRUE; //const false for event manager inputs\n");
    f_ram.print("const int EM_zero = 0;\n");
  }
  write_constants(b, n.events);

  f_hdr.print("extern const struct EventMgrrpt Eventrpt%s[]; \n", c);
  // On the target the EE copy goes into the eeSection section; in simulation it is an ordinary
  // array.
  if (simulate_mode) {
    f_ram.print("struct EventMgr EventMgrEEMem%s[%d];\n", c, n.memory);
    f_hdr.print("extern struct EventMgr EventMgrEEMem%s[];\n", c);
  } else {
    f_ram.print("struct EventMgr EventMgrEEMem%s[%d]  __attribute__ ((section (\"eeSection\")));\n", c, n.memory);
    f_hdr.print("extern  struct EventMgr EventMgrEEMem%s[]  __attribute__ ((section (\"eeSection\")));\n", c);
  }
  write_event_rows(b, n.events);

  f_hdr.print("extern short EventMgrShelf%s;\n", c);
  f_ram.print("short EventMgrShelf%s;\n", c);
  f_hdr.print("extern struct EventMgr EventMgrMem%s[];\n", c);
  f_ram.print("struct EventMgr EventMgrMem%s[%d];\n", c, n.memory);
  f_ram.print("struct Eventrst_ack %sRstAck;\n", c);
  f_init.print("   %sRstAck.Rst = 0;\n", c);
  f_init.print("   %sRstAck.Rst_all = 0;\n", c);
  f_init.print("   %sRstAck.Rst_pend = 0;\n", c);
  f_init.print("   %sRstAck.Clear = 0;\n", c);
  f_init.print("   %sDMReset.DM_3 =0;\n", c);
  f_init.print("   %sDMReset.DM_11 =0;\n", c);
  f_hdr.print("extern struct Eventrst_ack %sRstAck;\n", c);

  f_ram.print("struct EventrptStat InStat%s[%d];\n", c, n.events);
  f_hdr.print("extern struct EventrptStat  InStat%s[];\n", c);
  // Memory slots (count memory) and input states (count events) are reset in separate loops,
  // because InStat has one entry per event while the memory may be smaller.
  f_init.print("   for(ti1=0; ti1<%d; ti1++)\n", n.memory);
  f_init.print("      EventMgrMem%s[ti1].inputNum = 0;\n", c);
  f_init.print("   for(ti1=0; ti1<%d; ti1++)\n", n.events);
  f_init.print("    {\n");
  for (const char* m : {"temp_", "overtemp_", "latchtemp_", "replaced_"})
    f_init.print("      InStat%s[ti1].%s = FALSE;\n", c, m);
  f_init.print("    }\n");

  write_group_outputs(b, "EventMgrCurrGrpOuts", "RPTgc", 1);
  f_hdr.print("extern const VLBOOLEAN *EventMgrCurrGrpOuts%s[];\n", c);
  write_group_outputs(b, "EventMgrLogGrpOuts", "RPTgl", 1);
  f_hdr.print("extern const VLBOOLEAN *EventMgrLogGrpOuts%s[];\n", c);

  // Can end the run through coder_exit, refusing an out-of-range or repeated identifier.
  write_id_tables(b, n.events);
  f_hdr.print("extern const int EventMgrID%s[];\n", c);
  f_hdr.print("extern const int EventMgrKwID%s[];\n", c);
  f_hdr.print("extern const int EventMgrDM1ID%s[];\n", c);

  // In simulation MirTosTOD is the event time for an unlinked REAL_TIME, and one copy serves all
  // blocks.
  if (simulate_mode && !tod_written) {
    tod_written = true;
    f_ram.print("const struct time_event MirTosTOD = {0,0};\n");
    f_hdr.print("extern const struct time_event MirTosTOD;\n");
  }

  write_rate_group_code(b, n);
  write_processing(b, n);
}

// arg must point to the caller's out_file. The call written here matches the one
// EventMgrProcessEvents makes while INITDONE is FALSE.
void gen_event_mgr_init_call(const std::string&, ust_block* b, void* arg) {
  out_file& f = *static_cast<out_file*>(arg);
  const char* c = b->cname.c_str();
  f.print("   InitEventMgrBlock(EventMgrEEMem%s, EventMgrMem%s,InStat%s,%d, &%s, &%s, &EventEELoc%s);\n", c, c, c,
          event_mgr_size(b).memory, text(b, "INITDONE"), text(b, "STATE_CNT"), c);
}

// Writes one call line per block into f_vlsp, the file that holds the processing functions.
void gen_event_mgr_process_call(const std::string&, ust_block* b, void*) {
  f_vlsp.print("      EventMgrProcessEvents%s();\n", b->cname.c_str());
}

// Clears the once-per-run flags and the numbering, so the next run writes the prototypes, the
// shared constants and MirTosTOD again.
void reset_event_mgr_state() {
  numbered = constants_written = tod_written = false;
  next_number = 0;
  // The J1939 diagnostic messages report on the event managers: their
  // run-wide state goes with them.
  reset_dm25_state();
}
