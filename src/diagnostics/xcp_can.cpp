// XCP over CAN: the transport set-up, session row, receive path, program
// reset and boot-jump case of each XCP_CAN block, and its code.
#include <algorithm>
#include <map>

#include "can/can.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "diagnostics/xcp.h"
#include "diagnostics/xcp_kit.h"

using namespace xcp_kit;

namespace {

// Switch-case counters for the program-reset and boot-jump routines. Each XCP_CAN block visited
// takes the next number, starting at 0, and reset_xcp_can sets both back to zero.
int reset_case_number = 0, boot_case_number = 0;
// The XCP_CAN block already on each CAN port.
std::map<const ust_block*, const ust_block*> port_session;

// The identifier of the static tables: a constant's value; for a linked
// input its tunable's initial value, else the template default.
unsigned int static_id(ust_block* b, const char* name) {
  // The field's own text is the default. It is kept for an unlinked input, where it holds the
  // constant.
  ust_fld& f = fld(b, name);
  std::string v = f.value;
  // The ?: operators bind after &&, so this reads as ((flags & 2) && init_value()) ? initial value
  // : (tpl ? template default : "0").
  if (f.linked()) v = (f.flags & 2) && f.init_value() ? *f.init_value() : f.tpl ? f.tpl->dflt : "0";
  // Going through long long and then to unsigned int wraps a negative value modulo 2^32. For
  // example, -1 becomes 0xFFFFFFFF.
  return static_cast<unsigned int>(static_cast<long long>(rc_value(v)));
}

// The CAN port an XCP_CAN block sits on, with the port's letter for the CANPORT_/FLEXCAN_ names
// and the kind of network on it.
struct port_info {
  ust_block* port = nullptr;
  char letter = 'A';
  // 0 means no network of the three known types was found. port_of treats that as an error.
  int network_kind = 0;  // 1 CANopen, 2 J1939, 3 custom
};

// Finds the port that lists the block, then classifies its network by block type. The error at the
// next check covers both a port with an unrecognised network and a block that no CAN_PORT lists.
port_info port_of(ust_block* b) {
  port_info p;
  p.port = xcp_can_port(b);
  ust_block* net = p.port ? can_port_network(p.port) : nullptr;
  if (net) {
    const std::string& t = net->type();
    p.network_kind = t == "COPEN_NTW" ? 1 : t == "J1939_NTW" ? 2 : t == "CUSTOM_NTW" ? 3 : 0;
  }
  if (p.network_kind == 0) framed_error("Error:  CAN port must have a network defined when XCP is defined.\n");
  // The letter comes from the port's index, so it names the same port in the CANPORT_ and FLEXCAN_
  // identifiers written later.
  p.letter = can_port_letter(p.port->can_port_index());
  return p;
}

// The first instance's member of an XCP_SECURITY group.
const ust_fld* security_member(ust_block* sec, const char* group, const char* member) {
  // If several top-level fields carry the group's template name, the loop keeps the last one. Only
  // that field's sub-fields are searched.
  ust_fld* g = nullptr;
  for (ust_fld& f : sec->flds)
    if (f.tpl && f.tpl->name == group) g = &f;
  if (!g) return nullptr;
  for (const ust_fld& f : g->sub)
    if (f.tpl && f.tpl->name == member) return &f;
  return nullptr;
}

// Builds the defResourceProtection initializer line. With no XCP_SECURITY named, it warns and
// protects nothing. With programming enabled and calibration disabled, it gives " XCP_RESOURCE_PGM
// | 0,". With both enabled, it gives " XCP_RESOURCE_PGM | XCP_RESOURCE_CAL_PAG |
// XCP_RESOURCE_DAQ,".
std::string resource_protection(ust_block* b, int session) {
  const std::string name = text(b, "XCP_SECURITY");
  if (name.empty()) {
    con("Warning:  XCP session %d of %s is not protected.\n", session, b->name.c_str());
    return "        /* defResourceProtection */ 0,\n";
  }
  ust_block* sec = find_block(block_tree, name);
  // A name that resolves to no block, or to a block of another type, ends generation with exit
  // code 2.
  if (!sec || sec->type() != "XCP_SECURITY") {
    con("The XCP_SECURITY input on %s must reference an XCP_SECURITY block", b->name.c_str());
    coder_exit(2);
  }
  const ust_fld* pgm = security_member(sec, "PGM", "P_ENABLE_");
  const ust_fld* cal = security_member(sec, "DAQ_CAL", "ENABLE_");
  const bool pgm_on = pgm && is_true_text(pgm->value);
  const bool cal_on = cal && is_true_text(cal->value);
  if (!pgm_on) con("Warning:  XCP_SECURITY %s leaves %s unprotected.\n", sec->name.c_str(), "programming");
  if (!cal_on) con("Warning:  XCP_SECURITY %s leaves %s unprotected.\n", sec->name.c_str(), "calibration and DAQ");
  return std::string("        /* defResourceProtection */ ") + (pgm_on ? " XCP_RESOURCE_PGM |" : " 0 |") +
         (cal_on ? " XCP_RESOURCE_CAL_PAG | XCP_RESOURCE_DAQ,\n" : " 0,\n");
}

// Fixes the shared queue-buffer layout for every CAN session. Command buffers take indices 0..3,
// the event buffer 4 and the response buffer 5, so DAQ buffers begin at 6. It is written only for
// the first session (see gen_xcp_can_config).
void write_can_sizes() {
  f_hdr.print("/*****************************************************************************\n");
  f_hdr.print("* Maximum message sizes for CAN\n");
  f_hdr.print("*****************************************************************************/\n");
  f_hdr.print("#define XCP_CAN_MAXCTO 8\n");
  f_hdr.print("#define XCP_CAN_MAXDTO 8\n");
  f_hdr.print("#define XCP_CAN_RX_CMD_NUMBUF       4\n");
  f_hdr.print("#define XCP_CAN_RX_CMD_START        0\n");
  f_hdr.print("#define XCP_CAN_RX_CMD_END          (XCP_CAN_RX_CMD_START  + XCP_CAN_RX_CMD_NUMBUF - 1)\n");
  f_hdr.print("#define XCP_CAN_TX_EVENT_NUMBUF     1\n");
  f_hdr.print("#define XCP_CAN_TX_EVENT_START      (XCP_CAN_RX_CMD_END      + 1)\n");
  f_hdr.print("#define XCP_CAN_TX_EVENT_END        (XCP_CAN_TX_EVENT_START  + XCP_CAN_TX_EVENT_NUMBUF - 1)\n");
  f_hdr.print("#define XCP_CAN_TX_CRM_NUMBUF       1\n");
  f_hdr.print("#define XCP_CAN_TX_CRM_START        (XCP_CAN_TX_EVENT_END  + 1)\n");
  f_hdr.print("#define XCP_CAN_TX_CRM_END          (XCP_CAN_TX_CRM_START  + XCP_CAN_TX_CRM_NUMBUF - 1)\n");
  f_hdr.print("#define XCP_CAN_MAX_TXMSGOBJID 1\n");
}

// Per-session channel macros. There are d+3 channels: command, event and response, plus one per
// DAQ list. Each DAQ list gets one buffer chained after the previous one. For d=2, DAQ0 uses
// buffer 6 and DAQ1 buffer 7, and QUEUEALL_NUMBUF is 1+1+4+2 = 8.
void write_channel_macros(const char* x, int d) {
  f_hdr.print("#define XCP%s_NUM_CHANNELS %d\n", x, d + 3);
  for (int i = 0; i < d; ++i) {
    f_hdr.print("#define XCP%s_CAN_DAQ%d_NUMBUF      (1)\n", x, i);
    if (i == 0)
      f_hdr.print("#define XCP%s_CAN_DAQ%d_START       (XCP_CAN_TX_CRM_END  + 1)\n", x, i);
    else
      f_hdr.print("#define XCP%s_CAN_DAQ%d_START       (XCP%s_CAN_DAQ%d_END  + 1)\n", x, i, x, i - 1);
    f_hdr.print("#define XCP%s_CAN_DAQ%d_END         (XCP%s_CAN_DAQ%d_START + XCP%s_CAN_DAQ%d_NUMBUF - 1)\n", x, i, x, i,
                x, i);
    f_hdr.print("\n");
  }
  // The continuation lines are padded to the width of this prefix, so each "+ term \" lines up
  // under the opening parenthesis.
  const std::string head = fmt("#define XCP%s_CAN_QUEUEALL_NUMBUF    (", x);
  const std::string indent(head.size(), ' ');
  f_hdr.print("%sXCP_CAN_TX_EVENT_NUMBUF \\\n", head.c_str());
  f_hdr.print("%s+ XCP_CAN_TX_CRM_NUMBUF \\\n", indent.c_str());
  f_hdr.print("%s+ XCP_CAN_RX_CMD_NUMBUF \\\n", indent.c_str());
  for (int i = 0; i < d; ++i) f_hdr.print("%s+ XCP%s_CAN_DAQ%d_NUMBUF \\\n", indent.c_str(), x, i);
  f_hdr.print("%s)\n", indent.c_str());
}

// One positional initializer of a ChannelCfg table. last drops the trailing comma so the final row
// closes the array cleanly.
void channel_row(const char* comment, const std::string& start, const std::string& end, unsigned int id,
                 const char* obj, bool extended, bool last) {
  f_ram.print("    { %s\n", comment);
  f_ram.print("        /* idxStart */      %s,\n", start.c_str());
  f_ram.print("        /* idxEnd */        %s,\n", end.c_str());
  f_ram.print("        /* msgId */         0x%x,\n", id);
  f_ram.print("        /* msgObjId */      %s,\n", obj);
  f_ram.print("        /* msgIdExtended */ %s\n", true_false(extended));
  f_ram.print("    }%s\n", last ? "" : ",");
}

// Emits <x>_TxNext, the session's transmit hook. It copies bufferLen bytes from the channel's
// first queue buffer into a message of the network's type, then sends it at once on the block's
// port through the network-specific send call. CANopen (kind 1) takes the default branch.
void write_tx_next(const char* x, const port_info& p, bool tx_ext) {
  f_hdr.print("/*****************************************************************************\n");
  f_hdr.print("* XCP_CAN SUPPORT FUNCTIONS FOR %s\n", x);
  f_hdr.print("*****************************************************************************/\n");
  f_hdr.print("extern void XCP_FN_TYPE %s_TxNext(NativeVar_U sessionId, NativeVar_U channelId, NativeVar_U bufferLen);\n",
              x);
  out_file& s = f_XCP_Slave;
  s.print("void XCP_FN_TYPE %s_TxNext(NativeVar_U sessionId, NativeVar_U channelId, NativeVar_U bufferLen)\n", x);
  s.print("{\n");
  s.print("   XcpCan_SessionCfg_t* pSessionCfg = XCPCAN_SESSIONCFG( sessionId );\n");
  s.print("   XcpCan_ChannelCfg_t* pChannelCfg = &pSessionCfg->pChannelCfgs[ channelId ];\n");
  s.print("   /* Assumes no queue: the channel's first buffer holds the message */\n");
  s.print("   XcpCan_QueueBuf_t* pQueueBuf = &pSessionCfg->pQueueBuffers[ pChannelCfg->idxStart ];\n");
  // The message type must match the send routine chosen in the switch below: J1939 for kind 2,
  // custom for kind 3, and CANopen otherwise.
  const char* type = p.network_kind == 2 ? "J1939Message_t" : p.network_kind == 3 ? "CustomMessage_t" : "CanOpenMessageSt";
  s.print("   %s NmtCanMessageBuffer;\n", type);
  s.print("   NativeVar_U i;\n\n");
  s.print("   for (i = 0; i < bufferLen; i++)\n");
  s.print("      NmtCanMessageBuffer.DataByte[i] = pQueueBuf->msgBuffer[i];\n");
  const char* ext = true_false(tx_ext);
  switch (p.network_kind) {
    case 2:
      s.print("      XcpOnJ1939SendMsgNow(%s, CANPORT_%c, pChannelCfg->msgId, &NmtCanMessageBuffer, bufferLen);\n", ext,
              p.letter);
      break;
    case 3:
      s.print("      XcpOnCustomSendMsgNow(%s, CANPORT_%c, pChannelCfg->msgId, &NmtCanMessageBuffer, bufferLen);\n", ext,
              p.letter);
      break;
    default:
      s.print("      XcpOnCanOpenSendNmtNow(%s, CANPORT_%c, pChannelCfg->msgId, &NmtCanMessageBuffer, bufferLen);\n", ext,
              p.letter);
  }
  s.print("}\n\n");
}

// The receive and broadcast read routines of a block.
void write_read_routine(const char* x, bool broadcast, bool rx_ext) {
  out_file& s = f_XCP_Slave;
  // Bit 31 of the stored Id marks an extended frame. It is reported separately through *extended
  // and masked off the identifier: 29 bits are kept for extended IDs, 11 for standard ones.
  const char* mask = rx_ext ? "0x7FFFFFFF" : "0x7FF";
  s.print("boolean_T XCPSlave_%s_%sReceive(boolean_T *extended, uint32_T *id, uint8_T *length, uint8_T data[])\n", x,
          broadcast ? "Broadcast_" : "");
  s.print("{\n");
  s.print("   PSW ps;\n");
  s.print("   uint8_T i;\n");
  s.print("   uint8_T n;\n");
  if (broadcast) {
    s.print("   tBiosCanMsg* pMsg = &XCP_%s_Broadcast_ReceiveFrame;\n\n", x);
    s.print("   disable(&ps);\n");
    s.print("   if (XCP_%s_Broadcast_ReceiveFrame_ReceiveFrameValid == 0)\n", x);
    s.print("   {\n");
    s.print("      restore(ps);\n");
    s.print("      return 0;\n");
    s.print("   }\n");
  } else {
    s.print("   tBiosCanMsg Msg;\n");
    s.print("   tBiosCanMsg* pMsg = &Msg;\n\n");
    s.print("   disable(&ps);\n");
    s.print("   if (FifoRead(&(XCP_%s_FifoParamsRx), (uint8*)pMsg) != 0)\n", x);
    s.print("   {\n");
    s.print("      restore(ps);\n");
    s.print("      return 0;\n");
    s.print("   }\n");
    s.print("   restore(ps);\n");
  }
  s.print("   if (extended != NULL)\n");
  s.print("      *extended = (pMsg->Id & 0x80000000) ? 1 : 0;\n");
  s.print("   if (id != NULL)\n");
  s.print("      *id = pMsg->Id & %s;\n", mask);
  s.print("   if (length != NULL)\n");
  s.print("      *length = pMsg->Length;\n");
  s.print("   if (data != NULL)\n");
  s.print("   {\n");
  // At most 8 data bytes are copied, whatever length the frame claims.
  s.print("      n = (pMsg->Length > 8) ? 8 : pMsg->Length;\n");
  s.print("      for (i = 0; i < n; i++)\n");
  s.print("         data[i] = pMsg->Data[i];\n");
  s.print("   }\n");
  if (broadcast) {
    s.print("   XCP_%s_Broadcast_ReceiveFrame_ReceiveFrameValid = 0;\n", x);
    s.print("   restore(ps);\n");
  }
  s.print("   return 1;\n");
  s.print("}\n\n");
}

// The body run for each received frame. It passes the frame to XcpCan_RxCallback under this
// block's transport enumerator, calls RestartControl if a program reset was granted earlier, runs
// the command processor and restarts the application-time measurement. msg_id, bHasCMDPacket,
// lastAppTime and the other names must be declared by the routine this is emitted into.
void received_body(const char* x) {
  out_file& s = f_XCP_Slave;
  s.print("      {\n");
  s.print("         extern void XcpCan_RxCallback( uint32_T msgId, uint8_T msgLen, uint8_T* pMsgData, uint8_T idType, "
          "NativeVar_U canResource );\n");
  s.print("         XcpCan_RxCallback( msg_id, msg_length, &msg_data[0], id_type, XCP_Transport_%s);\n", x);
  s.print("         if(xcpResetControlFlag_%s==TRUE)\n", x);
  s.print("            RestartControl();\n");
  s.print("         Xcp_CmdProcessor();\n");
  s.print("         bHasCMDPacket = TRUE;\n");
  s.print("         GetClockTime_diff_uS(&lastAppTime);\n");
  s.print("         deltaAppTime_us = 0;\n");
  s.print("      }\n");
}

}  // namespace

