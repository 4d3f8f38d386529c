// The CAN start-up: init_can_protocols() with the image arrays, each port's
// image lines, the controller start and the networks' reset functions.
#include <algorithm>
#include <string_view>

#include "can/can.h"
#include "core/coder.h"
#include "core/files.h"
#include "diagnostics/xcp.h"
#include "diagnostics/uds.h"

namespace {

// Receive and transmit PDOs an enabled CANopen network's members reserve in
// the port's image.
struct pdo_share {
  // The block type name that sum_pdo_shares compares against a member's type().
  const char* type;
  int rx, tx;
};
// Each type appears once, so a member adds the shares of at most one entry. A member whose type is
// not listed adds nothing to either count.
const pdo_share image_pdo_shares[] = {
    {"CAN_READ", 1, 0},  {"CAN_WRITE", 0, 1}, {"CO_KVQ", 6, 3},    {"CO_ZMR", 8, 8},    {"CO_WXJ", 8, 5},
    {"CO_IC4730", 3, 1}, {"CO_MORVIX", 3, 1}, {"JV_RTD_8C", 3, 1}, {"JV_BI_16C", 1, 1}, {"JV_BO_16C", 1, 2},
    {"JV_TC_8C", 3, 1},  {"JV_AIO_10C", 4, 2},
};

// Adds to rx and tx rather than setting them, so the caller chooses the starting counts.
// RT_CAN_NTW starts tx at 3, for example.
void sum_pdo_shares(ust_block* network, const char* group, const char* entry, int& rx, int& tx) {
  for (ust_block* m : can_group_blocks(network, group, entry))
    for (const pdo_share& s : image_pdo_shares)
      if (m->type() == s.type) {
        rx += s.rx;
        tx += s.tx;
      }
}

// Writes one CANopen network's image lines for a port. Both counts are raised to at least 4 first.
// One CAN_READ and one CAN_WRITE give rx 1 and tx 1, which become 4 and 4. A CO_ZMR gives 8 and 8,
// which stay as they are.
void copen_image_lines(int port, int rx, int tx) {
  const char l = can_port_letter(port);
  rx = std::max(rx, 4);
  tx = std::max(tx, 4);
  f_init.print("   COisused[%d] = FALSE;\n", port);
  f_init.print("\n");
  f_init.print("   SyncCobId%c   = 0x0080;\n", l);
  f_init.print("   RxPdoBufferArray%c.SubIndex = %d;\n", l, rx);
  f_init.print("   RxPdoBufferArray%c.RxPdoBuffers = RxPdoBuffer%c;\n", l, l);
  f_init.print("   RxPdoTimerArray%c.SubIndex = %d;\n", l, rx);
  f_init.print("   RxPdoTimerArray%c.RxPdoTimer = RxPdoTimer%c;\n", l, l);
  f_init.print("   TimersStruct%c.RxPdoTimerArray = &RxPdoTimerArray%c;\n", l, l);
  f_init.print("   TxPdoTimerArray%c.SubIndex = %d;\n", l, tx);
  f_init.print("   TxPdoTimerArray%c.TxPdoTimer = TxPdoTimer%c;\n", l, l);
  f_init.print("   TimersStruct%c.TxPdoTimerArray = &TxPdoTimerArray%c;\n", l, l);
  // The consumer heartbeat timers take the receive count, not the transmit count.
  f_init.print("   ConsumerHeartbeatTimerArray%c.SubIndex = %d;\n", l, rx);
  f_init.print("   ConsumerHeartbeatTimerArray%c.ConsumerHeartbeatTimer = ConsumerHeartbeatTimer%c;\n", l, l);
  f_init.print("   TimersStruct%c.ConsumerHeartbeatTimerArray = &ConsumerHeartbeatTimerArray%c;\n", l, l);
  f_init.print("\n");
}

// One image line: the array element, the member padded to 25 characters,
// "= " and the value; a value with its own comment carries its semicolon.
void image_line(const char* array, int image, const char* member, const std::string& value) {
  // A value such as "0; // Errors" already has its semicolon before its comment. Appending ";" to
  // it would put the semicolon inside the comment, so the emitted statement would have none.
  const bool commented = value.find("//") != std::string::npos;
  // %-25s left-justifies the member in 25 columns. A longer name is printed whole, not cut.
  f_init.print("   %s[%d].%-25s= %s%s\n", array, image, member, value.c_str(), commented ? "" : ";");
}

// The text with the port letter in place of its "%c".
std::string with_letter(std::string_view fmt, char l) {
  std::string s;
  for (size_t i = 0; i < fmt.size(); ++i) {
    // Only the pair "%c" is replaced; any other '%', and a '%' at the very end, are copied
    // unchanged. With letter A, "CAN%c_MAX_IN" becomes "CANA_MAX_IN".
    if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 'c') {
      s += l;
      // Skips the 'c' so it is not copied after the letter.
      ++i;
    } else {
      s += fmt[i];
    }
  }
  return s;
}

