// Output storage: where every block output, internal value and tunable lives.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/model.h"

constexpr int num_value_types = 5;
// Slots of one group's temporary buffer of one value type.
constexpr int temp_pool_slots = 1000;
// Permanent slots per value type that the XCP tables can index.
constexpr int xcp_slot_limit = 50000;

// The temporary buffer of one rate group and value type.
struct temp_pool_t {
  std::vector<unsigned char> mark;  // per slot: 0 never used, 1 free, 2 taken
  int MaxValue = 0;                 // slots ever used: the size of the group's temp array
  int NumTmpGets = 0;
  int NumTmpPuts = 0;
};
// Indexed by rate-group index 0 to 9 and value type.
extern temp_pool_t temp_pool[10][num_value_types];

extern int mr_count[num_value_types];   // permanent slots given (the mr_ array sizes)
extern int ee_count[num_value_types];   // EE table rows written; the next row's index
extern int cal_count[num_value_types];  // calibration rows (none: '#' values are refused)
extern int ee_rows_total;               // the _eeinittab rows written by the storage pass
extern int cal_rows_total;              // the calibration-table rows
// Per value type and permanent slot: the slot's EE row index plus 1, 0 when
// it has none. Filled only when the application has an XCP block.
extern std::vector<int> xcp_ee_index[num_value_types];

struct storage_stats_t {
  int output_fields = 0;
  int real_output_fields = 0;
  int int_output_fields = 0;
  int bool_output_fields = 0;
  int no_connection_fields = 0;
  int no_connection_tunables = 0;
  int one_connection_fields = 0;
  int multi_connection_fields = 0;
  int one_connection_special = 0;
  int two_connections = 0;
  int three_connections = 0;
  int four_connections = 0;
  int more_connections = 0;
  int updown_loads = 0;
};
extern storage_stats_t storage_stats;

// A value VLSPL or EXTERN (any letter case): the field gets storage of its
// own, which the sequence language or outside code writes.
bool is_vlspl_or_extern(std::string_view v);

// The type names of the five value types in generated code.
extern const char* const value_type_cnames[num_value_types];

// Decides, names and lists the storage of one field of group g; the symbol
// line is written when sym_line is set.
void do_fld_output_dcl(int g, ust_fld* f, bool sym_line);
// "%s%c%s[%d]" (prefix, letter, group name, slot of group g) for a temporary
// with ram_opt_temps on, else "%s%c[%d]" (prefix, letter, slot of group g).
void format_storage_name(std::string& out, const char* prefix, const ust_fld* f, int g);
// The LL value fields; there is no LL_VALUES type, so always false.
bool is_ll_mw_val(const ust_fld* f);
// Block types whose outputs never share temporaries or dummies.
bool is_no_share_block_type(const ust_block* b);
// True when the field may not take a temporary: a no-share block type, or a
// value type other than r, i and b.
bool no_temp_buffer(const ust_fld* f, char letter);
int temp_pool_get(int g, int type);
void temp_pool_put(int slot, int g, int type);
// Raises the consumer counts of every linked output.
void count_consumers();
// Gives back the temporaries that a placed block's inputs read.
void free_block_input_temps(ust_block* b);
// Forgets every counter and the pool (a fresh run).
void reset_storage();
