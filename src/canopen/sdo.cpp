// CO_SDO: the generic SDO client. One expedited download of the bytes its
// producers pack, or one upload unpacked into its consumers, per trigger.
#include <string>
#include <vector>

#include "can/can.h"
#include "can/can_signals.h"
#include "canopen/canopen.h"
#include "canopen/device_frame.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/rc.h"

namespace {

// The block each entry of a repeat group names, in entry order (null for
// an entry naming none).
std::vector<ust_block*> entries(ust_block* b, const char* group, const char* entry) {
  // Collects from every repeat group (template kind 1) with the given name, so two such groups
  // concatenate; sub-fields with other names are passed over.
  std::vector<ust_block*> v;
  for (ust_fld& g : b->flds) {
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != group) continue;
    for (ust_fld& s : g.sub)
      if (s.tpl && s.tpl->name == entry) v.push_back(find_block(block_tree, s.value));
  }
  return v;
}

// A consumer's simulated register: one named by several entries reads the
// register it took first.
unsigned long consumer_register(ust_block* s) {
  take_sim_address(s, 0xF0000000UL);
  return sim_address(s);
}

// Prints the message, then ends the run with exit code 2.
void refuse_empty_group(ust_block* b, const char* kind, const char* group) {
  con("\n\n\n\n\n\n");
  con("ERROR:  CO_SDO block -- %s -- \n", b->name.c_str());
  con("        There must be at lease one %s block defined in the \n", kind);
  con("        %s section of the block.  Please add a %s block to \n", group, kind);
  con("        this block and run the Coder again.\n");
  con("\n\n\n\n\n\n");
  coder_exit(2);
}

int bits_of(ust_block* s) { return static_cast<int>(rc_value(device_text(s, "BITS"))); }

bool is_consumer(const std::string& t) { return t == "READ_B" || t == "READ_BYTE" || t == "READ_A" || t == "READ_I"; }

// The layout of the consumers from byte 4, bit 0; the final byte position.
int consumer_layout(ust_block* b, const std::vector<ust_block*>& consumers) {
  // p is the byte and q the bit within it. Four READ_B entries move q through 2, 4, 6 and 8, then
  // wrap to byte 5; a READ_A after them would reach 9 and be refused. A lone READ_B leaves q at 2
  // and is refused too, and an unlisted type takes no space.
  int p = 4, q = 0;
  for (ust_block* s : consumers) {
    const std::string& t = s->type();
    const char* n = s->name.c_str();
    if (t == "READ_B") {
      q += 2;
      if (q > 8) can_refuse("ERROR:READ_B crosses byte boundary in block %s.\n", n);
      if (q == 8) q = 0, ++p;
    } else if (t == "READ_BYTE") {
      if (q != 0) can_refuse("ERROR:READ_BYTE is out of its byte boundry in block %s.\n", n);
      ++p;
    } else if (t == "READ_A") {
      if (q != 0) can_refuse("ERROR:READ_A is out of its byte boundry in block %s.\n", n);
      p += 4;
    } else if (t == "READ_I") {
      const int bits = bits_of(s);
      if (q != 0 || bits % 8 != 0) can_refuse("ERROR:READ_I is out of its byte boundry in block %s.\n", n);
      p += bits / 8;
    }
  }
  if (q != 0 || p > 8) can_refuse("ERROR:  Invalid CO_SDO read size in block %s.\n", b->name.c_str());
  return p;
}

struct sdo_ctx {
  ust_block* b;
  ust_block* net;
  int S;
  char L;
  const char* f(const char* field) const { return device_text(b, field); }
};

// The signal block's integer temporary, declared when first met.
std::string temporary(ust_block* s) {
  // With task temporaries on outside simulation, every signal shares ti1. Otherwise each call
  // prints an extern and a definition for a name built from the signal's cname.
  if (pf_task_temps && !simulate_mode) return "ti1";
  const std::string t = s->cname + "_TEMP_I";
  f_hdr.print("extern unsigned int %s;\n", t.c_str());
  f_ram.print("unsigned int %s;\n", t.c_str());
  return t;
}

// Packs the producers from byte 4; returns the byte position after them.
int pack_producers(sdo_ctx& c, const std::vector<ust_block*>& producers, int* bit) {
  // For S 3 on port A the array text is ClientSDOMessageBuffer3A.DataByte. Null producers take no
  // space, and byte and bit advance through pack_can_signal_bytes.
  char array[64];
  std::snprintf(array, sizeof array, "ClientSDOMessageBuffer%d%c.DataByte", c.S, c.L);
  int byte = 4;
  *bit = 0;
  for (ust_block* s : producers) {
    if (!s) continue;
    pack_can_signal_bytes(s, s->type(), temporary(s), array, c.L, &byte, bit);
  }
  return byte;
}

