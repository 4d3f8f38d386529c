// The J1939 network set-up: the image selection, the rows of the port's PGN
// tables for every member, the handler tables and the transport buffers.
#include <string>
#include <vector>

#include "can/can.h"
#include "can/can_members.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/rc.h"
#include "diagnostics/diagnostics.h"

// Handler texts indexed by transmit and receive PGN row; set_handler_row fills them,
// write_handler_rows prints them, and setup_j1939_network clears them for each network.
std::vector<std::string> pgn_handler_rows, pgn_rx_handler_rows;
// Indexed by the port letter's character code: [0] is the largest receive and [1] the largest
// transmit transport size noted in mode 0.
int j1939_tp_sizes[256][2];
// Seventeen counters per port, set to zero when a DM manager is set up on that port.
int dm_port_usage[num_can_ports][17];
ust_block* dm_mangr_by_port[num_can_ports];
// The network whose buffers the mode 1 call of note_j1939_tp_buffers declares; it is set just
// before that call.
ust_block* cur_j1939_ntw = nullptr;

// Clears the sizes, rows and per-port data so that nothing from an earlier run carries into the
// next.
void reset_j1939_state() {
  pgn_handler_rows.clear();
  pgn_rx_handler_rows.clear();
  for (auto& s : j1939_tp_sizes) s[0] = s[1] = 0;
  for (auto& p : dm_port_usage)
    for (int& f : p) f = 0;
  for (auto& m : dm_mangr_by_port) m = nullptr;
  cur_j1939_ntw = nullptr;
}

void set_handler_row(std::vector<std::string>& rows, int row, const std::string& text) {
  // Negative rows are ignored. The vector grows with empty strings, which print as the empty row,
  // and texts longer than 200 characters are cut.
  if (row < 0) return;
  if (static_cast<size_t>(row) >= rows.size()) rows.resize(static_cast<size_t>(row) + 1);
  rows[static_cast<size_t>(row)] = text.substr(0, 200);
}

namespace {


// The emitted search leaves ti2 at the image for port l, or at 0 if none matches. Any later
// J1939ImagesApp[ti2] access needs this search printed again after a loop that reuses ti2.
void image_search(char l) {
  f_init.print("      for(ti2=0;ti2<J1939_PORTS;ti2++){\n");
  f_init.print("         if(J1939ImagesApp[ti2].ControllerId == CANPORT_%c){\n", l);
  f_init.print("            break;\n");
  f_init.print("            }\n");
  f_init.print("         }\n");
  f_init.print("      if (ti2 == J1939_PORTS)\n");
  f_init.print("         ti2 = 0;  //some protection if this fails\n");
}

// The source address: a constant's number, a tunable's value as read, 0 when
// wired from another block.
int source_address(ust_block* network) {
  ust_fld* id = find_block_field(network, "NODE_ID");
  if (!id) return 0;
  // A named field with an initial value gives that value; a linked field gives 0; any other field
  // gives its own value.
  if (id->has_refname() && id->init_value()) return static_cast<int>(rc_value(*id->init_value()));
  if (id->linked()) return 0;
  return static_cast<int>(rc_value(id->value));
}

// Members take the network's port and chassis, so their generators use this port's letter.
void take_port(ust_block* member, ust_block* network) {
  member->can_port_index() = network->can_port_index();
  member->chassis_number() = network->chassis_number();
}

void open_handler_piece(out_file& piece, const char* error) {
  // If the temporary piece cannot be opened, generation stops with exit code 2.
  if (!open_tmpfile(piece)) {
    con("%s", error);
    coder_exit(2);
  }
}

// Rows no writer composed keep the null form, so that the handler table
// stays as long as its PGN table.
void write_handler_rows(out_file& piece, const std::vector<std::string>& rows, int count, const char* null_row,
                        const char* empty_row) {
  // An empty table still gets one null row, so the emitted array is never empty. If three texts
  // are stored and count is 5, it prints those three and then two empty rows.
  if (count == 0) piece.print("%s", null_row);
  for (int i = 0; i < count; ++i) {
    const std::string& row = static_cast<size_t>(i) < rows.size() ? rows[static_cast<size_t>(i)] : std::string();
    piece.print("%s", row.empty() ? empty_row : row.c_str());
  }
  piece.print("};\n");
}

}  // namespace

