// LATCH_AE: up to 9999 boolean events latched with their time and order of
// arrival, with first-alarm, horn, acknowledge and reset handling, and a
// table of event descriptions for the service tools.
#include "blocks/latch_ae.h"

#include <string>

#include "blocks/generators.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "service/latch_ae_events.h"

// Run-wide counter behind the block numbers. The number is the suffix of each block's
// bEventStatusChanged flag, so two blocks coded in one run never share a flag unless
// reset_latch_ae_numbers runs between them.
int last_latch_ae_number = 0;

// Pre-increments, so the first call after a reset stores 1 in the block and later calls store 2, 3
// and so on.
void next_latch_ae_number(ust_block* b) { b->latch_ae_num() = ++last_latch_ae_number; }
int latch_ae_number(ust_block* b) { return b->latch_ae_num(); }
void reset_latch_ae_numbers() { last_latch_ae_number = 0; }

namespace {

// Field slots of the block, counted from 1 as fld expects: B_ENABLE is 1 and RPT, the repeat group
// of events, is 25. Inserting or moving a name shifts every later slot, and the generator then
// reads the wrong field.
enum {
  B_ENABLE = 1, REAL_TIME, RST, OVRD, ACKN, FA_RST, AE_ENABLE, RD_SEC, LOG_FILE, BASE_SEV, COM_SEP, LATCH_AE,
  LOGICAL_OR, HORN, FIRST_ALM, LAST_ALRM, LAST_FA, RST_EDGE, ACKN_EDGE, RST_TIME, ACKN_TIME, LATCH_R_TM, STATE_CNT,
  T_TIME, RPT
};
// Offsets of one event's fields inside the RPT group, counted from 0. Field f of event k is
// sub-field k * latch_ae_event_fields + f.
enum { IN_ = 0, TM_IN_, SEL_, COM_1_, COM_2_, SEV_, ALM_NO_, EV_TM_, IN_ALRM_, IN_T_ };

// Decides whether an optional input's code is emitted at all. A linked input can change at run
// time and a constant true always acts. A constant false leaves that whole section out of the
// generated code.
bool linked_or_true(const ust_fld& f) { return f.linked() || is_true_text(f.value); }

// Emits the reset section. nIndex holds the latched events in order of arrival as 1-based row
// numbers, 0 for an empty slot, with LAST_ALRM entries in use. While RST is on, each entry whose
// input has dropped is unlatched and zeroed, and every entry is when OVRD is on; ti2 counts them.
// The list is then packed and renumbered, and when nothing stays latched LATCH_AE and HORN drop.
void reset_code(ust_block* b, int n) {
  const char* cn = b->cname.c_str();
  const bool clock = fld(b, REAL_TIME).linked();
  out_file& c = *f_code;
  c.print("{\n");
  c.print("   struct latchAE *tPtr;\n\n");
  // ti2 must start at zero every cycle because the packing test below runs whether or not RST is
  // on.
  c.print("   ti2=0;\n");
  // With a linked clock, RST_EDGE lets RST_TIME and the status flag change only on the first cycle
  // RST is seen on, not on every cycle it stays on.
  if (clock) {
    c.print("   if (%s == FALSE) //RST\n", val(b, RST));
    c.print("   {\n");
    c.print("      %s = FALSE;//RST_EDGE\n", val(b, RST_EDGE));
    c.print("   }\n");
    c.print("   else if (%s==FALSE)//RST_EDGE\n", val(b, RST_EDGE));
    c.print("   {\n");
    c.print("      %s = TRUE;//RST_EDGE\n", val(b, RST_EDGE));
    c.print("      %s = %s;//RST_TIME = REAL_TIME\n", val(b, RST_TIME), val(b, REAL_TIME));
    c.print("      bEventStatusChanged%d = TRUE;\n", n);
    c.print("   }\n\n");
  }
  c.print("   if (%s != FALSE)//RST\n", val(b, RST));
  c.print("   {\n");
  c.print("      for (ti1=0; ti1<%s; ti1++)\n", val(b, LAST_ALRM));
  c.print("      {\n");
  c.print("         if (%s_nIndex[ti1] > 0)\n", cn);
  c.print("         {\n");
  // The minus one turns the 1-based row number in nIndex into an index into the description table.
  c.print("            tPtr = &(%s_lPtr[%s_nIndex[ti1]-1]);\n", cn, cn);
  c.print("            if (((*tPtr->in) == FALSE) || (%s == TRUE)) //alarm is gone or override is on\n", val(b, OVRD));
  c.print("            {\n");
  c.print("               ti2++;\n");
  c.print("               %s_nIndex[ti1]=0;\n", cn);
  c.print("               *(tPtr->inAlarm)          = FALSE;\n");
  c.print("               *(tPtr->selOutput)        = FALSE;\n");
  c.print("               *(tPtr->alarmNum)         = 0;\n");
  c.print("               (*(tPtr->alarmTime)).sec  = 0;\n");
  c.print("               (*(tPtr->alarmTime)).Usec = 0;\n");
  c.print("            }\n");
  c.print("         }\n");
  c.print("      }\n");
  // Reads the first list slot before the packing below, so it is 0 when the oldest entry was just
  // cleared.
  c.print("      %s = %s_nIndex[0];\n", val(b, FIRST_ALM), cn);
  c.print("   }\n");
  c.print("   if (ti2 > 0)  //has any alarms been cleared?\n");
  c.print("   {\n");
  c.print("      ti3=0;\n");
  // Packing: ti1 walks the slots to fill, ti4 runs ahead to find the next used entry, and ti3
  // renumbers the survivors 1, 2 and so on. For nIndex {3,0,5} with LAST_ALRM 3, slot 0 keeps 3
  // (alarm number 1). Slot 1 takes 5 from slot 2, which is zeroed (alarm number 2). Slot 2 then
  // finds ti4 at the limit and stops, and LAST_ALRM becomes 2.
  c.print("      for (ti1=0,ti4=1; ti4<=%s; ti1++,ti4++)\n", val(b, LAST_ALRM));
  c.print("      {\n");
  c.print("         while(%s_nIndex[ti1] == 0)\n", cn);
  c.print("         {\n");
  c.print("            if (ti4 >= %s)\n", val(b, LAST_ALRM));
  c.print("              break;\n");
  c.print("            %s_nIndex[ti1] = %s_nIndex[ti4];\n", cn, cn);
  c.print("            if (%s_nIndex[ti4] != 0)\n", cn);
  c.print("               %s_nIndex[ti4] = 0;\n", cn);
  c.print("            else\n");
  c.print("               ti4++;\n");
  c.print("         }\n");
  c.print("         if (%s_nIndex[ti1] != 0)\n", cn);
  c.print("         {\n");
  c.print("            ti3++;\n");
  c.print("            tPtr = &(%s_lPtr[%s_nIndex[ti1]-1]);\n", cn, cn);
  c.print("            *(tPtr->alarmNum) = ti3;\n");
  c.print("         }\n");
  c.print("      }\n");
  c.print("      %s = ti3;\n", val(b, LAST_ALRM));
  c.print("      if (ti3 == 0)\n");
  c.print("      {\n");
  c.print("         %s = FALSE;\n", val(b, LATCH_AE));
  c.print("         %s = FALSE;\n", val(b, HORN));
  if (clock) {
    c.print("         %s.sec = %s.sec;//LATCH_R_TM = REAL_TIME\n", val(b, LATCH_R_TM), val(b, REAL_TIME));
    c.print("         %s.Usec = %s.Usec + 1;//LATCH_R_TM = REAL_TIME\n", val(b, LATCH_R_TM), val(b, REAL_TIME));
    c.print("         bEventStatusChanged%d = TRUE;\n", n);
  }
  c.print("      }\n");
  c.print("   }\n");
  c.print("}\n\n");
}

// Emits the acknowledge section. While ACKN is on, HORN is forced off every cycle. ACKN_EDGE makes
// ACKN_TIME and the status flag change only on the first cycle of each press, and ACKN going off
// re-arms it.
void acknowledge_code(ust_block* b, int n) {
  out_file& c = *f_code;
  c.print("if (%s)\n", val(b, ACKN));
  c.print("   {\n");
  c.print("   %s = FALSE;\n", val(b, HORN));
  c.print("   if (!%s)//ACKN_EDGE\n", val(b, ACKN_EDGE));
  c.print("      {\n");
  c.print("      %s = TRUE;//ACKN_EDGE\n", val(b, ACKN_EDGE));
  if (fld(b, REAL_TIME).linked()) {
    c.print("      %s = %s;//ACKN_TIME = REAL_TIME\n", val(b, ACKN_TIME), val(b, REAL_TIME));
    c.print("      bEventStatusChanged%d = TRUE;\n", n);
  }
  c.print("      }\n");
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  c.print("   %s = FALSE;//ACKN_EDGE\n", val(b, ACKN_EDGE));
  c.print("   }\n\n");
}

// One row of the description table per event.
void description_table(ust_block* b, int events) {
  const char* cn = b->cname.c_str();
  ust_fld& group = fld(b, RPT);
  // Opens the table of event rows in the RAM file. Its closing brace is printed by gen_latch_ae
  // after latching_code, so nothing else may go to f_ram between this call and that one.
  f_hdr.print("extern struct latchAE %s_lPtr[];\n", cn);
  f_ram.print("struct latchAE %s_lPtr[] = \n", cn);
  f_ram.print("   {\n");
  f_ram.print("//    IN,       IN_ALRM,     SEL,        ALM_NO,    TIME,       RPT_TIME,    MESSAGE\n");
  // T_TIME starts at zero; it is the time source used when neither the event nor the block has a
  // linked time.
  f_init.print("   %s.sec = %s.Usec = 0;\n", val(b, T_TIME), val(b, T_TIME));
  for (int k = 0; k < events; ++k) {
    // Indexes with at(), so an RPT group with fewer than events * latch_ae_event_fields sub-fields
    // throws std::out_of_range instead of reading past its end.
    auto ev = [&](int f) -> ust_fld& { return group.sub.at(static_cast<size_t>(k * latch_ae_event_fields + f)); };
    // The time stamped on a latch is the event's own TM_IN when linked, else the block's REAL_TIME
    // when linked, else T_TIME.
    const char* time_source = ev(TM_IN_).linked()        ? ev(TM_IN_).value.c_str()
                              : fld(b, REAL_TIME).linked() ? val(b, REAL_TIME)
                                                           : val(b, T_TIME);
    // Only a linked event gets a description line for the service tools; an unlinked one gets an
    // empty message.
    if (ev(IN_).linked()) {
      std::string line = latch_ae_event_line(group.sub, k, b->flds, b);
      f_ram.print("   {&%s, &%s, &%s, &%s, &%s, &%s, \"%s\"},\n", ev(IN_).value.c_str(), ev(IN_ALRM_).value.c_str(),
                  ev(SEL_).value.c_str(), ev(ALM_NO_).value.c_str(), ev(EV_TM_).value.c_str(), time_source,
                  line.c_str());
    } else {
      // A constant input has no variable to point at. Its value is copied once at start-up into
      // the event's IN_T variable, and the row points at that instead.
      f_init.print("   %s = %s;\n", ev(IN_T_).value.c_str(), ev(IN_).value.c_str());
      f_ram.print("   {&%s, &%s, &%s, &%s, &%s, &%s, \"\"},\n", ev(IN_T_).value.c_str(), ev(IN_ALRM_).value.c_str(),
                  ev(SEL_).value.c_str(), ev(ALM_NO_).value.c_str(), ev(EV_TM_).value.c_str(), time_source);
    }
  }
}

// Emits the per-cycle scan of every row. An event whose input is on, that is not yet latched, and
// with OVRD off, latches: its flags, LATCH_AE and HORN go TRUE, it gets the next alarm number, and
// its time is copied from the row's time source. In every other case, a row whose selOutput is
// FALSE has its alarm number, flag and time zeroed. tb1 ORs all the inputs into LOGICAL_OR.
void latching_code(ust_block* b, int n, int events, bool keeps_list) {
  const char* cn = b->cname.c_str();
  out_file& c = *f_code;
  c.print("tb1=FALSE;\n");
  c.print("{\n");
  c.print("struct latchAE * dPtr = %s_lPtr;\n", cn);
  c.print("   for(ti1=0; ti1<%d; ti1++)\n", events);
  c.print("   {\n");
  c.print("      if ((*(dPtr->in) == TRUE) && (*(dPtr->inAlarm) == FALSE) && (%s == FALSE))\n", val(b, OVRD));
  c.print("      {\n");
  // An event becomes first alarm when nothing is latched, or when the first-alarm count was zeroed
  // by FA_RST. FIRST_ALM then holds its 1-based row number.
  c.print("         if (%s == 0 || %s == 0)\n", val(b, LAST_ALRM), val(b, LAST_FA));
  c.print("            %s = ti1+1;\n", val(b, FIRST_ALM));
  c.print("         *(dPtr->inAlarm) = *(dPtr->selOutput) = %s = %s = TRUE;\n", val(b, LATCH_AE), val(b, HORN));
  c.print("         {\n");
  c.print("            bEventStatusChanged%d = TRUE;\n", n);
  // The slot is written at the old LAST_ALRM before the increment below, so the list grows at its
  // end. With LAST_ALRM 2, row 5 latching writes nIndex[2] = 5, then LAST_ALRM and its alarm
  // number both become 3. Without the reset section, nIndex is never filled.
  if (keeps_list) c.print("            %s_nIndex[%s] = ti1+1;\n", cn, val(b, LAST_ALRM));
  // NewRedFlag counts new latches but stops at 2.
  c.print("            if (%sNewRedFlag <= 1)\n", cn);
  c.print("               %sNewRedFlag++;\n", cn);
  c.print("         }\n");
  c.print("         *(dPtr->alarmNum) = %s = ++%s;\n", val(b, LAST_FA), val(b, LAST_ALRM));
  c.print("         *(dPtr->alarmTime) = *(dPtr->useTime);\n");
  c.print("      }\n");
  c.print("      else\n");
  c.print("      {\n");
  c.print("         if (*(dPtr->selOutput) == FALSE)\n");
  c.print("         {\n");
  c.print("            *(dPtr->alarmNum)         = 0;\n");
  c.print("            *(dPtr->inAlarm)          = FALSE;\n");
  c.print("            (*(dPtr->alarmTime)).sec  = 0;\n");
  c.print("            (*(dPtr->alarmTime)).Usec = 0;\n");
  c.print("         }\n");
  c.print("      }\n");
  c.print("   if (*(dPtr->in) == TRUE)\n");
  c.print("      tb1=TRUE;\n");
  c.print("   dPtr++;\n");
  c.print("   }\n");
  c.print("}\n");
  c.print("%s = tb1;\n", val(b, LOGICAL_OR));
}

}  // namespace