// Declares the ODT entry tables, sized d*o*n, and writes a DaqConfig row per list. For d=2, o=3
// and n=7 there are 42 entries. The second list (i=1) starts at PID 3 and entry 21. The DAQ
// comment in the output counts from 1 while i counts from 0.
void xcp_write_daq_storage(const std::string& name, const std::string& title, int d, int o, int n) {
  const char* x = name.c_str();
  const int entries = d * o * n;
  for (out_file* f : {&f_hdr, &f_ram}) {
    f->print("/*****************************************************************************\n");
    f->print("* DAQ data structures for %s\n", title.c_str());
    f->print("*****************************************************************************/\n");
  }
  declare(fmt("Xcp_OdtEntryAddr_t    Xcp%s_OdtEntryAddrs[ %d ];\n", x, entries));
  declare(fmt("Xcp_OdtEntryCfg_t     Xcp%s_OdtEntryCfgs[ %d ];\n", x, entries));
  declare(fmt("Xcp_Daq_t             Xcp%s_DaqStates[ %d ];\n", x, d));
  f_hdr.print("extern Xcp_DaqConfig_t Xcp%s_DaqConfigs[ %d ];\n", x, d);
  f_ram.print("Xcp_DaqConfig_t Xcp%s_DaqConfigs[ %d ] =\n", x, d);
  f_ram.print("{\n");
  for (int i = 0; i < d; ++i) {
    f_ram.print("    {   /* DAQ%d */\n", i + 1);
    f_ram.print("        /* firstPid */            %d,\n", i * o);
    f_ram.print("        /* numOdt */              %d,\n", o);
    f_ram.print("        /* idxDaqStart */         %d,\n", i * o * n);
    f_ram.print("        /* numOdtEntriesPerOdt */ %d,\n", n);
    f_ram.print("        /* properties */          XCP_DAQLISTPROPERTY_DAQ | 0,\n");
    f_ram.print("        /* defaultEvent */        0\n");
    f_ram.print("    }%s\n", i + 1 < d ? "," : "");
  }
  f_ram.print("};\n");
}

