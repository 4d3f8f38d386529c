// Per-port CAN tables: message counts, FIFOs, PDO records and the object
// dictionary of CANopen and real-time networks, the PGN tables of J1939
// networks, the identifier tables of custom networks, the size defines and
// the port's callbacks.
#include <algorithm>

#include "can/can.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/rc.h"
#include "diagnostics/xcp.h"
#include "diagnostics/uds.h"
#include "platform/sh_mem.h"

namespace {

[[noreturn]] void undefined_member(const std::string& type) {
  can_refuse("ERROR:  %s: undefined channel type.\n", type.c_str());
}

// True when the named field, ENABLE unless another is given, passes can_field_enabled. The lookup
// result goes straight to can_field_enabled, including when the block has no such field.
bool block_enabled(ust_block* b, const char* field = "ENABLE") {
  return can_field_enabled(find_block_field(b, field));
}

// Reads a field as an int through rc_value. A missing field reads as 0, so an absent SEC_TYPE
// counts as the short key and an absent TX_BF_SZ adds nothing to a transmit count.
int int_value(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f ? static_cast<int>(rc_value(f->value)) : 0;
}

// The receive FIFO's depth sizes its arrays.
int fifo_depth(ust_block* network) {
  // The range check runs before the read, so the depth always comes from a field that
  // require_field_in_range has already examined.
  require_field_in_range(network, "RCV_BF_SZ");
  return int_value(network, "RCV_BF_SZ");
}

// ---------------------------------------------------------------- counting

// Rows a member of a CANopen or real-time network takes, and whether it is
// a node (an SDO client record and an NMT error entry of its own).
struct member_rows {
  // Block type name, compared exactly against a member block's type.
  const char* type;
  // Receive and transmit rows added for each member of this type; for example, every CO_ZMR adds 8
  // and 8.
  int rx, tx;
  // Set on every row except CAN_READ and CAN_WRITE. Each node adds one transmit row, one client
  // SDO record and one NMT error record.
  bool node;
  int device;  // CO_DEV_* or -1
  int jv;      // JV_* or -1
};
// CANopen networks accept any row here. Real-time networks accept only the JV_ rows, the ones
// whose jv index is not -1.
const member_rows copen_members[] = {
    {"CAN_READ", 1, 0, false, -1, -1},          {"CAN_WRITE", 0, 1, false, -1, -1},
    {"CO_KVQ", 6, 3, true, CO_DEV_KVQ, -1},     {"CO_ZMR", 8, 8, true, CO_DEV_ZMR, -1},
    {"CO_WXJ", 8, 5, true, CO_DEV_WXJ, -1},     {"CO_IC4730", 3, 1, true, -1, -1},
    {"CO_MORVIX", 3, 1, true, CO_DEV_MORVIX, -1}, {"JV_RTD_8C", 3, 0, true, -1, JV_RTD},
    {"JV_BI_16C", 1, 0, true, -1, JV_BI},       {"JV_BO_16C", 1, 1, true, -1, JV_BO},
    {"JV_TC_8C", 3, 0, true, -1, JV_TC},        {"JV_AIO_10C", 4, 1, true, -1, JV_AIO},
};

// Linear search by exact type name. With jv_only set, CAN_READ, CAN_WRITE and the CO_ rows are
// skipped, so a real-time network refuses them. Returns null when nothing matches.
const member_rows* member_rows_of(const std::string& type, bool jv_only) {
  for (const member_rows& m : copen_members)
    if (type == m.type && (!jv_only || m.jv >= 0)) return &m;
  return nullptr;
}

// Adds into *rx, which the caller has zeroed, and sets *tx, starting at 3 transmit rows. Example:
// a CANopen network with one CO_KVQ in its PDO group and one CO_SDO in its NMT group gets rx 6 and
// tx 3+3, plus 2 nodes, giving tx 8.
void count_copen_kind(int* tx, int* rx, ust_block* network, int port, bool realtime) {
  // Per-call count of each CO_DEV device type. It feeds the 16-block limit and is stored per port
  // below.
  int devices[CO_DEV_TYPES] = {};
  int nodes = 0;
  *tx = 3;
  // Real-time networks read their RPT_RT_DEV group, CANopen networks their RPTpdo group.
  const auto members = realtime ? can_group_blocks(network, "RPT_RT_DEV", "RT_DEV_")
                                : can_group_blocks(network, "RPTpdo", "PDO_");
  for (ust_block* m : members) {
    const std::string& t = m->type();
    const member_rows* r = member_rows_of(t, realtime);
    // undefined_member does not return, so r is non-null from here on.
    if (!r) undefined_member(t);
    *rx += r->rx;
    *tx += r->tx;
    if (r->node) ++nodes;
    // Only the CO_DEV types and CO_IC4730 produce a nonzero count, so the 16-block limit covers
    // only them. CO_IC4730 is checked against the running ic4730_total rather than a per-call
    // count. JV_ members only raise jv_node_totals.
    int count = 0;
    if (r->device >= 0) count = ++devices[r->device];
    if (t == "CO_IC4730") count = ++ic4730_total;
    if (r->jv >= 0) ++jv_node_totals[r->jv];
    if (count > 16) can_refuse("ERROR: %s: More than 16 %s blocks.\n", t.c_str(), t.c_str());
  }
  // Only CANopen networks read the NMT group. Each CO_SDO there is a node with no PDO rows,
  // CAN_MSG is accepted but counted nowhere, and any other type is refused. The node count is then
  // added to tx, and both counts are raised to at least 4.
  if (!realtime) {
    for (ust_block* m : can_group_blocks(network, "RPTnmt", "MSG_")) {
      const std::string& t = m->type();
      if (t == "CO_SDO")
        ++nodes;
      else if (t != "CAN_MSG")
        undefined_member(t);
    }
  }
  *tx += nodes;
  *rx = std::max(*rx, 4);
  *tx = std::max(*tx, 4);
  // The counts are returned for any port. The per-port arrays are written only for an index in
  // 0..num_can_ports-1.
  if (port < 0 || port >= num_can_ports) return;
  // The device total adds the running CO_IC4730 and JV_ totals to this call's per-type device
  // counts. copen_storage adds it into the IdTable size.
  int total = ic4730_total;
  for (int d = 0; d < CO_DEV_TYPES; ++d) {
    co_device_count[port][d] = devices[d];
    total += devices[d];
  }
  for (int j : jv_node_totals) total += j;
  // copen_tables reads these back right after counting, to size the SDO and NMT records and the
  // IdTable.
  port_node_count[port] = nodes;
  port_device_total[port] = total;
}

// The sixteen DM message types a DM_MANGR may hold. Each ends in _MSG, which j1939_tables strips
// for its row comments.
const char* const dm_types[] = {"DM1_MSG",  "DM2_MSG",  "DM3_MSG",  "DM5_MSG",  "DM6_MSG",  "DM7_30_MSG",
                                "DM11_MSG", "DM12_MSG", "DM19_MSG", "DM23_MSG", "DM24_MSG", "DM25_MSG",
                                "DM27_MSG", "DM28_MSG", "DM29_MSG", "DM32_MSG"};
// True only for an exact match with one of dm_types.
bool is_dm_type(const std::string& t) {
  return std::any_of(std::begin(dm_types), std::end(dm_types), [&](const char* d) { return t == d; });
}

// The enabled block of the given type that a block-name field of the
// network names, or null; a block of another type is refused when asked.
ust_block* enabled_named_block(ust_block* network, const char* field, bool refuse_other_type) {
  ust_block* b = can_field_block(network, field);
  if (!b) return nullptr;
  // The named block's own type must equal the field name; for example, the DM_MANGR field must
  // name a DM_MANGR block. Otherwise the result is null, or a refusal when one is asked for.
  if (b->type() != field) {
    if (refuse_other_type) undefined_member(b->type());
    return nullptr;
  }
  // A disabled block yields null, the same as a missing one.
  return block_enabled(b) ? b : nullptr;
}
// The counting code passes false, so a block of the wrong type just counts nothing. j1939_tables
// passes true so that such a block is refused.
ust_block* enabled_dm_mangr(ust_block* network, bool refuse) { return enabled_named_block(network, "DM_MANGR", refuse); }
ust_block* enabled_j1939_dma(ust_block* network, bool refuse) {
  return enabled_named_block(network, "J1939_DMA", refuse);
}

// The enabled DM message blocks of a DM_MANGR, in entry order.
std::vector<ust_block*> enabled_dm_messages(ust_block* mangr) {
  // Group entries of other types are skipped, not refused.
  std::vector<ust_block*> v;
  for (ust_block* m : can_group_blocks(mangr, "RPTmsg", "DM_MSG_"))
    if (is_dm_type(m->type()) && block_enabled(m)) v.push_back(m);
  return v;
}

// Must stay in step, row for row, with the tables j1939_tables writes. tx counts the enabled DM
// messages, the memory-access rows, every Tx_PGN_ block and one row per MVIX. rx counts DM7_30,
// the memory-access rows, every non-J1939_MSG receiver and four rows per MVIX. gen_rx counts
// J1939_MSG receivers.
void count_j1939(int* tx, int* rx, int* gen_rx, ust_block* network) {
  // Receiver types are not checked here; j1939_tables refuses unknown ones when it writes the
  // tables.
  for (ust_block* m : can_group_blocks(network, "RPTrcv", "Rcv_PGN_")) {
    if (m->type() == "J1939_MSG")
      ++*gen_rx;
    else
      ++*rx;
  }
  *tx = static_cast<int>(can_group_blocks(network, "RPTtx", "Tx_PGN_").size());
  // A memory-access block takes two rows of each table, three with the long
  // seed and key.
  if (ust_block* dma = enabled_j1939_dma(network, false)) {
    // SEC_TYPE 1 gives three rows: DM15, DM16 and DM18 to transmit, and DM14, DM16 and DM18 to
    // receive. Any other value, including a missing field, gives two rows.
    const int rows = int_value(dma, "SEC_TYPE") == 1 ? 3 : 2;
    *rx += rows;
    *tx += rows;
  }
  if (ust_block* mangr = enabled_dm_mangr(network, false)) {
    // Each enabled DM message takes one transmit row. DM7_30 also takes one receive row.
    for (ust_block* m : enabled_dm_messages(mangr)) {
      ++*tx;
      if (m->type() == "DM7_30_MSG") ++*rx;
    }
  }
  // Only J1939_MVIX devices count, with four receive rows and one transmit row each. Devices of
  // other types are skipped without refusal.
  for (ust_block* v : can_group_blocks(network, "RPT_VZ_DEV", "VZ_DEV_")) {
    if (v->type() != "J1939_MVIX") continue;
    *rx += 4;
    *tx += 1;
  }
}

}  // namespace