void gen_latch_ae(ust_block* b) {
  // Outside simulation, a true AE_ENABLE stops the whole run with exit code 2 before any code of
  // the block is written.
  if (!simulate_mode && is_true_text(fld(b, AE_ENABLE).value)) {
    con("\n\n\n\n");
    con("Error:  OPC Alarms and Events functionality is not supported in this platform.\n"
        "        %s.AE_ENABLE must be set FALSE.\n",
        b->name.c_str());
    con("\n\n\n\n");
    coder_exit(2);
  }
  // A disabled block writes nothing and the numbering counter does not advance for it.
  if (!enable_open(b, fld(b, B_ENABLE))) return;
  next_latch_ae_number(b);
  const int n = latch_ae_number(b);
  const char* cn = b->cname.c_str();
  // The event count is the number of latch_ae_event_fields-sized instances in the RPT group.
  const int events = instances(fld(b, RPT), latch_ae_event_fields);

  f_hdr.print("extern VLBOOLEAN bEventStatusChanged%d;\n", n);
  f_ram.print("VLBOOLEAN bEventStatusChanged%d;\n", n);
  f_hdr.print("extern int %sNewRedFlag;\n", cn);
  f_ram.print("int %sNewRedFlag;\n", cn);
  // The change flag is cleared at the top of each cycle, so STATE_CNT below counts the cycles in
  // which at least one section set it.
  f_code->print("   bEventStatusChanged%d = FALSE;\n", n);

  if (!simulate_mode && is_true_text(fld(b, LOG_FILE).value)) {
    con("Error in block: %s.  LOG_FILE is not supported on platforms without file systems.\n", b->name.c_str());
    coder_exit(2);
  }

  // nIndex points two shorts into nIndexT, which holds events + 4 shorts. That leaves two spare
  // entries before slot 0 and two after the last event slot.
  f_hdr.print("extern short *%s_nIndex;\n", cn);
  f_ram.print("short  *%s_nIndex=&%s_nIndexT[2];\n", cn, cn);
  f_hdr.print("extern short %s_nIndexT[];\n", cn);
  // In simulation, the backing array goes into the .StateData segment and is zeroed by start-up
  // code.
  if (simulate_mode) f_rt_v.print("#pragma bss_seg(\".StateData\");\n");
  f_rt_v.print("short  %s_nIndexT[%d];\n", cn, events + 4);
  if (simulate_mode) {
    f_rt_v.print("#pragma bss_seg();\n");
    f_init.print("   zero_mem((char *)%s_nIndexT, sizeof(short)*%d);\n", cn, events + 4);
  }

  // The arrival list is kept only when RST can act; keeps_list also tells latching_code whether to
  // append to it.
  const bool keeps_list = linked_or_true(fld(b, RST));
  // Order matters. Reset, acknowledge and first-alarm reset run before the scan, so within one
  // cycle a reset clears old latches before new events latch.
  if (keeps_list) reset_code(b, n);
  if (linked_or_true(fld(b, ACKN))) acknowledge_code(b, n);
  // FA_RST zeroes LAST_FA and FIRST_ALM, which lets the next latching event become first alarm
  // even while others stay latched.
  if (linked_or_true(fld(b, FA_RST))) {
    f_code->print("if (%s)\n", val(b, FA_RST));
    f_code->print("   {\n");
    f_code->print("   %s = 0;\n", val(b, LAST_FA));
    f_code->print("   %s = 0;\n", val(b, FIRST_ALM));
    f_code->print("   }\n");
  }
  description_table(b, events);
  latching_code(b, n, events, keeps_list);
  f_ram.print("   };\n");

  f_code->print("\n");
  f_code->print("if (bEventStatusChanged%d)\n", n);
  f_code->print("   {\n");
  // STATE_CNT counts the cycles with a change. The second increment skips 0 when the counter
  // wraps, so a wrap lands on 1.
  f_code->print("   ++%s;//STATE_CNT\n", val(b, STATE_CNT));
  f_code->print("   if (%s==0)  ++%s;//STATE_CNT\n", val(b, STATE_CNT), val(b, STATE_CNT));
  f_code->print("   }\n");
  enable_close(fld(b, B_ENABLE));
}

// Registers the generator under its block type name.
void add_latch_ae_blocks(fb_table& t) { t["LATCH_AE"] = gen_latch_ae; }
