// The SID handle table: every value the service interface definition can
// name, with its service handle, target address and multiplex code. Filled
// while the HMI points are turned into handles, searched when the editor's
// side files are completed, freed when the definition file is written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sid_handle_entry {
  uint32_t handle = 0;
  uint32_t value = 0;      // target address (the identifier address for "SidIdentifier")
  uint32_t mux_code = 0;
  uint32_t mux_index = 0;
  std::string prefix;
  std::string sub_name;    // empty: none
};

// One value described to the table by the item operations; only the members
// the table records are kept here.
struct sid_item_record {
  std::string name;
  uint32_t handle = 0;
  uint32_t mux_index = 0;
  std::string prefix;
  bool use_name = false;   // the key is prefix.name, else the prefix alone
  uint32_t alt_value = 0;  // the XCP address, used when the target has XCP
};
// The address of a writable value (without XCP the table records it).
struct sid_write_record {
  uint32_t address = 0;
};
struct sid_array_record {
  std::string name;
  uint32_t handle = 0;
  uint32_t address = 0;
  std::string prefix;
};
struct sid_event_status_record {
  std::string prefix;
  uint32_t status_handle = 0, status_value = 0;
  uint32_t command_handle = 0, command_value = 0;
  uint32_t selector_handle = 0, selector_value = 0;
  uint32_t state_handle = 0, state_value = 0;
};

// Creates the table with its identifier entry; returns 1. The table grows
// as needed, so expected_count is only a first size.
int SidOpen(const std::string& identifier, uint32_t identifier_address, int msb_first, int expected_count);
// Appends an entry; 0 when there is no table.
int SidAddHandle(const std::string& prefix, const std::string& sub_name, uint32_t handle, uint32_t value,
                 uint32_t mux_index, int kind);
bool SidMatchHandle(const std::string& name, int index);
// Finds the entry whose key is name, searching circularly from the last hit.
int SidFindHandle(const std::string& name, uint32_t* handle, uint32_t* value, uint32_t* mux_code,
                  uint32_t* mux_index);
void SidFreeHandles();
bool sid_table_open();
int sid_entry_count();

int SidIntegerItem(const sid_item_record& item, const sid_write_record* write = nullptr);
int SidFloatItem(const sid_item_record& item, const sid_write_record* write = nullptr);
int SidBooleanItem(const sid_item_record& item, const sid_write_record* write = nullptr);
int SidStringItem(const sid_item_record& item, const sid_write_record* write = nullptr);
int SidTimeItem(const sid_item_record& item);
int SidMomentaryFunction(const std::string& name, const sid_item_record& item);
int SidFloatArrayItem(const sid_array_record& array);
int SidLookupTable(const sid_array_record& array);
int SidEventStatus(const sid_event_status_record& status);
// Namespace levels of the definition; the table records nothing for them.
int SidNamespaceBegin(const std::string& name);
int SidNamespaceEnd();