// Mode 0 only raises the maxima for port l. Mode 1 declares the buffers of cur_j1939_ntw and wires
// them into the image. Other modes, or mode 1 with no network, do nothing.
void note_j1939_tp_buffers(char l, int tx, int rx, int mode, ust_block*) {
  int* sizes = j1939_tp_sizes[static_cast<unsigned char>(l)];
  if (mode == 0) {
    if (rx > sizes[0]) sizes[0] = rx;
    if (tx > sizes[1]) sizes[1] = tx;
    return;
  }
  if (mode != 1 || !cur_j1939_ntw) return;
  // A size that was never noted defaults to 8 bytes.
  const int t = sizes[1] ? sizes[1] : 8;
  const int r = sizes[0] ? sizes[0] : 8;
  const int b = static_cast<int>(rc_value(fv(cur_j1939_ntw, "RX_BAM_BUF")));
  const int s = static_cast<int>(rc_value(fv(cur_j1939_ntw, "RX_RTS_BUF")));
  const char* net = cur_j1939_ntw->cname.c_str();
  // Printed again here because the loops below reuse ti2 as a counter.
  image_search(l);
  f_init.print("      J1939ImagesApp[ti2].TpTxBuffSize=%d;\n", t);
  f_init.print("      J1939ImagesApp[ti2].TpTxBuffBAM=(uint8*)&j1939app_buff_tx%s[0];\n", net);
  f_init.print("      J1939ImagesApp[ti2].TpTxBuffRTS=(uint8*)&j1939app_buff_tx%s[1];\n", net);
  f_init.print("      J1939ImagesApp[ti2].TpRxBuffSize=%d;\n", r);
  f_init.print("      J1939ImagesApp[ti2].TpRxBuffBAM=(j1939tp_rx_t*)&j1939tp_rxBAMbuf%s[0];\n", net);
  f_init.print("      J1939ImagesApp[ti2].TpRxBuffRTS=(j1939tp_rx_t*)&j1939tp_rxRTSbuf%s[0];\n", net);
  f_init.print("      J1939ImagesApp[ti2].AppAltHandlerRx = &CallbackAltHandlerRx%c;\n", l);
  f_init.print("      for(ti2=0;ti2<%d;ti2++){\n", b);
  f_init.print("         j1939tp_rxBAMbuf%s[ti2].buf=(uint8*)&j1939app_buffBam_rx%s[ti2];\n", net, net);
  f_init.print("      }\n");
  f_init.print("      for(ti2=0;ti2<%d;ti2++){\n", s);
  f_init.print("         j1939tp_rxRTSbuf%s[ti2].buf=(uint8*)&j1939app_buffRts_rx%s[ti2];\n", net, net);
  f_init.print("      }\n");
  f_ram.print(" uint8 j1939app_buff_tx%s[2][%d];\n", net, t);
  f_hdr.print(" extern uint8 j1939app_buff_tx%s[2][%d];\n", net, t);
  // Each receive buffer gets r + 1 bytes, so r = 8 declares [b][9].
  f_ram.print(" uint8 j1939app_buffBam_rx%s[%d][%d];\n", net, b, r + 1);
  f_ram.print(" uint8 j1939app_buffRts_rx%s[%d][%d];\n", net, s, r + 1);
  f_ram.print(" j1939tp_rx_t j1939tp_rxBAMbuf%s[%d];\n", net, b);
  f_ram.print(" j1939tp_rx_t j1939tp_rxRTSbuf%s[%d];\n", net, s);
  f_hdr.print(" extern  j1939tp_rx_t j1939tp_rxBAMbuf%s[%d];\n", net, b);
  f_hdr.print(" extern  j1939tp_rx_t j1939tp_rxRTSbuf%s[%d];\n", net, s);
  f_hdr.print(" extern uint8 j1939app_buffBam_rx%s[%d][%d];\n", net, b, r + 1);
  f_hdr.print(" extern uint8 j1939app_buffRts_rx%s[%d][%d];\n", net, s, r + 1);
}