ust_block* xcp_can_port(ust_block* b) {
  ust_block* found = nullptr;
  // Searches every CAN_PORT's RPT_XCP group. Once a port is found, later ports are skipped, so the
  // first port listing the block wins.
  walk_blocks(block_tree, [&](ust_block* port) {
    if (found || port->type() != "CAN_PORT") return;
    for (ust_block* x : can_group_blocks(port, "RPT_XCP", "XCP_DEF_"))
      if (x == b) found = port;
  });
  return found;
}

// Writes the whole CAN transport set-up of one session: sizes, DAQ storage, channel macros,
// channel table, queue storage, session config and TxNext.
void gen_xcp_can_config(const std::string&, ust_block* b, void*) {
  ++xcp_can_session_count;
  const port_info p = port_of(b);
  // Only the first XCP_CAN block per port is recorded. A second block on the same port is
  // rejected.
  auto [at, fresh] = port_session.emplace(p.port, b);
  if (!fresh)
    framed_error("Error:  Only one XCP_CAN block is allowed on CAN port " + p.port->name + ".\n");
  const char* x = b->cname.c_str();
  const int d = int_of(b, "DAQ_COUNT"), o = int_of(b, "ODT_COUNT");
  // The shared size macros are written once, for the first CAN session.
  if (xcp_can_session_count == 1) write_can_sizes();
  // Each ODT holds 7 entries here and in gen_xcp_can_session_cfg. The warning numbers sessions
  // from 0, hence count-1.
  if (d * o * 7 > 65536)
    con("Warning:  XCP session %d has %d ODT entries.\n", xcp_can_session_count - 1, d * o * 7);
  xcp_write_daq_storage(x, x, d, o, 7);
  write_channel_macros(x, d);
  // The IDs compiled into the static tables. Linked inputs are overwritten with their runtime
  // values by gen_xcp_can.
  const unsigned int rx = static_id(b, "RX_ID"), tx = static_id(b, "TX_ID"), bcst = static_id(b, "BCST_RX_ID");
  const bool rx_ext = int_of(b, "RX_ID_TYPE") != 0, tx_ext = int_of(b, "TX_ID_TYPE") != 0;
  f_hdr.print("extern XcpCan_ChannelCfg_t    Xcp%s_ChannelCfg[XCP%s_NUM_CHANNELS];\n", x, x);
  f_ram.print("XcpCan_ChannelCfg_t    Xcp%s_ChannelCfg[] =\n", x);
  f_ram.print("{\n");
  // Channel 0 receives commands on RX_ID. All later channels transmit on TX_ID.
  // gen_xcp_fifo_decls, gen_xcp_can_boot_cases and gen_xcp_can rely on this order.
  channel_row("/* Command channel */", "XCP_CAN_RX_CMD_START", "XCP_CAN_RX_CMD_END", rx, "XCPCAN_INVALID_MSGOBJID",
              rx_ext, false);
  channel_row("/* EVENT channel */", "XCP_CAN_TX_EVENT_START", "XCP_CAN_TX_EVENT_END", tx, "1", tx_ext, false);
  // The response row closes the table only when there are no DAQ lists.
  channel_row("/* Response channel */", "XCP_CAN_TX_CRM_START", "XCP_CAN_TX_CRM_END", tx, "1", tx_ext, d == 0);
  for (int i = 0; i < d; ++i)
    channel_row(fmt("/* DAQ%d */", i + 1).c_str(), fmt("XCP%s_CAN_DAQ%d_START", x, i), fmt("XCP%s_CAN_DAQ%d_END", x, i),
                tx, "1", tx_ext, i + 1 == d);
  f_ram.print("};\n");
  declare(fmt("XcpCan_QueuePos_t      Xcp%s_QueuePositions       [ XCP%s_NUM_CHANNELS ];\n", x, x));
  declare(fmt("XcpCan_QueueBuf_t      Xcp%s_QueueBuffers         [ XCP%s_CAN_QUEUEALL_NUMBUF ];\n", x, x));
  declare(fmt("XcpCan_QueueBufProps_t Xcp%s_QueueBufferStates    [ XCP%s_CAN_QUEUEALL_NUMBUF ];\n", x, x));
  declare(fmt("XcpCan_Session_t Xcp%s_Session;\n", x));
  f_hdr.print("extern XcpCan_SessionCfg_t Xcp%s_SessionCfg;\n", x);
  f_ram.print("XcpCan_SessionCfg_t Xcp%s_SessionCfg = \n", x);
  f_ram.print("{\n");
  f_ram.print("    /* pChannelCfgs */       Xcp%s_ChannelCfg,\n", x);
  f_ram.print("    /* pQueuePositions */    Xcp%s_QueuePositions,\n", x);
  f_ram.print("    /* pQueueBuffers */      Xcp%s_QueueBuffers,\n", x);
  f_ram.print("    /* pQueueBufferStates */ Xcp%s_QueueBufferStates,\n", x);
  f_ram.print("    /* pDynDaqMsgIds */      (XcpCan_DynDaqMsgId_t*)0,\n");
  f_ram.print("    /* broadcastMsgId */     0x%x,\n", bcst);
  f_ram.print("    /* numChannels */        XCP%s_NUM_CHANNELS,\n", x);
  // Setting firstRxStimChannel to numChannels places it past the last channel. All channels up to
  // numChannels-1 are then treated as transmit-side.
  f_ram.print("    /* firstRxStimChannel */ XCP%s_NUM_CHANNELS,\n", x);
  f_ram.print("    /* lastTxChannel */      XCP%s_NUM_CHANNELS - 1,\n", x);
  f_ram.print("    /* ReceiveID is Extended (separate from broadcast) */ %s,\n", true_false(rx_ext));
  f_ram.print("    /* canResource */        XCP_Transport_%s\n", x);
  f_ram.print("};\n");
  write_tx_next(x, p, tx_ext);
}

