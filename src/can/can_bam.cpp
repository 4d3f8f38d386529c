// The J1939_BAM block: a parameter group of 9 to 1785 bytes sent as a
// broadcast multi-packet transfer on a rising trigger. The packet fill
// function that the runtime calls before each packet is written into
// tmp_vlsp.c, one case per 7-byte packet.
#include "can/can.h"
#include "can/can_members.h"
#include "can/can_messages.h"
#include "can/can_signals.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/util.h"
#include "service/strings.h"

namespace {

// These bounds are judged on the laid-out byte count: after the layout for J1939_BAM, and before
// any table is written for J1939_CURV.
constexpr int min_bam_bytes = 9;
constexpr int max_bam_bytes = 1785;
// A transfer has at most 255 packets: the runtime's own states start at 256.
constexpr int max_bam_packets = max_bam_bytes / 7;

// A missing field counts as not linked.
bool linked(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && f->linked();
}
// True only for a field that is present, not linked, and whose constant reads TRUE; linked fields
// are handled by a run-time test instead.
bool constant_true(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && !f->linked() && is_true_text(f->value);
}
bool on(ust_block* b, const char* field) { return can_field_enabled(find_block_field(b, field)); }

// The message being laid out over the packets: byte k, the bits b used in
// it, and the number of the next packet's case.
struct bam_layout {
  // The same text as the PgnTxTable row named in the generated run-time code, so the packing
  // function and the cyclic code address one table row.
  std::string row;  // "J1939<L>PgnTxTable[r]"
  // k is the message byte the next bits go into, and b is how many of its 8 bits are already used;
  // together they are the write position.
  int k = 0;
  int b = 0;
  // Starts at 2 because transfer::open already writes case (1) for the first packet.
  int next_packet = 2;

