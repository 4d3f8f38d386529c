// The SDO section of a node for one network that lists it: the redundant
// port choice, one step of the node's SDO state machine within the
// network's SDO budget, the port's alarm during the configuration and the
// port's SDO slip counter afterwards. One body serves the five models.
#include "can/can.h"
#include "canopen/canopen.h"
#include "remote_io/node_frame.h"
#include "remote_io/remote_io.h"

// Keeps the listing order. first is the letter of the front network. second is set only when two
// or more networks remain, and it is the letter of the back one, so networks in the middle give no
// letter.
node_ports find_node_ports(ust_block* node, bool rt_only) {
  node_ports p;
  for (ust_block* n : node_listing_networks(node))
    if (!rt_only || n->type() == "RT_CAN_NTW") p.nets.push_back(n);
  if (!p.nets.empty()) p.first = can_port_letter(p.nets.front()->can_port_index());
  if (p.nets.size() > 1) p.second = can_port_letter(p.nets.back()->can_port_index());
  return p;
}

// A CANopen network met in the loop wins at once, except that the node scratch file gets null,
// meaning no section. For the second port, the first non-CANopen network is skipped and the next
// one is returned. For example, with [RT on A, RT on B], port 'B' returns the B network and port
// 'A' returns the A network. A list that yields nothing reaches node_not_in_parent.
ust_block* section_network(ust_block* node, const node_ports& ports, const out_file& f, char port) {
  bool rt_seen = false;
  for (ust_block* n : ports.nets) {
    if (n->type() == "COPEN_NTW") {
      if (&f == node_scratch_file) return nullptr;
      return n;
    }
    if (port == ports.second && !rt_seen) {
      rt_seen = true;
      continue;
    }
    return n;
  }
  node_not_in_parent(node);
}

