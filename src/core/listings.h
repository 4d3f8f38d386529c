// The dump listing and the memory report.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

// A rate-group mask as ten characters, from _R1 down to _RNone; '-' where the
// mask lacks the group. The text is valid until the next call.
const char* rg_mask_text(int mask);
// The output lines of one block's field records (repeat groups included).
void dump_block_outputs(out_file& f, ust_block* b, std::vector<ust_fld>& flds, int count);

// Blocks of the timed groups handed to the family dispatchers, counted by
// the code-generation frame for the memory report.
extern int coded_block_count;

// What the memory report prints, gathered from the passes that keep it.
struct memory_figures {
  // Value types in the order r, i, b, t, c.
  int mr_count[5] = {};
  int up_slots[5] = {};
  int dn_slots[5] = {};
  int rg_threads = 0;
  int coded_blocks = 0;
  // The storage pass's output-field statistics, in the order the report prints them.
  int output_fields = 0, real_output_fields = 0, real_values = 0, int_output_fields = 0, int_values = 0,
      bool_output_fields = 0, bool_values = 0, no_connection_fields = 0, no_connection_tunables = 0,
      one_connection_fields = 0, multi_connection_fields = 0, one_connection_special = 0, two_connections = 0,
      three_connections = 0, four_connections = 0, more_connections = 0, updown_loads = 0;
  // The temporary pool per value type (r, i, b, t, c) and rate-group index 0 to 9.
  int tmp_gets[5][10] = {};
  int tmp_puts[5][10] = {};
  int tmp_max[5][10] = {};
};
memory_figures gather_memory_figures();
void write_memory_report(out_file& f, const memory_figures& m);
