// The consumers of an event manager: EVENT_STAT counts the stored events of
// one kind, MIL drives the warning lamp (solid, blinking, or flashing the
// stored fault codes), and two service callbacks describe every event
// manager to the XCP service table.
#include <cstdint>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/util.h"
#include "diagnostics/diagnostics.h"

namespace {

// The first gen_event_stat sets this, so Event_Stat is written only once per run however many
// EVENT_STAT blocks there are; reset_event_consumer_state clears it for the next run.
bool event_stat_written = false;  // the Event_Stat function of the generated program

// The pointer points into the block's field record, so it stays valid only while that value is
// unchanged; diag_field ends the run as an internal error when the template lacks the field.
const char* text(ust_block* b, const char* name) { return diag_field(b, name).value.c_str(); }

// A block whose event manager cannot be found: the generated code would
// name tables that do not exist.
[[noreturn]] void manager_error(const std::string& message) {
  // The message is framed by four blank lines on each side, and the run then ends with exit code
  // 2.
  con("\n\n\n\n%s\n\n\n\n", message.c_str());
  coder_exit(2);
}

// Null is accepted, so a failed lookup or an unlinked input can be passed straight in; a block
// with no template never counts as an event manager.
bool is_event_mgr(const ust_block* b) { return b && b->tpl && b->type() == "EVENT_MGR"; }

// The event manager an EVENT_STAT block names.
ust_block* named_manager(ust_block* stat) {
  // For EVENT_STAT, EVENT_MGR is a name, not a link: its quotes are stripped and the block is
  // looked up in the whole tree.
  const std::string& named = diag_field(stat, "EVENT_MGR").value;
  ust_block* em = find_block(block_tree, strip_quotes(named));
  if (!is_event_mgr(em))
    manager_error("ERROR:  Block " + stat->name + ": EVENT_MGR names no EVENT_MGR block (\"" + strip_quotes(named) +
                  "\").\n");
  return em;
}

// The event manager that feeds a MIL block's EVENT_MGR input.
ust_block* feeding_manager(ust_block* mil) {
  const ust_fld& in = diag_field(mil, "EVENT_MGR");
  // For MIL, EVENT_MGR is an input, and the manager is the block that owns the output it is linked
  // to; an unlinked input gives null and so the error.
  ust_block* em = in.src ? in.src->blk : nullptr;
  if (!is_event_mgr(em))
    manager_error("ERROR:  Block " + mil->name + ": EVENT_MGR is not connected to an EVENT_MGR block.\n");
  return em;
}

// Event_Stat(): counts the slots of an event memory that meet the
// condition of a count type; -1 for a type it does not know.
void write_event_stat_function() {
  // One text serves both as the extern declaration in the header and as the head of the definition
  // in f_vlsp, so the two cannot disagree.
  const char* head =
      "void Event_Stat(struct EventMgr valPtr[],const struct EventMgrrpt EventTemp[], int NumEvents, int CountType, "
      "int *Count)";
  f_hdr.print("extern %s;\n", head);
  // Conditions on slot ti1; the event's row is read only for a used slot.
#define USED "(valPtr[ti1].inputNum != 0)"
#define ST(m) "valPtr[ti1].status." m
// inputNum counts events from 1 and 0 marks an empty slot, so a slot with inputNum 3 reads
// EventTemp[2]; each condition tests the slot before ROW, and the && or || short-circuit keeps an
// empty slot from reading EventTemp[-1].
#define ROW(m) "(*EventTemp[valPtr[ti1].inputNum-1]." m ")"
  // Each entry becomes one case of the generated switch; types 10 and 11 also count empty slots,
  // so they do not start with USED.
  static const struct {
    int type;
    const char* condition;
  } counts[] = {
      {1, USED},
      {2, USED " && (" ST("active") " || " ST("mil") ")"},
      {3, USED " && !" ST("active") " && !" ST("mil") " && " ST("logged")},
      {4, USED " && " ST("pending") " && " ROW("emiss_")},
      {5, USED " && " ST("mil")},
      {6, USED " && !" ST("mil") " && " ST("logged") " && " ROW("emiss_")},
      {7, USED " && " ST("pending")},
      {8, USED " && " ST("mil") " && " ROW("prot_")},
      {9, USED " && (" ROW("prot_") " || (" ROW("group_") " != 0) || " ST("pending") ")"},
      {10, "(valPtr[ti1].inputNum == 0) || (!" ROW("prot_") " && (" ROW("group_") " == 0) && !" ST("pending") ")"},
      {11, "(valPtr[ti1].inputNum == 0)"},
  };
#undef USED
#undef ST
#undef ROW
  out_file& f = f_vlsp;
  f.print("%s\n", head);
  f.print("{\n");
  f.print("   int ti1, ti2;\n");
  f.print("\n");
  f.print("   ti2 = 0;\n");
  f.print("   switch(CountType)\n");
  f.print("   {\n");
  for (const auto& k : counts) {
    f.print("      case %d:\n", k.type);
    f.print("         for (ti1=0; ti1<NumEvents; ti1++)\n");
    f.print("            if (%s)\n", k.condition);
    f.print("               ti2++;\n");
    f.print("         break;\n");
  }
  // A CountType outside 1 to 11 reports -1 through Count, which differs from a count of 0.
  f.print("      default:\n");
  f.print("         ti2 = -1;\n");
  f.print("         break;\n");
  f.print("   }\n");
  f.print("   *Count = ti2;\n");
  f.print("}\n\n");
}

}  // namespace