  // Message byte k travels as data byte k % 7 + 1 of its packet.
  std::string d() const { return row + ".Data[" + std::to_string(k % 7 + 1) + "]"; }
  // A message that fills the last packet opens no case after it.
  void advance() {
    // Moving from byte 6 to byte 7 closes case 1 and opens case 2. The message's eighth byte then
    // lands in Data[1] of the second packet.
    ++k;
    if (k % 7 == 0 && next_packet <= max_bam_packets) {
      f_vlsp.print("   break;\n");
      f_vlsp.print("   case (%d):\n", next_packet++);
    }
  }
};

// Places a 2-bit state at bit b of the current byte. With b at 4 it goes to bits 4 to 5 and b
// becomes 6. With b at 6 it fills the byte, b wraps to 0 and the layout moves to the next byte.
void write_b(bam_layout& m, ust_block* s, const char* t) {
  out_file& c = f_vlsp;
  c.print("//    Boolean Write 2 bits \n");
  write_b_state(c, s, t, "      ");
  if (m.b <= 6) {
    const std::string dk = m.d();
    c.print("      %s |= (%s << %d);\n", dk.c_str(), t, m.b);
    if (simulate_mode) {
      c.print("       tus1=0;\n");
      c.print("       tus1=(%s>>%d)&0x03;\n", dk.c_str(), m.b);
      // The simulated register gets the two bits read back from the data byte, so it shows what
      // was actually packed.
      c.print("       VURE_vmeWrUint16(0x%8lX,tus1);\n", sim_address(s));
    }
    m.b += 2;
    if (m.b == 8) {
      m.b = 0;
      m.advance();
    }
    return;
  }
  // At bit 7 the state's low bit ends this byte and its high bit opens the
  // next one; the simulated register reads both back.
  const std::string low = m.d();
  // Only b equal to 7 reaches this point. The state's low bit becomes bit 7 of this byte, and its
  // high bit is shifted down into bit 0 of the next byte, which leaves b at 1.
  c.print("      %s |= (%s << %d);\n", low.c_str(), t, 7);
  m.b = 0;
  m.advance();
  const std::string high = m.d();
  c.print("      %s |= ((%s >> %d) & 0x0FF);\n", high.c_str(), t, 1);
  m.b = 1;
  if (simulate_mode) {
    c.print("       tus1=0;\n");
    c.print("       tus1=((%s>>7)&0x01)|((%s&0x01)<<1);\n", low.c_str(), high.c_str());
    c.print("       VURE_vmeWrUint16(0x%8lX,tus1);\n", sim_address(s));
  }
}

void wr_byte(bam_layout& m, ust_block* s) {
  out_file& c = f_vlsp;
  c.print("//    Boolean BYTE Write 8 bits \n");
  // On a byte boundary the eight bits make one whole byte. Linked bits are tested at run time,
  // constant TRUE bits are set outright and constant FALSE bits write nothing. The layout then
  // moves exactly one byte.
  if (m.b == 0) {
    const std::string dk = m.d();
    c.print("      %s = 0x00;\n", dk.c_str());
    for (int bit = 0; bit < 8; ++bit) {
      const std::string name = "BIT_" + std::to_string(bit);
      if (linked(s, name.c_str())) {
        c.print("      if (%s == TRUE)\n", fv(s, name.c_str()));
        c.print("         %s |= 0x%02X;\n", dk.c_str(), 1u << bit);
      } else if (constant_true(s, name.c_str())) {
        c.print("      %s |= 0x%02X;\n", dk.c_str(), 1u << bit);
      }
    }
    if (simulate_mode) c.print("      VURE_vmeWrUint16(0x%8lX,%s);\n", sim_address(s), dk.c_str());
    m.advance();
    return;
  }
  // Off a boundary, each bit goes to the current position and may cross into the next byte. This
  // relies on open zeroing Data[1..7] at the start of every call, since the bytes here are only
  // OR-ed into.
  for (int bit = 0; bit < 8; ++bit) {
    const std::string name = "BIT_" + std::to_string(bit);
    // Recomputed for each bit, because advance may already have moved k to the next byte.
    const std::string dk = m.d();
    if (linked(s, name.c_str())) {
      const char* v = fv(s, name.c_str());
      if (bit == 0)
        c.print("      if (%s == TRUE)   //bit0\n", v);
      else if (bit == 7)
        c.print("      if (%s == TRUE)   //bit7\n", v);
      else
        c.print("      if (%s == TRUE)\n", v);
      c.print("         %s |= (0x1 << %d);\n", dk.c_str(), m.b);
    } else if (constant_true(s, name.c_str())) {
      c.print("      %s |= (0x1 << %d);\n", dk.c_str(), m.b);
    }
    if (++m.b == 8) {
      m.b = 0;
      m.advance();
    }
  }
}

void write_a(bam_layout& m, ust_block* s, const char* t) {
  out_file& c = f_vlsp;
  const char* ain = fv(s, "AIN");
  c.print("//    Analog Write\n");
  if (simulate_mode) c.print("   VURE_vmeWrReal(0x%8lX,%s);\n", sim_address(s), ain);
  // The real's bit pattern is read as an INTEGER through a pointer. A constant has no storage to
  // point at, so it goes through tr1 first.
  if (linked(s, "AIN")) {
    c.print("            tpti1 = (INTEGER*)&%s;\n", ain);
  } else {
    c.print("            tr1 = %s; \n", ain);
    c.print("            tpti1 = (INTEGER*)&tr1;\n");
  }
  c.print("            %s = *tpti1; // TEMP_I\n", t);
  if (m.b == 0) {
    // An aligned real takes four whole bytes, lowest byte first.
    for (int i = 0; i < 4; ++i) {
      c.print("      %s = ((%s & 0x%08lX) >> %d);\n", m.d().c_str(), t, 0xFFUL << (8 * i), 8 * i);
      m.advance();
    }
    return;
  }
  c.print("//    non byte boundary\n");
  c.print("      %s |= ((%s << %d) & 0x0FF);\n", m.d().c_str(), t, m.b);
  // With b at 3, the first byte takes the value's low 5 bits at bits 3 to 7. The loop then writes
  // t shifted by 5, 13, 21 and 29 into four more bytes, the last of which holds only 3 bits. b
  // stays 3, which is the right use count for that last byte.
  for (int s8 = 8 - m.b; s8 <= 32 - m.b; s8 += 8) {
    m.advance();
    c.print("      %s |= ((%s >> %d) & 0x0FF);\n", m.d().c_str(), t, s8);
  }
}

void write_i(bam_layout& m, ust_block* s, const char* t) {
  out_file& c = f_vlsp;
  int n = can_integer_bits(s);
  c.print("//    Integer Write %d bits %s\n", n, s->name.c_str());
  const char* iin = write_i_input(s);
  const bool ns = linked(s, "NOT_SUP"), er = linked(s, "ERROR");
  // Only widths that are whole bytes get the special values. For n of 16, "not supported" is
  // 0xFF000000 >> 16 = 0xFF00 and "error" is 0xFE00. A linked NOT_SUP is tested before ERROR, and
  // a linked flag takes precedence over a constant one.
  if ((ns || er) && n % 8 == 0) {
    if (ns) {
      c.print("   if(%s == TRUE)\n", fv(s, "NOT_SUP"));
      c.print("      %s = (0xFF000000 >> %d);\n", t, 32 - n);
      if (er) {
        c.print("   else if(%s == TRUE) {\n", fv(s, "ERROR"));
        c.print("      %s = (0xFE000000 >> %d);\n", t, 32 - n);
        c.print("      }\n");
      }
      c.print("   else \n");
    } else {
      c.print("   if(%s == TRUE){\n", fv(s, "ERROR"));
      c.print("      %s = (0xFE000000 >> %d);\n", t, 32 - n);
      c.print("      }\n");
      c.print("   else\n");
    }
    c.print("      %s = %s;\n", t, iin);
  } else if (constant_true(s, "NOT_SUP") && n % 8 == 0) {
    c.print("   %s = (0xFF000000 >> %d);\n", t, 32 - n);
  } else if (constant_true(s, "ERROR") && n % 8 == 0) {
    c.print("   %s = (0xFE000000 >> %d);\n", t, 32 - n);
  } else {
    c.print("      %s = %s;\n", t, iin);
  }
  // For widths under 32 bits, a linked IIN is masked at run time, while a constant is checked now.
  // For n of 12 and IIN 5000, 5000 & 0xFFF is 904, so the block is refused.
  if (n != 32) {
    const unsigned int mask = (1u << n) - 1u;
    if (linked(s, "IIN")) {
      c.print("      %s = (unsigned int)%s & (unsigned int)0x%x ;// mask off unused bits\n", t, t, mask);
    } else {
      const long long v = static_cast<long long>(rc_value(iin));
      if ((v & static_cast<long long>(mask)) != v)
        can_refuse("ERROR:IIN is out of its bit range in block %s.\n", s->name.c_str());
    }
  }
  if (simulate_mode) {
    // The 32-bit temporary goes to two 16-bit registers: the high half at the block's address and
    // the low half at the address plus 2.
    c.print("   VURE_vmeWrUint16(0x%8lX,%s>>16);\n", sim_address(s), t);
    c.print("   VURE_vmeWrUint16(0x%8lX,%s & 0xffff);\n", sim_address(s) + 2, t);
  }
  if (m.b == 0) {
    // Whole low bytes are written first, each followed by a shift of 8. For n of 12, one byte is
    // written and the remaining 4 bits leave b at 4.
    for (; n > 8; n -= 8) {
      c.print("      %s = (%s & 0x0FF);\n", m.d().c_str(), t);
      c.print("      %s = %s >> 8;\n", t, t);
      m.advance();
    }
    c.print("      %s = (%s & 0x0FF);\n", m.d().c_str(), t);
    m.b = n;
  } else {
    c.print("//    non byte boundary\n");
    c.print("      %s |= ((%s << %d) & 0x0FF);\n", m.d().c_str(), t, m.b);
    if (n <= 8 - m.b) {
      m.b += n;
    } else {
      // sh counts the bits already placed. With b at 5 and n at 12, the first byte takes 3 bits, t
      // >> 3 fills a whole byte, and t >> 11 leaves 1 bit in the next byte, so b is 1.
      int sh = 8 - m.b, rest = n - sh;
      m.advance();
      for (; rest > 8; rest -= 8, sh += 8) {
        c.print("      %s |= ((%s >> %d) & 0x0FF);\n", m.d().c_str(), t, sh);
        m.advance();
      }
      c.print("      %s |= ((%s >> %d) & 0x0FF);\n", m.d().c_str(), t, sh);
      m.b = rest;
    }
  }
  // A value ending exactly on a byte boundary moves the layout on, so the next writer starts
  // aligned at b equal to 0.
  if (m.b == 8) {
    m.b = 0;
    m.advance();
  }
}

// Declared ahead because setup_j1939_bam below calls it before its definition after transfer.
void transfer_row(ust_block* b, int bytes, const char* enable, const char* kind, const char* end);

}  // namespace