void gen_xcp_transport_row(const std::string&, ust_block* b, void*) {
  // One enumerator per XCP_CAN block. It is the canResource passed in the session config and to
  // XcpCan_RxCallback.
  f_hdr.print("    XCP_Transport_%s,\n", b->cname.c_str());
}

// The initializer is positional, with the inline comments serving only as labels. Each value's
// meaning therefore comes from its place and from the same #ifdef guards as the session config
// type. The row defaults are those of CAN. TCP rows override the function names, sizes and
// transport line.
void xcp_write_session_row(ust_block* b, int session, const xcp_session_row& row) {
  const char* x = row.transport.c_str();
  out_file& r = f_ram;
  r.print("    {\n");
  r.print("        /* pTransportCfg */         &Xcp%s_SessionCfg,\n", x);
  r.print("        /* pTransport */            &Xcp%s_Session,\n", x);
  r.print("        /* pGetTxBuf */             %s,\n", row.get_tx);
  r.print("        /* pGetRxBuf */             %s,\n", row.get_rx);
  r.print("#ifdef XCP_ENABLE_STIM\n");
  r.print("        /* pPeekRxBuf */            %s,\n", row.peek_rx);
  r.print("#endif\n");
  r.print("        /* pTxNext */               %s,\n", row.tx_next.c_str());
  r.print("        /* pRxNext */               %s,\n", row.rx_next);
  r.print("%s", row.cmd_proc_line);
  r.print("#ifdef XCP_ENABLE_RESUME\n");
  r.print("        /* pPrepareResume */        %s,\n", row.prepare_resume);
  r.print("        /* pDoResume */             %s,\n", row.do_resume);
  r.print("#endif\n");
  r.print("#ifdef XCP_ENABLE_DAQ\n");
  r.print("        /* pResetDaqList */         %s,\n", row.reset_daq);
  r.print("        /* pOdtEntryAddrs */        Xcp%s_OdtEntryAddrs,\n", x);
  r.print("        /* pOdtEntryCfgs */         Xcp%s_OdtEntryCfgs,\n", x);
  r.print("        /* pDaqConfigs */           Xcp%s_DaqConfigs,\n", x);
  r.print("#ifdef XCP_ENABLE_DYNDAQ\n");
  r.print("        /* pDaqDynConfigs */        (Xcp_DaqDynConfig_t*)0,\n");
  r.print("#endif\n");
  r.print("        /* pDaqStates */            Xcp%s_DaqStates,\n", x);
  r.print("        /* numStatDaqLists */       %d,\n", row.daq_lists);
  r.print("        /* maxDynDaqLists */        0,\n");
  r.print("        /* totOdtEntries */         %d,\n", row.odt_entries);
  r.print("#endif\n");
  r.print("        /* maxDtoLen */             %s,\n", row.max_dto);
  r.print("        /* maxCtoLen */             %s,\n", row.max_cto);
  // This may warn, or end generation, when the block's XCP_SECURITY input is wrong.
  r.print("%s", resource_protection(b, session).c_str());
  // The timeout is expressed in poll intervals. If XCP_POLL_INTERVAL were 10, the value would be
  // 20.
  r.print("        /* eventPendingTimeout */   200 / XCP_POLL_INTERVAL,\n");
  r.print("        /* numBytesTimestamp */     4,\n");
  r.print("%s", row.max_odt_entry_line);
  // Every session advertises one event per timed rate group that holds blocks.
  r.print("        /* numEvents */             %d,\n", count_used_rate_groups());
  r.print("#ifdef XCP_ENABLE_CALPAG\n");
  r.print("        /* numSegments */           XCP_NUM_SEGMENTS,\n");
  // The calibration segment tables and NV index are the Xcp0_/XCP0_ ones for every session row.
  r.print("        /* pSegConfigs */           Xcp0_SegConfigs,\n");
  r.print("        /* pSegStates */            Xcp0_SegStates,\n");
  r.print("#endif\n");
  r.print("#ifdef XCP_ENABLE_RESUME\n");
  r.print("        /* nvStartIdx */            XCP0_NV_START_IDX,\n");
  r.print("#endif\n");
  r.print("%s", row.transport_line);
  r.print("        /* maxBlockSize */          %d,\n", row.max_block_size);
  r.print("        /* minSeparationTime (100us counts) */ 0\n");
  r.print("    },\n");
  r.print("\n");
}