// The manager and platform checks run before the once-only guard, so every EVENT_STAT block is
// checked even though only the first one writes the function.
void gen_event_stat(ust_block* b) {
  named_manager(b);
  event_platform_check("EVENT_STAT", b);
  if (event_stat_written) return;
  event_stat_written = true;
  write_event_stat_function();
}

void gen_event_stat(const std::string&, ust_block* b, void*) { gen_event_stat(b); }

void gen_event_stat_call(const std::string&, ust_block* b, void*) {
  ust_block* em = named_manager(b);
  event_platform_check("EVENT_STAT", b);
  const char* e = em->cname.c_str();
  // The scan covers the manager's memory size M = min(MAX_EVENTS, E), not its event count: with 20
  // events and MAX_EVENTS 8 it scans 8 slots. COUNT is written after '&', so its text must name
  // storage.
  f_vlsp.print("      Event_Stat(EventMgrMem%s,Eventrpt%s, %d, %s, &%s);\n", e, e, event_mgr_size(em).memory,
               text(b, "COUNT_TYPE"), text(b, "COUNT"));
}

// The lamp logic is written into the block's own code each pass, with a MilSupport state record in
// RAM that the header declares extern; Flashing is read here but never set.
void gen_mil(ust_block* b) {
  event_platform_check("MIL", b);
  feeding_manager(b);
  const char* m = b->cname.c_str();
  f_ram.print("struct MilSupport %s_vars;\n", m);
  f_hdr.print("extern struct MilSupport %s_vars;\n", m);

  // Milliseconds per pass of the block's group, on whole-millisecond ticks.
  const int step = rate_group_table[b->rg].period * static_cast<int>(base_tick);
  const char* mode = text(b, "CUR_MODE");
  const char* elapsed = text(b, "TEMP_TIME");
  const char* lamp = text(b, "MIL");
  out_file& f = *f_code;
  // The order of the chain sets the priority: START_FL (mode 1) comes before BLINK_2 (2), BLINK_1
  // (3) and SOLID_ON (4), and only START_FL applies while the codes are flashing.
  f.print("   if (%s == TRUE)\n", text(b, "START_FL"));
  f.print("      %s = 1;\n", mode);
  static const struct {
    const char* on;
    const char* interval;
    int mode;
  } blinks[] = {{"BLINK_2", "BLINK_R_2", 2}, {"BLINK_1", "BLINK_R_1", 3}};
  for (const auto& k : blinks) {
    f.print("   else if ((%s == TRUE) && (%s_vars.Flashing == FALSE))\n", text(b, k.on), m);
    f.print("   {\n");
    f.print("      %s = %d;\n", mode, k.mode);
    // With a step of 10 and an interval of 25, the timer reaches 30 on the third pass, the lamp
    // toggles and the timer restarts at 0.
    f.print("      if((%s+=%d) > %s)\n", elapsed, step, text(b, k.interval));
    f.print("      {\n");
    f.print("         if (%s == TRUE)\n", lamp);
    f.print("            %s = FALSE;\n", lamp);
    f.print("         else\n");
    f.print("            %s = TRUE;\n", lamp);
    f.print("         %s = 0;\n", elapsed);
    f.print("      }\n");
    f.print("   }\n");
  }
  f.print("   else if ((%s == TRUE) && (%s_vars.Flashing == FALSE))\n", text(b, "SOLID_ON"), m);
  f.print("   {\n");
  f.print("      %s = 4;\n", mode);
  f.print("      %s = TRUE;\n", lamp);
  f.print("   }\n");
  // When nothing is requested and no flashing is under way, the mode and timer go to 0 and the
  // lamp goes off; while flashing, only the mode is zeroed, and the lamp is left alone.
  f.print("   else if (%s_vars.Flashing == FALSE)\n", m);
  f.print("   {\n");
  f.print("        %s = %s = 0;\n", mode, elapsed);
  f.print("      %s = FALSE;\n", lamp);
  f.print("   }\n");
  f.print("   else\n");
  f.print("      %s = 0;\n", mode);
}