// Zeroes all four outputs, then fills them by network type; an unknown type leaves zeros.
// RT_CAN_NTW gets no FIFO depth because its MAX_IN comes from its rate group. The custom transmit
// count includes one extra row for the trailing row custom_tables writes.
void count_network_messages(int* tx, int* rx, int* gen_rx, int* fifo, ust_block* network) {
  *tx = *rx = *gen_rx = *fifo = 0;
  const std::string& t = network->type();
  const int port = network->can_port_index();
  if (t == "COPEN_NTW") {
    count_copen_kind(tx, rx, network, port, false);
    *fifo = fifo_depth(network);
  } else if (t == "RT_CAN_NTW") {
    count_copen_kind(tx, rx, network, port, true);
  } else if (t == "J1939_NTW") {
    count_j1939(tx, rx, gen_rx, network);
    *fifo = fifo_depth(network);
  } else if (t == "CUSTOM_NTW") {
    *rx = static_cast<int>(can_group_blocks(network, "RPTrcv", "Rcv_").size());
    *tx = static_cast<int>(can_group_blocks(network, "RPTtx", "Tx_").size()) + 1;
    *fifo = fifo_depth(network);
  }
  // Either count above 255 stops the coder with exit code 2. The transmit count is named only when
  // the receive count is in range, so when both overflow the receive count is reported. The cap
  // also keeps CANopen mapping indices within three hex digits: at most (255+255)*8-1 = 4079,
  // which is 0xFEF.
  if (*rx > 255 || *tx > 255) {
    if (*rx <= 255)
      con("Too many CAN write messages (%d) for this network: %s\n", *tx, network->name.c_str());
    else
      con("Too many CAN read messages (%d) for this network: %s\n", *rx, network->name.c_str());
    con("The maximum number of messages is 255.\n");
    coder_exit(2);
  }
}