void gen_xcp_can_session_cfg(const std::string&, ust_block* b, void*) {
  // Session numbers are handed out in walk order from the shared counter. They are recorded so
  // gen_xcp_can can index Xcp_Sessions[] with the same number.
  const int session = xcp_next_session_number++;
  xcp_set_session_number(b, session);
  const int d = int_of(b, "DAQ_COUNT"), o = int_of(b, "ODT_COUNT");
  xcp_session_row row;
  row.transport = b->cname;
  row.tx_next = b->cname + "_TxNext";
  row.daq_lists = d;
  // Must match the d*o*7 entries allocated by xcp_write_daq_storage for this block.
  row.odt_entries = d * o * 7;
  // Capped at 43. A receive buffer size of 64 gives 43, and 20 stays 20.
  row.max_block_size = std::min(int_of(b, "RCV_BF_SZ"), 43);
  xcp_write_session_row(b, session, row);
}

// Called once per CAN port table. Only the XCP_CAN block whose port letter equals *port_letter (a
// char) writes anything, so each block's FIFO, receive handler and read routines are emitted under
// its own port.
void gen_xcp_fifo_decls(const std::string&, ust_block* b, void* port_letter) {
  if (simulate_mode) return;
  ust_block* port = xcp_can_port(b);
  if (!port) return;
  const char l = can_port_letter(port->can_port_index());
  if (l != *static_cast<const char*>(port_letter)) return;
  const char* x = b->cname.c_str();
  const int n = int_of(b, "RCV_BF_SZ");
  declare(fmt("FifoParams_t XCP_%s_FifoParamsRx;\n", x));
  // The FIFO holds RCV_BF_SZ+1 message slots. gen_xcp_fifo_init must give the same FifoSize.
  declare(fmt("uint8 XCP_%s_FifoRx[%d+1][sizeof(tBiosCanMsg)];\n", x, n));
  declare(fmt("uint8 *pXCP_%s_FifoRx[%d+1];\n", x, n));
  declare(fmt("tBiosCanMsg XCP_%s_Broadcast_ReceiveFrame;\n", x));
  declare(fmt("boolean_T XCP_%s_Broadcast_ReceiveFrame_ReceiveFrameValid;\n", x));
  // This call is added to the port's receive chain. A frame is counted as consumed when this
  // handler accepts it.
  f_init.print("      MessageConsumed |= XCP_Can_CallbackAltHandlerRx%c(can_msg);\n", l);
  f_hdr.print("extern uint8 XCP_Can_CallbackAltHandlerRx%c(uint8 *can_msg);\n", l);
  for (const char* kind : {"", "Broadcast_"})
    f_hdr.print("extern boolean_T XCPSlave_%s_%sReceive(boolean_T *extended, uint32_T *id, uint8_T *length, uint8_T "
                "data[]);\n",
                x, kind);
  const bool rx_ext = int_of(b, "RX_ID_TYPE") != 0;
  out_file& s = f_XCP_Slave;
  // Writes an acceptance test. The frame's extended bit must match the block's RX_ID_TYPE, and the
  // masked ID must equal the reference. For example, mask 0x7F0 against 0x600 accepts standard IDs
  // 0x600 to 0x60F.
  auto test = [&](const char* mask, const std::string& id) {
    s.print("   if(\n");
    if (rx_ext) {
      s.print("   ((pCan_msg->Id & 0x80000000))&&\n");
      s.print("   (((pCan_msg->Id & 0x7FFFFFFF) & %s)==%s) \n", mask, id.c_str());
    } else {
      s.print("   (!(pCan_msg->Id & 0x80000000))&&\n");
      s.print("   (((pCan_msg->Id & 0x7FF) & %s)==%s) \n", mask, id.c_str());
    }
    s.print("     )\n");
  };
  s.print("uint8 XCP_Can_CallbackAltHandlerRx%c(uint8 *can_msg)\n", l);
  s.print("{\n");
  s.print("   tBiosCanMsg *pCan_msg = (tBiosCanMsg *)can_msg;\n");
  s.print("   uint8 MessageConsumed = FALSE;\n\n");
  // The command test compares against the runtime ChannelCfg[0].msgId, so a linked RX_ID set by
  // gen_xcp_can takes effect here.
  test(text(b, "RX_MASK"), fmt("Xcp%s_ChannelCfg[0].msgId", x));
  s.print("   {\n");
  s.print("      if (FifoWrite(&(XCP_%s_FifoParamsRx), can_msg) == STATUS_FAIL)\n", x);
  // When the FIFO is full the frame is dropped, and the RX_OVERFLOW variable counts it.
  s.print("         %s++;\n", text(b, "RX_OVERFLOW"));
  s.print("      MessageConsumed = TRUE;\n");
  s.print("   }\n");
  // This test is independent of the command test. A frame matching both goes to the FIFO and to
  // the broadcast slot, and a new broadcast frame overwrites an unread one.
  test(text(b, "BCST_RX_MASK"), fmt("Xcp%s_SessionCfg.broadcastMsgId", x));
  s.print("   {\n");
  s.print("      memcpy(&XCP_%s_Broadcast_ReceiveFrame, can_msg, sizeof(tBiosCanMsg));\n", x);
  s.print("      XCP_%s_Broadcast_ReceiveFrame_ReceiveFrameValid = 1;\n", x);
  s.print("      MessageConsumed = TRUE;\n");
  s.print("   }\n");
  s.print("   return MessageConsumed;\n");
  s.print("}\n\n");
  write_read_routine(x, false, rx_ext);
  write_read_routine(x, true, rx_ext);
}