namespace {

// Writes one guarded SDO section per node and port. The real-time part chooses the port and steps
// the SDO machine. The slip-counter part is written for every network type.
void sdo_piece(node_model_id id, ust_block* node, out_file& f, char port) {
  const node_ports ports = find_node_ports(node);
  ust_block* net = section_network(node, ports, f, port);
  if (!net) return;
  const char* cn = node->cname.c_str();
  const bool second = ports.second && port == ports.second;
  // own is this port's alarm and other is the partner port's alarm, swapped when this is the
  // second port.
  const char* own = fv(node, second ? "COMM_ALM_2" : "COMM_ALM_1");
  const char* other = fv(node, second ? "COMM_ALM_1" : "COMM_ALM_2");
  // Picks the counter CoJPlusSDOSlipCount<cname>_1_1 or _1_2 for this port.
  const int slip_port = second ? 2 : 1;

  iomaster_guard_open(f, node);
  if (net->type() == "RT_CAN_NTW") {
    // The port choice and stepping run while configuration is incomplete, or while a diagnostic,
    // temperature, alarm-reset or serial-number SDO is current. The tc model adds its CJ SDO.
    f.print("      if ((((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == FALSE) ||\n", cn);
    f.print("          (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_NODE_DIAG) ||\n", cn);
    if (id == node_model_id::tc) f.print("          (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_NODE_CJ) ||\n", cn);
    f.print("          (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_NODE_TEMP) ||\n", cn);
    f.print("          (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_RESET_ALM) ||\n", cn);
    f.print("          (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_SERIAL_NUM))\n", cn);
    f.print("      {\n");
    // The second port takes the traffic only when its alarm is clear and the first port's alarm is
    // set. The first port takes it when its own alarm is clear or Redun_Port is 0.
    if (second)
      f.print("         if ((%s == FALSE) && (%s == TRUE))//comm alm 2 false, comm alm 1 true\n", own, other);
    else
      f.print("         if ((%s == FALSE) || (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Redun_Port == 0)) //comm alm 1 "
              "false\n",
              own, cn);
    f.print("         {\n");
    const int packed = second ? second_net_table_index(node) : node->net_table_index();
    // Bits 24-30 plus one give the SDO structure number. For example, a packed value of 0x02000000
    // gives 3, which selects cSdo3A and NmtErrCntrlSt3A on port A.
    const int s = ((packed >> 24) & 0x7F) + 1;
    const char letter = second ? ports.second : ports.first;
    // The node's status, SDO structure and error-control structure are all repointed to this port
    // before the machine runs. This keeps the step that follows on the chosen port.
    f.print("            ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->CanPort = CANPORT_%c;\n", cn, letter);
    f.print("            (CO_J_PLUS_%s.SdoStruct_) = &cSdo%d%c;\n", cn, s, letter);
    f.print("            (CO_J_PLUS_%s.NmtErrCntrlSt_) = &NmtErrCntrlSt%d%c;\n", cn, s, letter);
    const char* in_use = fv(net, "SDO_IN_USE");
    f.print("            if (%s == TRUE)\n", fv(net, "INIT_DONE"));
    f.print("            {\n");
    // A step that is already in process may continue even when in_use has reached SDO_AVAIL, so a
    // started transfer is not left half done. Passing &in_use lets the machine update the
    // network's count.
    f.print("               if ((%s < %s) || (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_In_Process == TRUE))\n",
            in_use, fv(net, "SDO_AVAIL"), cn);
    f.print("               {\n");
    f.print("                  Process_CO_J_PLUS_Sdo(CO_J_PLUS_%s, &%s);\n", cn, in_use);
    f.print("                  if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == FALSE)\n", cn);
    f.print("                  {\n");
    // During configuration each Comm_Error is ORed into this port's alarm. From the NODE_FUNC
    // stage on, a set alarm here clears the partner's alarm.
    f.print("                     %s |= ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Comm_Error;\n", own, cn);
    f.print("                     if (*(uint8*)CO_J_PLUS_%s.Current_SDO_ >= CO_J_PLUS_NODE_FUNC)\n", cn);
    f.print("                     {\n");
    f.print("                        if (%s == TRUE)\n", own);
    f.print("                           %s = FALSE;\n", other);
    f.print("                     }\n");
    f.print("                  }\n");
    f.print("               }\n");
    f.print("            }\n");
    f.print("         }\n");
    f.print("      }\n");
  }
  // The slip counter of the port that carries the traffic.
  if (id == node_model_id::aio) {
    f.print("    if ((*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_DIAG_COMPLETE) || \n", cn);
    f.print("        (*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_TEMP_COMPLETE))\n", cn);
    f.print("    {\n");
  } else if (id == node_model_id::tc) {
    f.print("   if ((*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_DIAG_COMPLETE) || \n", cn);
    f.print("       (*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_TEMP_COMPLETE) ||\n", cn);
    f.print("       (*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_CJ_COMPLETE  ))\n", cn);
    f.print("   {\n");
  } else {
    f.print("   if ((*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_DIAG_COMPLETE) || \n", cn);
    f.print("       (*(uint8*)CO_J_PLUS_%s.Current_SDO_ == CO_J_PLUS_NODE_TEMP_COMPLETE))\n", cn);
    f.print("   {\n");
  }
  if (second)
    f.print("      if ((%s == FALSE) && (%s == TRUE))//comm alm 2 false, comm alm 1 true\n", own, other);
  else
    f.print("      if ((%s == FALSE) || (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Redun_Port == 0)) //comm alm 1 false\n",
            own, cn);
  f.print("      {\n");
  // A leaky counter: each Comm_Error adds SDO_SLIP_INCREMENT and each clean pass subtracts 1, down
  // to 0. Only a count above MSG_SLIP_THRESH raises this port's alarm.
  f.print("         if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Comm_Error)\n", cn);
  f.print("         {\n");
  f.print("            ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Comm_Error = FALSE;\n", cn);
  f.print("            CoJPlusSDOSlipCount%s_1_%d+= SDO_SLIP_INCREMENT;\n", cn, slip_port);
  f.print("         }\n");
  f.print("         else if (CoJPlusSDOSlipCount%s_1_%d > 0)\n", cn, slip_port);
  f.print("         {\n");
  f.print("            CoJPlusSDOSlipCount%s_1_%d--;\n", cn, slip_port);
  f.print("         }\n");
  f.print("         if (CoJPlusSDOSlipCount%s_1_%d > MSG_SLIP_THRESH)\n", cn, slip_port);
  f.print("         {\n");
  f.print("            %s = TRUE;\n", own);
  f.print("         }\n");
  f.print("      }\n");
  // The closing brace uses the same indent as the opening line written for the model.
  f.print(id == node_model_id::aio ? "      }\n" : "   }\n");
  iomaster_guard_close(f);
}

}  // namespace

// Same binding as the NMT wrappers: the model chooses the CJ test and the slip-block layout.
void gen_remote_node_rtcan_sdo_rtd(ust_block* node, out_file& f, char port) { sdo_piece(node_model_id::rtd, node, f, port); }
void gen_remote_node_rtcan_sdo_aio(ust_block* node, out_file& f, char port) { sdo_piece(node_model_id::aio, node, f, port); }
void gen_remote_node_rtcan_sdo_bi(ust_block* node, out_file& f, char port) { sdo_piece(node_model_id::bi, node, f, port); }
void gen_remote_node_rtcan_sdo_bo(ust_block* node, out_file& f, char port) { sdo_piece(node_model_id::bo, node, f, port); }
void gen_remote_node_rtcan_sdo_tc(ust_block* node, out_file& f, char port) { sdo_piece(node_model_id::tc, node, f, port); }
