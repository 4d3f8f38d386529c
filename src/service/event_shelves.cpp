/*
 * Writes C access functions into f_vlsp, through which the service tools step through the events
 * of event managers and the DM25 freeze frames tied to them. event_mgr_points picks the EVENT_MGR
 * blocks whose HMI_VAL output an HMI point shows, in hmi_point_list order, so that list must be
 * built and sorted first. shelves_of then finds, for each such manager, the enabled DM25_MSG
 * blocks listed by DM_MANGR blocks that name it. gen_event_shelf_access numbers managers and
 * shelves from 1 in that order and emits size, reset and next-item functions switching on that
 * number. The generated next-item functions advance per-block cursor variables
 * (EventMgrShelf<name>, DataShelf<name>) that the reset functions set back to 0.
 */
#include "service/event_shelves.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/files.h"
#include "core/model.h"
#include "core/rc.h"
#include "service/handles.h"
#include "service/hmi_points.h"
#include "service/strings.h"

namespace {

// Records per event of an event manager's RPTin group.
constexpr int event_mgr_event_fields = 14;
// The most freeze-frame bytes a service tool is shown.
constexpr int shown_data_limit = 100;

// One freeze-frame shelf: a DM25 block of a DM_MANGR that names the event manager.
struct shelf {
  // The manager whose events the shelf belongs to, the DM_MANGR that links it, and the DM25_MSG
  // block holding the frame data.
  ust_block* event_mgr;
  ust_block* dm_mangr;
  ust_block* dm25;
};

// A missing field yields a reference to a static empty string, so callers may keep the reference
// without a lifetime concern.
const std::string& text_of(ust_block* b, const char* name) {
  static const std::string none;
  ust_fld* f = find_field(b->flds, name);
  return f ? f->value : none;
}

// Only a repeat group (template kind 1) with this name counts; its records are the field's sub
// list.
std::vector<ust_fld>* group_records(ust_block* b, const char* name) {
  for (auto& f : b->flds)
    if (f.tpl && f.tpl->kind == 1 && f.name == name) return &f.sub;
  return nullptr;
}

// An absent group counts as 0 records.
int group_size(ust_block* b, const char* name) {
  std::vector<ust_fld>* g = group_records(b, name);
  return g ? static_cast<int>(g->size()) : 0;
}

// The event managers that HMI points show, in the order of the sorted list.
std::vector<ust_block*> event_mgr_points() {
  std::vector<ust_block*> v;
  for (const hmi_point& p : hmi_point_list) {
    // The field fed by another block's output is judged by that output; a point with no field is
    // skipped.
    const ust_fld* f = p.field ? (p.field->src ? p.field->src : p.field) : nullptr;
    // No duplicates are removed: a manager shown by two points is listed twice and gets two case
    // numbers.
    if (f && f->blk && f->name == "HMI_VAL" && f->blk->type() == "EVENT_MGR") v.push_back(f->blk);
  }
  return v;
}

// Carries the manager and the output vector through the void* argument of for_each_block_of_type.
struct shelf_walk {
  ust_block* event_mgr;
  std::vector<shelf>* out;
};

// The DM25 shelves of one DM_MANGR block, when it names the walk's event manager.
void add_dm25_shelves(const std::string&, ust_block* d, void* arg) {
  auto* w = static_cast<shelf_walk*>(arg);
  // The DM_MANGR's EVENT_MGR text is resolved by name, and it must be the very block of the walk.
  if (named_block_of_type(text_of(d, "EVENT_MGR"), "EVENT_MGR") != w->event_mgr) return;
  std::vector<ust_fld>* msgs = group_records(d, "RPTmsg");
  if (!msgs) return;
  for (ust_fld& m : *msgs) {
    // Each RPTmsg record names a DM25_MSG block; unknown names and disabled blocks add no shelf.
    ust_block* b = named_block_of_type(m.value, "DM25_MSG");
    if (b && input_enabled(find_field(b->flds, "ENABLE"))) w->out->push_back({w->event_mgr, d, b});
  }
}

// Shelf order is manager order, then DM_MANGR walk order, then RPTmsg order; this order fixes the
// iData case numbers.
std::vector<shelf> shelves_of(const std::vector<ust_block*>& mgrs) {
  std::vector<shelf> v;
  for (ust_block* e : mgrs) {
    shelf_walk w{e, &v};
    for_each_block_of_type(block_tree, "DM_MANGR", add_dm25_shelves, &w);
  }
  return v;
}

// RPTin holds 14 records per event: 42 records give 3 events; a partial remainder is dropped by
// integer division.
int event_count(ust_block* e) { return group_size(e, "RPTin") / event_mgr_event_fields; }

// Case-insensitive: "true" and "True" match, but " TRUE" with a space does not.
bool is_true(const std::string& v) {
  std::string u = v;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == "TRUE";
}

// The emitted case reads the shelf at the manager's cursor, advances the cursor, and returns only
// an eventID in 1..event_count, so that Eventrpt<name>[eventID-1] stays in range; other IDs fall
// to break and the caller's loop tries the next shelf.
void write_event_case(int k, ust_block* e) {
  const char* c = e->cname.c_str();
  out_file& f = f_vlsp;
  f.print("         case %d:\n", k);
  f.print("            if (EventMgrShelf%s >= EventMgrSize(iEventMgr))\n", c);
  f.print("               return 0;\n");
  f.print("            eventID = ReadEventMgrShelf(EventMgrMem%s, EventMgrShelf%s, pActive, pPending, pMil, pOccurrences, "
          "pCount, pTime, pActiveTime,pPrevActiveTime, pRuntime);\n",
          c, c);
  f.print("            ++EventMgrShelf%s;\n", c);
  f.print("            if ((eventID > 0)&& (eventID <= %d))\n", event_count(e));
  f.print("               {\n");
  f.print("                  *pProtected = *Eventrpt%s[eventID-1].prot_;\n", c);
  f.print("                  *pEmissions = *Eventrpt%s[eventID-1].emiss_;\n", c);
  f.print("                  *pOveride = *Eventrpt%s[eventID-1].over_;\n", c);
  ust_fld* rt = find_field(e->flds, "REAL_TIME");
  // The derate countdown is emitted only when REAL_TIME is fed by another output; otherwise the
  // case never writes *pTimeUntilDerate.
  if (rt && rt->src) {
    f.print("                  if  ((*Eventrpt%s[eventID-1].derate_)&&(*pActive == TRUE))\n", c);
    f.print("                  {\n");
    // Generated: hours to seconds minus time since the event; DERATE_HRS 2 with 1000 s elapsed
    // gives 7200 - 1000 = 6200, and a negative result is clamped to 0.
    f.print("                     *pTimeUntilDerate = (%s*60*60)-(%s.sec -  *pTime);\n", text_of(e, "DERATE_HRS").c_str(),
            rt->value.c_str());
    f.print("                      if  (*pTimeUntilDerate<0)\n");
    f.print("                      {\n");
    f.print("                         *pTimeUntilDerate= 0;\n");
    f.print("                      }\n");
    f.print("                  }\n");
    f.print("                  else\n");
    f.print("                  {\n");
    f.print("                     *pTimeUntilDerate = 0;\n");
    f.print("                  }\n");
  }
  f.print("                  *pGroup = *Eventrpt%s[eventID-1].group_;\n", c);
  f.print("               return eventID;\n");
  f.print("               }\n");
  f.print("            break;\n");
}

// The freeze frame's total and shown sizes in bytes (walked from the last element).
void data_sizes(ust_block* dm25, int* total, int* shown) {
  *total = *shown = 0;
  std::vector<ust_fld>* data = group_records(dm25, "RPTdata");
  if (!data) return;
  for (auto it = data->rbegin(); it != data->rend(); ++it) {
    if (it->name.rfind("DATA_", 0) != 0) continue;
    ust_block* w = named_block_of_type(it->value, "WRITE_I");
    if (!w) continue;
    const int bits = saturated_int(rc_value(text_of(w, "BITS")));
    const int size = bits / 8 + (bits % 8 ? 1 : 0);
    *total += size;
    if (*shown + size <= shown_data_limit) *shown += size;
  }
}

// The generated case answers a size query first: a call with DataSize 0 gets the shown size back.
// Later calls step DataShelf<name> up to NumberOfShelves and return the first latched shelf whose
// init and enable conditions hold, pointing Data at byte total - shown, so at the last shown
// bytes.
void write_data_case(int k, const shelf& s) {
  const char* d = s.dm25->cname.c_str();
  int total = 0, shown = 0;
  data_sizes(s.dm25, &total, &shown);
  const bool multiple = is_true(text_of(s.dm25, "LOG_MULT"));
  out_file& f = f_vlsp;
  f.print("         case %d:\n", k);
  f.print("            if (QUEventData->DataSize == 0)\n");
  f.print("            { \n");
  f.print("                QUEventData->DataSize = %d;\n", shown);
  f.print("               return;\n");
  f.print("            } \n");
  f.print("            if (DataShelf%s >= NumberOfShelves(iData))\n", d);
  f.print("            { \n");
  f.print("               QUEventData->DataSize = 0;\n");
  f.print("               return;\n");
  f.print("            } \n");
  // Without LOG_MULT one RAM record serves all shelves and latches only for the shelf number it
  // stores; with it each shelf has its own record.
  if (!multiple)
    f.print("            if ((J1939DM25RamSM_%s.InputNum == DataShelf%s)&&J1939DM25RamSM_%s.EventLatch)\n", d, d, d);
  else
    f.print("            if (J1939DM25Ram_%s[DataShelf%s].EventLatch)\n", d, d);
  f.print("            { \n");
  // The field texts are pasted as C expressions, so they must name symbols of the generated code.
  f.print("               if((%s == TRUE) && (EE_Init%s == TRUE)&&(%s == TRUE)&&(%s == TRUE)){\n",
          text_of(s.event_mgr, "INITDONE").c_str(), d, text_of(s.dm25, "ENABLE").c_str(),
          text_of(s.dm_mangr, "ENABLE").c_str());
  // The index reported to the tool is 1-based.
  f.print("                  QUEventData->Index = (DataShelf%s+1);\n", d);
  f.print("                  QUEventData->DataSize = %d;\n", shown);
  if (!multiple)
    f.print("                  QUEventData->Data = &J1939DM25RamData_%s[%d];\n", d, total - shown);
  else
    f.print("                  QUEventData->Data = &J1939DM25RamData_%s[DataShelf%s][%d];\n", d, d, total - shown);
  f.print("                  ++DataShelf%s;\n", d);
  f.print("                  return;\n");
  f.print("               } \n");
  f.print("            } \n");
  // An unlatched or not-ready shelf is skipped by advancing the cursor; the caller's loop tries
  // the next one.
  f.print("            ++DataShelf%s;\n", d);
  f.print("            break;\n");
}

// A function that returns a count per case.
void count_function(const char* head, const char* index, const std::vector<int>& counts) {
  out_file& f = f_vlsp;
  f.print("%s", head);
  f.print("   {\n");
  f.print("   switch(%s & 0x%X)\n", index, 255);
  f.print("      {\n");
  for (size_t i = 0; i < counts.size(); ++i) f.print("      case %d:  return %d;\n", static_cast<int>(i) + 1, counts[i]);
  f.print("      default: return 0;\n");
  f.print("      }\n");
  f.print("   return 0;\n");
  f.print("   }\n\n");
}

// A function that sets a cursor to 0 per case.
void reset_function(const char* head, const char* index, const char* cursor, const std::vector<std::string>& names) {
  out_file& f = f_vlsp;
  f.print("%s", head);
  f.print("   {\n");
  f.print("   switch(%s & 0x%X)\n", index, 255);
  f.print("      {\n");
  for (size_t i = 0; i < names.size(); ++i)
    f.print("      case %d:  %s%s = 0; break;\n", static_cast<int>(i) + 1, cursor, names[i].c_str());
  f.print("      default: break;\n");
  f.print("      }\n");
  f.print("   }\n\n");
}

}  // namespace