// Runs in start-up for blocks that have a port, outside simulation, matching the declarations of
// gen_xcp_fifo_decls. The fields are set before FifoInit and FifoOpen, and the overflow counter
// starts at 0.
void gen_xcp_fifo_init(const std::string&, ust_block* b, void*) {
  if (simulate_mode || !xcp_can_port(b)) return;
  const char* x = b->cname.c_str();
  f_init.print("      XCP_%s_FifoParamsRx.pFifo      = &XCP_%s_FifoRx[0][0];\n", x, x);
  f_init.print("      XCP_%s_FifoParamsRx.ppFifo     = pXCP_%s_FifoRx;\n", x, x);
  f_init.print("      XCP_%s_FifoParamsRx.FifoSize   = %d+1;\n", x, int_of(b, "RCV_BF_SZ"));
  f_init.print("      XCP_%s_FifoParamsRx.ElementSize= sizeof(tBiosCanMsg);\n", x);
  f_init.print("      XCP_%s_FifoParamsRx.Head       = 0;\n", x);
  f_init.print("      XCP_%s_FifoParamsRx.Tail       = 0;\n", x);
  f_init.print("      XCP_%s_FifoParamsRx.Open       = FALSE;\n", x);
  f_init.print("      FifoInit(&(XCP_%s_FifoParamsRx));\n", x);
  f_init.print("      FifoOpen(&(XCP_%s_FifoParamsRx));\n", x);
  f_init.print("      %s=0;\n", text(b, "RX_OVERFLOW"));
}

