// The J1939_RDMP block: one J1939 parameter group of up to 1785 bytes,
// received as a single frame or through the transport protocol, unpacked
// from the row's data or its transport buffer.
#include <cstdarg>
#include <cstdio>

#include "can/can.h"
#include "can/can_members.h"
#include "can/can_messages.h"
#include "can/can_signals.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rategroups.h"
#include "core/rc.h"

namespace {

// 255 transport packets of 7 data bytes each.
constexpr int max_multi_packet_bytes = 1785;


// Bit widths used to size the message. Any other signal type adds 0 bits.
int signal_bits(ust_block* s) {
  const std::string& t = s->type();
  if (t == "READ_I") return can_integer_bits(s);
  if (t == "READ_BYTE") return 8;
  if (t == "READ_B") return 2;
  if (t == "READ_A") return 32;
  return 0;
}

// The code that reads one received byte: unguarded for byte 0; for a later
// byte guarded by the received length, with the given else branch.
struct reader {
  ust_block* b;
  char l;
  int r;
  // At byte 0, only the statement is emitted. For a later byte the statement is guarded by the
  // row's received length and falls back to the otherwise text. Example: at q = 3, byte 3 is read
  // only if DataLength is at least 4.
  void guarded(int q, const char* indent, const std::string& stmt, const std::string& otherwise,
               bool braces = false) const {
    out_file& c = *f_code;
    if (q == 0) {
      c.print("%s", stmt.c_str());
      return;
    }
    c.print("%sif(%d < J1939%cPgnRxTable[%d].DataLength)\n", indent, q, l, r);
    if (braces) c.print("%s{\n", indent);
    c.print("%s", stmt.c_str());
    if (braces) c.print("%s}\n", indent);
    c.print("%selse\n", indent);
    c.print("%s", otherwise.c_str());
  }
};

// Output longer than 255 characters is truncated by vsnprintf.
[[gnu::format(printf, 1, 2)]] std::string line(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char buf[256];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// q is the byte cursor and b the bit offset within it. Example: n = 12 and b = 4 reads byte q
// shifted right by 4, then byte q+1 shifted left by 4, leaves b = 0 and advances q by 2. Example:
// n = 10 and b = 0 reads bytes q and q+1 and leaves b = 2.
void read_i(const reader& rd, ust_block* s, const std::string& t, int* q, int* b) {
  out_file& c = *f_code;
  const int n = can_integer_bits(s);
  const std::string zero = line("            %s = 0;\n", t.c_str()), add_zero = line("            %s += 0;\n", t.c_str());
  if (*b > 0) {
    rd.guarded(*q, "         ", line("            %s = (DataBuff[%d]>>%d);\n", t.c_str(), *q, *b), zero);
    ++*q;
    for (int s8 = 8; s8 < n + *b; s8 += 8, ++*q)
      rd.guarded(*q, "         ", line("            %s += (DataBuff[%d]<<%d);\n", t.c_str(), *q, s8 - *b), add_zero);
    *b = (n + *b) % 8;
  } else {
    rd.guarded(*q, "         ", line("            %s = DataBuff[%d];\n", t.c_str(), *q), zero);
    ++*q;
    for (int s8 = 8; s8 < n; s8 += 8, ++*q)
      rd.guarded(*q, "         ", line("            %s += (DataBuff[%d]<<%d);\n", t.c_str(), *q, s8), add_zero);
    *b = n % 8;
  }
  // A partly used last byte is stepped back to, so the next signal starts inside it.
  if (*b != 0) --*q;
  const unsigned long a = sim_address(s);
  // In simulation, the temp is overwritten with two 16-bit reads: high word first, then low.
  if (simulate_mode) {
    c.print("      %s = VURE_vmeRdUint16(0x%8lX);\n", t.c_str(), a);
    c.print("      %s = (%s << 16);\n", t.c_str(), t.c_str());
    c.print("      %s += VURE_vmeRdUint16(0x%8lX);\n", t.c_str(), a + 2);
  }
  read_i_status(s, t.c_str(), n, "         ", status_close::outer);
}

// Must start on a byte boundary. Each bit of the byte drives BIT_0 to BIT_7, and the cursor moves
// one byte.
void read_byte(const reader& rd, ust_block* s, const std::string& t, int* q, int b) {
  out_file& c = *f_code;
  if (b != 0) can_refuse("ERROR:READ_BYTE is out of its byte boundry in block %s.\n", rd.b->name.c_str());
  c.print("//    8 bit Read on byte boundary\n");
  const std::string zero = line("         %s = 0;\n", t.c_str());
  if (simulate_mode) {
    // In simulation, the buffer byte is first replaced from the simulated address.
    rd.guarded(*q, "      ", line("         DataBuff[%d] = VURE_vmeRdUint16(0x%8lX);\n", *q, sim_address(s)), zero);
  }
  rd.guarded(*q, "      ", line("         %s = DataBuff[%d];\n", t.c_str(), *q), zero);
  for (int bit = 0; bit < 8; ++bit) {
    const char* out = fv(s, ("BIT_" + std::to_string(bit)).c_str());
    c.print("      if (%s & 0x%02X)\n", t.c_str(), 1u << bit);
    c.print("         %s = TRUE;\n", out);
    c.print("      else\n");
    c.print("         %s = FALSE;\n", out);
  }
  ++*q;
}

// The two-bit code is decoded as follows: 3 is not supported, 2 is error, 0 is false and 1 is
// true. The offset moves by 2, and reaching 8 moves to the next byte. An odd starting offset such
// as 7 reaches 9 and is refused.
void read_b(const reader& rd, ust_block* s, const std::string& t, int* q, int* b) {
  out_file& c = *f_code;
  c.print("//    2 bit Boolean Read\n");
  rd.guarded(*q, "         ", line("            %s = ((DataBuff[%d] >> %d) & 0x03);\n", t.c_str(), *q, *b),
             line("            %s = 0;\n", t.c_str()));
  if (simulate_mode) c.print("      %s = VURE_vmeRdUint16(0x%8lX);\n", t.c_str(), sim_address(s));
  const char* ns = fv(s, "NOT_SUP");
  const char* bout = fv(s, "BOUT");
  const char* err = fv(s, "ERROR");
  const char* tc = t.c_str();
  c.print("         if(%s == 3) {// Not Supported\n", tc);
  c.print("            %s = TRUE;\n", ns);
  c.print("            %s = TRUE;\n", bout);
  c.print("            }\n");
  c.print("         else {\n");
  c.print("            %s = FALSE;\n", ns);
  c.print("            if(%s  == 2) {// Error\n", tc);
  c.print("               %s = TRUE;\n", err);
  c.print("               %s = FALSE;\n", bout);
  c.print("               }\n");
  c.print("            else {\n");
  c.print("               %s = FALSE;\n", err);
  c.print("               if(%s == 0)// Valid FALSE\n", tc);
  c.print("                  %s = FALSE;\n", bout);
  c.print("               else // Valid TRUE\n");
  c.print("                  %s = TRUE;\n", bout);
  c.print("               }\n");
  c.print("            }\n");
  *b += 2;
  if (*b > 8) can_refuse("ERROR:READ_B crosses byte boundary in block %s.\n", rd.b->name.c_str());
  if (*b == 8) {
    *b = 0;
    ++*q;
  }
}

// Four bytes are read little-endian from a byte boundary, each after byte 0 guarded by length. A
// nonzero pattern whose exponent bits are all ones or all zeros gives 0. Otherwise the bits are
// reinterpreted as REAL. The bit offset stays 0.
void read_a(const reader& rd, ust_block* s, const std::string& t, int* q, int b) {
  out_file& c = *f_code;
  if (b != 0) can_refuse("ERROR:READ_A is out of its byte boundry in block %s.\n", rd.b->name.c_str());
  c.print("//    Analog Read 32 bits - Little Endian\n");
  rd.guarded(*q, "         ", line("            %s = DataBuff[%d];\n", t.c_str(), *q), line("             %s = 0;\n", t.c_str()), true);
  ++*q;
  static const char* const later[] = {"            %s += (DataBuff[%d] << 8);\n ", "            %s += (DataBuff[%d] << 16);\n",
                                      "            %s += (DataBuff[%d] << 24);\n"};
  for (const char* fmt : later) {
    rd.guarded(*q, "         ", line(fmt, t.c_str(), *q), line("             %s += 0;\n", t.c_str()), true);
    ++*q;
  }
  const char* aout = fv(s, "AOUT");
  const char* tc = t.c_str();
  if (simulate_mode) c.print("      %s = VURE_vmeRdReal(0x%8lX);\n", aout, sim_address(s));
  c.print("         if ((%s  != 0x00000000) &&\n", tc);
  c.print("              (((%s  & 0x7f800000) == 0x7f800000)||\n", tc);
  c.print("               ((%s  & 0x7f800000) == 0x00000000)))\n", tc);
  c.print("            %s = 0;\n", aout);
  c.print("         else\n");
  c.print("         {\n");
  c.print("            tptr1 = ((REAL*)&%s );\n", tc);
  c.print("            %s = *tptr1;\n", aout);
  c.print("         }\n");
}

}  // namespace

// The length is the total signal bits rounded up to whole bytes: 21 bits give 3 bytes. The reset
// piece then sets the row's PGN, length and source-address filter.
void setup_j1939_rdmp(ust_block* b, int, int, int) {
  ++rate_group_table[b->rg].n_gather;
  int bits = 0;
  for (ust_block* s : can_group_blocks(b, "RPT", "DATA_")) bits += signal_bits(s);
  const int length = bits / 8 + (bits % 8 ? 1 : 0);
  if (length > max_multi_packet_bytes)
    can_refuse("ERROR:In %s block total message size is longer than 1785 bytes.\n"
               "Maximum size of CAN J1939 multi frame message is 1785 bytes.\n",
               b->name.c_str());
  const char l = can_port_letter(b->can_port_index());
  // Keeps the low 12 bits as the row: 0x1005 gives row 5.
  const int r = b->net_table_index() & 0xFFF;
  out_file& f = j1939_reset_piece;
  f.print(" %s =J1939%cPgnRxTable[%d].Pgn = %s;\n", fv(b, "CAN_ID_OUT"), l, r, fv(b, "MSG_NMBR"));
  f.print(" J1939%cPgnRxTable[%d].DataLength =%d;\n", l, r, length);
  f.print(" %s= J1939%cPgnRxTable[%d].SourceAddressFilter = %s;\n", fv(b, "READ_ID"), l, r, fv(b, "NODE_ID"));
  note_j1939_tp_buffers(l, 0, length, 0, nullptr);
  set_handler_row(pgn_rx_handler_rows, r, "{0,0},\n");
}

// The parent is looked up in RPTrcv. It must be a J1939_NTW in the same rate group, and its enable
// must be on for any code to be emitted.
void gen_j1939_rdmp(ust_block* b) {
  ust_block* net = lookup_parent_network(b, {"RPTrcv"});
  if (!net || net->type() != "J1939_NTW") {
    // Every registered network was searched: the table was full, or it ended
    // before any network listed the block.
    if (can_network_count >= max_can_networks) {
      con("\n\n\n\n\n\n\n\n");
      con("ERROR:%s Not found in Parent.\n", b->name.c_str());
      con("Make sure Image is defined in CAN_PORT\n");
      con("and CAN_PORT is defined in CHASSIS\n");
      con("\n\n\n\n\n\n\n\n");
    } else {
      con("\n\n\n\n\n\n\n");
      con("ERROR:%s  Not found in Parent.\n", b->name.c_str());
      con("Make sure Image is defined in CHASSIS\n");
      con("\n\n\n\n\n\n\n");
    }
    coder_exit(2);
  }
  if (b->rg != net->rg) {
    con("\n\n\n\n\n\n\n");
    con("ERROR:%s must be in the same RateGroup as\n", b->name.c_str());
    con("its Parent J1939_NTW block %s \n", net->name.c_str());
    con("\n\n\n\n\n\n\n");
    coder_exit(2);
  }
  // The network's ACTIVE is an internal field, never linked nor a constant:
  // only the enable decides.
  if (!can_field_enabled(find_block_field(net, "CAN_NTW_EN"))) return;

  out_file& c = *f_code;
  const char l = can_port_letter(b->can_port_index());
  const int r = b->net_table_index() & 0xFFF;
  const int n = net->net_table_index();
  const char* cn = b->cname.c_str();
  const char* new_data = fv(b, "NEW_DATA");
  const char* lim = fv(b, "PKT_LIM");
  c.print("   //J1939_RDMP\n");
  c.print("if((%s == TRUE) && (%s == TRUE)) //enable\n", fv(net, "ACTIVE"), fv(net, "CAN_NTW_EN"));
  c.print("{\n");
  c.print("   uint8 *DataBuff;\n");
  c.print("   uint32 DataAddress=0;\n");
  c.print("   uint8 i=0;\n");
  c.print("   uint8 d=0;\n");
  c.print("   uint8 c=0;\n");
  c.print("   uint32 temp_int%s=0;\n", cn);
  c.print("   uint8  temp%s=0;\n", cn);
  c.print("   %s = FALSE;\n", new_data);
  // The packet limit is clamped at run time to 1..255: 0 becomes 1 and 300 becomes 255.
  c.print("   if((%s>0)&&(%s<256))\n", lim, lim);
  c.print("      J1939%cPgnRxTable[%d].Pkt_Lim = %s;\n", l, r, lim);
  c.print("   if (%s<1)\n", lim);
  c.print("      J1939%cPgnRxTable[%d].Pkt_Lim = %d;\n", l, r, 1);
  c.print("   if (%s>255)\n", lim);
  c.print("      J1939%cPgnRxTable[%d].Pkt_Lim = %d;\n", l, r, 255);
  c.print("   if(J1939%cPgnRxTable[%d].SourceAddressFilter !=255)\n", l, r);
  c.print("      %s = J1939%cPgnRxTable[%d].SourceAddressFilter;\n", fv(b, "READ_ID"), l, r);
  // Completed transport buffers for this PGN are set back to unused while the row has no pending
  // NewData.
  c.print("   for( ti1 = 0; ti1 < J1939ImagesApp[%d].RxRtsBuffNmb; ti1++ )\n", n);
  c.print("   {\n");
  c.print("      if( (J1939ImagesApp[%d].TpRxBuffRTS[ti1].state == J1939TP_STATE_COMPLETE) && "
          "(J1939%cPgnRxTable[%d].Pgn == J1939ImagesApp[%d].TpRxBuffRTS[ti1].pgn) && "
          "(J1939%cPgnRxTable[%d].NewData!=TRUE) )\n",
          n, l, r, n, l, r);
  c.print("      {\n");
  c.print("         J1939ImagesApp[%d].TpRxBuffRTS[ti1].state = J1939TP_STATE_UNUSED;\n", n);
  c.print("      }\n");
  c.print("   }\n");
  c.print("   if((J1939%cPgnRxTable[%d].NewData) == TRUE) //NEW_DATA\n", l, r);
  c.print("   {\n");
  // Above 8 bytes, Data holds the address of a transport receive structure. NEW_DATA is raised
  // only once that structure is complete. Up to 8 bytes, Data is the bytes themselves.
  c.print("      if(J1939%cPgnRxTable[%d].DataLength >8)\n", l, r);
  c.print("      {\n");
  c.print("          tptui1 = (uint32*)J1939%cPgnRxTable[%d].Data;\n", l, r);
  c.print("          DataAddress= *tptui1;\n");
  c.print("          DataBuff=((j1939tp_rx_t *)DataAddress)->buf;\n");
  c.print("          if (((j1939tp_rx_t *)DataAddress)->state == J1939TP_STATE_COMPLETE)\n");
  c.print("          {\n");
  c.print("             %s = J1939%cPgnRxTable[%d].NewData;\n", new_data, l, r);
  c.print("             J1939%cPgnRxTable[%d].NewData = FALSE;\n", l, r);
  c.print("          }\n");
  c.print("      }\n");
  c.print("      else\n");
  c.print("      {\n");
  c.print("         %s = J1939%cPgnRxTable[%d].NewData;\n", new_data, l, r);
  c.print("         J1939%cPgnRxTable[%d].NewData = FALSE;\n", l, r);
  c.print("            DataAddress=(uint32)J1939%cPgnRxTable[%d].Data;\n", l, r);
  c.print("            DataBuff=(uint8*)DataAddress;\n");
  c.print("      }\n");
  c.print("   }\n");
  c.print("   if(%s ==TRUE)\n", new_data);
  c.print("   {\n");
  c.print("      if(%s ==TRUE)\n", fv(b, "ENABLE"));
  c.print("      {\n");
  c.print("         %s=J1939%cPgnRxTable[%d].SourceAddress;\n", fv(b, "READ_ID"), l, r);
  c.print("         %s=J1939%cPgnRxTable[%d].DataLength;\n", fv(b, "MSG_SIZE"), l, r);
  c.print("         if(J1939%cPgnRxTable[%d].DataLength <=8)\n", l, r);
  c.print("         {\n");
  c.print("            DataAddress=(uint32)J1939%cPgnRxTable[%d].Data;\n", l, r);
  c.print("            DataBuff=(uint8*)DataAddress;\n");
  c.print("         }\n");
  c.print("         else\n");
  c.print("         {\n");
  c.print("            tptui1 = (uint32*)J1939%cPgnRxTable[%d].Data;\n", l, r);
  c.print("            DataAddress= *tptui1;\n");
  c.print("            DataBuff=((j1939tp_rx_t *)DataAddress)->buf;\n");
  c.print("         }\n");

  const reader rd{b, l, r};
  // One byte and bit cursor runs across all signals in listing order, so each signal starts where
  // the previous one ended.
  int q = 0, bit = 0;
  for (ust_block* s : can_group_blocks(b, "RPT", "DATA_")) {
    const std::string t = s->cname + "_TEMP_I";
    declare_read_temp(s, t);
    const std::string& type = s->type();
    const bool known = type == "READ_I" || type == "READ_BYTE" || type == "READ_B" || type == "READ_A";
    if (simulate_mode && known) take_sim_address(s, 0xF0000000UL);
    if (type == "READ_I")
      read_i(rd, s, t, &q, &bit);
    else if (type == "READ_BYTE")
      read_byte(rd, s, t, &q, bit);
    else if (type == "READ_B")
      read_b(rd, s, t, &q, &bit);
    else if (type == "READ_A")
      read_a(rd, s, t, &q, bit);
  }
  // The signals together must end on a byte boundary.
  if (bit != 0) can_refuse("ERROR:invalid CAN_READ size in block %s.\n", b->name.c_str());
  c.print("      }\n");
  c.print("      else\n");
  c.print("      {\n");
  c.print("         %s = FALSE;\n", new_data);
  c.print("      }\n");
  // The transport structure is released after unpacking, so it can receive again.
  c.print("       if(J1939%cPgnRxTable[%d].DataLength >8)\n", l, r);
  c.print("         ((j1939tp_rx_t *)DataAddress)->state = J1939TP_STATE_UNUSED;\n");
  c.print("   }\n");
  c.print("}\n");
}
