// The CAN traffic in the simulation: every port's network status values and
// the signals of its messages become registers with their rows.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "can/can.h"
#include "canopen/canopen.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "remote_io/node_sim.h"
#include "remote_io/remote_io.h"
#include "simulation/sim_files.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"

namespace {

struct status_value {
  const char *pin, *def, *text;
  bool boolean;
};

const status_value copen_status[] = {
    {"CAN_LOAD", "1.5", "CAN_LOAD", false},
    {"RXTXERRS", "0", "RXTXERRS", false},
    {"BUS_OFF", "0", "BUS_OFF", true},
    {"TX_Status", "0", "TX Status (0=OK; 1=warn; 2=warn+error)", false},
    {"RX_Status", "0", "RX Status (0=OK; 1=warn; 2=warn+error)", false},
    {"TXOVRFLOW", "0", "TXOVRFLOW", false},
    {"RXOVRFLOW", "0", "RXOVRFLOW", false},
    {"STATE", "2", "STATE (0=pre-op; 1=init; 2=operational; 3=faulted)", false},
    {"NMT_STATUS", "5", "NMT_STATUS (0=bootup; 4=stopped; 5=op; 127=pre-op)", false},
};
const status_value rt_can_status[] = {
    {"RXTXERRS", "0", "RXTXERRS", false},
    {"BUS_OFF", "0", "BUS_OFF", true},
    {"TXOVRFLOW", "0", "TXOVRFLOW", false},
    {"RXOVRFLOW", "0", "RXOVRFLOW", false},
    {"NMT_STATUS", "5", "RX NMT_STATUS (0=bootup; 4=stopped; 5=op; 127=pre-op)", false},
};
const status_value port_status[] = {
    {"LNK_ERR", "0", "LNK_ERR", true},
    {"LNK_ALM", "0", "LNK_ALM", true},
    {"BKUP_ERR", "0", "BKUP_ERR", true},
};

// The blocks whose registers are declared so far: a port named twice on
// the main card, a network or status block named by several ports, a
// signal named by several entries (of one message or of several) and a
// gas valve named twice have their registers once.
std::set<const ust_block*> mapped_blocks;

bool first_mapping(const ust_block* b) { return mapped_blocks.insert(b).second; }

// The status values of a block, 16 apart from its first status register;
// the simulator supplies them all.
template <size_t N>
void map_status(ust_block* b, const status_value (&values)[N]) {
  const uint32_t base = static_cast<uint32_t>(b->sim_status_base());
  for (size_t k = 0; k < N; ++k) {
    const uint32_t r = base + 16u * static_cast<uint32_t>(k);
    dcl_sim_register(r, SIM_READ);
    add_sim_table_entry("in1", SIM_READ, r, 0, b, values[k].def, values[k].text, 0, values[k].pin, values[k].boolean);
    f_copy.print("   *wx%1lX = (uint16)*%s;\n", ul(r), "in1");
  }
}

// One signal block: a read signal is an input of the program, a write
// signal an output. A signal that no generated code took a register for
// (its messages were never coded) maps nothing.
void map_signal(ust_block* s) {
  if (sim_addr(s) == 0 || !first_mapping(s)) return;
  static const struct {
    const char* type;
    can_form form;
    bool boolean;
  } forms[] = {{"READ_B", can_form::word_in, true},      {"READ_BYTE", can_form::word_in, false},
               {"READ_A", can_form::analog_in, false},   {"READ_I", can_form::int_in, false},
               {"WRITE_B", can_form::word_out, true},    {"WR_BYTE", can_form::word_out, false},
               {"WRITE_A", can_form::analog_out, false}, {"WRITE_I", can_form::int_out, false}};
  for (const auto& f : forms)
    if (s->type() == f.type) return sim_map_can_value(f.form, sim_addr(s), s, "", "", f.boolean);
}

// The signal blocks named in a message's group, in order.
void map_signal_group(ust_block* m, const char* group, const char* entry) {
  for (const ust_fld& g : m->flds) {
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != group) continue;
    for (const ust_fld& f : g.sub)
      if (f.tpl && f.tpl->name == entry)
        if (ust_block* s = find_block(block_tree, f.value); s && s->tpl) map_signal(s);
    break;
  }
}