// While ENABLE holds, it drains every queued command frame each pass, but handles at most one
// broadcast frame.
void gen_xcp_can_receive(const std::string&, ust_block* b, void*) {
  const char* x = b->cname.c_str();
  out_file& s = f_XCP_Slave;
  s.print("   /* Check for new message arriving */\n");
  s.print("\n");
  s.print("   if(%s)\n", text(b, "ENABLE"));
  s.print("   {\n");
  s.print("      while (XCPSlave_%s_Receive(&id_type, &msg_id, &msg_length, msg_data))\n", x);
  received_body(x);
  s.print("      if ( XCPSlave_%s_Broadcast_Receive(&id_type, &msg_id, &msg_length, msg_data))\n", x);
  received_body(x);
  s.print("   }\n");
}

// Writes the reset decision for one block. The reset is granted only when RESET_ENABLE holds and
// the I/O lock is set. A grant sets current_app_code to 0 and raises the block's flag, which
// received_body turns into RestartControl. A refusal sets current_app_code to 2.
void xcp_write_reset_test(ust_block* b, const char* indent, const char* refused_indent) {
  const char* x = b->cname.c_str();
  out_file& s = f_XCP_Slave;
  s.print("%sif (%s&&IsIOLockSet())\n", indent, text(b, "RESET_ENABLE"));
  s.print("%s{\n", indent);
  s.print("%s   current_app_code = 0;\n", indent);
  s.print("%s   xcpResetControlFlag_%s=TRUE;\n", indent, x);
  s.print("%s}\n", indent);
  s.print("%selse\n", indent);
  s.print("%scurrent_app_code = 2;\n", refused_indent);
  f_ram.print("uint8 xcpResetControlFlag_%s = 0;", x);
  f_hdr.print("extern uint8 xcpResetControlFlag_%s;", x);
}

void gen_xcp_can_reset_control(const std::string&, ust_block* b, void*) {
  // Reset cases are numbered from 0 in the order the walker visits XCP_CAN blocks.
  f_XCP_Slave.print("         case %d:\n", reset_case_number++);
  xcp_write_reset_test(b, "         ", "            ");
  f_XCP_Slave.print("         break;\n");
}

