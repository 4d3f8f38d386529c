// The NMT section of a node for one real-time network that lists it (the
// one-time command 0x83 on a communication reset, the start and the stop of
// the node), and the output PDO of the output nodes with the watchdog byte
// of the rate group that produces their data.
#include <algorithm>

#include "can/can.h"
#include "canopen/canopen.h"
#include "core/declarations.h"
#include "core/rategroups.h"
#include "remote_io/node_frame.h"
#include "remote_io/remote_io.h"

namespace {

// How the five NMT pieces differ.
struct nmt_form {
  bool rt_only;         // only real-time listings give the ports
  bool outer_guard;     // one guard around the whole section
  bool late_guard;      // a guard around the start and stop steps
  bool command_guards;  // a guard around each start and stop command
  bool copen_guard;     // a CANopen listing writes the empty guard
  const char* ending;   // comment after the start and stop commands
};

// Each call returns one of five shared static forms. The tc case, and any identifier the switch
// does not list, falls through to the tc form, which has an empty ending.
const nmt_form& form_of(node_model_id id) {
  // Only the rtd form guards each start and stop command alone. Only the aio form guards from the
  // start step through the stop step. The bi, bo and tc forms guard the whole section, and they
  // also write an empty guard pair when the network is CANopen.
  static const nmt_form rtd{true, false, false, true, false, "//RTD"};
  static const nmt_form aio{false, false, true, false, false, "//AIO"};
  static const nmt_form bi{false, true, false, false, true, "//BI"};
  static const nmt_form bo{false, true, false, false, true, "//BO"};
  static const nmt_form tc{false, true, false, false, true, ""};
  switch (id) {
    case node_model_id::rtd: return rtd;
    case node_model_id::aio: return aio;
    case node_model_id::bi: return bi;
    case node_model_id::bo: return bo;
    case node_model_id::tc: break;
  }
  return tc;
}

// Writes into f the NMT text of one node for the given port letter. A null network from
// section_network means this file gets no section. A CANopen network gets at most an empty guard
// pair. Otherwise the text is four blocks in a fixed order: the one-time reset command, the start,
// the release of enable and the stop.
void nmt_piece(node_model_id id, ust_block* node, out_file& f, char port) {
  const nmt_form& form = form_of(id);
  // For the rtd form only real-time networks are listed, so a CANopen listing never reaches the
  // port choice.
  const node_ports ports = find_node_ports(node, form.rt_only);
  ust_block* net = section_network(node, ports, f, port);
  if (!net) return;
  if (net->type() == "COPEN_NTW") {
    if (form.copen_guard) {
      iomaster_guard_open(f, node);
      iomaster_guard_close(f);
    }
    return;
  }
  const char* cn = node->cname.c_str();
  // Is 2 only when the node has a second network and this port is that network's letter. For
  // example, with ports A and B, port 'B' selects _Comm_Rst_2, OP_TMP_2 and PRE_TMP_2. With a
  // single network it is always 1.
  const int own = ports.second && port == ports.second ? 2 : 1;
  const bool two = ports.second != 0;
  // Nodes in slowest_used_group get no "in_use < avail" test around their steps. All other nodes
  // wait for a free SDO slot of the network.
  const bool budget = node->rg != slowest_used_group;
  auto n = [&](const char* field) { return fv(node, field); };
  const char* op = n(own == 2 ? "OP_TMP_2" : "OP_TMP_1");
  const char* pre = n(own == 2 ? "PRE_TMP_2" : "PRE_TMP_1");
  const char* in_use = fv(net, "SDO_IN_USE");
  const char* avail = fv(net, "SDO_AVAIL");

  // An outer guard opened here, or a late guard opened before the start step, is closed once at
  // the end. No form sets both flags.
  if (form.outer_guard) iomaster_guard_open(f, node);
  // The one-time NMT command of a communication reset.
  f.print("   if ((%s == TRUE) && ", n("COMM_RST"));
  // The _Comm_Rst_ latch makes the command go out once per port. It is set only after the send,
  // which itself waits for Sdo_Config_Complete.
  f.print("(%s_Comm_Rst_%d == FALSE))\n", cn, own);
  f.print("   {\n");
  if (budget) f.print("      if (%s < %s) //sdo available\n", in_use, avail);
  f.print("      {\n");
  f.print("         if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE)\n", cn);
  f.print("         {\n");
  f.print("            NmtCanMessageBuffer%c.DataByte[0] = 0x83;\n", port);
  f.print("            NmtCanMessageBuffer%c.DataByte[1] = (uint8)%s_NODE_ID;\n", port, cn);
  // The send is always guarded, whatever the form, so the bi, bo and tc forms nest it inside their
  // outer guard.
  iomaster_guard_open(f, node);
  f.print("            CanOpenSendNmtNow(CANPORT_%c,0x0,&NmtCanMessageBuffer%c,2);\n", port, port);
  iomaster_guard_close(f);
  f.print("            %s_Comm_Rst_%d = TRUE;\n", cn, own);
  f.print("         }\n");
  f.print("      }\n");
  f.print("   }\n");
  if (form.late_guard) iomaster_guard_open(f, node);
  // Start.
  f.print("   if ((%s == TRUE) && ", n("ENABLE"));
  // The op latch makes the start run once per rise of ENABLE. It is set whenever configuration is
  // complete, even when a fault blocks the go-operational call. In that case no retry happens
  // until ENABLE drops and the next block clears op.
  f.print("(%s == FALSE))\n", op);
  f.print("   {\n");
  // Setting pre before any test arms the stop block. The stop block sends pre-operational only
  // while pre is TRUE, then clears pre.
  f.print("      %s = TRUE;\n", pre);
  if (budget) f.print("      if (%s < %s) //sdo available\n", in_use, avail);
  f.print("      {\n");
  f.print("         if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE)\n", cn);
  f.print("         {\n");
  f.print("            if ((%s == FALSE) && (%s == FALSE)) //cfg fault id fault\n", n("CFG_FAULT"), n("ID_FAULT"));
  f.print("            {\n");
  // With two networks the node starts while either port is free of a communication fault. With one
  // network only COMM_FLT_1 counts.
  if (two)
    f.print("               if ((%s == FALSE) || (%s == FALSE)) //comm flt\n", n("COMM_FLT_1"), n("COMM_FLT_2"));
  else
    f.print("               if (%s == FALSE) //comm flt \n", n("COMM_FLT_1"));
  f.print("               {\n");
  if (form.command_guards) iomaster_guard_open(f, node);
  f.print("                  CanOpenNodeGoOperational(CANPORT_%c, (uint8)%s_NODE_ID);%s\n", port, cn, form.ending);
  if (form.command_guards) iomaster_guard_close(f);
  f.print("                  %s = TRUE;\n", n("ENABLED_OK"));
  f.print("               }\n");
  f.print("            }\n");
  f.print("            %s = TRUE;\n", op);
  f.print("         }\n");
  f.print("      }\n");
  f.print("   }\n");
  // Enable released.
  f.print("   if (%s == FALSE)\n", n("ENABLE"));
  f.print("   {\n");
  f.print("      %s = FALSE;\n", op);
  f.print("   }\n");
  // Stop.
  f.print("   if ((%s == FALSE) || ", n("ENABLE"));
  // Mirrors the start test: with two networks the node stops on a lost enable or when both ports
  // are faulted, otherwise on a lost enable or COMM_FLT_1.
  if (two)
    f.print("((%s == TRUE) && (%s == TRUE)))\n", n("COMM_FLT_1"), n("COMM_FLT_2"));
  else
    f.print("(%s == TRUE))\n", n("COMM_FLT_1"));
  f.print("   {\n");
  if (budget) f.print("      if (%s < %s)  //sdo avail\n", in_use, avail);
  f.print("      {\n");
  f.print("         if (%s == TRUE)\n", pre);
  f.print("         {\n");
  if (form.command_guards) iomaster_guard_open(f, node);
  f.print("            CanOpenNodeGoPreOperational(CANPORT_%c, (uint8)%s_NODE_ID);%s\n", port, cn, form.ending);
  if (form.command_guards) iomaster_guard_close(f);
  f.print("            %s = FALSE;\n", n("ENABLED_OK"));
  f.print("            %s = FALSE;\n", pre);
  f.print("         }\n");
  f.print("      }\n");
  f.print("   }\n");
  if (form.outer_guard || form.late_guard) iomaster_guard_close(f);
}

// The rate group whose watchdog an analog I/O node sends: the fastest of
// its output channels' groups (the node's own without one).
int aio_watchdog_group(ust_block* node) {
  // g starts at 0, so 0 means no named output block was found. For example, AO_1 on group 4 and
  // AO_2 on group 6 give 6. A channel whose own group is 0 also leaves the node's group in place.
  int g = 0;
  for (const char* pin : {"AO_1", "AO_2"})
    if (ust_block* ch = find_block(block_tree, fv(node, pin))) g = std::max(g, ch->rg);
  return g == 0 ? node->rg : g;
}

// Writes the send of one output node's transmit PDO on this port, with the watchdog of a rate
// group stored in it first.
void tx_piece(bool aio, ust_block* node, out_file& f, char port) {
  const node_ports ports = find_node_ports(node);
  const bool second = ports.second && port == ports.second;
  // Bits 12-23 of the packed index are the transmit row. For example, a packed value of 0x5003
  // gives row 5, which is PDO number 6 in CanOpenSendPdoNow.
  const int packed = second ? second_net_table_index(node) : node->net_table_index();
  const int r = (packed >> 12) & 0xFFF;
  ust_block* net = nullptr;
  // Picks the listed network whose CAN port letter is this port, so its ACTIVE field can be
  // tested.
  for (ust_block* x : ports.nets)
    if (can_port_letter(x->can_port_index()) == port) {
      net = x;
      break;
    }
  auto n = [&](const char* field) { return fv(node, field); };
  if (second)
    f.print("            if (%s == FALSE) //comm alm 2\n", n("COMM_ALM_2"));
  else
    f.print("            if (%s == FALSE) //comm alm 1\n", n("COMM_ALM_1"));
  f.print("            {\n");
  f.print("               if((%s == TRUE) && (%s == TRUE) && (%s == FALSE) && (%s == TRUE)) //port active, enable, "
          "cfg_fault\n",
          net ? fv(net, "ACTIVE") : "", n("ENABLE"), n("CFG_FAULT"), n("ENABLED_OK"));
  f.print("               {\n");
  iomaster_guard_open(f, node);
  // An AIO node sends the group from aio_watchdog_group. A BO node sends its own group.
  const char* group = rate_group_table[aio ? aio_watchdog_group(node) : node->rg].name;
  if (aio) {
    // The watchdog goes into byte 4 for AIO and byte 2 for BO. The last send argument, 5 or 3,
    // matches the mapping SubIndex that pdo_ids writes for the same model.
    f.print("                  CO%cFifoTx[%d][4] =  jv%s_watchdog;\n", port, r, group);
    f.print("                  CanOpenSendPdoNow(CANPORT_%c,%d,0x5);//AIO %s\n", port, r + 1, node->name.c_str());
  } else {
    f.print("                  CO%cFifoTx[%d][2] =  jv%s_watchdog;\n", port, r, group);
    f.print("                  CanOpenSendPdoNow(CANPORT_%c,%d,0x3);//BO %s\n", port, r + 1, node->name.c_str());
  }
  iomaster_guard_close(f);
  // Only AIO nodes on redundant CPUs get this block. The transmission type follows
  // VmeMasterController: 0xFE on the master, 0 otherwise. The block is written outside the guard.
  if (aio && pf_redundant_cpus) {
    f.print("                  if (VmeMasterController == TRUE)  { \n");
    f.print("                     TxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", port, r + 1);
    f.print("                  } else { \n");
    f.print("                     TxPdoCommunicationTable%c%d.TransmissionType = 0;\n", port, r + 1);
    f.print("                  }\n");
  }
  f.print("               }\n");
  f.print("            }\n");
}

}  // namespace

// Each wrapper binds one model to the shared body and passes the caller's port letter through
// unchanged.
void gen_remote_node_rtcan_nmt_rtd(ust_block* node, out_file& f, char port) { nmt_piece(node_model_id::rtd, node, f, port); }
void gen_remote_node_rtcan_nmt_aio(ust_block* node, out_file& f, char port) { nmt_piece(node_model_id::aio, node, f, port); }
void gen_remote_node_rtcan_nmt_bi(ust_block* node, out_file& f, char port) { nmt_piece(node_model_id::bi, node, f, port); }
void gen_remote_node_rtcan_nmt_bo(ust_block* node, out_file& f, char port) { nmt_piece(node_model_id::bo, node, f, port); }
void gen_remote_node_rtcan_nmt_tc(ust_block* node, out_file& f, char port) { nmt_piece(node_model_id::tc, node, f, port); }
void gen_remote_node_rtcan_tx_aio(ust_block* node, out_file& f, char port) { tx_piece(true, node, f, port); }
void gen_remote_node_rtcan_tx_bo(ust_block* node, out_file& f, char port) { tx_piece(false, node, f, port); }