void map_message(ust_block* m) {
  if (!sim_block_enabled(m)) return;
  if (m->type() == "CO_SDO") {
    map_signal_group(m, "RPTw", "DATA_TX_");
    map_signal_group(m, "RPTr", "DATA_RX_");
  } else {
    map_signal_group(m, "RPT", "DATA_");
  }
}

// The messages of one list of a network that carry signals there: a
// transmit list maps its CAN_WRITE blocks (a J1939_BAM or J1939_CURV maps
// nothing), the triggered list its CAN_MSG blocks, a custom network's
// receive list its CAN_READ blocks.
void map_messages(ust_block* network, const char* group, const char* entry, const char* type) {
  for (ust_block* m : can_group_blocks(network, group, entry))
    if (m->type() == type) map_message(m);
}

using block_mapper = void (*)(ust_block*);
struct typed_mapper {
  const char* type;
  block_mapper map;
};
const typed_mapper device_mappers[] = {{"CO_KVQ", sim_map_co_kvq},
                                       {"CO_WXJ", sim_map_co_wxj},
                                       {"CO_ZMR", sim_map_co_zmr},
                                       {"CO_MORVIX", sim_map_co_morvix}};
const typed_mapper node_mappers[] = {{"JV_RTD_8C", gen_remote_node_sim_rtd},
                                     {"JV_TC_8C", gen_remote_node_sim_tc},
                                     {"JV_AIO_10C", gen_remote_node_sim_aio},
                                     {"JV_BI_16C", gen_remote_node_sim_bi},
                                     {"JV_BO_16C", gen_remote_node_sim_bo}};
template <size_t N>
block_mapper find_mapper(const typed_mapper (&table)[N], const std::string& type) {
  for (const typed_mapper& m : table)
    if (type == m.type) return m.map;
  return nullptr;
}

}  // namespace

void sim_map_can_value(can_form form, uint32_t r, const ust_block* b, const char* pin, const char* text, bool boolean,
                       can_scale scale) {
  const char* two_word_read = form == can_form::analog_in ? "CanReadA"
                              : form == can_form::int_in  ? "CanReadI"
                              : form == can_form::j1939_in ? "J1939Read"
                                                           : nullptr;
  const char* two_word_write = form == can_form::analog_out ? "CanWriteA"
                               : form == can_form::int_out  ? "CanWriteI"
                               : form == can_form::j1939_out ? "J1939Write"
                                                             : nullptr;
  if (form == can_form::word_in) {
    dcl_sim_register(r, SIM_READ);
    add_sim_table_entry("in1", SIM_READ, r, 0, b, "", text, 0, pin, boolean);
    f_copy.print("   *wx%1lX = (uint16)*%s;\n", ul(r), "in1");
  } else if (two_word_read) {
    dcl_sim_register(r + 2, SIM_READ);
    dcl_sim_register(r, SIM_READ);
    add_sim_table_entry("in1", SIM_READ, r, 0, b, "", text, 0, pin, boolean);
    f_copy.print("   %s(%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", two_word_read, "in1", ul(r + 2), ul(r));
  } else if (form == can_form::word_out) {
    dcl_sim_register(r, SIM_READ_WRITE);
    f_simC1.print("   %s = (float)*(uint16 *)wx%1lX;\n", "out1", ul(r));
  } else if (form == can_form::written_word_out) {
    dcl_sim_register(r, SIM_WRITE);
    f_simC1.print("   %s = (float)*wx%1lX;\n", "out1", ul(r));
  } else if (two_word_write) {
    dcl_sim_register(r + 2, SIM_WRITE);
    dcl_sim_register(r, SIM_WRITE);
    // The high word at R is handed first, as the write routines take it.
    f_simC1.print("   %s(&%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", two_word_write, "out1", ul(r), ul(r + 2));
  }
  if (two_word_write && scale == can_scale::times_100) f_simC1.print("   %s*=100.0;\n", "out1");
  if (two_word_write && scale == can_scale::per_1000) f_simC1.print("   %s/=1000.0;\n", "out1");
  if (form != can_form::word_in && !two_word_read)
    add_sim_table_entry("out1", SIM_WRITE, r, 0, b, "", text, 0, pin, boolean);
}