// One boot-jump case per XCP_CAN block. The boot object gets the transmit ID from channel 1, the
// command ID from channel 0 and the broadcast ID as the alternate receive ID. All are read at run
// time, so linked IDs apply.
void gen_xcp_can_boot_cases(const std::string&, ust_block* b, void*) {
  const port_info p = port_of(b);
  const char* x = b->cname.c_str();
  const bool rx_std = int_of(b, "RX_ID_TYPE") == 0, tx_std = int_of(b, "TX_ID_TYPE") == 0;
  out_file& s = f_XCP_Slave;
  const char* v3 = "               pBrelHoftBootObjV4->V3.";
  s.print("             case %d:\n", boot_case_number++);
  s.print("%su32BootTXMessageID = Xcp%s_ChannelCfg[1].msgId;\n", v3, x);
  s.print("%su32BootRXMessageID = Xcp%s_ChannelCfg[0].msgId;\n", v3, x);
  s.print("%su32BootRXAcceptMask = 0x1FFFFFFFUL;\n", v3);
  s.print("%su32BootTXAcceptMask = 0x1FFFFFFFUL;\n", v3);
  s.print("%suIDShiftRightForDD = 0;\n", v3);
  s.print("%suIDShiftRightForSS = 0;\n", v3);
  s.print("%sbRXIDIsStandard = %s;\n", v3, true_false(rx_std));
  s.print("%sbRXIDAltIsStandard = %s;\n", v3, true_false(rx_std));
  s.print("%sbTXIDIsStandard = %s;\n", v3, true_false(tx_std));
  s.print("%su32BootRXMessageIDAlternate = Xcp%s_SessionCfg.broadcastMsgId;\n", v3, x);
  s.print("%su32BootRXMessageMaskAlternate = 0x1FFFFFFFUL;\n", v3);
  s.print("%sbUseAlternate = 1;\n", v3);
  s.print("               /* Setup CAN for jump to hard-boot */\n");
  s.print("               {\n");
  s.print("                  uint32_T baud;\n");
  s.print("                  uint32_T ti2;\n");
  const char* table = p.network_kind == 3 ? "CUSTOMImagesApp" : p.network_kind == 2 ? "J1939ImagesApp" : "COImagesApp";
  const char* count = p.network_kind == 3 ? "CUSTOM_PORTS" : p.network_kind == 2 ? "J1939_PORTS" : "CO_PORTS";
  s.print("                  for (ti2 = 0; ti2 < %s; ti2++)\n", count);
  s.print("                     if (%s[ti2].ControllerId == CANPORT_%c)\n", table, p.letter);
  s.print("                        break;\n");
  // If the port is absent from the network's image table, CANopen leaves the routine, while J1939
  // and custom networks fall back to entry 0's baud rate.
  s.print("                  if (ti2 >= %s)\n", count);
  if (p.network_kind == 1)
    s.print("                     return;\n");
  else
    s.print("                     ti2 = 0;  //some protection if this fails\n");
  s.print("                  baud = %s[ti2].BaudRate;\n", table);
  s.print("                  {\n");
  s.print("                  extern void CAN_FillBrelHoftBootObj(S_BrelHoftBootObj_V3* pObj, uint32_T port, uint32_T "
          "baud);\n");
  s.print("                  CAN_FillBrelHoftBootObj(&pBrelHoftBootObjV4->V3, FLEXCAN_%c, baud);\n", p.letter);
  s.print("                  }\n");
  s.print("               }\n");
  s.print("               break;\n");
  s.print(" \n");
}

// Emits the block's rate-group code. Unsupported platforms are rejected, simulation emits nothing,
// and the XCP frame must already have been written.
void gen_xcp_can(ust_block* b) {
  if (!pf_xcp) framed_error("Error:  XCP_CAN is not supported on this platform.\n");
  if (simulate_mode) return;
  if (!xcp_frame_written()) framed_error("Error:  XCP_CAN is not supported on this platform.\n");
  const char* x = b->cname.c_str();
  const int session = xcp_session_number(b);
  const int d = int_of(b, "DAQ_COUNT");
  f_hdr.print("extern VLBOOLEAN XCP_Init%s;\n", x);
  f_ram.print("VLBOOLEAN XCP_Init%s=FALSE;\n", x);
  out_file& c = *f_code;
  c.print("       /*** BLOCK: %s  TYPE: %s ***/\n", b->name.c_str(), b->type().c_str());
  // The linked IDs are copied into the tables once. This happens after AllRgExecutedwMMM, when
  // their sources have been computed.
  c.print("if((XCP_Init%s==FALSE)&&(AllRgExecutedwMMM))\n", x);
  c.print("{\n");
  ust_fld& rx = fld(b, "RX_ID");
  if (rx.linked()) c.print("  Xcp%s_ChannelCfg[0].msgId = %s; \n", x, rx.value.c_str());
  ust_fld& tx = fld(b, "TX_ID");
  if (tx.linked()) {
    c.print("  Xcp%s_ChannelCfg[1].msgId = %s; \n", x, tx.value.c_str());
    c.print("  Xcp%s_ChannelCfg[2].msgId = %s; \n", x, tx.value.c_str());
    // TX_ID goes to every transmit channel: event 1, response 2 and DAQ channels 3 to d+2, as laid
    // out by gen_xcp_can_config.
    for (int i = 0; i < d; ++i) c.print("  Xcp%s_ChannelCfg[3+%d].msgId = %s; \n", x, i, tx.value.c_str());
  }
  ust_fld& bc = fld(b, "BCST_RX_ID");
  if (bc.linked()) c.print("  Xcp%s_SessionCfg.broadcastMsgId =%s;\n", x, bc.value.c_str());
  c.print("   XCP_Init%s=TRUE;\n", x);
  c.print("}\n");
  // SEC_LVL reports the session's access level while a master is connected, and 0 otherwise.
  c.print(" if(Xcp_Sessions[%d].isConnected)\n", session);
  c.print("    %s=Xcp_Sessions[%d].accessLevel;\n", text(b, "SEC_LVL"), session);
  c.print(" else\n");
  c.print("    %s=0;\n", text(b, "SEC_LVL"));
  // ti1 and ti2 are declared by the surrounding rate-group code. ACTIVE_DAQS receives the number
  // of DAQ lists in running mode.
  c.print("  ti2=0;\n");
  c.print("  for(ti1=0;ti1 < (%d);ti1++)\n", d);
  c.print("     if(Xcp%s_DaqStates[ti1].daqListMode & XCP_DAQLISTMODE_RUNNING){ti2++;};\n", x);
  c.print("  %s=ti2;\n", text(b, "ACTIVE_DAQS"));
}

// Clears the case counters and the port map, so a new run numbers cases from 0 and does not reject
// ports used by a previous run.
void reset_xcp_can() {
  reset_case_number = boot_case_number = 0;
  port_session.clear();
}
