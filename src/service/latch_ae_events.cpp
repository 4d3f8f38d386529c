/*
 * Builds the description and severity text of each LATCH_AE event and writes the generated C that
 * reports a block's active events. Each event owns 10 consecutive records in the block's repeat
 * group, so field f of event k sits at index k*10+f. Descriptions are checked as they are built,
 * and one over 80 characters ends the run with exit 2. write_latch_ae_sid_events adds the block's
 * event-status handles and checks every description. gen_latch_ae_access writes GetLatchAESize and
 * GetNextLatchAEInfo, walking the LATCH_AE blocks once for each function; only blocks with both
 * AE_ENABLE and B_ENABLE enabled get a case.
 */
#include "service/latch_ae_events.h"

#include <cctype>

#include "blocks/latch_ae.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/rc.h"
#include "core/sysinfo.h"
#include "core/userblock.h"
#include "core/util.h"
#include "service/handles.h"
#include "service/sid_file.h"
#include "service/sid_table.h"
#include "service/strings.h"

namespace {

// Positions of the records a description reads.
enum { EV_IN = 0, EV_COM_1 = 3, EV_COM_2 = 4, EV_SEV = 5 };
// Positions in the block's own field list, not in the repeat group.
enum { BLK_BASE_SEV = 10, BLK_COM_SEP = 11 };

// Example: event k=2, COM_1_ (3) reads record 23. at() throws std::out_of_range when the group is
// shorter than that.
const ust_fld& event_field(const std::vector<ust_fld>& rpt, int k, int f) {
  return rpt.at(static_cast<size_t>(k * latch_ae_event_fields + f));
}

// The reference name of an output: its block's name, a point, its name.
std::string output_reference(const ust_fld& out) {
  // A reference name is preferred; failing that, the owning block qualifies the name, and a bare
  // name is the last resort.
  if (out.has_refname()) return out.refname();
  if (out.blk) return out.blk->name + "." + out.name;
  return out.name;
}

}  // namespace

std::string latch_ae_event_text(const std::vector<ust_fld>& rpt, int k, const std::vector<ust_fld>& flds,
                                const ust_block* b) {
  const ust_fld& sep_fld = flds.at(BLK_COM_SEP);
  // When the separator was left at its default and a template exists, the template's default text
  // is used; otherwise the entered value is used. Both are unquoted.
  std::string sep = unquote(sep_fld.used_default && sep_fld.tpl ? sep_fld.tpl->dflt : sep_fld.value);
  std::string com1 = unquote(event_field(rpt, k, EV_COM_1).value);
  std::string com2 = unquote(event_field(rpt, k, EV_COM_2).value);
  std::string text;
  // Example: COM_1 "Pump", separator " - ", COM_2 "trip" gives "Pump - trip". With one comment
  // given, that comment stands alone.
  if (!com1.empty() && !com2.empty()) {
    text = com1 + sep + com2;
  } else if (!com1.empty() || !com2.empty()) {
    text = com1.empty() ? com2 : com1;
  } else {
    // With no comment, the event is named after its input: the connected source's reference passed
    // through resolve_userblock_name, else the input's reference name, else "<block>.<input>".
    const ust_fld& in = event_field(rpt, k, EV_IN);
    if (in.src)
      text = resolve_userblock_name(output_reference(*in.src));
    else if (in.has_refname())
      text = in.refname();
    else
      text = b->name + "." + in.name;
  }
  // Reached only when every source gave empty text. For k=2 this gives "No Message (SEL_3)".
  if (text.empty()) text = "No Message (SEL_" + std::to_string(k + 1) + ")";
  // A description of exactly 80 characters passes; 81 prints the error and exits with code 2.
  if (static_cast<int>(text.size()) > latch_ae_description_max) {
    con("\n\n\n\n");
    con("ERROR:  LATCH_AE Event descriptions may not exceed %d characters in length \n\n", latch_ae_description_max);
    con("        \"%s\"\n", text.c_str());
    con("        is too long (%d characters)\n", static_cast<int>(text.size()));
    con("\n\n\n\n");
    coder_exit(2);
  }
  return text;
}

std::string latch_ae_event_severity(const std::vector<ust_fld>& rpt, int k, const std::vector<ust_fld>& flds) {
  const std::string& sev = event_field(rpt, k, EV_SEV).value;
  const std::string& base = flds.at(BLK_BASE_SEV).value;
  // The check is on the text "0". Example: SEV_ "0" and BASE_SEV "300" give "300"; both "0" give
  // "500".
  return sev != "0" ? sev : base != "0" ? base : "500";
}

std::string latch_ae_event_line(const std::vector<ust_fld>& rpt, int k, const std::vector<ust_fld>& flds,
                                const ust_block* b) {
  std::string description = latch_ae_event_text(rpt, k, flds, b);
  // Example: block LA1, k=0 gives "LA1.SEL_1,Pump - trip,,300". The description is built first, so
  // an overlong one exits before any row is returned.
  return b->name + ".SEL_" + std::to_string(k + 1) + "," + description + ",," + latch_ae_event_severity(rpt, k, flds);
}