namespace {

// ---------------------------------------------------------------- size defines

// The addition lines of a port's receive count: one per XCP session.
void xcp_lines(ust_block* port, bool short_form) {
  // Adds nothing under simulation or when pf_xcp is off.
  if (simulate_mode || !pf_xcp) return;
  // Each XCP_DEF_ session adds its queue-all buffer macro. The long form also adds
  // (ODT_COUNT-1)*DAQ_COUNT; for example, ODT_COUNT 4 and DAQ_COUNT 2 add 6. Only J1939's MAX_IN
  // uses the short form.
  for (ust_block* x : can_group_blocks(port, "RPT_XCP", "XCP_DEF_")) {
    if (short_form)
      f_hdr.print("                                    + XCP%s_CAN_QUEUEALL_NUMBUF \\\n", x->cname.c_str());
    else
      f_hdr.print("                                    + XCP%s_CAN_QUEUEALL_NUMBUF + %d\\\n", x->cname.c_str(),
                  (int_value(x, "ODT_COUNT") - 1) * int_value(x, "DAQ_COUNT"));
  }
}

// The addition lines of a port's transmit count: XCP, UDS and shared-memory
// producers.
void tx_addition_lines(ust_block* port) {
  // The XCP lines come first. xcp_lines checks simulate_mode itself, so the UDS and shared-memory
  // lines below need their own check.
  xcp_lines(port, false);
  if (simulate_mode) return;
  // Each UDS session adds its TX_BF_SZ. Each shared-memory producer, but not a consumer, adds its
  // region's page-count macro.
  if (pf_uds)
    for (ust_block* u : can_group_blocks(port, "RPT_UDS", "UDS_DEF_"))
      f_hdr.print("                                    + %d\\\n", int_value(u, "TX_BF_SZ"));
  if (pf_shmem)
    for (ust_block* s : can_group_blocks(port, "RPT_SH_MEM", "SH_MEM_"))
      if (s->type() == "SH_MEM_PROD")
        f_hdr.print("                                    + UVK_SHAREDMEMORYREGION_%s_NUMBER_OF_PAGES \\\n",
                    s->ucname.c_str());
}

// Closes the parenthesised, backslash-continued define bodies that the size defines open.
const char* const define_close = "                                  )\n";

// MAX_IN for CANopen and custom networks: the receive FIFO depth plus the long-form XCP additions.
void max_in_define(ust_block* port, char l, int fifo) {
  f_hdr.print("#define CAN%c_MAX_IN              (  %d\\\n", l, fifo);
  xcp_lines(port, false);
  f_hdr.print("%s", define_close);
}

void copen_size_defines(ust_block* port, ust_block* network, char l, int tx, int rx, int fifo) {
  if (network->type() == "RT_CAN_NTW") {
    // 80 messages in the 5 ms group, doubling with each slower group; the
    // 1 ms group continues the series with 40.
    const int rg = std::clamp(network->rg, 3, 9);
    // rg is first clamped to 3..9. 80<<8 is 20480, so rg 8 gives 80, rg 9 gives 40 and rg 3 gives
    // 2560.
    int in = (80 << 8) >> rg;
    // A CAN_BAUD above 2 doubles the count, so rg 8 then gives 160.
    if (int_value(network, "CAN_BAUD") > 2) in *= 2;
    f_hdr.print("#define CAN%c_MAX_IN               ( %d\\\n", l, in);
    xcp_lines(port, false);
    f_hdr.print("                                   )\n");
  } else {
    max_in_define(port, l, fifo);
  }
  // MAX_RX is the plain receive count. MAX_TX is the transmit count plus the XCP, UDS and
  // shared-memory additions. MAX_MESSAGES sums the two macros.
  f_hdr.print("#define CAN%c_MAX_RX                %d\n", l, rx);
  f_hdr.print("#define CAN%c_MAX_TX              ( %d\\\n", l, tx);
  tx_addition_lines(port);
  f_hdr.print("%s", define_close);
  f_hdr.print("#define CAN%c_MAX_MESSAGES          CAN%c_MAX_RX + CAN%c_MAX_TX\n", l, l, l);
}

void j1939_size_defines(ust_block* port, char l, int tx, int rx, int gen_rx, int fifo) {
  // The table sizes never fall below 1, matching the single placeholder row j1939_tables writes
  // into an empty table. The MAX_ counts below are floored at 2 instead.
  if (rx < 1)
    f_hdr.print("#define CAN%c_MAX_RX_TABLE                 1\n", l);
  else
    f_hdr.print("#define CAN%c_MAX_RX_TABLE            %d\n", l, rx);
  f_hdr.print("#define CAN%c_MAX_RX                %d\n", l, std::max(rx, 2));
  if (gen_rx < 1)
    f_hdr.print("#define CAN%c_MAX_GEN_RX_TABLE                 1\n", l);
  else
    f_hdr.print("#define CAN%c_MAX_GEN_RX_TABLE                %d\n", l, gen_rx);
  f_hdr.print("#define CAN%c_MAX_GEN_RX                %d\n", l, std::max(gen_rx, 2));
  if (tx < 1)
    f_hdr.print("#define CAN%c_MAX_TX_TABLE               1\n", l);
  else
    f_hdr.print("#define CAN%c_MAX_TX_TABLE                %d\n", l, tx);
  // MAX_TX is floored at 2 before the XCP, UDS and shared-memory additions are appended.
  if (tx < 2)
    f_hdr.print("#define CAN%c_MAX_TX               ( 2\\\n", l);
  else
    f_hdr.print("#define CAN%c_MAX_TX              ( %d\\\n", l, tx);
  tx_addition_lines(port);
  f_hdr.print("%s", define_close);
  // MAX_MESSAGES sums the receive, general receive and transmit macros.
  f_hdr.print("#define CAN%c_MAX_MESSAGES          CAN%c_MAX_RX + CAN%c_MAX_GEN_RX + CAN%c_MAX_TX\n", l, l, l, l);
  // J1939's MAX_IN uses the short XCP form, with no ODT/DAQ term.
  f_hdr.print("#define CAN%c_MAX_IN              (  %d\\\n", l, fifo);
  xcp_lines(port, true);
  f_hdr.print("%s", define_close);
}

// tx already includes the trailing row, so TX_TABLE equals the number of rows custom_tables
// writes. Example: three Tx_ blocks give tx 4 and four rows.
void custom_size_defines(ust_block* port, char l, int tx, int rx, int fifo) {
  max_in_define(port, l, fifo);
  f_hdr.print("#define CAN%c_MAX_RX                %d\n", l, rx);
  f_hdr.print("#define CAN%c_MAX_TX_TABLE          %d\n", l, tx);
  f_hdr.print("#define CAN%c_MAX_TX             (  %d\\\n", l, tx);
  tx_addition_lines(port);
  f_hdr.print("%s", define_close);
  f_hdr.print("#define CAN%c_MAX_MESSAGES          CAN%c_MAX_RX + CAN%c_MAX_TX\n", l, l, l);
}

// ---------------------------------------------------------------- callbacks

void pdo_callback(char l, bool has_buffers) {
  f_init.print("\n");
  // The emitted handler acts only on RPDO_RECEIVED. It sets PdoReceived on RxPdoBuffer entry
  // EventInfo-1, so the event info is used as a one-based PDO number.
  f_init.print("void CallBack%cHandler(CallbackEventType* CallBackEvent){\n", l);
  f_init.print("switch(CallBackEvent->EventType){\n");
  f_init.print("   case RPDO_RECEIVED:\n");
  // A disabled network has no receive buffers to mark.
  if (has_buffers) f_init.print("      RxPdoBuffer%c[CallBackEvent->EventInfo-1].PdoReceived = TRUE;\n", l);
  f_init.print("      break;\n");
  f_init.print("   default:\n");
  f_init.print("      break;\n");
  f_init.print("   }\n");
  f_init.print("}\n");
  f_init.print("\n");
}

void receive_callback(ust_block* port) {
  char l = can_port_letter(port->can_port_index());
  // Emits a receive hook that returns MessageConsumed. The XCP, UDS and shared-memory consumer
  // code generated between the opening and the return goes inside its body.
  f_init.print("uint8 CallbackAltHandlerRx%c(uint8 *can_msg)\n", l);
  f_init.print("{\n");
  f_init.print("   uint8 MessageConsumed = FALSE;\n");
  // XCP_CAN blocks are searched across the whole block tree, with this port's letter passed along.
  for_each_block_of_type(block_tree, "XCP_CAN", gen_xcp_fifo_decls, &l);
  gen_uds_fifo_decls(port);
  // Only shared-memory consumers take part, and not under simulation.
  if (pf_shmem && !simulate_mode)
    for (ust_block* s : can_group_blocks(port, "RPT_SH_MEM", "SH_MEM_"))
      if (s->type() == "SH_MEM_CONS") gen_sh_mem_can_rx(s, port->can_port_index());
  f_init.print("   return MessageConsumed;\n");
  f_init.print("}\n");
}

// ---------------------------------------------------------------- CANopen storage

const char* align_form() { return simulate_mode ? "" : " __attribute__ ((aligned(4)))"; }

void copen_nmt_buffer(char l) {
  // The buffer is defined in the init file, with its extern in the header.
  f_init.print("CanOpenMessageSt NmtCanMessageBuffer%c;\n", l);
  f_hdr.print("extern CanOpenMessageSt NmtCanMessageBuffer%c;\n", l);
}

// Writes to three streams: externs to f_hdr; FIFOs, timers and the object dictionary to f_init;
// SDO, NMT and PDO records to f_ram. Receive-side arrays take rx entries and transmit-side arrays
// tx, matching the dictionary rows below.
void copen_storage(char l, int tx, int rx, int nodes, int device_total) {
  const char* a = align_form();
  f_hdr.print("extern uint8 CO%cFifoTx[%d][MAX_TX_FIFO_BYTES];\n", l, tx);
  f_hdr.print("extern RxPdoBufferType RxPdoBuffer%c[%d];\n", l, rx);
  // The general FIFOs are sized by the CAN<l>_MAX_IN and CAN<l>_MAX_TX macros. CO<l>FifoTx takes
  // exactly tx rows, because the dictionary's transmit byte entries point into it.
  f_init.print("uint8 %cFifoRx[CAN%c_MAX_IN][MAX_RX_FIFO_BYTES]%s;\n", l, l, a);
  f_init.print("uint8 *p%cFifoRx[CAN%c_MAX_IN];\n", l, l);
  f_init.print("uint8 %cFifoTx[CAN%c_MAX_TX][MAX_TX_FIFO_BYTES]%s;\n", l, l, a);
  f_init.print("uint8 *p%cFifoTx[CAN%c_MAX_TX];\n", l, l);
  f_init.print("uint8 CO%cFifoTx[%d][MAX_TX_FIFO_BYTES]%s;\n", l, tx, a);

  f_init.print("RxPdoBufferType RxPdoBuffer%c[%d];\n", l, rx);
  f_init.print("RxPdoBufferArrayType RxPdoBufferArray%c;\n", l);
  f_init.print("TimersStructType TimersStruct%c;\n", l);
  f_init.print("RxPdoTimerArrayType RxPdoTimerArray%c;\n", l);
  f_init.print("RxPdoTimerType RxPdoTimer%c[%d];\n", l, rx);
  f_init.print("TxPdoTimerArrayType TxPdoTimerArray%c;\n", l);
  f_init.print("TxPdoTimerType TxPdoTimer%c[%d];\n", l, tx);
  f_init.print("ConsumerHeartbeatTimerArrayType ConsumerHeartbeatTimerArray%c;\n", l);
  f_init.print("ConsumerHeartbeatTimerType ConsumerHeartbeatTimer%c[%d];\n", l, rx);

  f_ram.print("\t\t\t\t\t\t\t\t\t\t          // OD entry 0x1200\n");
  // The server SDO record is listed at dictionary entry 0x1200 below.
  f_ram.print("SdoCommunicationStruct Sdo1%c   = { 0x2,\t          // Supported Subindex's\n", l);
  f_ram.print("         \t\t\t\t\t       0x00000600,    // Client->Server CobId\n");
  f_ram.print("\t\t\t\t\t\t           0x00000580,    // Server->Server CobId\n");
  f_ram.print("\t\t\t\t\t\t           0x00000000,    // NodeId to receive response\n");
  f_ram.print(" {SDO_COMMUNICATION_PARAMETER, CO_DEFSTRUCT},0};\n");

  f_hdr.print("extern IdentityRecordStruct Identity%c;\n", l);
  // The identity record is listed at dictionary entry 0x1018 below.
  f_init.print("IdentityRecordStruct Identity%c = { 0x4,       // Supported Subindex's\n", l);
  f_init.print("\t\t\t\t\t               0x00000170,       // Vendor ID\n");
  f_init.print("\t\t\t\t\t               0x00000000,       // Product Code\n");
  f_init.print("\t\t\t\t\t               0x00000000,       // Revision Number\n");
  f_init.print("\t\t\t\t\t               0x00000000,       // Serial Number\n");
  f_init.print("                {IDENTITY, CO_DEFSTRUCT, 0 }};\t\t // SubIndexFF\n");
  f_init.print("\n");

  f_init.print("uint32             CAN_%cDeviceType;            // OD entry 0x1000 on Can \n", l);
  f_init.print("uint16             ProducerHeartbeatTime%c;     // OD entry 0x1017\n", l);
  f_hdr.print("extern uint16      ProducerHeartbeatTime%c;     // OD entry 0x1017\n", l);
  f_init.print("uint32             SyncCobId%c;                 // OD Entry 0x1005\n", l);

  if (nodes > 0) {
    f_ram.print("\n// Sdo Identity response variables\n");
    f_ram.print("// -------------------------------\n");
  }
  // Each node gets a response record and a client SDO record, listed at 0x1280+n-1. With 2 nodes,
  // cSdo1 is at 0x1280 and cSdo2 at 0x1281.
  for (int n = 1; n <= nodes; ++n) {
    f_hdr.print("extern ClientSdoResponseStruct ResponseDataSdo%d%c;\n", n, l);
    f_hdr.print("extern SdoCommunicationStruct cSdo%d%c;\n", n, l);
    f_ram.print("ClientSdoResponseStruct ResponseDataSdo%d%c = { 0,  // ReceiveFlag\n", n, l);
    f_ram.print("         \t\t\t\t\t                     {0,0,0,0,0,0,0,0}\n");
    f_ram.print("         \t\t\t\t\t                   };\n");
    // %-4x prints the index in lowercase hex, left-justified.
    f_ram.print("\n// OD entry 0x%-4x\n", 0x1280 + n - 1);
    f_ram.print("// ---------------\n");
    f_ram.print("SdoCommunicationStruct cSdo%d%c = { 0x3,\t      // Supported Subindex's\n", n, l);
    f_ram.print("         \t\t\t\t\t       0x00000600,    // Client->Server CobId\n");
    f_ram.print("\t\t\t\t\t\t           0x00000580,    // Server->Client CobId\n");
    f_ram.print("\t\t\t\t\t\t           0x00000000,    // NodeId of SDO Server\n");
    f_ram.print("                                  {SDO_COMMUNICATION_PARAMETER, CO_DEFSTRUCT},\n");
    f_ram.print("                                   &ResponseDataSdo%d%c};    // Ptr to response resporitory\n", n,
                l);
  }

  f_ram.print("\n// NmtErr \n");
  f_ram.print("// -------------------------------\n");
  // One NMT error record per node, listed in the NmtErr dictionary below at index n-1.
  for (int n = 1; n <= nodes; ++n) {
    f_hdr.print("extern NmtErrorControlStruct NmtErrCntrlSt%d%c;\n", n, l);
    f_ram.print("NmtErrorControlStruct NmtErrCntrlSt%d%c = { 0, 0, // ReceiveFlag, InitFlag\n", n, l);
    f_ram.print("                                0x00000000     // NodeId\n");
    f_ram.print("         \t\t\t\t\t                   };\n");
  }

  // Receive and transmit PDO records; the mapping entries number the
  // dictionary's byte rows, receive rows first.
  for (int dir = 0; dir < 2; ++dir) {
    const char* d = dir == 0 ? "Rx" : "Tx";
    const int count = dir == 0 ? rx : tx;
    for (int i = 0; i < count; ++i) {
      f_hdr.print("extern PdoCommunicationStruct %sPdoCommunicationTable%c%d;\n", d, l, i);
      f_hdr.print("extern MappedVariableType %sPdoMappingArray%c%d[];\n", d, l, i);
      f_hdr.print("extern PdoMappingStruct %sPdoMappingParms%c%d;\n", d, l, i);
      f_ram.print("PdoCommunicationStruct %sPdoCommunicationTable%c%d =  \n", d, l, i);
      // Receive and transmit communication records differ only in their starting CobId value.
      if (dir == 0) {
        f_ram.print("//   SubIndex      CobId ChangeCobId TransmissionType InhibitTime Reserved EventTimer SubIndexFF\n");
        f_ram.print("        { 0x5, 0xC000201,      FALSE,            0xFE,        0x0,    0xFF,    0x0000, "
                    "{PDO_COMMUNICATION_PARAMETER, PDO_COMMUNICATION_PARAMETER}};\n");
      } else {
        f_ram.print(
            "//    SubIndex      CobId ChangeCobId TransmissionType InhibitTime Reserved EventTimer SubIndexFF\n");
        f_ram.print("        { 0x5, 0xC000181,      FALSE,            0xFE,        0x0,    0xFF,    0x0000, "
                    "{PDO_COMMUNICATION_PARAMETER, PDO_COMMUNICATION_PARAMETER}};\n");
      }
      f_ram.print("MappedVariableType %sPdoMappingArray%c%d[] =  \n", d, l, i);
      // Mapping entries number byte rows from 0x2000. Receive record i maps 8*i to 8*i+7, and
      // transmit record i follows all receive rows. With rx 3, transmit record 0 maps 0x2018 to
      // 0x201F, the same indices the dictionary gives to CO<l>FifoTx[0].
      const int base = 8 * ((dir == 0 ? 0 : rx) + i);
      for (int k = 0; k < 8; ++k) {
        if (k == 0)
          f_ram.print("                          {{ 0x2%03X, 0, CO_UNSIGNED8 },\n", base + k);
        else if (k < 7)
          f_ram.print("                           { 0x2%03X, 0, CO_UNSIGNED8 },\n", base + k);
        else
          f_ram.print("                           { 0x2%03X, 0, CO_UNSIGNED8 }};\n", base + k);
      }
      f_ram.print("PdoMappingStruct %sPdoMappingParms%c%d =  \n", d, l, i);
      f_ram.print("                          { 0x8, (MappedVariableType*) %sPdoMappingArray%c%d, {PDO_MAPPING_PARAMETER}};\n",
                  d, l, i);
    }
  }

  f_init.print("\n");
  f_init.print("// The Object Dictionary\n");
  // Entries are emitted in ascending index order: the fixed entries, the client SDOs, receive
  // communication, receive mapping, transmit communication, transmit mapping, then the byte
  // entries.
  f_init.print("GeneralODEntryStruct CANOpen%cCommProfileArea[] =\n", l);
  f_init.print("{{ 0x0020, CO_DEFSTRUCT, CO_NULL,                     CO_ATTR_READONLY, &PdoComDefStruct            },\n");
  f_init.print(" { 0x0022, CO_DEFSTRUCT, CO_NULL,                     CO_ATTR_READONLY, &SdoDefStruct               },\n");
  f_init.print(" { 0x0023, CO_DEFSTRUCT, CO_NULL,                     CO_ATTR_READONLY, &IdentityDefStruct          },\n");
  f_init.print(" { 0x1000, CO_VAR,       CO_UNSIGNED32,               CO_ATTR_READONLY, &CAN_%cDeviceType            },\n", l);
  f_init.print(" { 0x1001, CO_VAR,       CO_UNSIGNED8,                CO_ATTR_READONLY, &ErrorRegister              },\n");
  f_init.print(" { 0x1002, CO_VAR,       CO_UNSIGNED32,               CO_ATTR_READONLY, &ManufacturerErrorRegister  },\n");
  f_init.print(" { 0x1005, CO_VAR,       CO_UNSIGNED32,               CO_ATTR_READONLY, &SyncCobId%c                 },\n", l);
  f_init.print(" { 0x100C, CO_VAR,       CO_UNSIGNED16,               CO_ATTR_READONLY, &GuardTime                  },\n");
  f_init.print(" { 0x100D, CO_VAR,       CO_UNSIGNED8,                CO_ATTR_READONLY, &LifeTimeFactor             },\n");
  f_init.print(" { 0x1017, CO_VAR,       CO_UNSIGNED16,               CO_ATTR_READONLY, &ProducerHeartbeatTime%c     },\n", l);
  f_init.print(" { 0x1018, CO_RECORD,    IDENTITY,                    CO_ATTR_READONLY, &Identity%c                  },\n", l);
  f_init.print(" { 0x1200, CO_RECORD,    SDO_COMMUNICATION_PARAMETER, CO_ATTR_READWRITE, &Sdo1%c                      },\n", l);
  for (int n = 1; n <= nodes; ++n) {
    f_init.print(" { 0x%-4x, CO_RECORD,    SDO_COMMUNICATION_PARAMETER, CO_ATTR_READWRITE,", 0x1280 + n - 1);
    f_init.print(" &cSdo%d%c                   },\n", n, l);
  }
  for (int i = 0; i < rx; ++i)
    f_init.print(" { 0x%X, CO_RECORD,    PDO_COMMUNICATION_PARAMETER, CO_ATTR_READWRITE, &RxPdoCommunicationTable%c%d},\n",
                 0x1400 + i, l, i);
  for (int i = 0; i < rx; ++i)
    f_init.print(" { 0x%X, CO_RECORD,    PDO_MAPPING_PARAMETER,       CO_ATTR_READONLY, &RxPdoMappingParms%c%d},\n",
                 0x1600 + i, l, i);
  for (int i = 0; i < tx; ++i)
    f_init.print(" { 0x%X, CO_RECORD,    PDO_COMMUNICATION_PARAMETER, CO_ATTR_READWRITE, &TxPdoCommunicationTable%c%d},\n",
                 0x1800 + i, l, i);
  for (int i = 0; i < tx; ++i)
    f_init.print(" { 0x%X, CO_RECORD,    PDO_MAPPING_PARAMETER,       CO_ATTR_READONLY, &TxPdoMappingParms%c%d},\n",
                 0x1A00 + i, l, i);
  // Receive byte entries point into RxPdoBuffer and transmit byte entries into CO<l>FifoTx, at the
  // same indices the mapping arrays use.
  for (int i = 0; i < rx; ++i)
    for (int k = 0; k < 8; ++k)
      f_init.print(" { 0x%X, CO_VAR,       CO_UNSIGNED8,               CO_ATTR_READWRITE, &RxPdoBuffer%c[%d].RxPdoBuffer[%d]},\n",
                   0x2000 + 8 * i + k, l, i, k);
  for (int i = 0; i < tx; ++i)
    for (int k = 0; k < 8; ++k)
      f_init.print(" { 0x%X, CO_VAR,       CO_UNSIGNED8,               CO_ATTR_READWRITE, &CO%cFifoTx[%d][%d]},\n",
                   0x2000 + 8 * (rx + i) + k, l, i, k);
  // A row with index 0xFFFF and all-0xFF fields ends the dictionary. The NmtErr area below ends
  // with a 0xFFFF row too.
  f_init.print(" { 0xFFFF, 0xFF,      0xFF,                        0xFF,     (void *)0xFFFFFFFF          }};\n");

  f_init.print("\n");
  f_init.print("// The NmtErr Object Dictionary\n");
  f_init.print("NmtErrODEntryStruct CANOpen%cNmtErrProfileArea[] ={\n", l);
  for (int n = 1; n <= nodes; ++n) {
    f_init.print(" { 0x%X, ", n - 1);
    f_init.print(" &NmtErrCntrlSt%d%c },\n", n, l);
  }
  f_init.print(" { 0xFFFF, (void *)0xFFFFFFFF }\n");
  f_init.print("};\n");

  // One IdTable row per PDO, three more, one per device in the total and one per node. For
  // example, rx 6, tx 8, device total 1 and 2 nodes give 20.
  f_hdr.print("#define IDTABLE%cSIZE               %d\n", l, rx + tx + 3 + device_total + nodes);
  f_hdr.print("extern PdoCobIdTableType IdTable%c[IDTABLE%cSIZE];\n", l, l);
  f_init.print("PdoCobIdTableType IdTable%c[IDTABLE%cSIZE];\n", l, l);
  f_init.print("int8 CanOpen%cInstance;\n", l);
  f_init.print("int16 CANController%c;\n", l);
}

// A disabled network skips all storage but still gets size defines built from zero counts, and a
// callback that marks no buffers.
void copen_tables(ust_block* port, ust_block* network) {
  const int p = port->can_port_index();
  const char l = can_port_letter(p);
  const bool realtime = network->type() == "RT_CAN_NTW";
  int tx = 0, rx = 0, gen_rx = 0, fifo = 0;
  const bool enabled = can_network_enabled(network);
  if (enabled) {
    ust_fld* nmt = find_block_field(network, "NMT_MSTR");
    // When a CANopen network has an unlinked NMT_MSTR equal to 1, the buffer is declared only if
    // the NMT group holds a CAN_MSG. CO_SDO entries before the first CAN_MSG are passed over, and
    // other types are refused. In every other case the buffer is declared without a scan.
    if (!realtime && nmt && !nmt->linked() && static_cast<int>(rc_value(nmt->value)) == 1) {
      for (ust_block* m : can_group_blocks(network, "RPTnmt", "MSG_")) {
        if (m->type() == "CAN_MSG") {
          copen_nmt_buffer(l);
          break;
        }
        if (m->type() != "CO_SDO") undefined_member(m->type());
      }
    } else {
      copen_nmt_buffer(l);
    }
    // Counting must come before the copy and before copen_storage, which read co_device_count,
    // port_node_count and port_device_total as this call sets them.
    count_network_messages(&tx, &rx, &gen_rx, &fifo, network);
    // Seeds this port's remaining-device counts from the counts just made.
    std::copy(std::begin(co_device_count[p]), std::end(co_device_count[p]), std::begin(co_devices_left[p]));
    copen_storage(l, tx, rx, port_node_count[p], port_device_total[p]);
  }
  copen_size_defines(port, network, l, tx, rx, fifo);
  f_hdr.print("extern SdoCommunicationStruct Sdo1%c;\n", l);
  pdo_callback(l, enabled);
  receive_callback(port);
}

// ---------------------------------------------------------------- J1939 and custom tables

// The NMT message buffer, declared at the first CAN_MSG entry of the
// network's RPTmsg group.
void nmt_buffer_at_first_can_msg(ust_block* network, const char* type_name, char l) {
  // Only the group's first entry is examined. It must be a CAN_MSG or it is refused, and the
  // buffer is then declared once. An empty group declares no buffer.
  for (ust_block* m : can_group_blocks(network, "RPTmsg", "MSG_")) {
    if (m->type() != "CAN_MSG") undefined_member(m->type());
    f_init.print("%s NmtCanMessageBuffer%c;\n", type_name, l);
    f_hdr.print("extern %s NmtCanMessageBuffer%c;\n", type_name, l);
    return;
  }
}

// Placeholder rows reused for ordinary receive PGNs, for CAN_WRITE transmit PGNs and for empty
// tables.
const char* const j1939_plain_rx_row = "\t{0, 0, 255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n";
const char* const j1939_can_write_row =
    "\t{  0, 0, 0, 0, 0,FALSE,J1939_GLOBAL_ADDRESS,J1939_ACK_PENDING_STATUS, {0,0,0,0,0,0,0,0},0},\n";

// A transmit row whose C comment names the DM or memory-access message it serves.
void dm_tx_row(const std::string& name) {
  f_ram.print("\t{ /* %s */   0, 0, 0, 0, 0,FALSE,J1939_GLOBAL_ADDRESS,PGN_ACK_NON, {0,0,0,0,0,0,0,0},0},\n",
              name.c_str());
}

void j1939_tables(ust_block* network, char l) {
  nmt_buffer_at_first_can_msg(network, "J1939Message_t", l);
  // With refusal on, a DM_MANGR or J1939_DMA field that names a block of the wrong type stops
  // generation here. Both tables below must keep the row order and counts of count_j1939.
  ust_block* mangr = enabled_dm_mangr(network, true);
  ust_block* dma = enabled_j1939_dma(network, true);
  // SEC_TYPE 1 selects the long key, which adds a DM18 row to each table.
  const bool long_key = dma && int_value(dma, "SEC_TYPE") == 1;
  const auto vz_devices = can_group_blocks(network, "RPT_VZ_DEV", "VZ_DEV_");

  // Transmit PGNs.
  f_hdr.print("extern J1939PgnTxTable_t J1939%cPgnTxTable[];\n", l);
  if (simulate_mode)
    f_ram.print("J1939PgnTxTable_t J1939%cPgnTxTable[] = {\n", l);
  else
    f_ram.print("J1939PgnTxTable_t J1939%cPgnTxTable[] __attribute__ ((aligned(4))) = {\n", l);
  f_ram.print("\t// {Pgn, MessageInterval, DataLength, MessageIntervalDec, DestinationAddress ,Data,Acknowledgement,"
              "MessagePriority,MessageEnable,TxMultiPacketRequestPending}\n");
  int rows = 0;
  if (mangr)
    for (ust_block* m : enabled_dm_messages(mangr)) {
      const std::string& t = m->type();
      // Strips the four-character _MSG suffix that every DM type carries, so DM7_30_MSG becomes
      // DM7_30.
      dm_tx_row(t.substr(0, t.size() - 4));
      ++rows;
    }
  // The memory-access rows follow the DM message rows.
  if (dma) {
    dm_tx_row("DM15");
    dm_tx_row("DM16");
    if (long_key) dm_tx_row("DM18");
    rows += long_key ? 3 : 2;
  }
  // Each Tx_PGN_ block of type CAN_WRITE, J1939_BAM or J1939_CURV takes one row. The BAM and CURV
  // rows carry TRUE where CAN_WRITE rows carry FALSE.
  for (ust_block* m : can_group_blocks(network, "RPTtx", "Tx_PGN_")) {
    const std::string& t = m->type();
    if (t == "CAN_WRITE")
      f_ram.print("%s", j1939_can_write_row);
    else if (t == "J1939_BAM")
      f_ram.print("\t{ /* BAM */   0, 0, 0, 0, 0,TRUE,J1939_GLOBAL_ADDRESS,J1939_ACK_PENDING_STATUS, "
                  "{0,0,0,0,0,0,0,0},0},\n");
    else if (t == "J1939_CURV")
      f_ram.print("\t{ /* CURV */    0, 0, 0, 0, 0,TRUE,J1939_GLOBAL_ADDRESS,J1939_ACK_PENDING_STATUS, "
                  "{0,0,0,0,0,0,0,0},0},\n");
    else
      undefined_member(t);
    ++rows;
  }
  // Each J1939_MVIX device adds one transmit row; other device types are skipped.
  for (ust_block* v : vz_devices) {
    if (v->type() != "J1939_MVIX") continue;
    f_ram.print("\t{ /* MVIX Gaseous Fuel Command */   0, 0, 0, 0, 0,TRUE,J1939_GLOBAL_ADDRESS,"
                "J1939_ACK_PENDING_STATUS, {0,0,0,0,0,0,0,0},0},\n");
    ++rows;
  }
  // An empty table still gets one row, matching the TX_TABLE size floor of 1.
  if (rows == 0) f_ram.print("%s", j1939_can_write_row);
  f_ram.print("};\n");

  // Receive PGNs.
  f_hdr.print("extern J1939PgnRxTable_t J1939%cPgnRxTable[];\n", l);
  f_ram.print("J1939PgnRxTable_t J1939%cPgnRxTable[] = {\n", l);
  const char* rx_comment =
      "\t// {Pgn, DataLength, SourceAddressFilter, NewData, SourceAddress, Data[],Acknowledgement,Packet Limit}\n";
  f_ram.print("%s", rx_comment);
  // The receive rows are counted again from zero, in the same order count_j1939 counts them.
  rows = 0;
  if (mangr)
    for (ust_block* m : enabled_dm_messages(mangr))
      if (m->type() == "DM7_30_MSG") {
        f_ram.print("\t{/*DM7 */    0, 0,255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n");
        ++rows;
      }
  if (dma) {
    f_ram.print("\t{/*DM14 */    0, 0,255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n");
    f_ram.print("\t{/*DM16 */    0, 0,255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n");
    if (long_key) f_ram.print("\t{/*DM18 */    0, 0,255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n");
    rows += long_key ? 3 : 2;
  }
  // The receiver group is read once and walked twice, once for this table and once for the general
  // table.
  const auto receivers = can_group_blocks(network, "RPTrcv", "Rcv_PGN_");
  for (ust_block* m : receivers) {
    const std::string& t = m->type();
    // CAN_READ and J1939_RDMP go into this table and J1939_MSG into the general table. Any other
    // type is refused.
    if (t == "CAN_READ" || t == "J1939_RDMP") {
      f_ram.print("%s", j1939_plain_rx_row);
      ++rows;
    } else if (t != "J1939_MSG") {
      undefined_member(t);
    }
  }
  for (ust_block* v : vz_devices) {
    if (v->type() != "J1939_MVIX") continue;
    // Four receive rows per MVIX device, with the PGN given in each row's comment.
    f_ram.print("\t{/* MVIX Fuel Valve Position     65532 */    0, 0, 255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n");
    f_ram.print("\t{/* MVIX Gaseous Fuel Flow       65534 */    0, 0, 255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n");
    f_ram.print("\t{/* MVIX Gaseous Fuel Properties 65535 */    0, 0, 255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n");
    f_ram.print("\t{/* MVIX Gas Pressure            65533 */    0, 0, 255, 0, 0, {0,0,0,0,0,0,0,0},PGN_ACK_NON,0},\n");
    rows += 4;
  }
  // An empty receive table gets one placeholder row, matching the RX_TABLE floor of 1.
  if (rows == 0) f_ram.print("%s", j1939_plain_rx_row);
  f_ram.print("};\n");
  f_ram.print("\n\n");

  // General receive PGNs.
  f_hdr.print("extern J1939PgnRxTable_t J1939%cPgnGenRxTable[];\n", l);
  f_ram.print("J1939PgnRxTable_t J1939%cPgnGenRxTable[] = {\n", l);
  f_ram.print("%s", rx_comment);
  rows = 0;
  // Only J1939_MVIX-free J1939_MSG receivers land here. Other unknown types are refused again.
  for (ust_block* m : receivers) {
    const std::string& t = m->type();
    if (t == "J1939_MSG") {
      f_ram.print("%s", j1939_plain_rx_row);
      ++rows;
    } else if (t != "CAN_READ" && t != "J1939_RDMP") {
      undefined_member(t);
    }
  }
  if (rows == 0) f_ram.print("%s", j1939_plain_rx_row);
  f_ram.print("};\n");
  f_ram.print("\n\n");
}

// Writes a transmit row for each Tx_ CAN_WRITE block plus one trailing row; the +1 in
// count_network_messages covers that row. The receive table gets a row for each Rcv_ CAN_READ
// block, and a trailing row only under simulation.
void custom_tables(ust_block* network, char l) {
  nmt_buffer_at_first_can_msg(network, "CustomMessage_t", l);
  const char* row_tx = "\t{0, 0,  0, 0, FALSE, 0, {0,0,0,0,0,0,0,0}},\n";
  const char* row_rx = "\t{0, 0, 0, {0,0,0,0,0,0,0,0}},\n";
  f_hdr.print("extern CustomIdTxTable_t CUSTOM%cIdTxTable[];\n", l);
  if (simulate_mode)
    f_ram.print("CustomIdTxTable_t CUSTOM%cIdTxTable[] = {\n", l);
  else
    f_ram.print("CustomIdTxTable_t CUSTOM%cIdTxTable[] __attribute__ ((aligned(4))) = {\n", l);
  f_ram.print("\t// {Id, RateGroup, Interval, DataLength, MessageEnable, IntervalDec, Data[]}\n");
  // Custom transmit and receive groups accept only CAN_WRITE and CAN_READ blocks respectively.
  for (ust_block* m : can_group_blocks(network, "RPTtx", "Tx_")) {
    if (m->type() != "CAN_WRITE") undefined_member(m->type());
    f_ram.print("%s", row_tx);
  }
  f_ram.print("%s", row_tx);
  f_ram.print("};\n");
  f_hdr.print("extern CustomIdRxTable_t CUSTOM%cIdRxTable[];\n", l);
  f_ram.print("CustomIdRxTable_t CUSTOM%cIdRxTable[] = {\n", l);
  f_ram.print("\t// {Id, DataLength, NewData, Data[]}\n");
  for (ust_block* m : can_group_blocks(network, "RPTrcv", "Rcv_")) {
    if (m->type() != "CAN_READ") undefined_member(m->type());
    f_ram.print("%s", row_rx);
  }
  if (simulate_mode) f_ram.print("%s", row_rx);
  f_ram.print("};\n");
  f_ram.print("\n\n");
}

// The FIFO arrays are sized by the CAN<l>_MAX_IN and CAN<l>_MAX_TX macros from the size defines.
// The prefix keeps J1939 and Custom names apart.
void message_fifo_storage(const char* prefix, char l) {
  f_init.print("\n");
  f_init.print("FifoParams_t %s%cFifoParamsRx;\n", prefix, l);
  f_init.print("uint8 %s%cFifoRx[CAN%c_MAX_IN][MAX_RX_FIFO_BYTES];\n", prefix, l, l);
  f_init.print("uint8 *p%s%cFifoRx[CAN%c_MAX_IN];\n", prefix, l, l);
  f_init.print("FifoParams_t %s%cFifoParamsTx;\n", prefix, l);
  f_init.print("uint8 %s%cFifoTx[CAN%c_MAX_TX][MAX_TX_FIFO_BYTES];\n", prefix, l, l);
  f_init.print("uint8 *p%s%cFifoTx[CAN%c_MAX_TX];\n", prefix, l, l);
  f_init.print("\n");
}

void message_network_tables(ust_block* port, ust_block* network) {
  const char l = can_port_letter(port->can_port_index());
  const bool j1939 = network->type() == "J1939_NTW";
  // Tables are written only for an enabled network. Counting, size defines, FIFO storage and the
  // receive callback are emitted either way.
  if (can_network_enabled(network)) {
    if (j1939)
      j1939_tables(network, l);
    else
      custom_tables(network, l);
  }
  int tx = 0, rx = 0, gen_rx = 0, fifo = 0;
  // The counts walk the same groups the tables walked, so the size defines agree with the rows
  // just written.
  count_network_messages(&tx, &rx, &gen_rx, &fifo, network);
  if (j1939) {
    j1939_size_defines(port, l, tx, rx, gen_rx, fifo);
    message_fifo_storage("J1939", l);
  } else {
    custom_size_defines(port, l, tx, rx, fifo);
    message_fifo_storage("Custom", l);
  }
  receive_callback(port);
}

}  // namespace

// Callback shaped as (name, block, user data); the name and user data are ignored. Ports outside
// 0..num_can_ports-1 are skipped entirely.
void gen_can_port_tables(const std::string&, ust_block* port, void*) {
  const int p = port->can_port_index();
  if (p < 0 || p >= num_can_ports) return;
  // Resets the port's rate groups and J1939 flag before looking for a network, so a port with no
  // network leaves them at zero.
  co_network_rate_group[p] = j1939_port_used[p] = custom_network_rate_group[p] = 0;
  ust_block* network = can_port_network(port);
  if (!network) return;
  const std::string& t = network->type();
  // CANopen and real-time networks share the dictionary path, and J1939 and custom networks share
  // the message-table path. Any other network type is refused.
  if (t == "COPEN_NTW" || t == "RT_CAN_NTW")
    copen_tables(port, network);
  else if (t == "J1939_NTW" || t == "CUSTOM_NTW")
    message_network_tables(port, network);
  else
    can_refuse("ERROR:  CAN Network %s: undefined channel type.\n", t.c_str());
}