// The reset lines load ti1 with MSG_NMBR before transfer_row, whose Pgn line reads ti1, so this
// order must hold.
void setup_j1939_bam(ust_block* b, int, int, int) {
  ++rate_group_table[b->rg].n_gather;
  out_file& r = j1939_reset_piece;
  r.print("      ti1 = %s;\n", fv(b, "MSG_NMBR"));
  r.print("      %s = %s;//BAM_ID_OUT\n", fv(b, "CAN_ID_OUT"), fv(b, "MSG_NMBR"));
  int bits = 0;
  for (ust_block* s : can_group_blocks(b, "RPT", "DATA_")) {
    // Each data signal takes the BAM block's chassis, module, channel and port, so that any code
    // that reads a signal's own numbers sees the BAM block's. The summed bits fix DataLength: 72
    // bits give 9 bytes.
    s->chassis_number() = b->chassis_number();
    s->module_number() = b->module_number();
    s->channel_number() = b->channel_number();
    s->can_port_index() = b->can_port_index();
    bits += can_write_signal_bits(s);
  }
  transfer_row(b, bits / 8, "BAM_MS_EN", "BAM", "     //BAM_END\n");
}

namespace {

// The pieces a broadcast transfer block shares with the curve producer: the
// enable test, the trigger code around the packet fill function, its head
// and its close.
struct transfer {
  ust_block* b;
  ust_block* net;
  const char* enable;  // the block's enable field
  bam_layout m;
  std::string temp;