// The FIFO lines of a J1939 or custom image; prefix names the FIFO arrays.
void fifo_image_lines(const char* array, int image, char l, const char* prefix) {
  const std::string p(prefix);
  // Adding a char to a std::string appends that one character. Prefix "J1939" with letter A gives
  // "&J1939AFifoRx[0][0]".
  image_line(array, image, "FifoParamsRx.pFifo", "&" + p + l + "FifoRx[0][0]");
  image_line(array, image, "FifoParamsRx.ppFifo", "&p" + p + l + "FifoRx[0]");
  image_line(array, image, "FifoParamsRx.FifoSize", with_letter("CAN%c_MAX_IN", l));
  image_line(array, image, "FifoParamsRx.ElementSize", "MAX_RX_FIFO_BYTES");
  image_line(array, image, "FifoParamsRx.Head", "0");
  image_line(array, image, "FifoParamsRx.Tail", "0");
  image_line(array, image, "FifoParamsRx.Open", "FALSE");
  image_line(array, image, "FifoParamsTx.pFifo", "&" + p + l + "FifoTx[0][0]");
  image_line(array, image, "FifoParamsTx.ppFifo", "&p" + p + l + "FifoTx[0]");
  image_line(array, image, "FifoParamsTx.FifoSize", with_letter("CAN%c_MAX_TX", l));
  image_line(array, image, "FifoParamsTx.ElementSize", "MAX_TX_FIFO_BYTES");
  image_line(array, image, "FifoParamsTx.Head", "0");
  image_line(array, image, "FifoParamsTx.Tail", "0");
  image_line(array, image, "FifoParamsTx.Open", "FALSE");
}

// image is this network's slot in J1939ImagesApp and is counted apart from the port. port indexes
// CANControllerMemory, which has highest_port + 1 elements.
void j1939_image_lines(int port, int image) {
  const char l = can_port_letter(port);
  const char* a = "J1939ImagesApp";
  const std::string port_text = std::to_string(port);
  f_init.print("   J1939isused[%d] = FALSE;\n", port);
  image_line(a, image, "ControllerId", with_letter("CANPORT_%c", l));
  // The J1939 image writes the numeric port as the controller id. The custom image writes the
  // CANPORT_ name instead.
  f_init.print("   CANControllerMemory[%d].ControllerId = %d;\n", port, port);
  image_line(a, image, "CANController", "&CANControllerMemory[" + port_text + "]");
  image_line(a, image, "PgnTxTableSize", with_letter("CAN%c_MAX_TX_TABLE", l));
  image_line(a, image, "PgnRxTableSize", with_letter("CAN%c_MAX_RX_TABLE", l));
  image_line(a, image, "PgnGenRxTableSize", with_letter("CAN%c_MAX_GEN_RX_TABLE", l));
  image_line(a, image, "PgnTxTable", with_letter("&J1939%cPgnTxTable[0]", l));
  image_line(a, image, "PgnTxFlashHandlerTable",
             with_letter("(J1939PgnTxFlashHandlers_t*) &J1939%cPgnTxFlashHandlers[0]", l));
  image_line(a, image, "PgnRxFlashHandlerTable",
             with_letter("(J1939PgnRxFlashHandlers_t*) &J1939%cPgnRxFlashHandlers[0]", l));
  image_line(a, image, "PgnRxTable", with_letter("&J1939%cPgnRxTable[0]", l));
  image_line(a, image, "PgnGenRxTable", with_letter("&J1939%cPgnGenRxTable[0]", l));
  image_line(a, image, "AddressPendingTimer", "0; // AddressPendingTimer");
  // A SIMULATE build starts with the address already claimed (1); any other build starts with it
  // unclaimed (0).
  image_line(a, image, "AddressClaimedStatus",
             simulate_mode ? "1; // AddressClaimedStatus" : "0; // AddressClaimedStatus");
  fifo_image_lines(a, image, l, "J1939");
  image_line(a, image, "Errors", "0; // Errors");
  image_line(a, image, "BusOff", "FALSE");
  image_line(a, image, "TpState", "J1939_TP_IDLE");
  image_line(a, image, "TpTimer", "0");
  image_line(a, image, "TpPgn", "0");
  image_line(a, image, "TpCurrentPacket", "0");
  image_line(a, image, "TpNumPackets", "0");
  f_init.print("\n");
}

