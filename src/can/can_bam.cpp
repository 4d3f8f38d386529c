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

namespace {

constexpr int min_bam_bytes = 9;
constexpr int max_bam_bytes = 1785;

const char* fv(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f ? f->value.c_str() : "";
}
bool linked(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && f->linked();
}
bool constant_true(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && !f->linked() && is_true_text(f->value);
}
bool on(ust_block* b, const char* field) { return can_field_enabled(find_block_field(b, field)); }

// The message being laid out over the packets: byte k, the bits b used in
// it, and the number of the next packet's case.
struct bam_layout {
  std::string row;  // "J1939<L>PgnTxTable[r]"
  int k = 0;
  int b = 0;
  int next_packet = 2;

  // Message byte k travels as data byte k % 7 + 1 of its packet.
  std::string d() const { return row + ".Data[" + std::to_string(k % 7 + 1) + "]"; }
  void advance() {
    ++k;
    if (k % 7 == 0) {
      f_vlsp.print("   break;\n");
      f_vlsp.print("   case (%d):\n", next_packet++);
    }
  }
};

void write_b(bam_layout& m, ust_block* s, const char* t) {
  out_file& c = f_vlsp;
  c.print("//    Boolean Write 2 bits \n");
  const char* bin = fv(s, "BIN");
  const bool ns = linked(s, "NOT_SUP"), er = linked(s, "ERROR");
  if (ns || er) {
    if (ns) {
      c.print("      if(%s == TRUE)\n", fv(s, "NOT_SUP"));
      c.print("         %s = 0x03;\n", t);
      if (er) {
        c.print("      else if(%s == TRUE)\n", fv(s, "ERROR"));
        c.print("         %s = 0x02;\n", t);
      }
    } else {
      c.print("      if(%s == TRUE)\n", fv(s, "ERROR"));
      c.print("         %s = 0x02;\n", t);
    }
    c.print("      else if (%s == TRUE)\n", bin);
    c.print("         %s = 0x01;\n", t);
    c.print("      else \n");
    c.print("         %s = 0x00;\n", t);
  } else if (constant_true(s, "NOT_SUP")) {
    c.print("      %s = 0x03;\n", t);
  } else if (constant_true(s, "ERROR")) {
    c.print("      %s = 0x02;\n", t);
  } else if (linked(s, "BIN")) {
    c.print("      if (%s == TRUE)\n", bin);
    c.print("         %s = 0x01;\n", t);
    c.print("      else \n");
    c.print("         %s = 0x00;\n", t);
  } else if (constant_true(s, "BIN")) {
    c.print("      %s = 0x01;\n", t);
  } else {
    c.print("      %s = 0;\n", t);
  }
  if (m.b <= 6) {
    const std::string dk = m.d();
    c.print("      %s |= (%s << %d);\n", dk.c_str(), t, m.b);
    if (simulate_mode) {
      c.print("       tus1=0;\n");
      c.print("       tus1=(%s>>%d)&0x03;\n", dk.c_str(), m.b);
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
  for (int bit = 0; bit < 8; ++bit) {
    const std::string name = "BIT_" + std::to_string(bit);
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
  if (linked(s, "AIN")) {
    c.print("            tpti1 = (INTEGER*)&%s;\n", ain);
  } else {
    c.print("            tr1 = %s; \n", ain);
    c.print("            tpti1 = (INTEGER*)&tr1;\n");
  }
  c.print("            %s = *tpti1; // TEMP_I\n", t);
  if (m.b == 0) {
    for (int i = 0; i < 4; ++i) {
      c.print("      %s = ((%s & 0x%08lX) >> %d);\n", m.d().c_str(), t, 0xFFUL << (8 * i), 8 * i);
      m.advance();
    }
    return;
  }
  c.print("//    non byte boundary\n");
  c.print("      %s |= ((%s << %d) & 0x0FF);\n", m.d().c_str(), t, m.b);
  for (int s8 = 8 - m.b; s8 <= 32 - m.b; s8 += 8) {
    m.advance();
    c.print("      %s |= ((%s >> %d) & 0x0FF);\n", m.d().c_str(), t, s8);
  }
}

void write_i(bam_layout& m, ust_block* s, const char* t) {
  out_file& c = f_vlsp;
  int n = static_cast<int>(rc_value(fv(s, "BITS")));
  c.print("//    Integer Write %d bits %s\n", n, s->name.c_str());
  const char* iin = fv(s, "IIN");
  const bool ns = linked(s, "NOT_SUP"), er = linked(s, "ERROR");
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
    c.print("   VURE_vmeWrUint16(0x%8lX,%s>>16);\n", sim_address(s), t);
    c.print("   VURE_vmeWrUint16(0x%8lX,%s & 0xffff);\n", sim_address(s) + 2, t);
  }
  if (m.b == 0) {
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
  if (m.b == 8) {
    m.b = 0;
    m.advance();
  }
}

}  // namespace

void setup_j1939_bam(ust_block* b, int, int, int) {
  ++rate_group_table[b->rg].n_gather;
  out_file& r = j1939_reset_piece;
  r.print("      ti1 = %s;\n", fv(b, "MSG_NMBR"));
  r.print("      %s = %s;//BAM_ID_OUT\n", fv(b, "CAN_ID_OUT"), fv(b, "MSG_NMBR"));
  int bits = 0;
  for (ust_block* s : can_group_blocks(b, "RPT", "DATA_")) {
    s->chassis_number() = b->chassis_number();
    s->module_number() = b->module_number();
    s->channel_number() = b->channel_number();
    s->can_port_index() = b->can_port_index();
    bits += can_write_signal_bits(s);
  }
  const char l = can_port_letter(b->can_port_index());
  const int n = b->net_table_index() & 0xFFF;
  r.print("      J1939%cPgnTxTable[%d].MessageInterval = 0;\n", l, n);
  r.print("      J1939%cPgnTxTable[%d].Pgn = ti1;\n", l, n);
  r.print("      J1939%cPgnTxTable[%d].MessagePriority = %s;\n", l, n, fv(b, "PRIORITY"));
  r.print("      J1939%cPgnTxTable[%d].DataLength = %d;\n", l, n, bits / 8);
  set_handler_row(pgn_handler_rows, n,
                  on(b, "BAM_MS_EN") ? "{/* BAM */tmpPackNextData" + b->cname + ",0,0},\n" : "{/* BAM */0,0,0},\n");
  r.print("     //BAM_END\n");
}

void gen_j1939_bam(ust_block* b) {
  ust_block* net = find_parent_network(b, {"RPTtx"});
  if (!on(net, "CAN_NTW_EN")) {
    con("\n");
    con("ERROR: J1939_NTW   %s CAN_NTW_EN constant false is not allowed.\n\n", b->name.c_str());
    coder_exit(2);
  }
  if (!on(b, "BAM_MS_EN")) return;
  out_file& c = *f_code;
  const char l = can_port_letter(b->can_port_index());
  const int r = b->net_table_index() & 0xFFF;
  const char* cn = b->cname.c_str();
  const char* oneshot = fv(b, "ONESHOT");
  const char* trigger = fv(b, "MSG_TRG");
  bam_layout m;
  m.row = std::string("J1939") + l + "PgnTxTable[" + std::to_string(r) + "]";
  const char* row = m.row.c_str();
  c.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)){ // enable\n", fv(net, "ACTIVE"), fv(net, "CAN_NTW_EN"),
          fv(b, "BAM_MS_EN"));
  c.print("   %s = %s.Pgn;\n", fv(b, "CAN_ID_OUT"), row);
  c.print("      %s.MessagePriority = %s;\n", row, fv(b, "PRIORITY"));
  c.print("   if((%s == TRUE) && (%s == FALSE)) // Triggered && !ONESHOT\n", trigger, oneshot);
  c.print("   {\n");
  c.print("      %s = TRUE; // clear ONESHOT\n", oneshot);

  out_file& v = f_vlsp;
  f_hdr.print("extern void tmpPackNextData%s(int TpCurrentPacket);\n", cn);
  v.print("void tmpPackNextData%s(int TpCurrentPacket) \n", cn);
  v.print("{\n");
  v.print("   REAL  tr1=RC_0_0;\n");
  v.print("   int ti1=0; \n");
  v.print("   INTEGER* tpti1;\n");
  if (simulate_mode) v.print("   unsigned short  tus1=0;\n");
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
  const std::string temp = b->cname + "_TEMP_I";
  f_hdr.print("extern unsigned int %s;\n", temp.c_str());
  f_ram.print("unsigned int %s;\n", temp.c_str());
  const char* t = temp.c_str();
  for (ust_block* s : can_group_blocks(b, "RPT", "DATA_")) {
    if (simulate_mode) {
      m.k = 0;
      v.print("\n      %s.Data[0] = 0;\n", row);
    }
    const std::string& type = s->type();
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
  if (!simulate_mode && (m.k < min_bam_bytes || m.k > max_bam_bytes || m.b != 0))
    can_refuse("ERROR:invalid J1939_BAM size in block %s.\n", b->name.c_str());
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

  const char* sent = fv(b, "SENT");
  const char* sent_os = fv(b, "SENT_OS");
  c.print("      //J1939_BAM\n");
  c.print("      %s.TxMultiPacketRequestPending = TRUE;\n", row);
  c.print("      %s = TRUE;\n", fv(b, "PENDING"));
  c.print("      %s = %s;\n", fv(b, "CAN_ID_OUT"), fv(b, "MSG_NMBR"));
  c.print("   } // triggerred && oneshot\n");
  c.print("      %s.MessageEnable = %s;\n", row, fv(b, "BAM_MS_EN"));
  c.print("} // enable\n");
  c.print("else if (%s == TRUE){// enable\n", fv(net, "ACTIVE"));
  c.print("   %s.MessageEnable = FALSE;\n", row);
  c.print("   } // enable\n");
  c.print("if (%s == FALSE)\n", trigger);
  c.print("{\n");
  c.print("   %s = FALSE;\n", oneshot);
  c.print("}\n");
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
