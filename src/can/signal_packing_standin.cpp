// Stand-in: the byte-array signal packer, until the CAN message blocks are
// built.
#include "can/signal_packing_standin.h"

#include "can/can.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

// Each simulated WRITE_B, WR_BYTE, WRITE_A or WRITE_I producer takes the next 16-byte register
// slot from this counter; the CANopen device registers draw from the same counter.
int can_sim_address_counter = 0;

namespace {

// Thin wrappers for field lookups; a field that is not there counts as empty, unlinked and not
// true.
ust_fld* field(ust_block* b, const char* name) { return find_block_field(b, name); }
const char* text(ust_block* b, const char* name) {
  ust_fld* f = field(b, name);
  return f ? f->value.c_str() : "";
}
bool linked(ust_block* b, const char* name) {
  ust_fld* f = field(b, name);
  return f && f->linked();
}
// True only for a field given as a constant whose text reads as true; a linked field never counts
// here, whatever it is linked to.
bool constant_true(ust_block* b, const char* name) {
  ust_fld* f = field(b, name);
  return f && !f->linked() && is_true_text(f->value);
}

}  // namespace

void pack_can_signal_bytes(ust_block* s, const std::string& type, const std::string& temp, const std::string& array,
                           char, int* byte_index, int* bit_offset) {
  out_file& c = *f_code;
  const char* t = temp.c_str();
  const char* a = array.c_str();
  int& p = *byte_index;
  int& q = *bit_offset;
  // Stays 0 outside SIMULATE, and for types that are not producers.
  unsigned long addr = 0;
  if (simulate_mode && (type == "WRITE_B" || type == "WR_BYTE" || type == "WRITE_A" || type == "WRITE_I")) {
    // With the counter at 2, the register is 0xF0000000 + 32 = 0xF0000020, and the counter moves
    // on to 3.
    addr = 0xF0000000UL + 16UL * static_cast<unsigned long>(can_sim_address_counter++);
    s->kw[KW_TUNE_MARK] = static_cast<int>(addr);
  }
  // The 2-bit code is 3 for not supported, 2 for error, 1 for BIN true and 0 otherwise. Linked
  // flags become run-time tests and take precedence over constant flags; NOT_SUP is tested ahead
  // of ERROR.
  if (type == "WRITE_B") {
    c.print("//    Boolean Write 2 bits \n");
    if (linked(s, "NOT_SUP") || linked(s, "ERROR")) {
      if (linked(s, "NOT_SUP")) {
        c.print("   if(%s == TRUE)\n      %s = 0x03;\n", text(s, "NOT_SUP"), t);
        if (linked(s, "ERROR")) c.print("   else if(%s == TRUE)\n      %s = 0x02;\n", text(s, "ERROR"), t);
      } else {
        c.print("   if(%s == TRUE)\n      %s = 0x02;\n", text(s, "ERROR"), t);
      }
      c.print("   else if (%s == TRUE)\n      %s = 0x01;\n", text(s, "BIN"), t);
      c.print("   else \n      %s = 0x00;\n", t);
    } else if (constant_true(s, "NOT_SUP")) {
      c.print("   %s = 0x03;\n", t);
    } else if (constant_true(s, "ERROR")) {
      c.print("   %s = 0x02;\n", t);
    } else if (linked(s, "BIN")) {
      c.print("   if (%s == TRUE)\n      %s = 0x01;\n   else \n      %s = 0x00;\n", text(s, "BIN"), t, t);
    } else if (constant_true(s, "BIN")) {
      c.print("   %s = 0x01;\n", t);
    } else {
      c.print("   %s = 0;\n", t);
    }
    // Clears the pair at offset q before OR-ing the code in, so older bits of that byte survive;
    // with q 6 the mask is (0x3 << 6) ^ 0xFF = 0x3F.
    c.print("   %s[%d] &= ((0x3 << %d) ^ 0xFF);\t// Clear the 2 bits before writing them\n", a, p, q);
    c.print("   %s[%d] |= (%s << %d);\n", a, p, t, q);
    if (simulate_mode) {
      // The simulated write sends the 2-bit field read back out of the byte, not the whole byte.
      c.print("   tus1=0;\n   tus1=(%s[%d]>>%d)&0x03;\n", a, p, q);
      c.print("   VURE_vmeWrUint16(0x%8lX,tus1);\n", addr);
    }
    // With q 6 the offset becomes 8, which wraps to byte p+1 at offset 0; with q 7 it becomes 9,
    // which would split the pair and is refused.
    q += 2;
    if (q > 8) can_refuse("ERROR:WRITE_B crosses byte boundary in block %s.\n", s->name.c_str());
    if (q == 8) q = 0, ++p;
  } else if (type == "WR_BYTE") {
    c.print("//    Boolean BYTE Write 8 bits \n");
    // A whole-byte producer must start on a byte boundary; the byte is zeroed and then each linked
    // or constant-true BIT_n ORs in 1 << n.
    if (q != 0) can_refuse("ERROR:WR_BYTE is out of its byte boundry in block %s.\n", s->name.c_str());
    c.print("   %s[%d] = 0x00;\n", a, p);
    for (int bit = 0; bit < 8; ++bit) {
      const std::string name = "BIT_" + std::to_string(bit);
      if (linked(s, name.c_str()))
        c.print("   if (%s == TRUE)\n      %s[%d] |= 0x%02X;\n", text(s, name.c_str()), a, p, 1 << bit);
      else if (constant_true(s, name.c_str()))
        c.print("   %s[%d] |= 0x%02X;\n", a, p, 1 << bit);
    }
    if (simulate_mode) c.print("   VURE_vmeWrUint16(0x%8lX,%s[%d]);\n", addr, a, p);
    ++p;
  } else if (type == "WRITE_A") {
    if (simulate_mode) c.print("   VURE_vmeWrReal(0x%8lX,%s);\n", addr, text(s, "AIN"));
    if (q != 0) can_refuse("ERROR:WRITE_A is out of its byte boundry in block %s.\n", s->name.c_str());
    // The real's bit pattern reaches the integer temporary through a pointer cast. A constant AIN
    // first goes through tr1 so that it has an address.
    if (linked(s, "AIN"))
      c.print("            tpti1 = (INTEGER*)&%s;\n", text(s, "AIN"));
    else
      c.print("            tr1 = %s; \n            tpti1 = (INTEGER*)&tr1;\n", text(s, "AIN"));
    c.print("            %s = *tpti1; // TEMP_I\n", t);
    c.print("//    Analog Write 32 bits - Little Endian\n");
    static const char* const parts[] = {"0x000000FF) >> 0", "0x0000FF00) >> 8", "0x00FF0000) >> 16",
                                        "0xFF000000) >> 24"};
    // Writes the four bytes least significant first, so p moves on by 4 and q stays 0.
    for (const char* part : parts) c.print("      %s[%d] = ((%s & %s);\n", a, p++, t, part);
  } else if (type == "WRITE_I") {
    int n = static_cast<int>(rc_value(text(s, "BITS")));
    // A BITS value outside 1..32, including one that does not parse, falls back to 16.
    if (n < 1 || n > 32) n = 16;
    c.print("//    Integer Write %d bits\n", n);
    // The not-supported and error patterns exist only for widths that are whole bytes. For n 16,
    // 0xFF000000 >> 16 gives 0xFF00 and 0xFE000000 >> 16 gives 0xFE00; for n 8 they give 0xFF and
    // 0xFE.
    const bool whole = n % 8 == 0;
    if ((linked(s, "NOT_SUP") || linked(s, "ERROR")) && whole) {
      if (linked(s, "NOT_SUP")) {
        c.print("   if(%s == TRUE)\n      %s = (0xFF000000 >> %d);\n", text(s, "NOT_SUP"), t, 32 - n);
        if (linked(s, "ERROR")) c.print("   else if(%s == TRUE) {\n      %s = (0xFE000000 >> %d);\n      }\n",
                                        text(s, "ERROR"), t, 32 - n);
        c.print("   else \n      %s = %s;\n", t, text(s, "IIN"));
      } else {
        c.print("   if(%s == TRUE){\n      %s = (0xFE000000 >> %d);\n      }\n   else\n      %s = %s;\n",
                text(s, "ERROR"), t, 32 - n, t, text(s, "IIN"));
      }
    } else if (constant_true(s, "NOT_SUP") && whole) {
      c.print("   %s = (0xFF000000 >> %d);\n", t, 32 - n);
    } else if (constant_true(s, "ERROR") && whole) {
      c.print("   %s = (0xFE000000 >> %d);\n", t, 32 - n);
    } else {
      c.print("   %s = %s;\n", t, text(s, "IIN"));
    }
    if (n != 32) {
      // For n 12 the mask is 0xFFF. A linked IIN is masked at run time; a constant IIN of 5000
      // (0x1388) has bits above the mask and is refused.
      const unsigned long mask = (1UL << n) - 1;
      if (linked(s, "IIN")) {
        c.print("   %s =(unsigned int)%s & (unsigned int)0x%lx ;// mask off unused bits\n", t, t, mask);
      } else {
        const unsigned long v = static_cast<unsigned long>(static_cast<long>(rc_value(text(s, "IIN"))));
        if ((v & mask) != v) can_refuse("ERROR:IIN is out of its bit range in block %s.\n", s->name.c_str());
      }
    }
    if (simulate_mode) {
      c.print("   VURE_vmeWrUint16(0x%8lX,%s>>16);\n", addr, t);
      c.print("   VURE_vmeWrUint16(0x%8lX,%s & 0xffff);\n", addr + 2, t);
    }
    // Aligned start: whole bytes go out low first. For n 12, byte p gets the low 8 bits, p
    // advances, 4 bits go into the next byte and q ends at 4.
    if (q == 0) {
      while (n > 8) {
        c.print("   %s[%d] = (%s & 0x0FF);\n", a, p++, t);
        c.print("   %s = %s >> 8;\n", t, t);
        n -= 8;
      }
      c.print("   %s[%d] = (%s & 0x0FF);\n", a, p, t);
      q = n;
    } else {
      // Unaligned start: the value is shifted up by q and OR-ed in so the earlier bits stay. For q
      // 4 and n 12, m is 16: byte p is OR-ed, p advances, m drops to 8, byte p+1 is OR-ed and q
      // becomes 8.
      c.print("   %s = %s << %d;\n", t, t, q);
      int m = n + q;
      while (m > 8) {
        c.print("   %s[%d] |= (%s & 0x0FF);\n", a, p++, t);
        c.print("   %s = %s >> 8;\n", t, t);
        m -= 8;
      }
      c.print("   %s[%d] |= (%s & 0x0FF);\n", a, p, t);
      q = m;
    }
    // An offset of exactly 8 means the byte is full, so the cursor moves to offset 0 of the next
    // byte.
    if (q == 8) q = 0, ++p;
  }
}
