/*
 * Keeps one process-wide table of service handle entries, appended in order by SidAddHandle and
 * the item wrappers that all go through it. Lookups by key use a name index that is extended
 * lazily, so entries added after a lookup are still found. SidOpen must come first; before it, and
 * after SidFreeHandles, adds and finds return 0.
 */
#include "service/sid_table.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "core/platform.h"

namespace {

// The key is "prefix.sub_name", or the prefix alone without a sub name; prefix "Pump" and sub name
// "Speed" give "Pump.Speed".
std::string key_of(const sid_handle_entry& e) { return e.sub_name.empty() ? e.prefix : e.prefix + "." + e.sub_name; }

struct sid_table {
  std::vector<sid_handle_entry> entries;
  // Key text to the ascending indices of the entries with that key; built
  // on the first lookup (most runs look up few names, or none).
  std::unordered_map<std::string, std::vector<int>> by_key;
  size_t indexed = 0;  // entries already in by_key

  // Indexes only the entries appended since the last call, in order, so each key's index list
  // stays ascending, which the binary search in SidFindHandle relies on.
  void index_rest() {
    if (indexed == entries.size()) return;
    if (by_key.empty()) by_key.reserve(entries.size());
    for (; indexed < entries.size(); ++indexed) {
      const sid_handle_entry& e = entries[indexed];
      // An entry without a prefix matches no name.
      if (!e.prefix.empty()) by_key.try_emplace(key_of(e)).first->second.push_back(static_cast<int>(indexed));
    }
  }
};

std::unique_ptr<sid_table> table;
// The index of the last hit; kept across lookups and tables.
int last_hit = 0;

// With XCP the item's alternative address is used; otherwise the write record's address, or 0 when
// there is no write record.
uint32_t item_value(const sid_item_record& item, const sid_write_record* write) {
  if (pf_xcp) return item.alt_value;
  return write ? write->address : 0;
}

int add_item(const sid_item_record& item, const sid_write_record* write, int kind) {
  return SidAddHandle(item.prefix, item.use_name ? item.name : std::string(), item.handle, item_value(item, write),
                      item.mux_index, kind);
}

}  // namespace

// Replaces any earlier table; a negative expected count counts as 0. The identifier entry is index
// 0 and, with mux index 0 and kind 1, gets the code 0x200001.
int SidOpen(const std::string&, uint32_t identifier_address, int, int expected_count) {
  table = std::make_unique<sid_table>();
  table->entries.reserve(static_cast<size_t>(std::max(expected_count, 0)) + 5000);
  SidAddHandle("SidIdentifier", "", 0, identifier_address, 0, 1);
  return 1;
}

int SidAddHandle(const std::string& prefix, const std::string& sub_name, uint32_t handle, uint32_t value,
                 uint32_t mux_index, int kind) {
  if (!table) return 0;
  sid_handle_entry e;
  e.prefix = prefix;
  e.sub_name = sub_name;
  e.handle = handle;
  e.value = value;
  // Mux index 3 and kind 2 give 0x200000 + 0x300 + 2 = 0x200302; kind 0 or an index of 0x4000 or
  // more leaves the code 0.
  if (mux_index < 0x4000 && kind != 0) e.mux_code = 0x200000u + mux_index * 256u + static_cast<uint32_t>(kind);
  e.mux_index = mux_index;
  table->entries.push_back(std::move(e));
  return 1;
}

bool SidMatchHandle(const std::string& name, int index) {
  if (!table || index < 0 || index >= static_cast<int>(table->entries.size())) return false;
  const sid_handle_entry& e = table->entries[static_cast<size_t>(index)];
  return !e.prefix.empty() && key_of(e) == name;
}

int SidFindHandle(const std::string& name, uint32_t* handle, uint32_t* value, uint32_t* mux_code,
                  uint32_t* mux_index) {
  if (!table) return 0;
  table->index_rest();
  auto it = table->by_key.find(name);
  if (it == table->by_key.end()) return 0;
  const std::vector<int>& hits = it->second;
  // Takes the first entry with this key at or after the last hit, else wraps to the first one;
  // because the bound includes the last hit, repeating a lookup of a duplicated key returns the
  // same entry.
  auto at = std::lower_bound(hits.begin(), hits.end(), last_hit);
  const int i = at != hits.end() ? *at : hits.front();
  last_hit = i;
  const sid_handle_entry& e = table->entries[static_cast<size_t>(i)];
  if (handle) *handle = e.handle;
  if (value) *value = e.value;
  if (mux_code) *mux_code = e.mux_code;
  if (mux_index) *mux_index = e.mux_index;
  return 1;
}

void SidFreeHandles() { table.reset(); }
bool sid_table_open() { return table != nullptr; }
int sid_entry_count() { return table ? static_cast<int>(table->entries.size()) : 0; }

int SidIntegerItem(const sid_item_record& item, const sid_write_record* write) { return add_item(item, write, 1); }
int SidFloatItem(const sid_item_record& item, const sid_write_record* write) { return add_item(item, write, 2); }
// Booleans and strings use the same kind as integers; only floats use kind 2.
int SidBooleanItem(const sid_item_record& item, const sid_write_record* write) { return add_item(item, write, 1); }
int SidStringItem(const sid_item_record& item, const sid_write_record* write) { return add_item(item, write, 1); }
int SidTimeItem(const sid_item_record& item) { return add_item(item, nullptr, 1); }

int SidMomentaryFunction(const std::string& name, const sid_item_record& item) {
  return SidAddHandle(item.prefix, item.use_name ? name : std::string(), item.handle, item_value(item, nullptr),
                      item.mux_index, 1);
}

// Arrays have mux index 0 and kind 1, so their multiplex code is 0x200001.
int SidFloatArrayItem(const sid_array_record& a) { return SidAddHandle(a.prefix, a.name, a.handle, a.address, 0, 1); }
// Returns 1 even when nothing could be added.
int SidLookupTable(const sid_array_record& a) {
  SidAddHandle(a.prefix, a.name, a.handle, a.address, 0, 1);
  return 1;
}

// Status and state entries are always added; command and selector entries only when their handle
// is nonzero.
int SidEventStatus(const sid_event_status_record& s) {
  SidAddHandle(s.prefix, "", s.status_handle, s.status_value, 0, 1);
  SidAddHandle(s.prefix, "StateCommunicationProperties", s.state_handle, s.state_value, 0, 1);
  if (s.command_handle != 0) SidAddHandle(s.prefix, "CommandCommunicationProperties", s.command_handle, s.command_value, 0, 1);
  if (s.selector_handle != 0)
    SidAddHandle(s.prefix, "SelectorCommunicationProperties", s.selector_handle, s.selector_value, 0, 1);
  return 1;
}

int SidNamespaceBegin(const std::string&) { return 1; }
int SidNamespaceEnd() { return 1; }