void custom_image_lines(int port, int image) {
  const char l = can_port_letter(port);
  const char* a = "CUSTOMImagesApp";
  f_init.print("   Customisused[%d] = FALSE;\n", port);
  image_line(a, image, "ControllerId", with_letter("CANPORT_%c", l));
  f_init.print("   CANControllerMemory[%d].ControllerId =  CANPORT_%c;\n", port, l);
  image_line(a, image, "CANController", "&CANControllerMemory[" + std::to_string(port) + "]");
  image_line(a, image, "IdTxTableSize", with_letter("CAN%c_MAX_TX_TABLE", l));
  image_line(a, image, "IdRxTableSize", with_letter("CAN%c_MAX_RX", l));
  image_line(a, image, "IdTxTable", with_letter("&CUSTOM%cIdTxTable[0]", l));
  image_line(a, image, "IdRxTable", with_letter("&CUSTOM%cIdRxTable[0]", l));
  fifo_image_lines(a, image, l, "Custom");
  image_line(a, image, "Errors", "0; // Errors");
  image_line(a, image, "BusOff", "FALSE");
  f_init.print("\n");
}

// If the temporary file cannot be opened, prints the message and ends the run with code 2. On
// success the caller can rely on piece being open.
void open_port_piece(out_file& piece, const char* error) {
  if (!open_tmpfile(piece)) {
    con("%s", error);
    coder_exit(2);
  }
}

// The run-time sort of an identifier table. Each pass lowers the bound by
// one, once the pass is over.
void write_can_sort() {
  // The emitted function is a bubble sort by CobId. ChangeFlag is set TRUE at the start of each
  // pass and FALSE by any swap, so passes go on while a swap occurred. The largest CobId reaches
  // the end on each pass, which is why the bound can shrink.
  f_init.print("void can_sort(int idtablesize, PdoCobIdTableType* IdTable) {\n\n");
  f_init.print("   int                   i,ChangeFlag = FALSE;\n");
  f_init.print("   PdoCobIdTableType     TempIdTable;\n\n");
  // The first decrement keeps i+1 inside the table. A table of 5 compares i = 0 to 3 on its first
  // pass.
  f_init.print("   idtablesize--;\n");
  f_init.print("   while (ChangeFlag == FALSE) {\n");
  f_init.print("     ChangeFlag = TRUE;\n");
  f_init.print("     for (i=0; i < idtablesize; i++) {\n");
  f_init.print("       if (IdTable[i].CobId > IdTable[i+1].CobId) {\n");
  f_init.print("         TempIdTable   = IdTable[i];\n");
  f_init.print("         IdTable[i]   = IdTable[i+1];\n");
  f_init.print("         IdTable[i+1] = TempIdTable;\n");
  f_init.print("         ChangeFlag  = FALSE;\n");
  f_init.print("         }  \n");
  f_init.print("       }//for\n");
  f_init.print("     idtablesize--;\n");
  f_init.print("     }//while\n");
  f_init.print("   }//void can_sort\n");
}

