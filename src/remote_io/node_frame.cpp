// The remote I/O node frame, told on the RTD node: the parent networks, the
// message periods, the declarations and the node structure, the start-up
// lines, the run-time sections 1 to 8, and the hooks of sections 9 and 10.
#include "remote_io/node_frame.h"

#include <string>

#include "can/can.h"
#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "remote_io/remote_io.h"

// Set to the temporary supervision file only while gen_node_supervision runs inside
// section_supervision, and null before and after that call.
out_file* node_scratch_file = nullptr;

namespace {

// Gives prefix followed by 1 up to n, so numbered("CH_", 3) is CH_1, CH_2, CH_3; an n of zero or
// less gives an empty list.
std::vector<std::string> numbered(const char* prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// Ten pins: AI_1 to AI_8 take positions 1 to 8 and AO_1, AO_2 take 9 and 10, which is why the
// analog output code below reads pins 9 and 10.
std::vector<std::string> aio_pins() {
  std::vector<std::string> v = numbered("AI_", 8);
  v.push_back("AO_1");
  v.push_back("AO_2");
  return v;
}

// Declared ahead because the model table below stores it as the RTD row's table hook before its
// definition appears.
void rtd_channel_tables(node_ctx& c);
// Wrapper so the table can store gen_node_closing_sections as the closing hook of the RTD, TC and
// BI rows.
void plain_closing_sections(node_ctx& c) { gen_node_closing_sections(c); }

// Built once on first call as a function-local static. Each row's message triples are {number,
// first pin, last pin}, so {2, 1, 4} makes message 2 cover pins 1 to 4. The last two triples are
// slot lists read by slot_period: a positive slot names a message, -1 the output, 0 an empty slot.
const std::vector<node_model>& node_models() {
  static const std::vector<node_model> models = {
      {node_model_id::rtd, "JV_RTD_8C", numbered("CH_", 8), "JV_RTD", 1, "JV_RTD_8C_NUM_CHAN",
       "CO_J_RTD_CHAN_CONFIG_NUM_SDO", {{2, 1, 4}, {3, 5, 8}}, rtd_channel_tables, plain_closing_sections,
       {2, 3, 0}, {0, 2, 3}},
      {node_model_id::tc, "JV_TC_8C", numbered("CH_", 8), "JV_TC", 2, "JV_TC_8C_NUM_CHAN",
       "CO_J_TC_CHAN_CONFIG_NUM_SDO", {{2, 1, 4}, {3, 5, 8}}, tc_channel_tables, plain_closing_sections,
       {2, 3, 0}, {0, 2, 3}},
      {node_model_id::aio, "JV_AIO_10C", aio_pins(), "JV_AI", 6, "JV_AIO_10C_NUM_CHAN",
       "CO_J_AIO_CHAN_CONFIG_NUM_SDO", {{1, 9, 10}, {2, 1, 4}, {3, 5, 8}}, aio_channel_tables,
       aio_closing_sections, {2, 3, 1}, {1, 2, 3}},
      {node_model_id::bi, "JV_BI_16C", numbered("CH_", 16), "JV_BIN", 5, "JV_BI_16C_NUM_CHAN",
       "CO_J_BI_CHAN_CONFIG_NUM_SDO", {{1, 1, 16}}, bi_channel_tables, plain_closing_sections, {1, 0, 0},
       {1, 0, 0}},
      {node_model_id::bo, "JV_BO_16C", numbered("CH_", 16), "JV_BOUT", 4, "JV_BO_16C_NUM_CHAN",
       "CO_J_BO_CHAN_CONFIG_NUM_SDO", {{1, 1, 16}}, bo_channel_tables, bo_closing_sections, {1, -1, 0},
       {1, -1, 0}},
  };
  // Callers keep pointers into this static (find_node_model, node_ctx::model), so rows must not be
  // added or moved after the first call.
  return models;
}

// The rate group's table period times base_tick, cut to an int; a period of 5 with a base_tick of
// 10 gives 50.
int group_ms(int g) { return static_cast<int>(rate_group_table[g].period * base_tick); }

}  // namespace

// Picks one of five styles built once by lambdas. The RTD, and any id the switch does not name,
// gets node_style's default values unchanged; the other four set only the flags they need.
const node_style& style_of(const node_model& m) {
  static const node_style rtd{};
  static const node_style tc = [] {
    node_style s;
    // The chained assignment sets all four flags true at once.
    s.type_by_fail_mode = s.chan_count_lines = s.close_at_5 = s.cj_timer = true;
    s.num_chan_place = 2;
    s.rt_gate_3 = s.perm_3 = s.tc_init = s.state_after_sdo = true;
    return s;
  }();
  static const node_style aio = [] {
    node_style s;
    s.output = s.serial_extern_late = s.chan_count_early = s.close_at_5 = true;
    s.tx_delay = "MSG4D_DLY";
    s.num_chan_place = 2;
    s.copen_gate = 2;
    s.rt_gate_3 = s.aio_init_text = s.state_after_sdo = true;
    return s;
  }();
  static const node_style bi = [] {
    node_style s;
    s.serial_extern_late = true;
    s.num_chan_place = 1;
    s.copen_gate = 1;
    s.counters = 1;
    s.data_words = 1;
    return s;
  }();
  static const node_style bo = [] {
    node_style s;
    s.output = s.serial_extern_late = s.close_at_5 = s.drate_first = true;
    s.tx_delay = "MSG2D_DLY";
    s.num_chan_place = 2;
    s.rt_gate_3 = s.perm_3 = s.state_after_sdo = true;
    s.counters = 1;
    s.data_words = 0;
    return s;
  }();
  switch (m.id) {
    case node_model_id::tc: return tc;
    case node_model_id::aio: return aio;
    case node_model_id::bi: return bi;
    case node_model_id::bo: return bo;
    default: return rtd;
  }
}

// Writes one row per pin in pin order, so row k always belongs to pin k: the channel's value field
// (named by value_field), its SDO_STAT and its FAULT. An unconnected pin gets three NULLs. The
// array is sized by the model's channel-count macro, so that macro must equal the pin count.
void channel_vars_table(node_ctx& c, const char* value_field) {
  const char* cn = c.cn();
  const node_model& nm = *c.model;
  f_hdr.print("extern const CO_J_PLUS_Chan CO_J_PLUS_%s_Chan_Vars[%s];\n", cn, nm.num_chan);
  f_ram.print("const CO_J_PLUS_Chan CO_J_PLUS_%s_Chan_Vars[%s] = \n", cn, nm.num_chan);
  f_ram.print("{\n");
  for (int k = 1; k <= static_cast<int>(nm.pins.size()); ++k) {
    ust_block* ch = node_channel(c.node, nm, k);
    if (!ch) {
      f_ram.print("   {(int*)NULL, (int*)NULL, (VLBOOLEAN*)NULL},\n");
      continue;
    }
    f_ram.print("   {");
    f_ram.print("(int*)&%s, ", fv(ch, value_field));
    f_ram.print("(int*)&%s, ", fv(ch, "SDO_STAT"));
    f_ram.print("(VLBOOLEAN*)&%s, ", fv(ch, "FAULT"));
    f_ram.print("},\n");
  }
  f_ram.print("};\n");
}

// The output and read-back periods: the read-back message (message 1)
// follows the outputs when read-back is enabled, else the slowest group in
// use (a real-time network); on a CANopen network both are marks.
void output_node_periods(node_ctx& c) {
  const node_model& nm = *c.model;
  const bool readback = is_true_text(c.f("RDBK_EN"));
  // The AIO outputs are pins 9 and 10. On a real-time network out_period is their shortest period,
  // or 0 when neither is connected. Message 1 then takes out_period when read-back is on,
  // otherwise the slowest used group, and stays 0 with no output.
  if (nm.id == node_model_id::aio) {
    if (c.real_time()) {
      c.out_period = shortest_channel_period(c.node, nm, 9, 10);
      c.period[1] = c.out_period ? (readback ? c.out_period : group_ms(slowest_used_group)) : 0;
      // Renumbers the two output channels 1 and 2, overwriting the 9 and 10 that node_parents gave
      // them.
      for (int k = 9; k <= 10; ++k)
        if (ust_block* ch = node_channel(c.node, nm, k)) chan_num(ch) = k - 8;
    } else {
      // On CANopen the 1 marks only that at least one output pin is connected.
      c.out_period = node_channel(c.node, nm, 9) || node_channel(c.node, nm, 10) ? 1 : 0;
      c.period[1] = c.out_period && readback ? 1 : 0;
    }
    return;
  }
  // Other output models (BO) take the period node_parents computed for message 1 as the output
  // period, so node_parents must run first; message 1 is then reused as the read-back message.
  c.out_period = c.period[1];
  if (c.real_time())
    c.period[1] = readback ? c.out_period : group_ms(slowest_used_group);
  else
    c.period[1] = readback ? 1 : 0;
}

// Linear search on the exact, case-sensitive type text; returns nullptr when no row matches.
const node_model* find_node_model(const std::string& type) {
  for (const node_model& m : node_models())
    if (type == m.type) return &m;
  return nullptr;
}

// Falls back to the first row (the RTD) when no row carries the id.
const node_model& node_model_of(node_model_id id) {
  for (const node_model& m : node_models())
    if (m.id == id) return m;
  return node_models().front();
}

// Joins the parts into a field name and looks it up with f: mf("MSG", 2, "DRATE", 1) asks for
// MSG2DRATE1, and mf("MSG", 3, "_O_", 1, "_T") for MSG3_O_1_T.
const char* node_ctx::mf(const char* head, int m, const char* mid, int p, const char* tail) const {
  return f(std::string(head) + std::to_string(m) + mid + std::to_string(p) + tail);
}

// k is 1-based and must lie within 1 to pins.size(). Reads the node field named by that pin and
// finds the block whose name is the field's value; gives null when the field is absent or no block
// has that name.
ust_block* node_channel(ust_block* node, const node_model& nm, int k) {
  ust_fld* f = find_block_field(node, nm.pins[static_cast<size_t>(k - 1)]);
  return f ? find_block(block_tree, f->value) : nullptr;
}

int channel_period_ms(const ust_block* channel) { return group_ms(channel->rg); }

// Returns the smallest group period among connected pins first..last, for example 50 from channels
// at 100 and 50. It returns 0 when none is connected, and callers read that 0 as "no channel".
int shortest_channel_period(ust_block* node, const node_model& nm, int first, int last) {
  int best = 0;
  for (int k = first; k <= last; ++k)
    if (ust_block* c = node_channel(node, nm, k)) {
      const int p = channel_period_ms(c);
      if (best == 0 || p < best) best = p;
    }
  return best;
}

// Keeps, in listing order, only the CANopen and real-time CAN networks that list the node under
// RPTpdo or RPT_RT_DEV. The order matters because the first one becomes port 1.
std::vector<ust_block*> node_listing_networks(ust_block* node) {
  std::vector<ust_block*> nets;
  for (ust_block* n : listing_networks(node, {"RPTpdo", "RPT_RT_DEV"}))
    if (n->type() == "COPEN_NTW" || n->type() == "RT_CAN_NTW") nets.push_back(n);
  return nets;
}

// Chooses between two messages by whether the network count has reached the maximum, then stops
// the run with exit code 2.
void node_not_in_parent(ust_block* node) {
  if (can_network_count >= max_can_networks) {
    con("\n\n\n\n\n\n\n\n");
    con("ERROR 4:%s Not found in Parent.\n", node->name.c_str());
    con("Make sure Image is defined in CAN_PORT\n");
    con("and CAN_PORT is defined in CHASSIS\n");
    con("\n\n\n\n\n\n\n\n");
  } else {
    con("\n\n\n\n\n\n\n");
    con("ERROR 3:%s Not found in Parent.\n", node->name.c_str());
    con("aa Make sure Image is defined in CHASSIS\n");
    con("\n\n\n\n\n\n\n");
  }
  coder_exit(2);
}

// Fills a node_ctx from the node's networks and channels; every later step reads it.
node_ctx node_parents(ust_block* node, const node_model& nm) {
  node_ctx c;
  c.node = node;
  c.model = &nm;
  const std::vector<ust_block*> nets = node_listing_networks(node);
  // First walk: the network kind and the redundancy of real-time networks.
  int rt_count = 0, chassis[2] = {0, 0};
  ust_block* copen = nullptr;
  ust_block* rt[2] = {nullptr, nullptr};
  for (ust_block* n : nets) {
    if (n->type() == "COPEN_NTW") {
      // Each walked network sets kind (1 CANopen, 2 real-time), so with mixed kinds the last
      // listed network decides.
      c.kind = 1;
      if (!copen) copen = n;
      continue;
    }
    c.kind = 2;
    // Reached when a third real-time network appears; the run stops before the two-slot arrays
    // could overflow.
    if (rt_count == 2) {
      con("\n\nERROR: %s Found in more than two RT_CAN_NTW blocks.\n\n\n\n", node->name.c_str());
      coder_exit(2);
    }
    chassis[rt_count] = n->chassis_number();
    rt[rt_count++] = n;
  }
  // Outside simulate mode, a redundant pair of real-time networks must sit on the same chassis.
  if (!simulate_mode && rt_count == 2 && chassis[0] != chassis[1]) {
    con("\n\nERROR: Illegal redundant KVDRos configuration.\n");
    con("       %s found on multiple chassis.\n\n\n\n", node->name.c_str());
    coder_exit(2);
  }
  // Runs after the walk; an empty list passes the walk untouched and stops here.
  if (nets.empty()) {
    con("\n\n\n\n\n\n\n");
    con("ERROR:%s Not found in Parent.\n", node->name.c_str());
    con("Make sure Image is defined in CAN_PORT\n");
    con("and CAN_PORT is defined in CHASSIS\n");
    con("\n\n\n\n\n\n\n");
    coder_exit(2);
  }
  // Second walk: the ports.
  c.p1 = can_port_letter(nets[0]->can_port_index());
  if (nets.size() > 1) {
    c.two_ports = true;
    c.p2 = can_port_letter(nets[1]->can_port_index());
  }
  // net2 is null when only one real-time network lists the node, and is left at its default on
  // CANopen.
  if (c.kind == 2) {
    c.net1 = rt[0];
    c.net2 = rt[1];
  } else {
    c.net1 = copen;
  }
  // Bits 24 to 30 of the net table index plus one: an index of 0x03000000 gives 4. s1 with p1 then
  // names cSdo4 and NmtErrCntrlSt4 with the port letter.
  c.s1 = ((node->net_table_index() >> 24) & 0x7F) + 1;
  c.s2 = ((second_net_table_index(node) >> 24) & 0x7F) + 1;
  // The node's own group period, added to TIMER_T on every pass of the comm reset section.
  c.rg_ms = group_ms(node->rg);

  // Message periods; a real-time network numbers the channels.
  const int pins = static_cast<int>(nm.pins.size());
  // Numbers every connected channel by its pin position; output_node_periods may renumber the AIO
  // outputs afterwards.
  for (int k = 1; k <= pins; ++k)
    if (ust_block* ch = node_channel(node, nm, k)) chan_num(ch) = k;
  // Periods are indexed by message number. A real-time network takes the shortest period of the
  // message's pins; CANopen stores 1 when any pin is connected, else 0.
  for (const node_model::message& m : nm.messages) {
    if (c.real_time()) {
      c.period[m.number] = shortest_channel_period(node, nm, m.first_pin, m.last_pin);
    } else {
      bool any = false;
      // The || stops calling node_channel once a connected pin is found.
      for (int k = m.first_pin; k <= m.last_pin; ++k) any = any || node_channel(node, nm, k);
      c.period[m.number] = any ? 1 : 0;
    }
  }
  // Only a warning; the run continues and the scan rate field is simply not read on real-time
  // networks.
  if (c.real_time()) {
    ust_fld* scan = find_block_field(node, "HT_SCAN_RT");
    if (scan && scan->linked())
      con("\n\nWARNING: %s.HT_SCAN_RT not used when used with RT_CAN_NTW.\n\n", node->name.c_str());
  }
  return c;
}

namespace {

// The text rclookup gives for 0.0, used as the reset value of every DRATE field.
const char* rc0() { return rclookup(0.0).c_str(); }

// ---------------------------------------------------------------- declarations

// A slot's period: a message's, the output's (-1), or 0 for an empty slot.
int slot_period(const node_ctx& c, int slot) {
  // A negative slot (-1) means the output period.
  if (slot < 0) return c.out_period;
  return slot > 0 ? c.period[slot] : 0;
}

// An output model's transmit interval: a constant period on a real-time
// network (before the message table), the scan rate on a CANopen one
// (after it).
void tx_info(node_ctx& c, bool real_time) {
  const char* cn = c.cn();
  // A constant, written in hex: an output period of 50 gives 0x32.
  if (real_time) {
    f_hdr.print("const uint32 CO_J_PLUS_%s_Node_Tx_Msg_Info;\n", cn);
    f_ram.print("const uint32 CO_J_PLUS_%s_Node_Tx_Msg_Info = 0x%X;\n", cn, static_cast<unsigned>(c.out_period));
    return;
  }
  f_hdr.print("extern int *CO_J_PLUS_%s_Node_Tx_Msg_Info;\n", cn);
  // scan_rate_0 stays 0, so a node with no output points at a zero rate.
  if (c.out_period)
    f_ram.print("int *CO_J_PLUS_%s_Node_Tx_Msg_Info = (int*)&%s_scan_rate;\n", cn, cn);
  else
    f_ram.print("int *CO_J_PLUS_%s_Node_Tx_Msg_Info = (int*)&%s_scan_rate_0;\n", cn, cn);
}

// On a real-time network, writes a 2x4 constant table. Row 0 holds the periods of the three slots,
// plus the output period in column 4 for the AIO. Row 1 holds offset macros. For BO, slots {1, -1,
// 0} give row 0 {period[1], out_period, 0, 0} and row 1 {MSG_OFFSET_1 or 0, 0, 0, 0}. On CANopen,
// each of three pointers goes to scan_rate when its slot period is nonzero, else to scan_rate_0.
void message_info(node_ctx& c) {
  const char* cn = c.cn();
  const node_model& nm = *c.model;
  const bool output = style_of(nm).output;
  if (c.real_time()) {
    f_hdr.print("#define %s_REAL_TIME 1\n", cn);
    if (output) tx_info(c, true);
    f_hdr.print("const uint32 CO_J_PLUS_%s_Node_Msg_Info[2][4];\n", cn);
    f_ram.print("const uint32 CO_J_PLUS_%s_Node_Msg_Info[2][4] = \n", cn);
    f_ram.print("{\n");
    const unsigned first[3] = {static_cast<unsigned>(slot_period(c, nm.rt_slots[0])),
                               static_cast<unsigned>(slot_period(c, nm.rt_slots[1])),
                               static_cast<unsigned>(slot_period(c, nm.rt_slots[2]))};
    if (nm.id == node_model_id::aio)
      f_ram.print("{0x%X,0x%X,0x%X,0x%X},\n", first[0], first[1], first[2], static_cast<unsigned>(c.out_period));
    else
      f_ram.print("{0x%X,0x%X,0x%X,0},\n", first[0], first[1], first[2]);
    f_ram.print("{");
    for (int i = 0; i < 3; ++i) {
      const int n = i + 1;  // the supervision number
      // Output (-1) and empty slots, or slots with no connected channel, get offset 0.
      if (nm.rt_slots[i] <= 0 || slot_period(c, nm.rt_slots[i]) == 0)
        f_ram.print("0,");
      else if (net_count(c.node) <= 1)
        f_ram.print("%s_MSG_OFFSET_%d,", cn, n);
      else
        f_ram.print("max(%s_MSG_OFFSET_%d, %s_MSG_OFFSET_%d_R),", cn, n, cn, n);
    }
    f_ram.print("0}\n");
    f_ram.print("};\n");
    return;
  }
  f_hdr.print("#define %s_REAL_TIME 0\n", cn);
  f_hdr.print("extern int %s_scan_rate;\n", cn);
  f_ram.print("int %s_scan_rate;\n", cn);
  f_hdr.print("extern int %s_scan_rate_0;\n", cn);
  f_ram.print("int %s_scan_rate_0 = 0;\n", cn);
  f_hdr.print("extern int *CO_J_PLUS_%s_Node_Msg_Info[3];\n", cn);
  f_ram.print("int *CO_J_PLUS_%s_Node_Msg_Info[3] = \n", cn);
  f_ram.print("{\n");
  // The first two entries carry a trailing comma; the third is written apart so the initializer
  // ends without one.
  for (int i = 0; i < 2; ++i) {
    if (slot_period(c, nm.co_slots[i]))
      f_ram.print("(int*)&%s_scan_rate, ", cn);
    else
      f_ram.print("(int*)&%s_scan_rate_0, ", cn);
  }
  if (slot_period(c, nm.co_slots[2]))
    f_ram.print("(int*)&%s_scan_rate\n", cn);
  else
    f_ram.print("(int*)&%s_scan_rate_0\n", cn);
  f_ram.print("};\n");
  if (output) tx_info(c, false);
}

// Non-output models get a null transmit pointer here because tx_info runs only for output models,
// so node_structure can always take its address. The chan_count_early and serial_extern_late flags
// only move where the same declaration lands in the output.
void common_declarations(node_ctx& c) {
  const char* cn = c.cn();
  const node_style& st = style_of(*c.model);
  if (!st.output) {
    f_hdr.print("extern int *CO_J_PLUS_%s_Node_Tx_Msg_Info;\n", cn);
    f_ram.print("int *CO_J_PLUS_%s_Node_Tx_Msg_Info = 0;\n", cn);
  }
  f_ram.print("uint32 CO_J_PLUS_%s_Msg_Sdo_Stat = 0;\n", cn);
  // In microseconds from the millisecond period: a slowest group of 100 gives 100000.
  f_ram.print("uint32 CO_J_PLUS_%s_Sync_Rate = %d;\n", cn, group_ms(slowest_used_group) * 1000);
  if (st.chan_count_early) f_ram.print("uint8 %s_Chan_Count = 1;\n", cn);
  f_ram.print("int   %s_Serial_Num_Tmp = 0;\n", cn);
  if (!st.serial_extern_late) f_hdr.print("extern int %s_Serial_Num_Tmp;\n", cn);
  f_hdr.print("extern uint8 %s_Comm_Rst_1;\n", cn);
  f_hdr.print("extern uint8 %s_Comm_Rst_2;\n", cn);
  f_ram.print("uint8 %s_Comm_Rst_1 = 0;\n", cn);
  f_ram.print("uint8 %s_Comm_Rst_2 = 0;\n", cn);
  if (st.serial_extern_late) f_hdr.print("extern int %s_Serial_Num_Tmp;\n", cn);
  if (!st.chan_count_early) f_ram.print("uint8 %s_Chan_Count = 1;\n", cn);
  f_ram.print("uint8 %s_Chan_Cnfg_Sdo_Count = 0;\n", cn);
  f_ram.print("uint8 %s_This_Port = 0;\n", cn);
  f_ram.print("uint8 %s_Node_Diag = 0;\n", cn);
  f_ram.print("uint8 %s_Current_SDO = 0;\n", cn);
  f_ram.print("uint8 %s_Node_Temp = 0;\n", cn);
  f_hdr.print("extern int %s_NODE_ID;\n", cn);
  f_ram.print("int %s_NODE_ID;\n", cn);
}

// A positional C initializer, so the printed lines must follow the member order of
// CO_J_PLUS_Block. It takes the addresses of symbols written by message_info, common_declarations
// and the channel table hook.
void node_structure(node_ctx& c) {
  const char* cn = c.cn();
  out_file& r = f_ram;
  f_hdr.print("extern CO_J_PLUS_Block CO_J_PLUS_%s;\n", cn);
  r.print("CO_J_PLUS_Block CO_J_PLUS_%s = \n", cn);
  r.print("{\n");
  r.print("   (SdoCommunicationStruct*)&cSdo%d%c,\n", c.s1, c.p1);
  r.print("   (NmtErrorControlStruct*)&NmtErrCntrlSt%d%c,\n", c.s1, c.p1);
  r.print("   (int*)&CO_J_PLUS_%s_Node_Msg_Info,\n", cn);
  r.print("   (int*)&CO_J_PLUS_%s_Node_Tx_Msg_Info,\n", cn);
  for (const char* fld : {"TIMER_T", "STATUS", "VENDOR_ID", "PART_NUM", "REV_NUM", "SERIAL_NUM"})
    r.print("   (int*)&%s,\n", c.f(fld));
  r.print("   (int*)&%s_Serial_Num_Tmp,\n", cn);
  for (const char* fld : {"NODE_FUNC", "SDO_STAT", "RD_ID_STAT"}) r.print("   (int*)&%s,\n", c.f(fld));
  r.print("   (int*)&CO_J_PLUS_%s_Msg_Sdo_Stat,\n", cn);
  r.print("   (int*)&%s_NODE_ID,\n", cn);
  r.print("   (uint32*)&CO_J_PLUS_%s_Chan_Config_Data,\n", cn);
  r.print("   (uint32*)&CO_J_PLUS_%s_Chan_Vars,\n", cn);
  r.print("   (uint32*)&CO_J_PLUS_%s_Sync_Rate,\n", cn);
  r.print("   (STRNG*)&%s,\n", c.f("SW_VER"));
  r.print("   (STRNG*)&%s,\n", c.f("DEVICE_NM"));
  r.print("   (VLBOOLEAN*)&%s,\n", c.f("CFG_FAULT"));
  r.print("   (VLBOOLEAN*)&%s,\n", c.f("ID_FAULT"));
  int type = c.model->node_type;
  // The TC node chooses its type from FAIL_MODE: the quoted text "HIGH" gives 3, anything else 2.
  if (style_of(*c.model).type_by_fail_mode) type = std::string(c.f("FAIL_MODE")) == "\"HIGH\"" ? 3 : 2;
  // Packs the real-time flag into bit 31 and the type from bit 12, plus 1; an RTD (type 1) on
  // CANopen gives 0x1001.
  r.print("   (%s_REAL_TIME << 31) + (%d << 12) + 1, // set Node Type\n", cn, type);
  r.print("   %s, //set Num_Channels_\n", c.model->num_chan);
  r.print("   (uint8*)&%s_Chan_Count,\n", cn);
  r.print("   (uint8*)&%s_Chan_Cnfg_Sdo_Count,\n", cn);
  r.print("   (uint8*)&%s_This_Port,\n", cn);
  r.print("   (uint8*)&%s_Node_Diag,\n", cn);
  r.print("   (uint8*)&%s_Current_SDO,\n", cn);
  r.print("   (uint8*)&%s_Node_Temp,\n", cn);
  r.print("};\n");
}

// Start-up lines: the port, the identity-request bits in RD_ID_STAT, the device request in
// SDO_STAT, empty name and version strings, and a raised configuration fault until the node
// answers.
void startup_first(node_ctx& c) {
  const char* cn = c.cn();
  out_file& i = f_init;
  i.print("   ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->CanPort = CANPORT_%c;\n", cn, c.p1);
  i.print("   %s  = (IDREQSDOINITIAL_BIT << DEVICE_IDREQSDO_SHFT)|(IDREQSDOINITIAL_BIT << SERIAL_IDREQSDO_SHFT)|"
          "(IDREQSDOINITIAL_BIT << REV_IDREQSDO_SHFT)|(IDREQSDOINITIAL_BIT << PRODUCT_IDREQSD_SHFT)|"
          "(IDREQSDOINITIAL_BIT << VENDOR_IDREQSDO_SHFT)|(IDREQSDOINITIAL_BIT << NODE_FUNC_SHFT)|"
          "(IDREQSDOINITIAL_BIT << NODE_SW_VER_SHFT); // RD_ID_STAT\n",
          c.f("RD_ID_STAT"));
  i.print("   %s  = (IDREQSDOINITIAL_BIT << DEVICE_IDREQSDO_SHFT) ; // SDO_STAT\n", c.f("SDO_STAT"));
  i.print("   strcpy(%s, \"\");// DEVICE_NM \n", c.f("DEVICE_NM"));
  i.print("   strcpy(%s, \"\");// SW_VER \n", c.f("SW_VER"));
  i.print("   %s = TRUE;// CFG_FAULT\n", c.f("CFG_FAULT"));
}

// Puts every message's ODATA on both ports to MAXINT, clears port, diagnostics and serial, copies
// NODE_ID, and resets DRATE1 to rc0. Port 2 DRATEs get rc0 only with two ports, else
// MAX_REAL_VALUE.
void startup_second(node_ctx& c) {
  const char* cn = c.cn();
  out_file& i = f_init;
  for (const node_model::message& m : c.model->messages)
    for (int p = 1; p <= 2; ++p) {
      const std::string name = "MSG" + std::to_string(m.number) + "ODATA" + std::to_string(p);
      i.print("   %s = MAXINT; // %s\n", c.f(name), name.c_str());
    }
  i.print("   *CO_J_PLUS_%s.This_Port_ = 0;\n", cn);
  i.print("   *CO_J_PLUS_%s.Node_Diag_ = 0;\n", cn);
  i.print("   *CO_J_PLUS_%s.Serial_Num_Tmp_ = 0;\n", cn);
  i.print("   %s_NODE_ID = %s;\n", cn, c.f("NODE_ID"));
  const node_style& st = style_of(*c.model);
  if (st.chan_count_lines) {
    i.print("   *CO_J_PLUS_%s.Chan_Count_ = 1;\n", cn);
    i.print("   *CO_J_PLUS_%s.Chan_Cnfg_Sdo_Count_ = 0;\n", cn);
  }
  for (const node_model::message& m : c.model->messages) i.print("   %s = %s;\n", c.mf("MSG", m.number, "DRATE", 1), rc0());
  i.print("   %s = 0;\n", c.f("INIT_FLAG"));
  // The AIO copies its transmit interval into MSG4D_DLY. BO reads slot 1, which its slot lists map
  // to -1, so its delay also ends up as the output period: a constant on real-time networks,
  // scan_rate on CANopen.
  if (c.model->id == node_model_id::aio) {
    if (c.real_time())
      i.print("   %s = CO_J_PLUS_%s_Node_Tx_Msg_Info;\n", c.f(st.tx_delay), cn);
    else
      i.print("   %s = (*CO_J_PLUS_%s_Node_Tx_Msg_Info);\n", c.f(st.tx_delay), cn);
  } else if (st.tx_delay) {
    if (c.real_time())
      i.print("   %s = CO_J_PLUS_%s_Node_Msg_Info[0][%d];\n", c.f(st.tx_delay), cn, 1);
    else
      i.print("   %s = (*CO_J_PLUS_%s_Node_Msg_Info[%d]);\n", c.f(st.tx_delay), cn, 1);
  }
  if (c.two_ports) {
    for (const node_model::message& m : c.model->messages)
      i.print("      %s = %s;\n", c.mf("MSG", m.number, "DRATE", 2), rc0());
    i.print("      ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Redun_Port = 1;\n", cn);
  } else {
    for (const node_model::message& m : c.model->messages)
      i.print("      %s = MAX_REAL_VALUE;\n", c.mf("MSG", m.number, "DRATE", 2));
    i.print("      ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Redun_Port = 0;\n", cn);
  }
  // Places 0 and 1 differ only in indentation; place 2 is written later by section_node_init.
  if (st.num_chan_place == 0)
    i.print("  ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Num_Chan_Cnfg_Sdo = %s;\n", cn, c.model->config_num_sdo);
  else if (st.num_chan_place == 1)
    i.print("     ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Num_Chan_Cnfg_Sdo = %s;\n", cn, c.model->config_num_sdo);
  // close_at_5 changes only the indentation of these lines.
  if (st.close_at_5) {
    i.print("     ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete = TRUE;\n", cn);
    if (c.real_time()) i.print("     ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init = TRUE;\n", cn);
  } else {
    i.print("  ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete = TRUE;\n", cn);
    if (c.real_time()) i.print("  ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init = TRUE;\n", cn);
  }
}

// The slip counters of a port set to 0: one per message, then the SDO
// channel's.
void slip_counters(node_ctx& c, int p, const char* indent) {
  for (const node_model::message& m : c.model->messages)
    f_code->print("%sCoJPlusPDOSlipCount%s_%d_%d = 0;\n", indent, c.cn(), m.number, p);
  f_code->print("%sCoJPlusSDOSlipCount%s_%d_%d = 0;\n", indent, c.cn(), 1, p);
}

// ---------------------------------------------------------------- run-time sections

void section_comm_reset(node_ctx& c) {
  out_file& f = *f_code;
  const char* cn = c.cn();
  const auto& msgs = c.model->messages;
  iomaster_guard_open(f, c.node);
  f.print("   %s=%s+%d;//timeout timer for sdos\n", c.f("TIMER_T"), c.f("TIMER_T"), c.rg_ms);
  f.print("   if ((%s == TRUE) && (%s == FALSE) &&\n", c.f("COMM_RST"), c.f("COMM_RST_T"));
  f.print("       (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE))\n", cn);
  f.print("   {\n");
  const node_style& st = style_of(*c.model);
  f.print("      %s = TRUE;\n", c.f("COMM_RST_T"));
  // drate_first (BO) resets the DRATE1 fields before the OP_TMP lines; other models do it after
  // them.
  if (st.drate_first)
    for (const auto& m : msgs) f.print("      %s = %s;\n", c.mf("MSG", m.number, "DRATE", 1), rc0());
  f.print("      %s = FALSE;\n", c.f("OP_TMP_1"));
  f.print("      %s = FALSE;\n", c.f("OP_TMP_2"));
  if (!st.drate_first)
    for (const auto& m : msgs) f.print("      %s = %s;\n", c.mf("MSG", m.number, "DRATE", 1), rc0());
  for (const auto& m : msgs) {
    if (c.two_ports)
      f.print("      %s = %s;\n", c.mf("MSG", m.number, "DRATE", 2), rc0());
    else
      f.print("      %s = MAX_REAL_VALUE;\n", c.mf("MSG", m.number, "DRATE", 2));
  }
  for (const auto& m : msgs)
    for (int p = 1; p <= 2; ++p) f.print("      %s = 0;\n", c.mf("MSG", m.number, "_O_", p, "_T"));
  for (const char* fld : {"COMM_ALM_1", "COMM_ALM_2", "COMM_FLT_1", "COMM_FLT_2"}) f.print("      %s = FALSE;\n", c.f(fld));
  slip_counters(c, 1, "      ");
  if (c.two_ports) slip_counters(c, 2, "      ");
  f.print("         ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Comm_Error = FALSE;\n", cn);
  f.print("      %s = 0;\n", c.f("DIAG_TIMER"));
  f.print("      %s = 0;\n", c.f("N_T_TIMER"));
  if (st.cj_timer) f.print("      %s = 0;\n", c.f("CJ_TIMER"));
  f.print("   }\n");
  f.print("   if (%s == FALSE)\n", c.f("COMM_RST"));
  f.print("   {\n");
  f.print("      %s = FALSE;\n", c.f("COMM_RST_T"));
  f.print("      %s_Comm_Rst_1 = FALSE;\n", cn);
  f.print("      %s_Comm_Rst_2 = FALSE;\n", cn);
  f.print("   }\n");
  iomaster_guard_close(f);
}

// Only with redundant CPUs: the backup side keeps the SDO machine idle and the configuration
// marked complete, so it holds no half-finished SDO state.
void section_backup(node_ctx& c) {
  if (!pf_redundant_cpus) return;
  out_file& f = *f_code;
  const char* cn = c.cn();
  iomaster_guard_open(f, c.node, guard_side::backup);
  f.print("   *CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_IDLE;\n", cn);
  f.print("   ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete = TRUE;\n", cn);
  f.print("   ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_In_Process = FALSE;\n", cn);
  f.print("   ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->State = CO_J_PLUS_IDLE;\n", cn);
  iomaster_guard_close(f);
}

// Writes, inside section_node_init's open block, the lines that return the node's status block and
// fields to start-up values; in holds the indentation used.
void node_state_reset(node_ctx& c) {
  out_file& f = *f_code;
  const char* cn = c.cn();
  const auto& msgs = c.model->messages;
  const node_style& st = style_of(*c.model);
  // The thermocouple node writes the reset three blanks further left.
  const char* in = st.tc_init ? "         " : "            ";
  if (!st.tc_init) {
    if (st.aio_init_text)
      f.print("            ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init = FALSE;\n", cn);
    else
      f.print("            ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init= FALSE;\n", cn);
  }
  struct member {
    const char* name;
    const char* value;
  };
  // Status members cleared through the block's pointers; Chan_Count_ restarts at 1, not 0.
  for (const member& m : {member{"This_Port_", "0"}, {"Node_Diag_", "0"}, {"Serial_Num_Tmp_", "0"}, {"Chan_Count_", "1"},
                          {"Chan_Cnfg_Sdo_Count_", "0"}, {"Serial_Num_", "0"}, {"Rev_Num_", "0"},
                          {"Product_Id_", "0"}, {"Vendor_Id_", "0"}})
    f.print("%s*CO_J_PLUS_%s.%s = %s;\n", in, cn, m.name, m.value);
  f.print("%sstrcpy(*CO_J_PLUS_%s.Device_Nm_, \"\");\n", in, cn);
  f.print("%sstrcpy(*CO_J_PLUS_%s.Sw_Rev_, \"\");\n", in, cn);
  for (const member& m : {member{"Node_Functionality_", "0"}, {"Cfg_Fault_", "TRUE"}, {"Id_Fault_", "FALSE"}})
    f.print("%s*CO_J_PLUS_%s.%s = %s;\n", in, cn, m.name, m.value);
  f.print("%s((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete = FALSE;\n", in, cn);
  f.print("%s%s = TRUE;\n", in, c.f("CFG_FAULT"));
  for (const char* fld : {"ENABLED_OK", "OP_TMP_1", "OP_TMP_2"}) f.print("%s%s = FALSE;\n", in, c.f(fld));
  for (const auto& m : msgs) {
    f.print("%s%s = FALSE;\n", in, c.mf("NEW_MSG", m.number, "", 2));
    f.print("%s%s = FALSE;\n", in, c.mf("NEW_MSG", m.number, "", 1));
  }
  for (const auto& m : msgs)
    for (int p = 1; p <= 2; ++p) f.print("%s%s = MAXINT;\n", in, c.mf("MSG", m.number, "ODATA", p));
  // Only the TC clears CJ_TIMER; the other two branches differ only in line order.
  if (st.tc_init) {
    for (const char* fld : {"DIAG_TIMER", "N_T_TIMER", "CJ_TIMER", "NODE_TEMP", "INIT_FLAG"})
      f.print("%s%s = 0;\n", in, c.f(fld));
  } else if (st.counters == 1) {
    for (const char* fld : {"DIAG_TIMER", "N_T_TIMER", "INIT_FLAG", "NODE_TEMP"}) f.print("%s%s = 0;\n", in, c.f(fld));
  } else {
    for (const char* fld : {"INIT_FLAG", "DIAG_TIMER", "N_T_TIMER", "NODE_TEMP"}) f.print("%s%s = 0;\n", in, c.f(fld));
  }
  for (const auto& m : msgs) f.print("%s%s = %s;\n", in, c.mf("MSG", m.number, "DRATE", 1), rc0());
  for (const auto& m : msgs) {
    if (c.two_ports)
      f.print("%s%s = %s;\n", in, c.mf("MSG", m.number, "DRATE", 2), rc0());
    else
      f.print("%s%s = MAX_REAL_VALUE;\n", in, c.mf("MSG", m.number, "DRATE", 2));
  }
  for (const auto& m : msgs)
    for (int p = 1; p <= 2; ++p) f.print("%s%s = 0;\n", in, c.mf("MSG", m.number, "_O_", p, "_T"));
  f.print("%s%s = FALSE;\n", in, c.f("COMM_ALM_1"));
  f.print("%s%s = FALSE;\n", in, c.f("COMM_ALM_2"));
  // These lines use a fixed twelve-blank indent; BO has tc_init false, so in is the same width
  // anyway.
  if (st.data_words == 0) {
    // The output node: the faults marked, the read-back word all ones.
    f.print("            %s = FALSE;   //COMM_FLT_1\n", c.f("COMM_FLT_1"));
    f.print("            %s = FALSE;   //COMM_FLT_2\n", c.f("COMM_FLT_2"));
    f.print("            %s = 0xFFFF;\n", c.f("T_DATA_1"));
    f.print("            %s = 0;\n", c.f("T_DATA_2"));
    f.print("            %s = FALSE;\n", c.f("ENABLED_OK"));
  } else {
    f.print("%s%s = FALSE;\n", in, c.f("COMM_FLT_1"));
    f.print("%s%s = FALSE;\n", in, c.f("COMM_FLT_2"));
    // data_words sets how many T_DATA words are cleared; BI's 1 clears T_DATA_1.
    for (int k = 1; k <= st.data_words; ++k) f.print("%s%s = 0;\n", in, c.f("T_DATA_" + std::to_string(k)));
  }
  slip_counters(c, 1, in);
  // Port 2's counters and NMT flag come before port 1's flag.
  if (c.two_ports) {
    slip_counters(c, 2, in);
    f.print("%sNmtErrCntrlSt%d%c.InitFlag = 0;\n", in, c.s2, c.p2);
  }
  f.print("%sNmtErrCntrlSt%d%c.InitFlag = 0;\n", in, c.s1, c.p1);
  f.print("%s%s = FALSE;\n", in, c.f("ID_FAULT"));
  f.print("%s((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Comm_Error = FALSE;\n", in, cn);
  f.print("%s*CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_IDLE;\n", in, cn);
  if (st.state_after_sdo) f.print("%s((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->State = CO_J_PLUS_IDLE;\n", in, cn);
}

// Opens nested guards. CANopen requires the network ACTIVE and enabled; real-time requires
// INIT_DONE on each network and more than two syncs sent on either. Both then need INIT_PERM and
// either a rising NODE_INIT edge or a network init request. Real-time closes four braces; CANopen
// closes two, then one more after the INIT_TMP reset.
void section_node_init(node_ctx& c) {
  out_file& f = *f_code;
  const char* cn = c.cn();
  const bool rt = c.real_time();
  const node_style& st = style_of(*c.model);
  const char* inner = st.rt_gate_3 ? "   " : "      ";
  iomaster_guard_open(f, c.node);
  if (!rt) {
    if (st.copen_gate == 2) {
      f.print("   if((%s == TRUE) && (%s == TRUE)) // \n", fv(c.net1, "ACTIVE"), fv(c.net1, "CAN_NTW_EN"));
      f.print("   {\n");
    } else {
      if (st.copen_gate == 1)
        f.print("if((%s == TRUE) && (%s == TRUE)) // \n", fv(c.net1, "ACTIVE"), fv(c.net1, "CAN_NTW_EN"));
      else
        f.print("if((%s == TRUE) && (%s == TRUE))\n", fv(c.net1, "ACTIVE"), fv(c.net1, "CAN_NTW_EN"));
      f.print("{\n");
    }
  } else if (c.net2) {
    f.print("   if((%s == TRUE) && (%s == TRUE))\n", fv(c.net1, "INIT_DONE"), fv(c.net2, "INIT_DONE"));
    f.print("   {\n");
    f.print("%sif ((Num_Rt_Sync_Sent_%s > 2) || (Num_Rt_Sync_Sent_%s > 2))\n", inner, c.net1->cname.c_str(),
            c.net2->cname.c_str());
    f.print("%s{\n", inner);
  } else {
    f.print("   if (%s == TRUE)\n", fv(c.net1, "INIT_DONE"));
    f.print("   {\n");
    f.print("%sif (Num_Rt_Sync_Sent_%s > 2)\n", inner, c.net1->cname.c_str());
    f.print("%s{\n", inner);
  }
  const char* perm = st.perm_3 ? "   " : "      ";
  f.print("%sif (%s == TRUE)\n", perm, c.f("INIT_PERM"));
  f.print("%s{\n", perm);
  if (!rt) {
    f.print("         if (((%s == TRUE) && (%s == FALSE)) ||\n", c.f("NODE_INIT"), c.f("INIT_TMP"));
    f.print("            (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init== TRUE))\n", cn);
  } else {
    f.print("         if (((%s == TRUE) && (%s == FALSE)) || \n", c.f("NODE_INIT"), c.f("INIT_TMP"));
    if (st.aio_init_text)
      f.print("             (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init == TRUE)) \n", cn);
    else
      f.print("             (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init == TRUE))\n", cn);
  }
  f.print("         {\n");
  f.print("            if (%s == TRUE)\n", c.f("NODE_INIT"));
  f.print("               %s = TRUE;\n", c.f("INIT_TMP"));
  auto scan_rate = [&] {
    if (rt) return;
    // Rounds HT_SCAN_RT down to a multiple of 100 and clamps it to 100..1000: an integer 250 gives
    // 200, 40 gives 100, 5000 gives 1000.
    f.print("            %s_scan_rate = min((max(((%s / 100) * 100), 100)), 1000);\n", cn, c.f("HT_SCAN_RT"));
    f.print("            %s = %s_scan_rate;\n", c.f("SCAN_TMP"), cn);
  };
  if (st.tc_init) {
    // The thermocouple node takes its node id before it clears the
    // network's request, then its scan rate.
    f.print("            if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init== TRUE)\n", cn);
    f.print("               %s_NODE_ID = %s;\n", cn, c.f("NODE_ID"));
    f.print("            ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init= FALSE;\n", cn);
    scan_rate();
  } else {
    scan_rate();
    f.print("            if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init== TRUE)\n", cn);
    f.print("               %s_NODE_ID = %s;\n", cn, c.f("NODE_ID"));
  }
  node_state_reset(c);
  f.print("            if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_In_Process == TRUE)\n", cn);
  f.print("            {\n");
  f.print("               ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_In_Process = FALSE;\n", cn);
  // Only real-time networks count SDOs in use, so an interrupted transfer returns its share on
  // each network.
  if (rt) {
    f.print("               %s--;\n", fv(c.net1, "SDO_IN_USE"));
    if (c.net2) f.print("               %s--;\n", fv(c.net2, "SDO_IN_USE"));
  }
  f.print("            }\n");
  f.print("            ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->State = CO_J_PLUS_IDLE;\n", cn);
  if (st.tc_init)
    f.print("         ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Trg_l= TRUE;\n", cn);
  else
    f.print("            ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Trg_l= TRUE;\n", cn);
  if (rt) {
    f.print("         }\n");
    f.print("         }\n");
    f.print("      }\n");
    f.print("   }\n");
  } else {
    f.print("      }\n");
    f.print("   }\n");
  }
  f.print("   if (%s == FALSE)\n", c.f("NODE_INIT"));
  f.print("      %s = FALSE;\n", c.f("INIT_TMP"));
  if (!rt) f.print("}\n");
  iomaster_guard_close(f);
  // Place 2 writes the SDO count into the start-up file after the run-time section.
  if (st.num_chan_place == 2)
    f_init.print("   ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Num_Chan_Cnfg_Sdo = %s;\n", cn, c.model->config_num_sdo);
}

// Only with redundant CPUs: the backup copies the master's scan rate (CANopen only) and port, and
// clears each port's NMT init flag, in two separately guarded blocks.
void section_follow_master(node_ctx& c) {
  if (!pf_redundant_cpus) return;
  out_file& f = *f_code;
  const char* cn = c.cn();
  if (!c.real_time()) {
    iomaster_guard_open(f, c.node, guard_side::backup);
    f.print("   %s_scan_rate = %s;\n", cn, c.f("SCAN_TMP"));
    iomaster_guard_close(f);
  }
  iomaster_guard_open(f, c.node, guard_side::backup);
  f.print("   *CO_J_PLUS_%s.This_Port_ = %s;\n", cn, c.f("THIS_PORT"));
  f.print("   NmtErrCntrlSt%d%c.InitFlag = 0;\n", c.s1, c.p1);
  if (c.two_ports) f.print("   NmtErrCntrlSt%d%c.InitFlag = 0;\n", c.s2, c.p2);
  iomaster_guard_close(f);
}

// The RTD node's channel tables: each connected channel's value, SDO
// status and fault, and its sensor and units codes.
void rtd_channel_tables(node_ctx& c) {
  const char* cn = c.cn();
  const node_model& nm = *c.model;
  const int pins = static_cast<int>(nm.pins.size());
  channel_vars_table(c, nm.channel_type);
  f_hdr.print("extern const uint32 CO_J_PLUS_%s_Chan_Config_Data[%s][%s];\n", cn, nm.num_chan, nm.config_num_sdo);
  f_ram.print("const uint32 CO_J_PLUS_%s_Chan_Config_Data[%s][%s] = \n", cn, nm.num_chan, nm.config_num_sdo);
  f_ram.print("{\n");
  f_ram.print("/* {DeviceType, Units} */\n");
  for (int k = 1; k <= pins; ++k) {
    ust_block* ch = node_channel(c.node, nm, k);
    if (!ch) {
      f_ram.print("   {0,0},\n");
      continue;
    }
    const std::string ohms = fv(ch, "OHM_VAL"), curve = fv(ch, "CURVE");
    // The comparisons include the quote marks in the field text. A 100-ohm curve A gives 0,
    // 100-ohm other 1, other ohms curve A 2, else 3.
    const bool r100 = ohms == "\"100\"";
    const bool curve_a = curve == "\"A\"" || curve == "\"a\"";
    const unsigned device = r100 ? (curve_a ? 0 : 1) : (curve_a ? 2 : 3);
    // Only the exact lowercase quoted "ohms" selects the first code.
    const unsigned units = std::string(fv(ch, "UNITS")) == "\"ohms\"" ? 0x280000 : 0x2D0000;
    f_ram.print("   {0x%X,0x%X},\n", device, units);
  }
  f_ram.print("};\n");
}

// Declares the counters slip_counters resets, with names built the same way: per port, one per
// message plus one SDO counter whose number is always 1.
void slip_declarations(node_ctx& c) {
  const int ports = c.two_ports ? 2 : 1;
  for (int p = 1; p <= ports; ++p) {
    for (const auto& m : c.model->messages) {
      f_hdr.print("extern int16 CoJPlusPDOSlipCount%s_%d_%d;\n", c.cn(), m.number, p);
      f_ram.print("int16 CoJPlusPDOSlipCount%s_%d_%d;\n", c.cn(), m.number, p);
    }
    f_hdr.print("extern int16 CoJPlusSDOSlipCount%s_%d_%d;\n", c.cn(), 1, p);
    f_ram.print("int16 CoJPlusSDOSlipCount%s_%d_%d;\n", c.cn(), 1, p);
  }
}

// NEW_MSG_n counts in list order, not by message number: for the RTD (messages 2 and 3), NEW_MSG_1
// is NEW_MSG22 | NEW_MSG21 and NEW_MSG_2 is NEW_MSG32 | NEW_MSG31.
void section_merged_flags(node_ctx& c) {
  out_file& f = *f_code;
  iomaster_guard_open(f, c.node);
  int n = 1;
  for (const auto& m : c.model->messages)
    f.print("   %s = %s | %s;\n", c.f("NEW_MSG_" + std::to_string(n++)), c.mf("NEW_MSG", m.number, "", 2),
            c.mf("NEW_MSG", m.number, "", 1));
  iomaster_guard_close(f);
}

// Generates supervision into a temporary file exposed through node_scratch_file, then appends it
// to the code. The pointer is cleared before the local file goes out of scope, and a failed open
// stops the run.
void section_supervision(node_ctx& c) {
  out_file scratch;
  if (!open_tmpfile(scratch)) {
    con("Error In Open of Can Open Co_J_Plus Tmpfile");
    coder_exit(2);
  }
  node_scratch_file = &scratch;
  gen_node_supervision(c, scratch);
  node_scratch_file = nullptr;
  append_file(*f_code, scratch);
  close_tmpfile(scratch);
}

}  // namespace

// Call order sets the order of text in each output file. node_parents fills the context first, and
// output_node_periods must precede message_info because it changes period[1] and out_period. The
// INIT_PERM lines go straight into the code between startup_second and section_backup.
void gen_remote_node(ust_block* node, const node_model& nm) {
  node_ctx c = node_parents(node, nm);
  // The node number is written here and by the set-up of every network
  // that lists the node.
  require_node_id(node);
  if (style_of(nm).output) output_node_periods(c);
  message_info(c);
  common_declarations(c);
  node_structure(c);
  startup_first(c);
  section_comm_reset(c);
  startup_second(c);
  out_file& f = *f_code;
  f.print("   if (%s == FALSE)\n", c.f("INIT_PERM"));
  f.print("     ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Ntw_Init = FALSE;\n", c.cn());
  section_backup(c);
  section_node_init(c);
  section_follow_master(c);
  nm.channel_tables(c);
  slip_declarations(c);
  section_merged_flags(c);
  section_supervision(c);
  nm.closing_sections(c);
}

// Entry points per model; each looks up its table row and runs the shared sequence.
void gen_remote_node_rtd(ust_block* node) { gen_remote_node(node, node_model_of(node_model_id::rtd)); }
void gen_remote_node_tc(ust_block* node) { gen_remote_node(node, node_model_of(node_model_id::tc)); }
void gen_remote_node_aio(ust_block* node) { gen_remote_node(node, node_model_of(node_model_id::aio)); }
void gen_remote_node_bi(ust_block* node) { gen_remote_node(node, node_model_of(node_model_id::bi)); }
void gen_remote_node_bo(ust_block* node) { gen_remote_node(node, node_model_of(node_model_id::bo)); }