// In simulate mode nothing is written. Otherwise mode 1 (from START_FL) or an ongoing flash runs
// FlashMilBlockOutput over the manager's M slots, and any other state zeroes Value and both fault
// counters.
void gen_mil_flash_call(const std::string&, ust_block* b, void*) {
  if (simulate_mode) return;
  ust_block* em = feeding_manager(b);
  event_platform_check("MIL", b);
  const char* m = b->cname.c_str();
  const char* e = em->cname.c_str();
  f_vlsp.print("      if ((%s == 1) || (%s_vars.Flashing == TRUE))  //Flash the codes stored in the LOG \n",
               text(b, "CUR_MODE"), m);
  f_vlsp.print("      {\n");
  // This declaration is printed once for each MIL block, and identical repeated extern
  // declarations are valid C.
  f_hdr.print(
      "extern void FlashMilBlockOutput(struct EventMgr Eptr[], VLBOOLEAN *Output, int *CurFlt, int *TotalFlts, int, "
      "const int Ptr[], struct MilSupport *,VLBOOLEAN Mode);\n");
  f_vlsp.print("         FlashMilBlockOutput(EventMgrMem%s, &%s, &%s, &%s, %d, EventMgrID%s, &%s_vars, %s);\n", e,
               text(b, "MIL"), text(b, "CUR_FLT"), text(b, "TOTAL_FLT"), event_mgr_size(em).memory, e, m,
               text(b, "FLASH_MODE"));
  f_vlsp.print("      }\n");
  f_vlsp.print("      else\n");
  f_vlsp.print("      {\n");
  f_vlsp.print("         %s_vars.Value = 0;\n", m);
  f_vlsp.print("         %s = %s = 0;\n", text(b, "CUR_FLT"), text(b, "TOTAL_FLT"));
  f_vlsp.print("      }\n");
}

void gen_event_mgr_xcp_info(const std::string&, ust_block* b, void*) {
  const char* e = b->cname.c_str();
  const ust_fld& clock = diag_field(b, "REAL_TIME");
  const ust_fld& derate = diag_field(b, "DERATE_HRS");
  out_file& f = f_ram;
  f.print("   XCP_EventMan_info_St %s_info =\n", e);
  f.print("   {\n");
  f.print("      0, /*index*/\n");
  f.print("      0, /*bytes*/\n");
  f.print("      0, /*pData*/\n");
  f.print("      (uint8 *) &EventMgrMem%s, /*pEventData*/\n", e);
  f.print("      (uint8 *) &Eventrpt%s, /*pEventRepeat*/\n", e);
  f.print("      (int *) &%s, /*pStateCount*/\n", text(b, "STATE_CNT"));
  f.print("      %d,  /*MaxEvents*/\n", event_mgr_size(b).memory);
  f.print("      %d,  /*HasRealTimeInfo*/\n", clock.linked() ? 1 : 0);
  // A linked derate uses the source's variable, a nonzero constant uses EMdh<name>, and zero uses
  // the shared EM_zero. The clock test below casts to int, so a constant 0.5 clock picks EM_zero,
  // while a 0.5 derate does not.
  if (derate.linked())
    f.print("      (float *)&%s, /*DerateHours*/\n", derate.value.c_str());
  else if (rc_value(derate.value) != 0)
    f.print("      (float *)&EMdh%s, /*DerateHours*/\n", e);
  else
    f.print("      (float *)&EM_zero, /*DerateHours*/\n");
  if (clock.linked())
    f.print("      (int *)&%s.sec, /*EMTime*/\n", clock.value.c_str());
  else if (static_cast<int>(rc_value(clock.value)) != 0)
    f.print("      (int *)&EMrt%s, /*EMTime*/\n", e);
  else
    f.print("      (int *)&EM_zero, /*EMTime*/\n");
  f.print("   };\n");
}

void gen_event_mgr_hmi_row(const std::string&, ust_block* b, void*) {
  const ust_fld& hmi = diag_field(b, "HMI_VAL");
  // Kind and bit position are narrowed to 16 bits, so larger values wrap. The row names
  // <name>_info, which gen_event_mgr_xcp_info writes, so both walks must cover the same managers.
  f_ram.print("   {%d ,%d ,&%s_info,GetEventMangerData,&%s,&%s},\n", static_cast<std::int16_t>(hmi.kind),
              static_cast<std::int16_t>(hmi.bitpos()), b->cname.c_str(), text(b, "CLEAR"), text(b, "CLEAR_NUM"));
}

// Without this, a second run in the same process would skip writing Event_Stat.
void reset_event_consumer_state() { event_stat_written = false; }