// The trigger's edge test, the request state and bytes 0..3 of the request.
void request_head(sdo_ctx& c, bool download) {
  out_file& f = *f_code;
  const int S = c.S;
  const char L = c.L;
  // The generated test fires once per rising trigger: TRIG_T is set here and is only cleared by
  // the else branch that gen_co_sdo adds once the triggers drop.
  f.print("if ((%s == TRUE) && (%s == FALSE))\n", c.f(download ? "DN_TRIG" : "UP_TRIG"), c.f("TRIG_T"));
  f.print("{\n");
  f.print("   %s = TRUE;\n", c.f("TRIG_T"));
  f.print("   %s = 1;  //expect reply\n", c.f("STATUS"));
  // Byte 0 is the SDO command: 0x23 starts an expedited download whose unused-byte count is ORed
  // in later, and 0x40 is an upload request.
  if (download)
    f.print("   ClientSDOMessageBuffer%d%c.DataByte[0] = 0x23;  //reply with 0x60\n", S, L);
  else
    f.print("   ClientSDOMessageBuffer%d%c.DataByte[0] = 0x40; //reply with 0x4X\n", S, L);
  f.print("   ClientSDOMessageBuffer%d%c.DataByte[1] = %s&0xff;\n", S, L, c.f("INDEX"));
  f.print("   ClientSDOMessageBuffer%d%c.DataByte[2] = (%s&0xff00)>>8;\n", S, L, c.f("INDEX"));
  f.print("   ClientSDOMessageBuffer%d%c.DataByte[3] = %s;\n", S, L, c.f("SUB_INDEX"));
}

void download(sdo_ctx& c, const std::vector<ust_block*>& producers) {
  out_file& f = *f_code;
  const int S = c.S;
  const char L = c.L;
  request_head(c, true);
  int bit = 0;
  const int byte = pack_producers(c, producers, &bit);
  // A download needs one to four whole data bytes: with none the command
  // byte would not be an SDO command.
  if (bit != 0 || byte > 8 || byte == 4)
    can_refuse("ERROR:  Invalid CAN_WRITE size in block %s.\n", c.b->name.c_str());
  f.print("   tusl1 = %s;\n", c.f("CAN_ID_OUT"));
  iomaster_guard_open(f, c.b);
  // Bits 2 and 3 of the command hold the unused data bytes. Packing to byte 6 leaves two, so 2 <<
  // 2 = 8 turns 0x23 into 0x2B; packing to byte 8 keeps 0x23.
  f.print("      ClientSDOMessageBuffer%d%c.DataByte[0]|=%i;  //reply with 0x60\n", S, L, (8 - byte) << 2);
  f.print("      CanOpenSendNmtNow(CANPORT_%c,tusl1,&ClientSDOMessageBuffer%d%c,8);\n", L, S, L);
  iomaster_guard_close(f);
  f.print("   %s = TRUE;\n", c.f("SENT"));
  f.print("}\n");
}

void upload(sdo_ctx& c) {
  out_file& f = *f_code;
  const int S = c.S;
  const char L = c.L;
  request_head(c, false);
  // An upload request carries no data, so bytes 4 to 7 are cleared on every request. It goes to
  // 0x600 plus NODE_ID, while a download uses CAN_ID_OUT.
  for (int k = 4; k < 8; ++k) f.print("   ClientSDOMessageBuffer%d%c.DataByte[%d] = 0;\n", S, L, k);
  f.print("   tusl1 = 0x600 + %s;\n", c.f("NODE_ID"));
  iomaster_guard_open(f, c.b);
  f.print("   CanOpenSendNmtNow(CANPORT_%c,tusl1,&ClientSDOMessageBuffer%d%c,8);\n", L, S, L);
  iomaster_guard_close(f);
  f.print("   %s = TRUE;\n", c.f("SENT"));
  f.print("}\n");
}