// The image array of one network kind, its count and its in-use flags.
void image_array(const char* type, const char* array, const char* ports, const char* used, int count) {
  // With a zero count nothing is written: no array, no port macro and no in-use flags. The flags
  // are sized by MAX_NTW_DEFINED, not by count.
  if (!count) return;
  f_init.print("%s %s[%d];\n", type, array, count);
  f_hdr.print("extern %s %s[];\n", type, array);
  f_hdr.print("#define %s                %d\n", ports, count);
  f_init.print("int %s[MAX_NTW_DEFINED];\n", used);
  f_hdr.print("extern int %s[];\n", used);
}

// The controllers' memory, which the controller start in
// init_can_protocols() hands to the runtime whether or not a port has a
// network image.
void controller_memory() {
  // Indexed by port number, so a highest port of 2 gives 3 elements. FlexCANInit is passed the
  // same count.
  f_init.print("FlexCANControllerSt CANControllerMemory[%d];\n", can_network_counts.highest_port + 1);
}

}  // namespace

// Reads can_network_counts, so count_port_networks must already have run. With no network of any
// kind, only the controller memory is written and can_init_written is left unset.
void gen_can_image_arrays() {
  const can_network_count_set& n = can_network_counts;
  if (!n.j1939_count && !n.copen_count && !n.custom_count) {
    controller_memory();
    return;
  }
  can_init_written = 1;
  // Printed before image_array, whose in-use flag arrays are sized by this macro.
  f_hdr.print("#define MAX_NTW_DEFINED                4\n");
  image_array("J1939Image_t", "J1939ImagesApp", "J1939_PORTS", "J1939isused", n.j1939_count);
  image_array("CustomImage_t", "CUSTOMImagesApp", "CUSTOM_PORTS", "Customisused", n.custom_count);
  image_array("CanOpenImage_t", "COImagesApp", "CO_PORTS", "COisused", n.copen_count);
  // can_sort and the object-dictionary globals below are written only when a CANopen network
  // exists.
  if (n.copen_count) write_can_sort();
  f_hdr.print("#define MAX_RX_FIFO_BYTES          %d\n", 14);
  f_hdr.print("#define MAX_TX_FIFO_BYTES          %d\n", 14);
  controller_memory();
  if (n.copen_count) {
    f_init.print("ErrorRegisterType  ErrorRegister;               // OD entry 0x1001\n");
    f_init.print("uint32             ManufacturerErrorRegister;   // OD Entry 0x1002\n");
    f_init.print("uint16             GuardTime;\t\t\t       // OD entry 0x100C\n");
    f_init.print("uint8              LifeTimeFactor;\t\t       // OD entry 0x100D\n\n");
    f_init.print("uint32 NmtChangeCounter;\n");
    f_init.print("uint32 SyncCounter;\n");
    f_init.print("uint32 Size;\n\n");
    f_hdr.print("#define   IDREQSDOINITIAL  0\n");
    f_hdr.print("#define   IDREQSDOOK       1\n");
    f_hdr.print("#define   IDREQSDOABORT    2\n");
    f_hdr.print("#define   IDREQSDOTIMEOUT  3\n");
  }
}

// Ports outside 0..num_can_ports-1 are skipped. net_table_index is set before the enable test, so
// a disabled network records the slot that the next enabled network of its kind will also take.
void gen_can_port_image_init(const std::string&, ust_block* port, void*) {
  const int p = port->can_port_index();
  if (p < 0 || p >= num_can_ports) return;
  for (ust_block* n : can_group_blocks(port, "RPT", "CAN_NTW_")) {
    const std::string& t = n->type();
    if (t == "COPEN_NTW") {
      n->net_table_index() = co_image_count;
      if (!can_network_enabled(n)) continue;
      int rx = 0, tx = 0;
      sum_pdo_shares(n, "RPTpdo", "PDO_", rx, tx);
      copen_image_lines(p, rx, tx);
      ++co_image_count;
    } else if (t == "RT_CAN_NTW") {
      // RT_CAN_NTW has no enable test and shares co_image_count with COPEN_NTW. One JV_BI_16C
      // device gives rx 1 and tx 3+1 = 4, which become 4 and 4 after the minimum in
      // copen_image_lines.
      n->net_table_index() = co_image_count;
      int rx = 0, tx = 3;
      sum_pdo_shares(n, "RPT_RT_DEV", "RT_DEV_", rx, tx);
      copen_image_lines(p, rx, tx);
      ++co_image_count;
    } else if (t == "J1939_NTW") {
      n->net_table_index() = j1939_image_count;
      if (!can_network_enabled(n)) continue;
      j1939_image_lines(p, j1939_image_count);
      ++j1939_image_count;
    } else if (t == "CUSTOM_NTW") {
      n->net_table_index() = custom_image_count;
      if (!can_network_enabled(n)) continue;
      custom_image_lines(p, custom_image_count);
      ++custom_image_count;
    } else {
      // Any other network type goes to can_refuse with the undefined-channel message.
      can_refuse("ERROR:  CAN Network %s: undefined channel type.\n", t.c_str());
    }
  }
}