// Members are set up in this order: DM manager, DMA, transmit group, CAN messages, receive group,
// gas valves. tx and rx count table rows as they go, so each member's net_table_index is its row.
void setup_j1939_network(ust_block* network, int port_index) {
  const char l = can_port_letter(port_index);
  pgn_handler_rows.clear();
  pgn_rx_handler_rows.clear();
  int tx = 0, rx = 0, gen_rx = 0;

  f_init.print("if(%s == TRUE)\n", fv(network, "CAN_NTW_EN"));
  f_init.print("      {\n");
  f_init.print("      %s = TRUE;\n", fv(network, "ACTIVE"));
  image_search(l);
  f_init.print("      J1939isused[%d] = TRUE;\n", port_index);
  f_init.print("      J1939ImagesApp[ti2].RxBamBuffNmb = %s;\n", fv(network, "RX_BAM_BUF"));
  f_init.print("      J1939ImagesApp[ti2].RxRtsBuffNmb = %s;\n", fv(network, "RX_RTS_BUF"));
  if (simulate_mode) f_init.print("      J1939ImagesApp[ti2].BaudRate       = 1000;\n");
  f_init.print("      %s_InitFor1939Reset();\n", network->cname.c_str());
  const int sa = source_address(network);

  out_file tx_handlers, rx_handlers;
  open_handler_piece(tx_handlers, "Error In Open of Can Open J1939Handlers Tmpfile");
  open_handler_piece(rx_handlers, "Error In Open of Can Open J1939RxHandlers Tmpfile");
  f_hdr.print("extern const J1939PgnTxFlashHandlers_t J1939%cPgnTxFlashHandlers[];\n", l);
  tx_handlers.print("const J1939PgnTxFlashHandlers_t J1939%cPgnTxFlashHandlers[] = {\n", l);
  f_hdr.print("extern const J1939PgnRxFlashHandlers_t J1939%cPgnRxFlashHandlers[];\n", l);
  rx_handlers.print("const J1939PgnRxFlashHandlers_t J1939%cPgnRxFlashHandlers[] = {\n", l);

  if (ust_block* mangr = can_field_block(network, "DM_MANGR")) {
    take_port(mangr, network);
    dm_mangr_by_port[port_index] = mangr;
    setup_dm_messages(mangr, &tx, &rx);
    // The port's usage counters are cleared after setup_dm_messages has run.
    for (int& f : dm_port_usage[port_index]) f = 0;
  }
  if (ust_block* dma = can_field_block(network, "J1939_DMA")) {
    take_port(dma, network);
    setup_j1939_dma(dma, &tx, &rx, sa, network, 0);
  }
  int position = 0;
  for (ust_block* m : can_group_blocks(network, "RPTtx", "Tx_PGN_")) {
    const std::string& t = m->type();
    // position is the member's 1-based place in its group.
    ++position;
    if (t != "CAN_WRITE" && t != "J1939_BAM" && t != "J1939_CURV")
      can_refuse("ERROR:  %s: undefined channel type.\n", t.c_str());
    take_port(m, network);
    m->net_table_index() = tx++;
    if (t == "CAN_WRITE")
      setup_can_write(m, position, 0, 1);
    else if (t == "J1939_BAM")
      setup_j1939_bam(m, position, 0, 1);
    else
      setup_j1939_curv(m, position, 0, 1);
  }
  for (ust_block* m : can_group_blocks(network, "RPTmsg", "MSG_")) {
    if (m->type() != "CAN_MSG") can_refuse("ERROR:  %s: undefined channel type.\n", m->type().c_str());
    take_port(m, network);
    setup_can_msg(m, 0, 0);
  }
  position = 0;
  for (ust_block* m : can_group_blocks(network, "RPTrcv", "Rcv_PGN_")) {
    const std::string& t = m->type();
    ++position;
    take_port(m, network);
    if (t == "CAN_READ" || t == "J1939_RDMP") {
      m->net_table_index() = rx++;
      if (t == "CAN_READ")
        setup_can_read(m, position, 0, 0);
      else
        setup_j1939_rdmp(m, position, 0, 0);
    } else if (t == "J1939_MSG") {
      // J1939_MSG members are numbered in their own gen_rx sequence and take no rows in the
      // receive table.
      m->net_table_index() = gen_rx++;
      setup_j1939_msg(m, position, 0, 0);
    } else {
      can_refuse("ERROR:  %s: undefined channel type.\n", t.c_str());
    }
  }
  for (ust_block* v : can_group_blocks(network, "RPT_VZ_DEV", "VZ_DEV_")) {
    // Only J1939_MVIX devices are handled; devices of other types are skipped without an error.
    if (v->type() != "J1939_MVIX") continue;
    take_port(v, network);
    // With rx = 5 and tx = 3 the index is 5 | (3 << 12). Each valve then takes four receive rows
    // and one transmit row.
    v->net_table_index() = (rx & 0xFFF) | ((tx & 0xFFF) << 12);
    rx += 4;
    tx += 1;
    gen_j1939_gas_valve_pgn_rows(v);
  }
  // Must be set before the mode 1 call, which reads the buffer counts from this network.
  cur_j1939_ntw = network;
  note_j1939_tp_buffers(l, 0, 0, 1, network);
  // Printed after all members are set up, so tx and rx are the final row counts.
  write_handler_rows(tx_handlers, pgn_handler_rows, tx, "{/* null */0,0,0},\n", "{0,0,0},\n");
  write_handler_rows(rx_handlers, pgn_rx_handler_rows, rx, "{/* null */0,0},\n", "{0,0},\n");
  // The handler tables are appended to the RAM piece before the temporaries are closed.
  append_file(f_ram, tx_handlers);
  append_file(f_ram, rx_handlers);
  close_tmpfile(tx_handlers);
  close_tmpfile(rx_handlers);
  f_init.print("      }\n");
}