void unpack(sdo_ctx& c, const std::vector<ust_block*>& consumers) {
  out_file& f = *f_code;
  const char* data = c.f("TDATA2");
  int p = 4, q = 0;
  for (ust_block* s : consumers) {
    const std::string& t = s->type();
    if (!is_consumer(t)) continue;
    const int shift = 8 * (p - 4) + q;
    auto out = [&](const char* field) { return device_text(s, field); };
    if (t == "READ_B") {
      const std::string tmp = temporary(s);
      const char* x = tmp.c_str();
      f.print("//    2 bit Boolean Read\n");
      f.print("                  disable(&ps);\n");
      f.print("                  %s = (%s>>%d)&0x03;\n", x, data, shift);
      f.print("                  restore(ps);\n");
      // In simulation the simulated register replaces the unpacked code before it is decoded.
      if (simulate_mode) f.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", x, consumer_register(s));
      // Code 3 sets NOT_SUP and BOUT; 2 sets ERROR and clears BOUT; 0 gives FALSE and any other
      // value TRUE.
      f.print("                  if(%s == 3) {// Not Supported\n", x);
      f.print("                     %s = TRUE;\n", out("NOT_SUP"));
      f.print("                     %s = TRUE;\n", out("BOUT"));
      f.print("                  }\n");
      f.print("                  else {\n");
      f.print("                     %s = FALSE;\n", out("NOT_SUP"));
      f.print("                     if(%s == 2) {// Error\n", x);
      f.print("                        %s = TRUE;\n", out("ERROR"));
      f.print("                        %s = FALSE;\n", out("BOUT"));
      f.print("                     }\n");
      f.print("                     else {\n");
      f.print("                        %s = FALSE;\n", out("ERROR"));
      f.print("                        if(%s == 0)// Valid FALSE\n", x);
      f.print("                           %s = FALSE;\n", out("BOUT"));
      f.print("                        else // Valid TRUE\n");
      f.print("                           %s = TRUE;\n", out("BOUT"));
      f.print("                     }\n");
      f.print("                  }\n");
      q += 2;
      if (q == 8) q = 0, ++p;
    } else if (t == "READ_BYTE") {
      const std::string tmp = temporary(s);
      const char* x = tmp.c_str();
      f.print("//    8 bit Read on byte boundary\n");
      f.print("                  %s = (%s>>%d)&0xff;\n", x, data, shift);
      if (simulate_mode) f.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", x, consumer_register(s));
      // Bit k drives BIT_k, from mask 0x01 for BIT_0 to 0x80 for BIT_7.
      for (int k = 0; k < 8; ++k) {
        const std::string bit = "BIT_" + std::to_string(k);
        f.print("                  if (%s & 0x%02X)\n", x, 1u << k);
        f.print("                     %s = TRUE;\n", out(bit.c_str()));
        f.print("                  else\n");
        f.print("                     %s = FALSE;\n", out(bit.c_str()));
      }
      ++p;
    } else if (t == "READ_A") {
      const std::string tmp = temporary(s);
      const char* x = tmp.c_str();
      f.print("                  disable(&ps);\n");
      f.print("//     Analog Read 32 bits - Little Endian\n");
      // consumer_layout only accepts a READ_A that starts at byte 4 and fills the rest, so the
      // whole TDATA2 word is its value.
      f.print("               %s  = %s;\n", x, data);
      f.print("                  restore(ps);\n");
      f.print("      tptr1 = (REAL*)&%s;\n", x);
      // Infinities, NaNs and denormals read as 0.
      f.print("                  if ((%s != 0x00000000) &&\n", x);
      f.print("                    (((%s & 0x7f800000) == 0x7f800000)||\n", x);
      f.print("                     ((%s & 0x7f800000) == 0x00000000)))\n", x);
      f.print("                     %s = 0;\n", out("AOUT"));
      f.print("                  else\n");
      f.print("                     %s = *tptr1;\n", out("AOUT"));
      if (simulate_mode) f.print("   %s = VURE_vmeRdReal(0x%8lX);\n", out("AOUT"), consumer_register(s));
      p += 4;
    } else {
      const int bits = bits_of(s);
      // For example, 12 bits gives mask 0xfff, and 32 or more keep the whole word.
      const unsigned long mask = bits >= 32 ? 0xffffffffUL : (1UL << bits) - 1;
      f.print("               // Integer Read of %d bits\n", bits);
      f.print("                  disable(&ps);\n");
      f.print("                  ti1=((%s>>%d)&0x%lx);\n", data, shift, mask);
      f.print("                  %s = ti1;\n", out("IOUT"));
      f.print("                  restore(ps);\n");
      // In simulation IOUT is rebuilt from two 16-bit registers: the high half at the consumer's
      // address and the low half at address + 2.
      if (simulate_mode) {
        const std::string tmp = temporary(s);
        const char* x = tmp.c_str();
        const unsigned long a = consumer_register(s);
        f.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", x, a);
        f.print("   %s = (%s << 16);\n", x, x);
        f.print("   %s += VURE_vmeRdUint16(0x%8lX);\n", x, a + 2);
        f.print("                  %s = %s;\n", out("IOUT"), x);
      }
      p += bits / 8;
    }
  }
}