  // False when the block is switched off by a constant.
  bool open(bool curve) {
    // The parent network is looked up before anything else, and a block that no network lists ends
    // the run. A network whose enable is constant off, or missing, is refused outright.
    net = find_parent_network(b, {"RPTtx"});
    if (!on(net, "CAN_NTW_EN")) {
      con("\n");
      con("ERROR: J1939_NTW   %s CAN_NTW_EN constant false is not allowed.\n\n", b->name.c_str());
      coder_exit(2);
    }
    // A block switched off by a constant writes no code and no packing function; transfer_row then
    // gives its handler row a null function.
    if (!on(b, enable)) return false;
    out_file& c = *f_code;
    const char l = can_port_letter(b->can_port_index());
    m.row = std::string("J1939") + l + "PgnTxTable[" + std::to_string(b->net_table_index() & 0xFFF) + "]";
    const char* row = m.row.c_str();
    const char* oneshot = fv(b, "ONESHOT");
    // The transfer runs only while the network is ACTIVE and both enables hold. MSG_TRG together
    // with a clear ONESHOT requests one transfer, and ONESHOT stays set until close clears it when
    // the trigger drops.
    c.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)){ // enable\n", fv(net, "ACTIVE"),
            can_enable_text(find_block_field(net, "CAN_NTW_EN")), can_enable_text(find_block_field(b, enable)));
    c.print("   %s = %s.Pgn;\n", fv(b, "CAN_ID_OUT"), row);
    c.print("      %s.MessagePriority = %s;\n", row, fv(b, "PRIORITY"));
    c.print("   if((%s == TRUE) && (%s == FALSE)) // Triggered && !ONESHOT\n", fv(b, "MSG_TRG"), oneshot);
    c.print("   {\n");
    c.print("      %s = TRUE; // clear ONESHOT\n", oneshot);

