// Run-wide CAN state and the small helpers every CAN generator shares.
#include "can/can.h"

#include "can/can_members.h"
#include "can/can_network_blocks.h"
#include "can/can_rt.h"
#include "can/can_signals.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/coder.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/util.h"
#include "core/value_checks.h"

// Set once per run and cleared only by reset_can_state below, like every other table in this block
// of globals.
int can_init_written = 0;
int co_image_count = 0, j1939_image_count = 0, custom_image_count = 0;

// The extra slot stays null, so a walk over the table can stop at the first null entry instead of
// reading can_network_count.
ust_block* can_network_table[max_can_networks + 1] = {};
int can_network_count = 0;
can_network_count_set can_network_counts = {};
int co_network_rate_group[num_can_ports] = {};
int j1939_port_used[num_can_ports] = {};
int custom_network_rate_group[num_can_ports] = {};
int custom_rg_usage[num_can_ports][10] = {};
int rt_can_network_present = 0;
int can_used = 0;
out_file copen_reset_piece, j1939_reset_piece, custom_reset_piece;
out_file copen_port_piece, j1939_port_piece, custom_port_piece;

int co_device_count[num_can_ports][CO_DEV_TYPES] = {};
int co_devices_left[num_can_ports][CO_DEV_TYPES] = {};
int port_node_count[num_can_ports] = {};
int port_device_total[num_can_ports] = {};
int ic4730_total = 0;
int jv_node_totals[JV_TYPES] = {};

can_msg_entry can_msg_table[can_msg_table_size];
int can_msg_cursor = 0;

// Called only by reset_can_state, so that a new run starts with no remembered member-to-network
// answers.
void reset_parent_lookup();

// A missing field counts as off. A linked field counts as on whatever its value, because its value
// is only known at run time.
bool can_field_enabled(const ust_fld* f) { return f && (f->linked() || is_true_text(f->value)); }

// A real-time network is always enabled and its CAN_NTW_EN is never read; any other network
// without that field is off.
bool can_network_enabled(ust_block* network) {
  if (network->type() == "RT_CAN_NTW") return true;
  return can_field_enabled(find_block_field(network, "CAN_NTW_EN"));
}

// A missing field gives an empty string, not "FALSE", so a caller that prints it into a test must
// first know the field exists.
const char* can_enable_text(const ust_fld* f) {
  if (!f) return "";
  if (f->linked()) return f->value.c_str();
  return is_true_text(f->value) ? "TRUE" : "FALSE";
}

// Only the first field whose template is a repeat group (kind 1) of that name is scanned; the loop
// stops there even when that group names no blocks.
std::vector<ust_block*> can_group_blocks(ust_block* b, const char* group, const char* entry) {
  std::vector<ust_block*> v;
  for (ust_fld& g : b->flds) {
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != group) continue;
    for (ust_fld& s : g.sub) {
      if (!s.tpl || s.tpl->name != entry) continue;
      if (ust_block* m = find_block(block_tree, s.value)) v.push_back(m);
    }
    break;
  }
  return v;
}

ust_block* can_field_block(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f ? find_block(block_tree, f->value) : nullptr;
}

// Only the first CAN_NTW_ entry counts; later entries in the port's RPT group are ignored.
ust_block* can_port_network(ust_block* port) {
  std::vector<ust_block*> v = can_group_blocks(port, "RPT", "CAN_NTW_");
  return v.empty() ? nullptr : v.front();
}

// A missing field and a linked or tunable value both pass unchecked; only a constant typed into
// the block is judged.
void require_integer_constant(ust_block* b, const char* field) {
  const ust_fld* f = find_block_field(b, field);
  if (!f || !is_constant_value(*f)) return;
  const std::string& text = field_text(*f);
  // A bare name is TRUE, FALSE or a constant of the runtime.
  if (integer_text(text) || is_ident_start(static_cast<unsigned char>(text[0]))) return;
  refuse_field_value(b, *f, why_not_integer);
}

void require_field_in_range(ust_block* b, const char* field) {
  const ust_fld* f = find_block_field(b, field);
  if (!f || !is_constant_value(*f)) return;
  // A bare name (a constant of the runtime) is read as 0 and passed over.
  if (is_number_text(field_text(*f))) require_in_range(b, *f);
}

// The message is formatted twice: first with a null buffer to learn its length n, then into the
// string. The second pass uses the copy ap2, because the first vsnprintf call used up ap. For
// "abc", n is 3, the string holds 3 characters, and the size 4 passed to the second call leaves
// room for the terminator. A negative n gives an empty message.
void can_refuse(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string msg(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::vsnprintf(msg.data(), msg.size() + 1, fmt, ap2);
  va_end(ap2);
  con("\n\n\n\n\n\n\n");
  con("%s", msg.c_str());
  con("\n\n\n\n\n\n\n");
  // coder_exit does not return here, which the [[noreturn]] on the declaration relies on.
  coder_exit(2);
}

void reset_can_state() {
  can_init_written = 0;
  co_image_count = j1939_image_count = custom_image_count = 0;
  std::fill(std::begin(can_network_table), std::end(can_network_table), nullptr);
  can_network_count = 0;
  can_network_counts = {};
  for (int p = 0; p < num_can_ports; ++p) {
    // Each of the three per-port arrays is cleared by one chained assignment; the other arrays of
    // the port row are filled below.
    co_network_rate_group[p] = j1939_port_used[p] = custom_network_rate_group[p] = 0;
    std::fill(std::begin(custom_rg_usage[p]), std::end(custom_rg_usage[p]), 0);
    std::fill(std::begin(co_device_count[p]), std::end(co_device_count[p]), 0);
    std::fill(std::begin(co_devices_left[p]), std::end(co_devices_left[p]), 0);
    port_node_count[p] = port_device_total[p] = 0;
  }
  rt_can_network_present = 0;
  can_used = 0;
  ic4730_total = 0;
  std::fill(std::begin(jv_node_totals), std::end(jv_node_totals), 0);
  // The table is cleared and the cursor is moved back to its first slot, so the next add starts at
  // index 0.
  clear_can_msg_table(can_msg_table);
  can_msg_cursor = 0;
  reset_parent_lookup();
  reset_j1939_state();
  // Each registry entry is value-initialised; the separate count is zeroed after, so both agree
  // that the registry is empty.
  for (node_id_entry& e : node_id_registry) e = {};
  node_id_count = 0;
  sim_status_reg_count = 0;
  reset_can_signal_state();
  reset_rt_state();
}