void response(sdo_ctx& c, const std::vector<ust_block*>& consumers, int B) {
  out_file& f = *f_code;
  const int S = c.S;
  const char L = c.L;
  iomaster_guard_open(f, c.b);
  f.print("      disable(&ps);\n");
  // In simulation the flag is forced on, so every enabled cycle is handled as a fresh reply.
  if (simulate_mode) f.print("      ResponseDataSdo%d%c.ReceiveFlag = 1;\n", S, L);
  f.print("      if ((%s=ResponseDataSdo%d%c.ReceiveFlag) != 0)\n", c.f("NEW_DATA"), S, L);
  f.print("      {\n");
  f.print("         ResponseDataSdo%d%c.ReceiveFlag = 0;\n", S, L);
  f.print("      }\n");
  f.print("      restore(ps);\n");
  iomaster_guard_close(f);
  f.print("\n\n");
  f.print("if(%s == TRUE) // if NEW_DATA == TRUE\n", c.f("NEW_DATA"));
  f.print("{\n");
  iomaster_guard_open(f, c.b);
  f.print("   disable(&ps);\n");
  for (const char* word : {"TDATA1", "TDATA2"}) {
    // word[5] is the digit of TDATA1 or TDATA2. TDATA1 gathers reply bytes 3 down to 0 with byte 3
    // on top; TDATA2 gathers bytes 7 down to 4.
    const int hi = word[5] == '1' ? 3 : 7;
    f.print("   %s = (ResponseDataSdo%d%c.ReceiveData[%d] << 24) | (ResponseDataSdo%d%c.ReceiveData[%d] << 16) | "
            "(ResponseDataSdo%d%c.ReceiveData[%d] << 8) | ResponseDataSdo%d%c.ReceiveData[%d];\n",
            c.f(word), S, L, hi, S, L, hi - 1, S, L, hi - 2, S, L, hi - 3);
  }
  f.print("     restore(ps);\n");
  iomaster_guard_close(f);
  f.print("   // SdoResponse received\n");
  const char* t1 = c.f("TDATA1");
  // For a 16-bit INDEX, this simulated header echoes INDEX and SUB_INDEX where the checks below
  // look, and its 0x43 takes the upload path.
  if (simulate_mode) f.print("   %s = 0x43 | (%s<<8) | (%s<<24);\n", t1, c.f("INDEX"), c.f("SUB_INDEX"));
  f.print("   ResponseDataSdo%d%c.ReceiveFlag = 0;\n", S, L);
  // A reply is only taken when bytes 1 to 3 echo INDEX low, INDEX high and SUB_INDEX. The
  // command's upper nibble then picks abort (STATUS 3), download confirmation (STATUS 0) or upload
  // reply.
  f.print("   if (((%s&0x0000ff00)>>8) == (%s&0xff))\n", t1, c.f("INDEX"));
  f.print("   {\n");
  f.print("      if (((%s&0x00ff0000)>>16) == ((%s&0xff00)>>8))\n", t1, c.f("INDEX"));
  f.print("      {\n");
  f.print("         if (((%s&0xff000000)>>24) == %s)\n", t1, c.f("SUB_INDEX"));
  f.print("         {\n");
  f.print("            %s = TRUE;\n", c.f("NEW_MSG"));
  f.print("            if (((%s&0x000000F0)) == 0x80)\n", t1);
  f.print("               %s = 3; //ABORT\n", c.f("STATUS"));
  f.print("            else if (((%s&0x000000F0)) == 0x60)\n", t1);
  f.print("               %s = 0; //OK\n", c.f("STATUS"));
  f.print("            else if (((%s&0x000000F0)) == 0x40)\n", t1);
  f.print("            {\n");
  f.print("               tuc1 = %s&0xf;\n", t1);
  if (simulate_mode) {
    f.print("               if (1)\n");
  } else {
    // For an upload the low nibble must match the size: B 8 gives 0x3, B 6 gives 0xB and B 5 gives
    // 0xF. Outside 5..8 the expected value is 0, which the bit-0 test already accepts. On a
    // mismatch no output is written and STATUS becomes 2.
    const int expected = B >= 5 && B <= 8 ? 0x3 | ((8 - B) << 2) : 0;
    f.print("               if (((tuc1&1) == 0) || (tuc1 == %d)) //unspecified length or reply match expected\n",
            expected);
  }
  f.print("                  {\n");
  f.print("               //the SDO UPLOAD reply is for me.  Unpack it!\n");
  f.print("                  %s = 0;  //OK\n", c.f("STATUS"));
  unpack(c, consumers);
  f.print("               }\n");
  f.print("               else\n");
  f.print("                  %s = 2;  //Data Error\n", c.f("STATUS"));
  f.print("            }\n");
  f.print("         }\n");
  f.print("      }\n");
  f.print("   }\n");
  f.print("}\n");
}

}  // namespace