    out_file& v = f_vlsp;
    const char* cn = b->cname.c_str();
    f_hdr.print("extern void tmpPackNextData%s(int TpCurrentPacket);\n", cn);
    v.print("void tmpPackNextData%s(int TpCurrentPacket) \n", cn);
    v.print("{\n");
    if (curve) {
      v.print("   int ti1=0;\n");
    } else {
      v.print("   REAL  tr1=RC_0_0;\n");
      v.print("   int ti1=0; \n");
      v.print("   INTEGER* tpti1;\n");
      if (simulate_mode) v.print("   unsigned short  tus1=0;\n");
    }
    // Every call of the packing function first zeroes the packet's seven data bytes. The layout
    // code's |= writes depend on this.
    for (int k = 1; k <= 7; ++k) v.print("   %s.Data[%d] = 0;\n", row, k);
    v.print("   switch (TpCurrentPacket)\n");
    v.print("   {\n");
    v.print("   case (J1939_BAM_START):\n");
    v.print("      %s = TRUE;\n", fv(b, "XMITTING"));
    v.print("      %s = FALSE;\n", fv(b, "PENDING"));
    v.print("   break;\n");
    v.print("   case (%d):\n", 1);
    // The temporary keeps a value's remaining bits from one packet to the
    // next: unsigned, so that no sign bits reach the signal after it.
    temp = b->cname + "_TEMP_I";
    f_hdr.print("extern unsigned int %s;\n", temp.c_str());
    f_ram.print("unsigned int %s;\n", temp.c_str());
    return true;
  }

  void close(const char* comment) {
    out_file& v = f_vlsp;
    // Pads the last packet with 0xFF bytes: with k at 16, bytes 16 to 20 (Data[3] to Data[7]) are
    // filled.
    for (; m.k % 7 != 0; ++m.k) v.print("      %s |= 0xFF; //unused byte\n", m.d().c_str());
    v.print("   break;\n");
    v.print("   case J1939_BAM_FINISHED:\n");
    v.print("      %s = FALSE;\n", fv(b, "XMITTING"));
    v.print("      %s = TRUE;\n", fv(b, "SENT"));
    v.print("   break;\n");
    v.print("   case J1939_BAM_PENDING:\n");
    v.print("      %s = TRUE;\n", fv(b, "PENDING"));
    v.print("   break;\n");
    v.print("   default:\n");
    v.print("   break;\n");
    v.print("   }\n");
    v.print("}\n");

    out_file& c = *f_code;
    const char* row = m.row.c_str();
    const char* sent = fv(b, "SENT");
    const char* sent_os = fv(b, "SENT_OS");
    c.print("%s", comment);
    c.print("      %s.TxMultiPacketRequestPending = TRUE;\n", row);
    c.print("      %s = TRUE;\n", fv(b, "PENDING"));
    c.print("      %s = %s;\n", fv(b, "CAN_ID_OUT"), fv(b, "MSG_NMBR"));
    c.print("   } // triggerred && oneshot\n");
    c.print("      %s.MessageEnable = %s;\n", row, fv(b, enable));
    c.print("} // enable\n");
    c.print("else if (%s == TRUE){// enable\n", fv(net, "ACTIVE"));
    c.print("   %s.MessageEnable = FALSE;\n", row);
    c.print("   } // enable\n");
    c.print("if (%s == FALSE)\n", fv(b, "MSG_TRG"));
    c.print("{\n");
    c.print("   %s = FALSE;\n", fv(b, "ONESHOT"));
    c.print("}\n");
    // SENT stays TRUE for one more pass after the packing function sets it: that pass sets
    // SENT_OS, and the following pass clears both.
    c.print("if (%s == TRUE)\n", sent_os);
    c.print("{\n");
    c.print("   %s = FALSE;\n", sent);
    c.print("   %s = FALSE;\n", sent_os);
    c.print("}\n");
    c.print("if (%s == TRUE)\n", sent);
    c.print("{\n");
    c.print("   %s = TRUE;\n", sent_os);
    c.print("}\n");
  }
};

// The transmit row of a broadcast transfer block.
void transfer_row(ust_block* b, int bytes, const char* enable, const char* kind, const char* end) {
  out_file& r = j1939_reset_piece;
  const char l = can_port_letter(b->can_port_index());
  const int n = b->net_table_index() & 0xFFF;
  r.print("      J1939%cPgnTxTable[%d].MessageInterval = 0;\n", l, n);
  r.print("      J1939%cPgnTxTable[%d].Pgn = ti1;\n", l, n);
  r.print("      J1939%cPgnTxTable[%d].MessagePriority = %s;\n", l, n, fv(b, "PRIORITY"));
  r.print("      J1939%cPgnTxTable[%d].DataLength = %d;\n", l, n, bytes);
  // Uses the same enable test as open, so a handler row names tmpPackNextData only when open has
  // written that function.
  set_handler_row(pgn_handler_rows, n,
                  on(b, enable) ? "{/* " + std::string(kind) + " */tmpPackNextData" + b->cname + ",0,0},\n"
                                : "{/* " + std::string(kind) + " */0,0,0},\n");
  r.print("%s", end);
}

}  // namespace

