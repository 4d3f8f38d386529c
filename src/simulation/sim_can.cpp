// The CAN traffic in the simulation: every port's network status values and
// the signals of its messages become registers with their rows.
#include <cstdint>
#include <string>
#include <vector>

#include "can/can.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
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
// signal an output.
void map_signal(ust_block* s) {
  const std::string& t = s->type();
  const uint32_t r = sim_addr(s);
  if (t == "READ_B" || t == "READ_BYTE") {
    dcl_sim_register(r, SIM_READ);
    add_sim_table_entry("in1", SIM_READ, r, 0, s, "", "", 0, "", t == "READ_B");
    f_copy.print("   *wx%1lX = (uint16)*%s;\n", ul(r), "in1");
  } else if (t == "READ_A" || t == "READ_I") {
    dcl_sim_register(r + 2, SIM_READ);
    dcl_sim_register(r, SIM_READ);
    add_sim_table_entry("in1", SIM_READ, r, 0, s, "", "", 0, "", false);
    f_copy.print("   %s(%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", t == "READ_A" ? "CanReadA" : "CanReadI", "in1",
                 ul(r + 2), ul(r));
  } else if (t == "WRITE_B" || t == "WR_BYTE") {
    dcl_sim_register(r, SIM_READ_WRITE);
    f_simC1.print("   %s = (float)*(uint16 *)wx%1lX;\n", "out1", ul(r));
    add_sim_table_entry("out1", SIM_WRITE, r, 0, s, "", "", 0, "", t == "WRITE_B");
  } else if (t == "WRITE_A" || t == "WRITE_I") {
    dcl_sim_register(r + 2, SIM_WRITE);
    dcl_sim_register(r, SIM_WRITE);
    // The high word at R + 2 is handed first, as the write routines take it.
    f_simC1.print("   %s(&%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", t == "WRITE_A" ? "CanWriteA" : "CanWriteI",
                  "out1", ul(r), ul(r + 2));
    add_sim_table_entry("out1", SIM_WRITE, r, 0, s, "", "", 0, "", false);
  }
}

bool message_enabled(ust_block* m) {
  if (m->flds.size() < 2) return false;
  const ust_fld& en = m->flds[1];
  return en.src || is_true_text(en.value);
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
  if (!message_enabled(m)) return;
  if (m->type() == "CO_SDO") {
    map_signal_group(m, "RPTw", "DATA_TX_");
    map_signal_group(m, "RPTr", "DATA_RX_");
  } else {
    map_signal_group(m, "RPT", "DATA_");
  }
}

void map_messages(ust_block* network, const char* group, const char* entry) {
  for (ust_block* m : can_group_blocks(network, group, entry)) map_message(m);
}

}  // namespace

void sim_map_j1939_network(ust_block* n) {
  map_messages(n, "RPTtx", "Tx_PGN_");
  for (ust_block* m : can_group_blocks(n, "RPTrcv", "Rcv_PGN_")) {
    const std::string& t = m->type();
    if (t == "CAN_READ" || t == "J1939_RDMP" || t == "J1939_MSG") map_message(m);
  }
  map_messages(n, "RPTmsg", "MSG_");
}

void sim_map_custom_network(ust_block* n) {
  map_messages(n, "RPTtx", "Tx_");
  map_messages(n, "RPTmsg", "MSG_");
  map_messages(n, "RPTrcv", "Rcv_");
}

void sim_map_canopen_network(ust_block* n) {
  map_status(n, copen_status);
  for (ust_block* m : can_group_blocks(n, "RPTpdo", "PDO_")) {
    const std::string& t = m->type();
    if (t == "CAN_READ" || t == "CAN_WRITE") map_message(m);
  }
  for (ust_block* m : can_group_blocks(n, "RPTnmt", "MSG_")) {
    const std::string& t = m->type();
    if (t == "CAN_MSG" || t == "CO_SDO") map_message(m);
  }
}

void sim_map_rt_can_network(ust_block* n) { map_status(n, rt_can_status); }

void sim_map_can_port(ust_block* port) {
  for (ust_block* n : can_group_blocks(port, "RPT", "CAN_NTW_")) {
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
  if (ust_block* s = can_field_block(port, "CAN_P_STAT"); s && s->tpl && s->type() == "CAN_P_STAT")
    map_status(s, port_status);
}