std::string latch_ae_block_line(const ust_block* b, const std::string& text) { return b->name + "," + text + ",,1"; }

namespace {

bool enabled(ust_block* b, const char* name) { return input_enabled(find_field(b->flds, name)); }

const char* text_of(ust_block* b, const char* name) {
  ust_fld* f = find_field(b->flds, name);
  // A missing field yields empty text.
  return f ? f->value.c_str() : "";
}

bool connected(ust_block* b, const char* name) {
  ust_fld* f = find_field(b->flds, name);
  // True only when the field exists and has a source connected.
  return f && f->src;
}

// The records of the block's event repeat group.
std::vector<ust_fld>* event_records(ust_block* b) {
  // The first field whose template kind is 1 holds the group; its sub records are the per-event
  // records.
  for (auto& f : b->flds)
    if (f.tpl && f.tpl->kind == 1) return &f.sub;
  return nullptr;
}

int event_count(ust_block* b) {
  std::vector<ust_fld>* rpt = event_records(b);
  // The integer division drops a partial event. Example: 25 records give 2 events; no group gives
  // 0.
  return rpt ? static_cast<int>(rpt->size()) / latch_ae_event_fields : 0;
}

bool has_access_cases(ust_block* b) { return latch_ae_events_enabled(b) && enabled(b, "B_ENABLE"); }

// Writes one case of GetLatchAESize. The generated loop stops at the first zero in <cname>_nIndex,
// up to the event count. It then adds one for each RST_TIME, LATCH_R_TM (when RST is enabled) and
// ACKN_TIME (when ACKN is enabled) timestamp whose sec is positive. These timestamps are only
// written when REAL_TIME is connected.
void size_case(const std::string&, ust_block* b, void*) {
  if (!has_access_cases(b)) return;
  const char* c = b->cname.c_str();
  f_vlsp.print("      case %d:\n", latch_ae_number(b));
  f_vlsp.print("         for (iNumActiveEvents=0; iNumActiveEvents < %d; ++iNumActiveEvents)\n", event_count(b));
  f_vlsp.print("            {\n");
  f_vlsp.print("            if (%s_nIndex[iNumActiveEvents] == 0)\n", c);
  f_vlsp.print("               break;\n");
  f_vlsp.print("            }\n");
  if (connected(b, "REAL_TIME")) {
    if (enabled(b, "RST")) {
      f_vlsp.print("         if ((%s.sec > 0))//RST_TIME\n", text_of(b, "RST_TIME"));
      f_vlsp.print("            ++iNumActiveEvents;\n");
      f_vlsp.print("         if ((%s.sec > 0))//LATCH_R_TM\n", text_of(b, "LATCH_R_TM"));
      f_vlsp.print("            ++iNumActiveEvents;\n");
    }
    if (enabled(b, "ACKN")) {
      f_vlsp.print("         if ((%s.sec > 0))//ACKN_TIME\n", text_of(b, "ACKN_TIME"));
      f_vlsp.print("            ++iNumActiveEvents;\n");
    }
  }
  f_vlsp.print("\n");
  f_vlsp.print("         return iNumActiveEvents;\n");
}

// Writes one case of GetNextLatchAEInfo. The timestamps counted at run time (numSystemAlarms) take
// the lowest indices. A higher index, less that count, selects an <cname>_nIndex entry; that entry
// is the event ID, and the ID minus one picks its time in <cname>_lPtr.
void info_case(const std::string&, ust_block* b, void*) {
  if (!has_access_cases(b)) return;
  const char* c = b->cname.c_str();
  const int n = event_count(b);
  const bool real_time = connected(b, "REAL_TIME");
  const bool rst = enabled(b, "RST"), ackn = enabled(b, "ACKN");
  f_vlsp.print("      case %d:\n", latch_ae_number(b));
  f_vlsp.print("         numSystemAlarms=0;\n");
  if (real_time) {
    if (rst) {
      f_vlsp.print("         if (%s.sec > 0)//RST_TIME\n", text_of(b, "RST_TIME"));
      f_vlsp.print("            ++numSystemAlarms;\n");
      f_vlsp.print("         if (%s.sec > 0)//LATCH_R_TM\n", text_of(b, "LATCH_R_TM"));
      f_vlsp.print("            ++numSystemAlarms;\n");
    }
    if (ackn) {
      f_vlsp.print("         if (%s.sec > 0)//ACKN_TIME\n", text_of(b, "ACKN_TIME"));
      f_vlsp.print("            ++numSystemAlarms;\n");
    }
  }
  f_vlsp.print("\n");
  f_vlsp.print("         if (index >= numSystemAlarms)\n");
  f_vlsp.print("            {\n");
  f_vlsp.print("            index -= numSystemAlarms;\n");
  f_vlsp.print("            if (%s_nIndex[index] > 0)\n", c);
  f_vlsp.print("               {\n");
  f_vlsp.print("               *pEventID = %s_nIndex[index];\n", c);
  f_vlsp.print("               index = *pEventID - 1;\n");
  f_vlsp.print("               pTime->sec  = %s_lPtr[index].alarmTime->sec;\n", c);
  f_vlsp.print("               pTime->Usec = %s_lPtr[index].alarmTime->Usec;\n", c);
  f_vlsp.print("\n");
  f_vlsp.print("               return TRUE;\n");
  f_vlsp.print("               }\n");
  f_vlsp.print("\n");
  f_vlsp.print("            return FALSE;\n");
  f_vlsp.print("            }\n");
  f_vlsp.print("\n");
  if (real_time) {
    // The fixed positions 0 to 2 keep the IDs at n+1, n+2 and n+3 even when some are skipped.
    // Example: 8 events with only ACKN gives ACKN_TIME the ID 11.
    const struct {
      const char* field;
      bool written;
    } positions[] = {{"RST_TIME", rst}, {"LATCH_R_TM", rst}, {"ACKN_TIME", ackn}};
    for (int k = 0; k < 3; ++k) {
      if (!positions[k].written) continue;
      const char* f = positions[k].field;
      const char* t = text_of(b, f);
      // index <= k returns the first written timestamp at or after the requested position that has
      // a positive sec.
      f_vlsp.print("         if ((index <= %d) && (%s.sec > 0))//%s\n", k, t, f);
      f_vlsp.print("            {\n");
      f_vlsp.print("            *pEventID   = %d;\n", n + k + 1);
      f_vlsp.print("            pTime->sec  = %s.sec;//%s\n", t, f);
      f_vlsp.print("            pTime->Usec = %s.Usec;//%s\n", t, f);
      f_vlsp.print("            return TRUE;\n");
      f_vlsp.print("            }\n");
    }
  }
  f_vlsp.print("\n");
  // With nothing found, the case breaks and the function's final return FALSE applies.
  f_vlsp.print("         break; //no more events\n\n");
}

}  // namespace