void gen_j1939_bam(ust_block* b) {
  // The enable field name and the empty layout are set here; open fills net, the row name and the
  // temporary.
  transfer x{b, nullptr, "BAM_MS_EN", {}, {}};
  if (!x.open(false)) return;
  bam_layout& m = x.m;
  out_file& v = f_vlsp;
  const char* t = x.temp.c_str();
  for (ust_block* s : can_group_blocks(b, "RPT", "DATA_")) {
    // In simulate mode each signal starts again at message byte 0 with Data[0] cleared.
    if (simulate_mode) {
      m.k = 0;
      v.print("\n      %s.Data[0] = 0;\n", m.row.c_str());
    }
    const std::string& type = s->type();
    // WRITE_A and WRITE_I always take a simulation address, while the Boolean kinds take one only
    // in simulate mode. Types other than these four are skipped.
    if (type == "WRITE_A" || type == "WRITE_I" || (simulate_mode && (type == "WRITE_B" || type == "WR_BYTE")))
      take_sim_address(s, 0xF0000000UL);
    if (type == "WRITE_B")
      write_b(m, s, t);
    else if (type == "WR_BYTE")
      wr_byte(m, s);
    else if (type == "WRITE_A")
      write_a(m, s, t);
    else if (type == "WRITE_I")
      write_i(m, s, t);
  }
  // Outside simulation the layout must end on a byte boundary, within 9 to 1785 bytes. Three
  // WRITE_A signals (12 bytes) pass, while two (8 bytes) are refused.
  if (!simulate_mode && (m.k < min_bam_bytes || m.k > max_bam_bytes || m.b != 0))
    can_refuse("ERROR:invalid J1939_BAM size in block %s.\n", b->name.c_str());
  x.close("      //J1939_BAM\n");
}

// ---------------------------------------------------------------- J1939_CURV

namespace {

// The curve a J1939_CURV sends: the block that owns its CURVE_BLK link.
ust_block* linked_curve(ust_block* b) {
  ust_fld* f = find_block_field(b, "CURVE_BLK");
  // The curve is the block that owns the link's source field. An unlinked field, or a link from
  // another block type, ends the run.
  ust_block* curve = f && f->src ? f->src->blk : nullptr;
  if (curve && (curve->type() == "A_CURVE2" || curve->type() == "A_CURVE3")) return curve;
  con("\n\n");
  con("ERROR:  Block %s: This block must be connected to an A_CURVE2 or A_CURVE3 block!\n", b->name.c_str());
  con("\n");
  coder_exit(2);
}

int size_of(ust_block* b, const char* field) { return static_cast<int>(rc_value(unquote(fv(b, field)))); }
// Rounds up to whole bytes: 12 bits take 2.
int bytes_of_size(int bits) { return (bits + 7) / 8; }

struct curve_shape {
  bool three_d;
  int p, q;      // X and Y points (Q 0 for a 2-D curve)
  int z;         // Z values
  int xs, ys, zs;  // sizes in bits
  // The bytes the message carries: the header and whole bytes per element.
  int bytes() const { return 5 + p * bytes_of_size(xs) + (three_d ? q * bytes_of_size(ys) : 0) + z * bytes_of_size(zs); }
};

curve_shape shape_of(ust_block* b, ust_block* curve) {
  curve_shape s{};
  s.three_d = curve->type() == "A_CURVE3";
  s.p = static_cast<int>(rc_value(fv(curve, s.three_d ? "NUM_X_PTS" : "NUM_PTS")));
  s.q = s.three_d ? static_cast<int>(rc_value(fv(curve, "NUM_Y_PTS"))) : 0;
  // A 3-D curve sends one Z value per X-Y pair, so 4 by 5 points give 20 Z values.
  s.z = s.three_d ? s.p * s.q : s.p;
  s.xs = size_of(b, "X_SIZE");
  s.ys = size_of(b, "Y_SIZE");
  s.zs = size_of(b, "Z_SIZE");
  return s;
}

// The name part of a breakpoint array: the file text and the table name
// without their enclosing quotes, every '.' as '_'.
std::string table_key(ust_block* curve, const char* table) {
  const std::string file = strip_enclosing_quotes(fv(curve, "FILE"));
  const std::string name = strip_enclosing_quotes(fv(curve, table));
  return dots_to_underscores(file + name);
}

void curve_table(bam_layout& m, const char* t, const std::string& array, int count, const char* scale,
                 const char* offset, int size) {
  out_file& v = f_vlsp;
  for (int i = 0; i < count; ++i) {
    // Each breakpoint is scaled, offset and truncated to int; a negative result is sent as its
    // magnitude.
    v.print("      %s = (int)REAL_ADD(REAL_MUL(%s, *(&%s[%d])),%s);\n", t, scale, array.c_str(), i, offset);
    v.print("      if (%s < 0)\n", t);
    v.print("         %s = %s * -1;\n", t, t);
    v.print("//    Curve write %d bytes\n", size / 8);
    // Sends whole bytes, lowest first, so b is never used for curves and the layout stays aligned.
    for (int bits = size; bits > 0; bits -= 8) {
      v.print("      %s = (%s & 0x0FF);\n", m.d().c_str(), t);
      v.print("      %s = %s >> 8;\n", t, t);
      m.advance();
    }
  }
}

}  // namespace