bool sim_block_enabled(const ust_block* b) {
  if (b->flds.size() < 2) return false;
  const ust_fld& en = b->flds[1];
  return en.src || is_true_text(en.value);
}

void reset_can_sim() { mapped_blocks.clear(); }

void sim_map_j1939_network(ust_block* n) {
  map_messages(n, "RPTtx", "Tx_PGN_", "CAN_WRITE");
  for (ust_block* m : can_group_blocks(n, "RPTrcv", "Rcv_PGN_")) {
    const std::string& t = m->type();
    if (t == "CAN_READ" || t == "J1939_RDMP" || t == "J1939_MSG") map_message(m);
  }
  map_messages(n, "RPTmsg", "MSG_", "CAN_MSG");
  for (ust_block* d : can_group_blocks(n, "RPT_VZ_DEV", "VZ_DEV_"))
    if (d->type() == "J1939_MVIX" && first_mapping(d)) sim_map_j1939_morvix(d);
}

void sim_map_custom_network(ust_block* n) {
  map_messages(n, "RPTtx", "Tx_", "CAN_WRITE");
  map_messages(n, "RPTmsg", "MSG_", "CAN_MSG");
  map_messages(n, "RPTrcv", "Rcv_", "CAN_READ");
}

void sim_map_canopen_network(ust_block* n) {
  map_status(n, copen_status);
  for (ust_block* m : can_group_blocks(n, "RPTpdo", "PDO_")) {
    const std::string& t = m->type();
    if (t == "CAN_READ" || t == "CAN_WRITE")
      map_message(m);
    else if (auto device = find_mapper(device_mappers, t))
      device(m);
    else if (t == "CO_IC4730")
      gen_co_ignition_sim(m);
    else if (auto node = find_mapper(node_mappers, t))
      // A node on a second network writes nothing more.
      node(m);
  }
  for (ust_block* m : can_group_blocks(n, "RPTnmt", "MSG_")) {
    const std::string& t = m->type();
    if (t == "CAN_MSG" || t == "CO_SDO") map_message(m);
  }
}

// A node listed on several real-time networks is mapped once, at its last
// listing: each earlier listing uses up one of the networks its generator
// counted (a count the generator never set is one network).
void sim_map_rt_can_network(ust_block* n) {
  map_status(n, rt_can_status);
  for (ust_block* node : can_group_blocks(n, "RPT_RT_DEV", "RT_DEV_")) {
    if (net_count(node) > 1) {
      --net_count(node);
      continue;
    }
    if (auto map = find_mapper(node_mappers, node->type())) map(node);
  }
}

void sim_map_can_port(ust_block* port) {
  if (!first_mapping(port)) return;
  for (ust_block* n : can_group_blocks(port, "RPT", "CAN_NTW_")) {
    if (!first_mapping(n)) continue;
    const std::string& t = n->type();
    if (t == "J1939_NTW")
      sim_map_j1939_network(n);
    else if (t == "COPEN_NTW")
      sim_map_canopen_network(n);
    else if (t == "CUSTOM_NTW")
      sim_map_custom_network(n);
    else if (t == "RT_CAN_NTW")
      sim_map_rt_can_network(n);
  }
  if (ust_block* s = can_field_block(port, "CAN_P_STAT"); s && s->tpl && s->type() == "CAN_P_STAT" && first_mapping(s))
    map_status(s, port_status);
}
