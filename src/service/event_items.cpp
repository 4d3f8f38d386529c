/*
 * Adds SID event status records, one for each event manager and one for each DM25 message of the
 * DM_MANGR blocks tied to that manager. File-scope state carries over between calls.
 * add_event_mgr_items numbers the managers and remembers the state handle, which the DM25 records
 * added next reuse, so a manager's items must be added before its DM25 items. add_dm25_items sets
 * the current manager and read level, then passes every DM_MANGR block to add_dm25_status.
 * reset_event_items clears this state for a fresh run.
 */
#include "service/event_items.h"

#include <cstdint>
#include <vector>

#include "core/rc.h"
#include "service/handles.h"
#include "service/sid_file.h"
#include "service/sid_table.h"
#include "service/strings.h"

namespace {

int event_status_count = 0;
int dm25_count = 0;
uint32_t last_state_handle = 0;
ust_block* current_event_mgr = nullptr;
int dm25_read_level = 0;

// Returns the sub-records of the group field (template kind 1) with that name, or null when the
// block has no such field.
std::vector<ust_fld>* group_records(ust_block* b, const char* name) {
  for (auto& f : b->flds)
    if (f.tpl && f.tpl->kind == 1 && f.name == name) return &f.sub;
  return nullptr;
}

// The bytes of a DM25 data element: a WRITE_I block's BITS rounded up to bytes.
int element_bytes(ust_block* w) {
  ust_fld* bits = find_field(w->flds, "BITS");
  const int n = bits ? saturated_int(rc_value(bits->value)) : 0;
  // For example, 20 bits give 2 + 1 = 3 bytes; a missing BITS field gives 0.
  return n / 8 + (n % 8 ? 1 : 0);
}

uint32_t u(int n) { return static_cast<uint32_t>(n); }

}  // namespace

void add_event_mgr_items(ust_block* e, const std::string&, int read_level, int write_level, const std::string&) {
  ust_fld* hmi_val = find_field(e->flds, "HMI_VAL");
  if (!hmi_val) return;
  // The HMI_VAL field keeps the read level as its kind and the write level as its bit position.
  hmi_val->kind = static_cast<short>(read_level);
  hmi_val->set_bitpos(static_cast<int16_t>(write_level));
  const int m = static_cast<int16_t>(hmi_val->nconsumers);
  // The consumer count goes in the top byte over 0x50000000. For example, 2 consumers give
  // 0x52000000, a status value of 0x52000006 and a selector value of 0x52000001.
  const uint32_t v = (u(m) << 24) | 0x50000000u;
  // Managers are numbered from 1 in call order.
  const int k = ++event_status_count;
  ust_fld* real_time = find_field(e->flds, "REAL_TIME");
  sid_event_status_record s;
  s.prefix = e->name;
  s.status_handle = make_sid_handle(u(k), real_time && real_time->src, u(read_level), 0xE00000u);
  s.status_value = v | 6;
  auto handle_of = [&](const char* name) {
    ust_fld* f = find_field(e->flds, name);
    // A field that is missing gives handle 0.
    return f ? field_symbol_handle(f, read_level, write_level) : 0u;
  };
  s.state_handle = handle_of("STATE_CNT");
  s.state_value = v;
  s.command_handle = handle_of("CLEAR");
  s.command_value = v;
  s.selector_handle = handle_of("CLEAR_NUM");
  s.selector_value = v | 1;
  SidEventStatus(s);
  // Kept so the DM25 records added next for this manager share its state handle.
  last_state_handle = s.state_handle;
}

void add_dm25_items(ust_block* e, const std::string&, int read_level, int, const std::string&) {
  current_event_mgr = e;
  dm25_read_level = read_level;
  for_each_block_of_type(block_tree, "DM_MANGR", add_dm25_status, nullptr);
}

void add_dm25_status(const std::string&, ust_block* d, void*) {
  ust_fld* mgr = find_field(d->flds, "EVENT_MGR");
  // Only DM_MANGR blocks whose EVENT_MGR names the current manager contribute records.
  if (!mgr || named_block_of_type(mgr->value, "EVENT_MGR") != current_event_mgr) return;
  std::vector<ust_fld>* msgs = group_records(d, "RPTmsg");
  if (!msgs) return;
  // Messages and their data records are walked from the last record back to the first.
  for (auto m = msgs->rbegin(); m != msgs->rend(); ++m) {
    ust_block* b = named_block_of_type(m->value, "DM25_MSG");
    if (!b) continue;
    // The number is taken before the data check, so a message that stops the walk still uses one
    // up.
    const int k = ++dm25_count;
    if (std::vector<ust_fld>* data = group_records(b, "RPTdata"))
      for (auto it = data->rbegin(); it != data->rend(); ++it) {
        if (it->name.rfind("DATA_", 0) != 0) continue;
        ust_block* w = named_block_of_type(it->value, "WRITE_I");
        // A three-byte element ends the manager's messages here.
        if (w && element_bytes(w) == 3) return;
      }
    sid_event_status_record s;
    s.prefix = b->name;
    s.status_handle = make_sid_handle(u(k), false, u(dm25_read_level), 0xA00000u);
    s.state_handle = last_state_handle;
    SidEventStatus(s);
  }
}

// Numbering restarts at 1 after this call.
void reset_event_items() {
  event_status_count = dm25_count = 0;
  last_state_handle = 0;
  current_event_mgr = nullptr;
  dm25_read_level = 0;
}