// Always returns 0 and leaves text untouched.
int lookup_help_text(const std::string&, std::string&) { return 0; }

void gen_event_shelf_access() {
  const std::vector<ust_block*> mgrs = event_mgr_points();
  const std::vector<shelf> shelves = shelves_of(mgrs);
  out_file& f = f_vlsp;
  // The reader is declared in f_hdr only; its definition is not written here.
  f_hdr.print("extern short ReadEventMgrShelf( struct EventMgr Events[], short usShelf, VLBOOLEAN* pActive, VLBOOLEAN* "
              "pPending, VLBOOLEAN* pMil,INTEGER* pOccurrences, INTEGER* pCount, INTEGER* pTime, INTEGER* pActiveTime, "
              "INTEGER* pPrevActiveTime,INTEGER* pRuntime);\n");
  std::vector<int> sizes, shelf_sizes;
  std::vector<std::string> mgr_names, shelf_names;
  for (ust_block* e : mgrs) {
    // A manager's size is its RPTin event count capped by MAX_EVENTS: 5 events with MAX_EVENTS 3
    // give 3.
    sizes.push_back(std::min(event_count(e), saturated_int(rc_value(text_of(e, "MAX_EVENTS")))));
    mgr_names.push_back(e->cname);
  }
  for (const shelf& sh : shelves) {
    // A shelf's count is its number of RPTdtc records.
    shelf_sizes.push_back(group_size(sh.dm25, "RPTdtc"));
    shelf_names.push_back(sh.dm25->cname);
  }
  f.print("\n");
  count_function("short EventMgrSize(INTEGER iEventMgr)\n", "iEventMgr", sizes);
  reset_function("void ResetEventShelfIndex(INTEGER iEventMgr)\n", "iEventMgr", "EventMgrShelf", mgr_names);
  // GetNextEventInfo
  f.print("short GetNextEventInfo(INTEGER iEventMgr, VLBOOLEAN* pActive,VLBOOLEAN* pPending,VLBOOLEAN* pMil,VLBOOLEAN* "
          "pProtected,VLBOOLEAN* pEmissions,VLBOOLEAN* pOveride, INTEGER* pOccurrences, INTEGER* pCount, INTEGER* pTime, "
          "INTEGER* pRuntime, INTEGER* pActiveTime, INTEGER* pPrevActiveTime, INTEGER* pTimeUntilDerate, INTEGER* "
          "pGroup)\n");
  f.print("   {\n");
  f.print("   int i;\n");
  f.print("   short eventID = 0;\n");
  f.print("\n");
  // The loop lets one call skip up to EventMgrSize shelves whose eventID is out of range before
  // returning 0.
  f.print("   for (i = 0; i<EventMgrSize(iEventMgr); ++i)\n");
  f.print("      {\n");
  f.print("      switch(iEventMgr & 0x%X)\n", 255);
  f.print("         {\n");
  for (size_t i = 0; i < mgrs.size(); ++i) write_event_case(static_cast<int>(i) + 1, mgrs[i]);
  f.print("         default: return 0;\n");
  f.print("         }\n");
  f.print("      }\n");
  f.print("   return eventID;\n");
  f.print("   }\n\n");
  count_function("short NumberOfShelves(INTEGER iData)\n", "iData", shelf_sizes);
  reset_function("void ResetDataShelfIndex(INTEGER iData)\n", "iData", "DataShelf", shelf_names);
  // GetNextDataInfo
  f.print("void GetNextDataInfo(INTEGER iData, char* pData)\n");
  f.print("   {\n");
  f.print("   int i;\n");
  f.print("   QUEventDataStruct *QUEventData = (QUEventDataStruct*)pData;\n");
  f.print("\n");
  // As above: up to NumberOfShelves unlatched shelves may be skipped in one call; running out
  // reports DataSize 0.
  f.print("   for (i = 0; i<NumberOfShelves(iData); ++i)\n");
  f.print("      {\n");
  f.print("      switch(iData & 0x%X)\n", 255);
  f.print("         {\n");
  for (size_t i = 0; i < shelves.size(); ++i) write_data_case(static_cast<int>(i) + 1, shelves[i]);
  f.print("         default: \n");
  f.print("            QUEventData->DataSize = 0;\n");
  f.print("            return;\n");
  f.print("         }\n");
  f.print("      }\n");
  f.print("   QUEventData->DataSize = 0;\n");
  f.print("   return;\n");
  f.print("   }\n\n");
}
