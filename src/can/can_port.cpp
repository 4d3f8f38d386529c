// The network block dispatcher, the CAN_PORT block and the CAN message-id
// table.
#include <string_view>
#include <unordered_map>

#include "can/can.h"
#include "can/can_messages.h"
#include "can/can_rt.h"
#include "can/can_network_blocks.h"
#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/files.h"
#include "diagnostics/uds.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/xcp.h"
#include "platform/network_entries.h"
#include "platform/sh_mem.h"
#include "remote_io/node_frame.h"

namespace {

using network_generator = void (*)(ust_block*);

// Generator that writes nothing. Mapping a type to it counts the type as recognized, so
// network_block_codegen returns true and does not pass those blocks on to dm_block_codegen.
void claimed_without_code(ust_block*) {}

// The network block types and their generators. A type whose generator
// belongs to a subsystem not built yet is left out, so that the frame
// reports its blocks as unrecognized.
const std::unordered_map<std::string_view, network_generator>& network_generators() {
  // Function-local static, built once on the first call. Its string_view keys point at string
  // literals, which live for the whole program, so the keys never dangle.
  static const std::unordered_map<std::string_view, network_generator> table = {
      {"FBUS_M", gen_fbus_m},
      {"CAN_READ", gen_can_read},
      {"CAN_WRITE", gen_can_write},
      {"CAN_MSG", gen_can_msg},
      {"J1939_BAM", gen_j1939_bam},
      {"J1939_CURV", gen_j1939_curv},
      {"J1939_MVIX", gen_j1939_gas_valve},
      {"J1939_MSG", gen_j1939_msg},
      {"J1939_RDMP", gen_j1939_rdmp},
      {"B_PACK8", gen_b_pack8},
      {"B_UNPACK8", gen_b_unpack8},
      {"CAN_PORT", gen_can_port},
      {"RT_CAN_NTW", gen_rt_can_ntw},
      {"CAN_P_STAT", gen_can_p_stat},
      {"J1939_NTW", gen_j1939_ntw},
      {"CUSTOM_NTW", gen_custom_ntw},
      {"COPEN_NTW", gen_copen_ntw},
      {"CO_KVQ", gen_co_valve_ctrl},
      {"CO_ZMR", gen_co_valve_positioner},
      {"CO_WXJ", gen_co_servo_ctrl},
      {"CO_MORVIX", gen_co_gas_valve},
      {"CO_SDO", gen_co_sdo},
      {"XCP_ETH", gen_xcp_eth},
      {"XCP_SECURITY", gen_xcp_security},
      {"CO_IC4730", gen_co_ignition_ctrl},
      {"JV_RTD_8C", gen_remote_node_rtd},
      {"JV_TC_8C", gen_remote_node_tc},
      {"JV_AIO_10C", gen_remote_node_aio},
      {"JV_BI_16C", gen_remote_node_bi},
      {"JV_BO_16C", gen_remote_node_bo},
      {"UDS_SVC_22", claimed_without_code},
      {"UDS_SVC_2E", claimed_without_code},
      {"SH_MEM_PROD", sh_mem_prod_block},
      {"SH_MEM_CONS", sh_mem_cons_block},
      {"UDS_CAN", gen_uds_can_security_level},
      {"UDS_SVC_10", gen_uds_svc_10},
      {"UDS_SVC_11", gen_uds_svc_11},
      {"UDS_SVC_27", gen_uds_svc_27},
      {"UDS_SVC_31", gen_uds_svc_31},
  };
  return table;
}

}  // namespace

// Unknown types fall through to dm_block_codegen, and its answer is returned. A type found in the
// table runs its generator and always reports true.
bool network_block_codegen(const std::string& type, ust_block* b) {
  const auto& table = network_generators();
  auto it = table.find(type);
  if (it == table.end()) return dm_block_codegen(type, b);
  it->second(b);
  return true;
}

// The port index must be set and below num_can_ports. A status block found in the port's
// CAN_P_STAT field gets the port's placement copied in, so it reports on the same port. After
// that, the XCP, UDS and shared-memory blocks listed in the port's groups are generated.
void gen_can_port(ust_block* port) {
  const int p = port->can_port_index();
  if (p < 0) {
    con("Error on block: %s.  CAN_PORT not defined in chassis.\n", port->name.c_str());
    coder_exit(2);
  }
  // Example: with num_can_ports 4, indices 0 to 3 pass and index 4 is refused.
  if (p > num_can_ports - 1) {
    con("Error on block: %s. Too many ports are defined. The limit is %d.\n", port->name.c_str(), num_can_ports);
    coder_exit(2);
  }
  f_hdr.print("extern uint16 CanVersion();\n");
  ust_block* stat = can_field_block(port, "CAN_P_STAT");
  // The field can name a block of another type, so the type is checked before its placement fields
  // are written.
  if (stat && stat->type() == "CAN_P_STAT") {
    stat->can_port_index() = port->can_port_index();
    stat->channel_number() = port->channel_number();
    stat->module_number() = port->module_number();
    stat->chassis_number() = port->chassis_number();
    if (!simulate_mode) f_init.print("   %s = CanVersion();\n", find_block_field(port, "VERSION")->value.c_str());
  }
  for (ust_block* x : can_group_blocks(port, "RPT_XCP", "XCP_DEF_"))
    if (x->type() == "XCP_CAN") gen_xcp_can(x);
  for (ust_block* u : can_group_blocks(port, "RPT_UDS", "UDS_DEF_"))
    if (u->type() == "UDS_CAN") gen_uds_can(u, port);
  // Shared-memory producers get CAN transmit code only outside simulation.
  if (!simulate_mode)
    for (ust_block* s : can_group_blocks(port, "RPT_SH_MEM", "SH_MEM_"))
      if (s->type() == "SH_MEM_PROD") gen_sh_mem_can_tx(s, port);
}

// Only state is reset. Value, port and name stay in place until add_can_msg_entry overwrites them.
void clear_can_msg_table(can_msg_entry* table) {
  for (int i = 0; i < can_msg_table_size; ++i) table[i].state = 0;
}

void add_can_msg_entry(can_msg_entry* entry, int value, ust_block* b) {
  entry->value = value;
  // State 1 marks a nonzero value and state 2 a zero value. Neither is 0, so an added entry never
  // looks cleared.
  entry->state = value != 0 ? 1 : 2;
  entry->port = b->can_port_index();
  // A longer cname is cut to its first 199 characters.
  entry->name = b->cname.substr(0, 199);
}