// Clears the message table and counts, then stops without writing anything unless mark_can_used
// finds a port in use. The order matters: enables are settled before counting, and counts are
// taken before the image arrays that use them. The tables are written before init_can_protocols
// itself.
void gen_init_can_protocols(ust_block* root) {
  can_msg_cursor = 0;
  clear_can_msg_table(can_msg_table);
  can_network_count = 0;
  can_network_counts = {};
  for_each_block_of_type(root, "CAN_PORT", mark_can_used, nullptr);
  if (!can_used) return;
  for_each_block_of_type(root, "CAN_PORT", settle_network_enables, nullptr);
  for_each_block_of_type(root, "CAN_PORT", count_port_networks, nullptr);
  gen_can_image_arrays();
  for_each_block_of_type(root, "CAN_PORT", gen_can_port_tables, nullptr);
  f_init.print("void init_can_protocols(void){\n");
  f_init.print("   int baudrate;\n\n");
  f_init.print("   uint32 ti1,ti2,ti3;\n\n");
  // The image lines go inside init_can_protocols, ahead of the controller start.
  for_each_block_of_type(root, "CAN_PORT", gen_can_port_image_init, nullptr);
  f_init.print("   FlexCANInit(%d, &CANControllerMemory[0]);\n\n", can_network_counts.highest_port + 1);
  // The three reset pieces must be open before gen_port_network_reset writes into them.
  open_port_piece(j1939_port_piece, "Error In Open of 1939Reset Tmpfile");
  open_port_piece(custom_port_piece, "Error In Open of CustomReset Tmpfile");
  open_port_piece(copen_port_piece, "Error In Open of CopenReset Tmpfile");
  for_each_block_of_type(root, "CAN_PORT", gen_port_network_reset, nullptr);
  const can_network_count_set& n = can_network_counts;
  if (n.copen_count) f_init.print("   CanOpenInit(&COImagesApp[0], %d);\n", n.copen_count);
  if (n.j1939_count) f_init.print("   J1939ImageInit(&J1939ImagesApp[0], %d);\n", n.j1939_count);
  if (n.custom_count) f_init.print("   CustomInit(&CUSTOMImagesApp[0], %d);\n", n.custom_count);
  f_init.print("   }// init_can_protocols(void)\n\n");
  // The reset functions are appended only after the closing brace of init_can_protocols, and only
  // for kinds that have networks. All three pieces are closed either way.
  if (n.j1939_count) append_file(f_init, j1939_port_piece);
  if (n.custom_count) append_file(f_init, custom_port_piece);
  if (n.copen_count) append_file(f_init, copen_port_piece);
  close_tmpfile(j1939_port_piece);
  close_tmpfile(custom_port_piece);
  close_tmpfile(copen_port_piece);
}

// Emits the call to init_can_protocols, then the XCP and UDS FIFO set-up for the whole block_tree.
// Those follow the call, so they come after the protocols start.
void gen_init_can_protocols_call() {
  f_init.print("      init_can_protocols();\n");
  for_each_block_of_type(block_tree, "XCP_CAN", gen_xcp_fifo_init, nullptr);
  for_each_block_of_type(block_tree, "CAN_PORT", gen_uds_fifo_init, nullptr);
}