// The shape is taken from the linked curve at set-up, so an unlinked CURVE_BLK stops the run
// before any row is written.
void setup_j1939_curv(ust_block* b, int, int, int) {
  ++rate_group_table[b->rg].n_gather;
  out_file& r = j1939_reset_piece;
  r.print("      ti1 = %s;\n", fv(b, "MSG_NMBR"));
  r.print("      %s = %s;//CURV_BAM_ID_OUT\n", fv(b, "CAN_ID_OUT"), fv(b, "MSG_NMBR"));
  const curve_shape s = shape_of(b, linked_curve(b));
  transfer_row(b, s.bytes(), "MS_EN", "CURVE", "     //CURV_BAM_END\n");
}

void gen_j1939_curv(ust_block* b) {
  require_integer_constant(b, "REV");  // masked into the first byte
  transfer x{b, nullptr, "MS_EN", {}, {}};
  if (!x.open(true)) return;
  bam_layout& m = x.m;
  out_file& v = f_vlsp;
  const char* t = x.temp.c_str();
  v.print("      %s = (%s & 0x0FF);   //revision\n", m.d().c_str(), fv(b, "REV"));
  // The header bytes 1 to 4 step k by hand rather than through advance; none of them reaches byte
  // 7, so no packet case is missed.
  m.k = 1;
  ust_block* curve = linked_curve(b);
  const std::string file = fv(curve, "FILE");
  // A FILE text of two characters or fewer is refused as a file that cannot be read.
  if (file.size() <= 2) {
    con("Error:  Couldn't open file \"%s\" on block %s for reading.\n", file.c_str(), b->name.c_str());
    coder_exit(2);
  }
  const curve_shape s = shape_of(b, curve);
  // A 2-D curve checks Y with a count of 0, so only its X count can exceed 256.
  for (const auto& [count, axis] : {std::pair{s.p, 'X'}, std::pair{s.three_d ? s.q : 0, 'Y'}}) {
    if (count > 256) {
      con("\n\n");
      con("ERROR:  Block %s: 256 %c_POINTS exceeded.\n", b->name.c_str(), axis);
      con("\n");
      coder_exit(2);
    }
  }
  // The size is known before the tables: a curve too large for one
  // transfer is refused before its values are written.
  const int filled = (s.bytes() + 6) / 7 * 7;
  if (filled < min_bam_bytes || filled > max_bam_bytes)
    can_refuse("ERROR:invalid J1939_CURV size in block %s.\n", b->name.c_str());
  v.print("      %s = (%d & 0x0FF);   //num X pts\n", m.d().c_str(), s.p);
  ++m.k;
  v.print("      %s = (%d & 0x0FF);   //num Y pts\n", m.d().c_str(), s.q);
  ++m.k;
  if (s.three_d)
    v.print("      %s = %d * %d;\n", t, s.p, s.q);
  else
    v.print("      %s = %d;\n", t, s.p);
  v.print("      %s = (%s & 0x0FF);   //num Z pts\n", m.d().c_str(), t);
  ++m.k;
  // The Z count is sent low byte first across two bytes, unlike the one-byte X and Y counts.
  v.print("      %s = %s >> 8;\n", t, t);
  v.print("      %s = (%s & 0x0FF);   //num Z pts\n", m.d().c_str(), t);
  ++m.k;
  curve_table(m, t, table_key(curve, "X_TABLE") + "_CXtab", s.p, fv(b, "X_SCALE"), fv(b, "X_OFFSET"), s.xs);
  if (s.three_d)
    curve_table(m, t, table_key(curve, "Y_TABLE") + "_CYtab", s.q, fv(b, "Y_SCALE"), fv(b, "Y_OFFSET"), s.ys);
  curve_table(m, t, curve->cname + "_RZtab", s.z, fv(b, "Z_SCALE"), fv(b, "Z_OFFSET"), s.zs);
  x.close("      //J1939_BAM_CURV\n");
}