bool latch_ae_events_enabled(ust_block* b) { return enabled(b, "AE_ENABLE"); }

void write_latch_ae_sid_events(ust_block* b) {
  if (!latch_ae_events_enabled(b)) return;
  ust_fld* rd = find_field(b->flds, "RD_SEC");
  // The read level is RD_SEC's value through rc_value, saturated to int, when RD_SEC is present
  // and non-empty; otherwise the default read level applies. The write level is always the
  // default.
  const int read_level = rd && !rd->value.empty() ? saturated_int(rc_value(rd->value)) : default_read_security;
  const int write_level = default_write_security;
  sid_event_status_record s;
  s.prefix = b->name;
  s.status_handle = make_sid_handle(static_cast<uint32_t>(latch_ae_number(b)), true,
                                    static_cast<uint32_t>(read_level), 0xC00000u);
  ust_fld* state = find_field(b->flds, "STATE_CNT");
  // A block without STATE_CNT gets state handle 0.
  s.state_handle = state ? GetSymbolHandle(state, nullptr, 0, 2, read_level, write_level) : 0;
  SidEventStatus(s);
  // The descriptions are discarded; they are built so that an overlong one stops the run here.
  if (std::vector<ust_fld>* rpt = event_records(b))
    for (int k = 0; k < event_count(b); ++k) latch_ae_event_text(*rpt, k, b->flds, b);
}

// Declarations go to the header file and bodies to f_vlsp. GetLatchAESize has a default case
// returning 0. GetNextLatchAEInfo has no default, so an unmatched number falls through to return
// FALSE.
void gen_latch_ae_access() {
  f_hdr.print("extern unsigned short GetLatchAESize( INTEGER iLatchAE );\n");
  f_vlsp.print("\n");
  f_vlsp.print("unsigned short GetLatchAESize( INTEGER iLatchAE )\n");
  f_vlsp.print("   {\n");
  f_vlsp.print("   unsigned short iNumActiveEvents=0;\n");
  // Only the low 8 bits of iLatchAE select the case. Example: 0x105 selects case 5. The same mask
  // is used in GetNextLatchAEInfo.
  f_vlsp.print("   switch(iLatchAE & 0x%X)\n", 255);
  f_vlsp.print("      {\n");
  for_each_block_of_type(block_tree, "LATCH_AE", size_case, nullptr);
  f_vlsp.print("      default: break;\n");
  f_vlsp.print("      }\n");
  f_vlsp.print("   return 0;\n");
  f_vlsp.print("   }\n\n");
  f_hdr.print("extern short GetNextLatchAEInfo( INTEGER iLatchAE, unsigned short index, unsigned short* pEventID, struct "
              "time_event * pTime );\n");
  f_vlsp.print("\n");
  f_vlsp.print("short GetNextLatchAEInfo( INTEGER iLatchAE, unsigned short index, unsigned short* pEventID, struct "
               "time_event * pTime )\n");
  f_vlsp.print("   {\n");
  f_vlsp.print("   unsigned short numSystemAlarms;\n\n");
  f_vlsp.print("   switch(iLatchAE & 0x%X)\n", 255);
  f_vlsp.print("      {\n");
  for_each_block_of_type(block_tree, "LATCH_AE", info_case, nullptr);
  f_vlsp.print("      }\n\n");
  f_vlsp.print("   return FALSE;\n");
  f_vlsp.print("   }\n\n");
}