void gen_co_sdo(ust_block* b) {
  ust_block* net = find_parent_network(b, {"RPTnmt"});
  // The network's set-up writes the node number of every client it lists.
  require_node_id(b);
  // S is bits 24 to 30 of the network table index plus 1, so 0x02000000 gives buffer 3.
  sdo_ctx c{b, net, ((b->net_table_index() >> 24) & 0x7F) + 1, can_port_letter(b->can_port_index())};
  // The buffer is declared before the enable test, so a disabled or untriggered block still
  // reserves it.
  f_ram.print("CanOpenMessageSt ClientSDOMessageBuffer%d%c;\n\n", c.S, c.L);
  f_hdr.print("extern CanOpenMessageSt ClientSDOMessageBuffer%d%c;\n\n", c.S, c.L);
  const bool dn = find_block_field(b, "DN_TRIG")->linked();
  const bool up = find_block_field(b, "UP_TRIG")->linked();
  if (!can_field_enabled(find_block_field(b, "ENABLE")) || (!dn && !up)) return;

  const std::vector<ust_block*> producers = entries(b, "RPTw", "DATA_TX_");
  std::vector<ust_block*> consumers = entries(b, "RPTr", "DATA_RX_");
  // Consumers are checked before producers, and a group whose first entry names no block counts as
  // empty. Later empty entries are dropped from the consumers here and skipped among the producers
  // while packing.
  if (consumers.empty() || !consumers.front()) refuse_empty_group(b, "READ_x", "RPTr");
  if (producers.empty() || !producers.front()) refuse_empty_group(b, "WRITE_x", "RPTw");
  std::vector<ust_block*> named;
  for (ust_block* s : consumers)
    if (s) named.push_back(s);
  consumers = named;
  // B, the final byte position, is what response checks an upload reply's size against.
  const int B = consumer_layout(b, consumers);
  for (ust_block* s : consumers) s->rg = b->rg;

  out_file& f = *f_code;
  // All code that follows runs only while the network is active and enabled and ENABLE is TRUE;
  // this brace closes at the end of the function.
  f.print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)){ // enable\n", device_text(net, "ACTIVE"),
          device_text(net, "CAN_NTW_EN"), c.f("ENABLE"));
  // Clearing these at the start of each cycle leaves SENT and NEW_MSG TRUE for one pass after they
  // are set.
  f.print("if (%s == TRUE)\n", c.f("SENT"));
  f.print("   %s = FALSE;\n", c.f("SENT"));
  f.print("if (%s == TRUE)\n", c.f("NEW_MSG"));
  f.print("   %s = FALSE;\n", c.f("NEW_MSG"));
  if (dn) {
    download(c, producers);
  } else if (simulate_mode) {
    // The producers' simulated registers are written in every cycle.
    int bit = 0;
    pack_producers(c, producers, &bit);
  }
  if (up) upload(c);
  // This else attaches to the last request emitted. With both triggers linked it follows the
  // upload test and waits for both triggers to be FALSE before releasing TRIG_T.
  if (dn && up)
    f.print("else if ((%s == FALSE) && (%s == FALSE))\n", c.f("DN_TRIG"), c.f("UP_TRIG"));
  else
    f.print("else if (%s == FALSE)\n", c.f(dn ? "DN_TRIG" : "UP_TRIG"));
  f.print("   {\n");
  f.print("   %s = FALSE;\n\n", c.f("TRIG_T"));
  f.print("   %s = 0;  //OK\n", c.f("STATUS"));
  f.print("   }\n");
  // Reply handling follows the requests and is emitted whichever triggers are linked, so it runs
  // in every enabled cycle.
  response(c, consumers, B);
  f.print("}\n");
}
