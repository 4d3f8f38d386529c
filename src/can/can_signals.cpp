// The CAN signal layout: one engine places transmit signals into a
// message's data bytes in the Intel, Motorola or TARQO order or into a plain
// byte array, and reads receive signals back in the same orders.
#include "can/can_signals.h"

#include <unordered_set>

#include "can/can.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

// Each take_sim_address call takes the next 16-byte register. reset_can_signal_state sets the
// counter back to 0.
int can_sim_address_counter = 0;

namespace {

// Signals whose read temporary is already declared, so that each is declared once per reset.
std::unordered_set<const ust_block*> declared_read_temps;

// The emitters: the three message orders and the byte array, which differ
// in the texts of some lines and in how the state of a WRITE_I is taken.
enum class emitter { intel, motorola, tarqo, bytes };

bool linked(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && f->linked();
}
// A missing or linked field counts as not true.
bool constant_true(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && !f->linked() && is_true_text(f->value);
}
int bits_of(ust_block* b) { return can_integer_bits(b); }

// The n low bits set (n up to 32).
unsigned int low_mask(int n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }

// The data bytes of a message or array: base[k].
struct bytes_of {
  // For example, base "buf" with k 3 gives "buf[3]".
  std::string base;
  std::string operator()(int k) const { return base + "[" + std::to_string(k) + "]"; }
};

// `p` is the byte index and `q` the next free bit in that byte. Once a byte is full (q == 8), both
// move to the start of the next byte. Callers keep q at 8 or below.
void end_of_byte(int* p, int* q) {
  if (*q == 8) {
    *q = 0;
    ++*p;
  }
}

// Writes the 2-bit state from write_b_state at bit q. TARQO instead shifts the byte left by 2 and
// adds the state, so earlier signals move toward the top of the byte.
void write_b(emitter e, ust_block* s, const char* t, const bytes_of& d, int* p, int* q) {
  out_file& c = *f_code;
  c.print(e == emitter::tarqo ? "//    Boolean Write 2 bits\n" : "//    Boolean Write 2 bits \n");
  write_b_state(c, s, t, "   ");
  const std::string dp = d(*p);
  switch (e) {
    case emitter::tarqo:
      c.print("   %s = (%s << 2);\n", dp.c_str(), dp.c_str());
      c.print("   %s += %s;\n", dp.c_str(), t);
      break;
    case emitter::bytes:
      // The byte array is cleared at these two bits first, since it may still hold an earlier
      // value; the message orders only OR the bits in.
      c.print("   %s &= ((0x3 << %d) ^ 0xFF);\t// Clear the 2 bits before writing them\n", dp.c_str(), *q);
      c.print("   %s |= (%s << %d);\n", dp.c_str(), t, *q);
      break;
    default: c.print("   %s |= (%s << %d);\n", dp.c_str(), t, *q);
  }
  // In simulation, the written bits are mirrored to the signal's register. TARQO writes no
  // simulation register.
  if (simulate_mode && e != emitter::tarqo) {
    c.print("   tus1=0;\n");
    c.print("   tus1=(%s>>%d)&0x03;\n", dp.c_str(), *q);
    c.print("   VURE_vmeWrUint16(0x%8lX,tus1);\n", sim_address(s));
  }
  *q += 2;
  // A 2-bit field starting at bit 7 ends at 9, which crosses into the next byte.
  if (*q > 8) can_refuse("ERROR:WRITE_B crosses byte boundary in block %s.\n", s->name.c_str());
  end_of_byte(p, q);
}

// Must start on a byte boundary. The byte is cleared, then a linked BIT_k is tested at run time
// and a constant true BIT_k is set directly; other bits stay 0. `p` advances one byte and `q`
// stays 0.
void wr_byte(emitter e, ust_block* s, const bytes_of& d, int* p, const int* q) {
  out_file& c = *f_code;
  c.print("//    Boolean BYTE Write 8 bits \n");
  if (*q != 0) can_refuse("ERROR:WR_BYTE is out of its byte boundry in block %s.\n", s->name.c_str());
  const std::string dp = d(*p);
  c.print("   %s = 0x00;\n", dp.c_str());
  for (int bit = 0; bit < 8; ++bit) {
    const std::string name = "BIT_" + std::to_string(bit);
    if (linked(s, name.c_str())) {
      c.print("   if (%s == TRUE)\n", fv(s, name.c_str()));
      c.print("      %s |= 0x%02X;\n", dp.c_str(), 1u << bit);
    } else if (constant_true(s, name.c_str())) {
      c.print("   %s |= 0x%02X;\n", dp.c_str(), 1u << bit);
    }
  }
  if (simulate_mode && e != emitter::tarqo) c.print("   VURE_vmeWrUint16(0x%8lX,%s);\n", sim_address(s), dp.c_str());
  ++*p;
}

// The REAL input is reinterpreted as INTEGER through tpti1 and split into four bytes. A constant
// is first copied to tr1 so that it has an address.
void write_a(emitter e, ust_block* s, const char* t, const bytes_of& d, int* p, const int* q) {
  out_file& c = *f_code;
  const char* ain = fv(s, "AIN");
  if (simulate_mode && e != emitter::tarqo) c.print("   VURE_vmeWrReal(0x%8lX,%s);\n", sim_address(s), ain);
  if (*q != 0) can_refuse("ERROR:WRITE_A is out of its byte boundry in block %s.\n", s->name.c_str());
  if (linked(s, "AIN")) {
    c.print("            tpti1 = (INTEGER*)&%s;\n", ain);
  } else {
    c.print("            tr1 = %s; \n", ain);
    c.print("            tpti1 = (INTEGER*)&tr1;\n");
  }
  c.print("            %s = *tpti1; // TEMP_I\n", t);
  static const char* const little[] = {"0x000000FF) >> 0", "0x0000FF00) >> 8", "0x00FF0000) >> 16", "0xFF000000) >> 24"};
  static const char* const big[] = {"0xFF000000) >> 24", "0x00FF0000) >> 16", "0x0000FF00) >> 8", "0x000000FF) >> 0"};
  // Motorola and TARQO put bits 24 to 31 in the first byte; Intel and the byte array put bits 0 to
  // 7 there.
  const bool big_order = e == emitter::motorola || e == emitter::tarqo;
  c.print(big_order ? "//    Analog Write 32 bits - Big Endian\n" : "//    Analog Write 32 bits - Little Endian\n");
  for (int k = 0; k < 4; ++k) {
    const std::string dp = d(*p);
    c.print(e == emitter::bytes ? "      %s = ((%s & %s);\n" : "   %s = ((%s & %s);\n", dp.c_str(), t,
            big_order ? big[k] : little[k]);
    // Four whole bytes are used, so `q` stays 0.
    ++*p;
  }
}

// The value of a WRITE_I into its temporary, with the status values.
void write_i_value(emitter e, ust_block* s, const char* t, int n) {
  out_file& c = *f_code;
  const char* iin = write_i_input(s);
  const bool ns = linked(s, "NOT_SUP"), er = linked(s, "ERROR");
  // Intel and Motorola build a run-time status test when NOT_SUP is linked, or when ERROR is
  // linked and n is a multiple of 8. TARQO and the byte array need either one linked and n a
  // multiple of 8.
  const bool status_form = e == emitter::intel || e == emitter::motorola ? ns || (er && n % 8 == 0)
                                                                          : (ns || er) && n % 8 == 0;
  if (status_form) {
    if (ns) {
      c.print("   if(%s == TRUE)\n", fv(s, "NOT_SUP"));
      // The top byte of the n-bit field all ones: for n 16 this is 0xFF00.
      c.print("      %s = (0xFF000000 >> %d);\n", t, 32 - n);
      if (er) {
        c.print("   else if(%s == TRUE) {\n", fv(s, "ERROR"));
        c.print("      %s = (0xFE000000 >> %d);\n", t, 32 - n);
        // Example: for n 4, 0xFE000000 >> 28 is 0xF, and clearing bit 0 leaves 0xE.
        if (n < 8) c.print("      %s &= 0xFE;//Clear last bit on error\n", t);
        c.print("      }\n");
      }
      c.print("   else \n");
    } else {
      c.print("   if(%s == TRUE){\n", fv(s, "ERROR"));
      c.print("      %s = (0xFE000000 >> %d);\n", t, 32 - n);
      if (n < 8) c.print("      %s &= 0xFE;//Clear last bit on error\n", t);
      c.print("      }\n");
      c.print("   else\n");
    }
    c.print("      %s = %s;\n", t, iin);
  } else if (constant_true(s, "NOT_SUP") && n % 8 == 0) {
    c.print("   %s = (0xFF000000 >> %d);\n", t, 32 - n);
  } else if (constant_true(s, "ERROR") && n % 8 == 0) {
    c.print("   %s = (0xFE000000 >> %d);\n", t, 32 - n);
    if (n < 8) c.print("   %s &= 0xFE;//Clear last bit on error\n", t);
  } else {
    c.print("   %s = %s;\n", t, iin);
  }
  // A linked input is masked to n bits in the generated code. A constant is checked now: for n 4
  // and IIN 20, 20 & 0xF = 4 ≠ 20, so the block is refused.
  if (n != 32) {
    if (linked(s, "IIN")) {
      c.print("   %s =(unsigned int)%s & (unsigned int)0x%x ;// mask off unused bits\n", t, t, low_mask(n));
    } else {
      const long long v = static_cast<long long>(rc_value(iin));
      if ((v & static_cast<long long>(low_mask(n))) != v)
        can_refuse("ERROR:IIN is out of its bit range in block %s.\n", s->name.c_str());
    }
  }
}

// A value starting on a byte boundary, least significant byte first: the
// Intel order and the byte array write it alike.
void place_from_boundary(const char* t, const bytes_of& d, int n, int* p, int* q) {
  // Writes low bytes first and shifts the temporary in the generated code, so `t` is consumed.
  // Example n 12: byte p takes bits 0 to 7, byte p+1 takes bits 8 to 11, and q becomes 4.
  out_file& c = *f_code;
  for (; n > 8; n -= 8) {
    c.print("   %s = (%s & 0x0FF);\n", d(*p).c_str(), t);
    ++*p;
    c.print("   %s = %s >> 8;\n", t, t);
  }
  c.print("   %s = (%s & 0x0FF);\n", d(*p).c_str(), t);
  *q = n;
}

// Off a boundary, the value's low bits go above bit q in byte p and the rest into the following
// bytes. Example q 6, n 10: 2 bits go into byte p, then byte p+1 gets t >> 2 and q becomes 8,
// which write_i turns into the next byte.
void place_intel(const char* t, const bytes_of& d, int n, int* p, int* q) {
  out_file& c = *f_code;
  if (*q == 0) {
    place_from_boundary(t, d, n, p, q);
    return;
  }
  c.print("//    non byte boundary\n");
  c.print("      %s |= ((%s << %d) & 0x0FF);\n", d(*p).c_str(), t, *q);
  // The whole value fits in the rest of the current byte.
  if (n <= 8 - *q) {
    *q += n;
    return;
  }
  int s = 8 - *q;
  ++*p;
  int m = n - s;
  for (; m > 8; m -= 8, s += 8) {
    c.print("      %s |= ((%s >> %d) & 0x0FF);\n", d(*p).c_str(), t, s);
    ++*p;
  }
  c.print("      %s |= ((%s >> %d) & 0x0FF);\n", d(*p).c_str(), t, s);
  *q = m;
}

// The m bits of a value left after its first byte, most significant
// first: whole bytes, then the last bits at the low end of their byte.
void low_bits_after(const char* t, const bytes_of& d, int m, int* p, int* q) {
  out_file& c = *f_code;
  // Starts at the byte after the value's first byte. If m is 0, nothing is written and q becomes
  // 0.
  ++*p;
  for (; m > 8; m -= 8) {
    c.print("   %s = ((%s >> %d) & 0x0FF);\n", d(*p).c_str(), t, m - 8);
    ++*p;
  }
  *q = m;
  // Example m 5: the next byte gets t & 0x1F, and q becomes 5.
  if (m != 0) c.print("   %s = (%s & (unsigned int)0x%x);\n", d(*p).c_str(), t, low_mask(m));
}

// Most significant bits first. Example q 0, n 12: byte p gets t >> 4, byte p+1 gets t & 0xF, and q
// becomes 4.
void place_motorola(const char* t, const bytes_of& d, int n, int* p, int* q) {
  out_file& c = *f_code;
  if (*q == 0) {
    for (; n > 8; n -= 8) {
      c.print("   %s |= ((%s >> %d) & 0x0FF);\n", d(*p).c_str(), t, n - 8);
      ++*p;
    }
    *q = n;
    c.print("   %s = (%s  & (unsigned int)0x%x);\n", d(*p).c_str(), t, low_mask(n));
    return;
  }
  if (n + *q <= 8) {
    c.print("   %s |= %s << %d;\n", d(*p).c_str(), t, *q);
    *q += n;
    return;
  }
  // `h` keeps the bits above q: for q 3 it is 0xF8.
  const unsigned int h = 0xFFu - low_mask(*q);
  // Example q 4, n 6: (t << 2) & 0xF0 puts value bits 2 to 5 in the top nibble, and low_bits_after
  // writes t & 0x3 to the next byte with q 2.
  if (n < 8)
    c.print("   %s |= ((%s << %d) & (unsigned int)0x%x);\n", d(*p).c_str(), t, 8 - n, h);
  else
    c.print("   %s |= ((%s >> %d) & (unsigned int)0x%x);\n", d(*p).c_str(), t, n - 8, h);
  low_bits_after(t, d, n + *q - 8, p, q);
}

// Fills each byte from its low end by shifting what is already there to the left, using += instead
// of |=.
void place_tarqo(const char* t, const bytes_of& d, int n, int* p, int* q) {
  out_file& c = *f_code;
  if (*q == 0) {
    for (; n > 8; n -= 8) {
      c.print("   %s += ((%s >> %d) & 0x0FF);\n", d(*p).c_str(), t, n - 8);
      ++*p;
    }
    *q = n;
    c.print("   %s = (%s  & (unsigned int)0x%x);\n", d(*p).c_str(), t, low_mask(n));
    return;
  }
  const std::string dp = d(*p);
  if (n + *q <= 8) {
    // Example q 2, n 3: the byte is shifted left by 3, t is added, and q becomes 5.
    c.print("   %s = (%s << %d);\n", dp.c_str(), dp.c_str(), n);
    c.print("   %s += %s;\n", dp.c_str(), t);
    *q += n;
    return;
  }
  // Example q 6, n 6: the byte is shifted left by 2 and t >> 4 is added; then the next byte gets t
  // & 0xF and q becomes 4.
  c.print("   %s = (%s << %d);\n", dp.c_str(), dp.c_str(), 8 - *q);
  c.print("   %s += (%s >> %d);\n", dp.c_str(), t, n + *q - 8);
  low_bits_after(t, d, n + *q - 8, p, q);
}

void place_bytes(const char* t, const bytes_of& d, int n, int* p, int* q) {
  out_file& c = *f_code;
  if (*q == 0) {
    place_from_boundary(t, d, n, p, q);
    return;
  }
  // Shifts the value up to bit q, then ORs it out low byte first. Example q 4, n 6: byte p |= t &
  // 0xFF, then byte p+1 gets the remaining 2 bits and q becomes 2.
  c.print("   %s = %s << %d;\n", t, t, *q);
  int m = n + *q;
  for (; m > 8; m -= 8) {
    c.print("   %s |= (%s & 0x0FF);\n", d(*p).c_str(), t);
    ++*p;
    c.print("   %s = %s >> 8;\n", t, t);
  }
  c.print("   %s |= (%s & 0x0FF);\n", d(*p).c_str(), t);
  *q = m;
}

void write_i(emitter e, ust_block* s, const char* t, const bytes_of& d, int* p, int* q) {
  out_file& c = *f_code;
  // Taken from the BITS field, which is range-checked first.
  const int n = bits_of(s);
  c.print("//    Integer Write %d bits\n", n);
  write_i_value(e, s, t, n);
  if (simulate_mode && e != emitter::tarqo) {
    // The high and low 16 bits go to two 2-byte registers, at the signal's address and the address
    // + 2.
    c.print("   VURE_vmeWrUint16(0x%8lX,%s>>16);\n", sim_address(s), t);
    c.print("   VURE_vmeWrUint16(0x%8lX,%s & 0xffff);\n", sim_address(s) + 2, t);
  }
  switch (e) {
    case emitter::intel: place_intel(t, d, n, p, q); break;
    case emitter::motorola: place_motorola(t, d, n, p, q); break;
    case emitter::tarqo: place_tarqo(t, d, n, p, q); break;
    case emitter::bytes: place_bytes(t, d, n, p, q); break;
  }
  end_of_byte(p, q);
}

// Packs one signal; false for a block of another type (nothing written).
bool pack(emitter e, ust_block* s, const std::string& type, const std::string& temp, const bytes_of& d, int* p,
          int* q) {
  // The temporary's text is used as the place where the state or value is built.
  const char* t = temp.c_str();
  if (type == "WRITE_B")
    write_b(e, s, t, d, p, q);
  else if (type == "WR_BYTE")
    wr_byte(e, s, d, p, q);
  else if (type == "WRITE_A")
    write_a(e, s, t, d, p, q);
  else if (type == "WRITE_I")
    write_i(e, s, t, d, p, q);
  else
    return false;
  return true;
}

void pack_message(emitter e, ust_block* s, const std::string& type, const std::string& temp, const bytes_of& d,
                  int* p, int* q) {
  // Unlike pack_can_signal_bytes, an unknown type is refused here.
  if (!pack(e, s, type, temp, d, p, q)) can_refuse("ERROR:  %s: undefined channel type.\n", type.c_str());
}

// The byte name is the prefix, letter, table, index and member joined in that order.
bytes_of message_bytes(const std::string& prefix, char letter, const std::string& table, const std::string& index,
                       const std::string& member) {
  return {prefix + letter + table + index + member};
}


// ---------------------------------------------------------------- receive side

void read_b(ust_block* s, const char* t, const bytes_of& d, can_order order, int* p, int* q) {
  // Reads 2 bits inside disable/restore. TARQO counts from the top of the byte, so q 0 reads bits
  // 6 to 7. The decoding is 3 for not supported, 2 for error, 0 for false and 1 for true. In
  // simulation the simulation register replaces the value read.
  out_file& c = *f_code;
  c.print("//    2 bit Boolean Read\n");
  c.print("      disable(&ps);\n");
  c.print("      %s = ((%s >> %d) & 0x03);\n", t, d(*p).c_str(), order == can_order::tarqo ? 6 - *q : *q);
  c.print("      restore(ps);\n");
  if (simulate_mode) c.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", t, sim_address(s));
  const char* ns = fv(s, "NOT_SUP");
  const char* bout = fv(s, "BOUT");
  const char* err = fv(s, "ERROR");
  c.print("      if(%s == 3) {// Not Supported\n", t);
  c.print("         %s = TRUE;\n", ns);
  c.print("         %s = TRUE;\n", bout);
  c.print("         }\n");
  c.print("      else {\n");
  c.print("         %s = FALSE;\n", ns);
  c.print("         if(%s == 2) {// Error\n", t);
  c.print("            %s = TRUE;\n", err);
  c.print("            %s = FALSE;\n", bout);
  c.print("            }\n");
  c.print("         else {\n");
  c.print("            %s = FALSE;\n", err);
  c.print("            if(%s == 0)// Valid FALSE\n", t);
  c.print("               %s = FALSE;\n", bout);
  c.print("            else // Valid TRUE\n");
  c.print("               %s = TRUE;\n", bout);
  c.print("            }\n");
  c.print("         }\n");
  *q += 2;
  if (*q > 8) can_refuse("ERROR:READ_B crosses byte boundary in block %s.\n", s->name.c_str());
  end_of_byte(p, q);
}

// Must start on a byte boundary. In simulation the byte is first loaded from the simulation
// register; each bit then sets BIT_0 to BIT_7 to TRUE or FALSE.
void read_byte(ust_block* s, const char* t, const bytes_of& d, int* p, const int* q) {
  out_file& c = *f_code;
  if (*q != 0) can_refuse("ERROR:READ_BYTE is out of its byte boundry in block %s.\n", s->name.c_str());
  c.print("//    8 bit Read on byte boundary\n");
  const std::string dp = d(*p);
  if (simulate_mode) c.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", dp.c_str(), sim_address(s));
  c.print("   disable(&ps);\n");
  c.print("   %s = %s;\n", t, dp.c_str());
  c.print("   restore(ps);\n");
  for (int bit = 0; bit < 8; ++bit) {
    c.print("   if (%s & 0x%02X)\n", t, 1u << bit);
    c.print("      %s = TRUE;\n", fv(s, ("BIT_" + std::to_string(bit)).c_str()));
    c.print("   else\n");
    c.print("      %s = FALSE;\n", fv(s, ("BIT_" + std::to_string(bit)).c_str()));
  }
  ++*p;
}

// The byte order follows `big_endian`, not the message's can_order. A nonzero pattern whose
// exponent field (bits 23 to 30) is all ones or all zeros gives AOUT 0, so infinities, NaNs and
// subnormals read as 0, while an exact zero passes through.
void read_a(ust_block* s, const char* t, const bytes_of& d, bool big_endian, int* p, const int* q) {
  out_file& c = *f_code;
  if (*q != 0) can_refuse("ERROR:READ_A is out of its byte boundry in block %s.\n", s->name.c_str());
  c.print("      disable(&ps);\n");
  if (big_endian) {
    c.print("//    Analog Read 32 bits - Big Endian\n");
    c.print("      %s  = (%s << 24);\n", t, d(*p).c_str());
    c.print("      %s += (%s << 16);\n", t, d(*p + 1).c_str());
    c.print("      %s += (%s << 8);\n", t, d(*p + 2).c_str());
    c.print("      %s += %s;\n", t, d(*p + 3).c_str());
  } else {
    c.print("//    Analog Read 32 bits - Little Endian\n");
    c.print("      %s  = %s;\n", t, d(*p).c_str());
    c.print("      %s += (%s << 8);\n", t, d(*p + 1).c_str());
    c.print("      %s += (%s << 16);\n", t, d(*p + 2).c_str());
    c.print("      %s += (%s << 24);\n", t, d(*p + 3).c_str());
  }
  *p += 4;
  c.print("      restore(ps);\n");
  const char* aout = fv(s, "AOUT");
  c.print("      tptr1 = (REAL*)&%s;\n", t);
  c.print("      if ((%s != 0x00000000) &&\n", t);
  c.print("           (((%s & 0x7f800000) == 0x7f800000)||\n", t);
  c.print("            ((%s & 0x7f800000) == 0x00000000)))\n", t);
  c.print("         %s = 0;\n", aout);
  c.print("      else\n");
  c.print("         %s = *tptr1;\n", aout);
  if (simulate_mode) c.print("   %s = VURE_vmeRdReal(0x%8lX);\n", aout, sim_address(s));
}

// Low byte first. Off a boundary, the first byte is shifted right by q and each later byte left by
// 8k - q. Example q 4, n 8: t = b0 >> 4, then t += b1 << 4, and q becomes 4, so `p` stays on b1.
// Bits above n are masked later by read_i_status.
void read_i_intel(const char* t, const bytes_of& d, int n, int* p, int* q) {
  out_file& c = *f_code;
  if (*q == 0) {
    c.print("      %s = %s;\n", t, d(*p).c_str());
    ++*p;
    for (int m = 8; m < n; m += 8, ++*p) c.print("      %s += (%s << %d);\n", t, d(*p).c_str(), m);
  } else {
    c.print("      %s = (%s >> %d);\n", t, d(*p).c_str(), *q);
    ++*p;
    for (int m = 8; m < n + *q; m += 8, ++*p) c.print("      %s += (%s << %d);\n", t, d(*p).c_str(), m - *q);
  }
  *q = (*q + n) % 8;
  if (*q != 0) --*p;  // the last byte is shared with the next signal
}

// Most significant bits first. Example q 0, n 12: t = b0, then t is shifted left by 4 and ORed
// with b1 & 0xF, and q becomes 4.
void read_i_motorola(const char* t, const bytes_of& d, int n, int* p, int* q) {
  out_file& c = *f_code;
  int m;
  if (*q == 0) {
    c.print("      %s = 0;\n", t);
    for (m = n; m > 8; m -= 8) {
      c.print("      %s += %s;\n", t, d(*p).c_str());
      ++*p;
      if (m > 16) c.print("      %s = (%s << 8);\n", t, t);
    }
    c.print("      %s = (%s << %d);\n", t, t, m);
    c.print("      %s |= (%s & 0x%x);\n", t, d(*p).c_str(), low_mask(m));
    *q = m;
  } else if (n + *q <= 8) {
    c.print("      %s = %s >> %d;\n", t, d(*p).c_str(), *q);
    *q += n;
  } else {
    c.print("      %s = %s >> %d;\n", t, d(*p).c_str(), *q);
    ++*p;
    for (m = n + *q - 8; m > 8; m -= 8) {
      c.print("      %s = (%s << 8);\n", t, t);
      c.print("      %s += %s;\n", t, d(*p).c_str());
      ++*p;
    }
    c.print("      %s = (%s << %d);\n", t, t, m);
    c.print("      %s += (%s & 0x%x);\n", t, d(*p).c_str(), low_mask(m));
    *q = m;
  }
  end_of_byte(p, q);
}

// A TARQO value that spans five bytes does not fit the temporary before
// its final shift: its first byte is masked to the value's bits and its
// last byte contributes only the bits it carries.
void read_i_tarqo(const char* t, const bytes_of& d, int n, int* p, int* q) {
  // Bytes are gathered most significant first, then shifted right by 8 - q to drop the unused low
  // bits of the last byte. Example q 0, n 12: t = (b0 << 8) + b1, then t >> 4.
  out_file& c = *f_code;
  auto shift_add = [&](int k) {
    c.print("      %s = (%s << 8);\n", t, t);
    c.print("      %s += %s;\n", t, d(k).c_str());
  };
  bool shifted = true;
  if (*q == 0) {
    c.print("      %s = 0;\n", t);
    int m = n;
    for (; m > 8; m -= 8) {
      shift_add(*p);
      ++*p;
    }
    shift_add(*p);
    *q = m;
  } else if (n + *q <= 8) {
    *q += n;
    c.print("      %s = %s;\n", t, d(*p).c_str());
  } else {
    const bool wide = n + *q > 32;
    if (wide)
      c.print("      %s = (%s & 0x%X);\n", t, d(*p).c_str(), 0xFFu >> *q);
    else
      c.print("      %s = %s;\n", t, d(*p).c_str());
    ++*p;
    int m = n + *q - 8;
    for (; m > 8; m -= 8) {
      shift_add(*p);
      ++*p;
    }
    if (wide) {
      c.print("      %s = (%s << %d);\n", t, t, m);
      c.print("      %s += (%s >> %d);\n", t, d(*p).c_str(), 8 - m);
      shifted = false;
    } else {
      shift_add(*p);
    }
    *q = m;
  }
  if (shifted) c.print("      %s = (%s >> %d);\n", t, t, 8 - *q);
  end_of_byte(p, q);
}

// J1939 messages indent the lock lines further. After the read, simulation may replace the value,
// and read_i_status decodes it with the inner close.
void read_i(ust_block* s, const char* t, const bytes_of& d, can_order order, int* p, int* q, read_style style) {
  out_file& c = *f_code;
  const int n = bits_of(s);
  const char* lock_indent = style == read_style::j1939_msg ? "      " : "   ";
  c.print("// Integer Read of %d bits\n", n);
  c.print("%sdisable(&ps);\n", lock_indent);
  switch (order) {
    case can_order::intel: read_i_intel(t, d, n, p, q); break;
    case can_order::motorola: read_i_motorola(t, d, n, p, q); break;
    case can_order::tarqo: read_i_tarqo(t, d, n, p, q); break;
  }
  c.print("%srestore(ps);\n", lock_indent);
  if (simulate_mode) {
    c.print("   %s = VURE_vmeRdUint16(0x%8lX);\n", t, sim_address(s));
    c.print("   %s = (%s << 16);\n", t, t);
    c.print("   %s += VURE_vmeRdUint16(0x%8lX);\n", t, sim_address(s) + 2);
  }
  read_i_status(s, t, n, "      ", status_close::inner);
}

}  // namespace

// An empty IIN text is written as 0.
const char* write_i_input(ust_block* signal) {
  const char* iin = fv(signal, "IIN");
  return *iin ? iin : "0";
}

// KW_TUNE_MARK 0 means no register has been taken yet. Example: base 0xF0000000 with a counter of
// 2 gives 0xF0000020.
void take_sim_address(ust_block* b, unsigned long base) {
  // A signal named by several entries, of one message or of several, keeps
  // the register it took first: every entry reads or writes that one.
  if (b->kw[KW_TUNE_MARK] != 0) return;
  b->kw[KW_TUNE_MARK] =
      static_cast<int>(static_cast<unsigned int>(base + 16UL * static_cast<unsigned long>(can_sim_address_counter++)));
}

void pack_can_signals(ust_block* signal, const std::string& type, const std::string& temp, const std::string& prefix,
                      const std::string& table, const std::string& member, const std::string& index, char letter,
                      int* byte_index, int* bit_offset, int big_endian) {
  // A nonzero big_endian selects the Motorola order.
  pack_message(big_endian ? emitter::motorola : emitter::intel, signal, type, temp,
               message_bytes(prefix, letter, table, index, member), byte_index, bit_offset);
}

void pack_can_signals_tarqo(ust_block* signal, const std::string& type, const std::string& temp,
                            const std::string& prefix, const std::string& table, const std::string& member,
                            const std::string& index, char letter, int* byte_index, int* bit_offset) {
  pack_message(emitter::tarqo, signal, type, temp, message_bytes(prefix, letter, table, index, member), byte_index,
               bit_offset);
}

void pack_can_signal_bytes(ust_block* signal, const std::string& type, const std::string& temp,
                           const std::string& array, char, int* byte_index, int* bit_offset) {
  // Other block types are ignored here without an error. The letter argument is not used.
  if (type != "WRITE_B" && type != "WR_BYTE" && type != "WRITE_A" && type != "WRITE_I") return;
  if (simulate_mode) take_sim_address(signal, 0xF0000000UL);
  pack(emitter::bytes, signal, type, temp, bytes_of{array}, byte_index, bit_offset);
}

void reset_can_signal_state() {
  can_sim_address_counter = 0;
  declared_read_temps.clear();
}

// READ_A follows big_endian; READ_B and READ_I follow the message order.
void unpack_can_signal(ust_block* signal, const std::string& temp, const std::string& buf_base, can_order order,
                       bool big_endian, int* byte_index, int* bit_offset, read_style style) {
  const std::string& type = signal->type();
  const char* t = temp.c_str();
  const bytes_of d{buf_base};
  if (type == "READ_B")
    read_b(signal, t, d, order, byte_index, bit_offset);
  else if (type == "READ_BYTE")
    read_byte(signal, t, d, byte_index, bit_offset);
  else if (type == "READ_A")
    read_a(signal, t, d, big_endian, byte_index, bit_offset);
  else if (type == "READ_I")
    read_i(signal, t, d, order, byte_index, bit_offset, style);
  else
    can_refuse("ERROR:  %s: undefined channel type.\n", type.c_str());
}

// Writes the default outputs for a read signal. J1939 messages in simulation load the temporary
// from the signal's register first.
void can_signal_defaults(ust_block* s, const std::string& temp, read_style style) {
  out_file& c = *f_code;
  const std::string& type = s->type();
  const char* t = temp.c_str();
  const bool j1939 = style == read_style::j1939_msg;
  if (type == "READ_B") {
    c.print("\n// Set output to default value for READ_B block. \n");
    c.print("// ---------------------------------------------\n");
    if (j1939 && simulate_mode) c.print("            %s = VURE_vmeRdUint16(0x%8lX);\n", t, sim_address(s));
    // A linked default is tested at run time, a constant true is set directly, and anything else
    // gives FALSE.
    if (linked(s, "DEF_BOUT")) {
      c.print("            if(%s) %s = TRUE; // if (DEF_BOUT) TEMP_I = TRUE\n", fv(s, "DEF_BOUT"), t);
      c.print("            else %s = FALSE;   // else TEMP_I = FALSE\n", t);
    } else if (constant_true(s, "DEF_BOUT")) {
      c.print("            %s = TRUE;   // TEMP_I = TRUE\n", t);
    } else {
      c.print("            %s = FALSE;   // TEMP_I = FALSE\n", t);
    }
    c.print("            %s = %s; // BOUT = TEMP_I\n", fv(s, "BOUT"), t);
  } else if (type == "READ_BYTE") {
    c.print("\n// Set outputs to default values for READ_BYTE block.\n");
    c.print("// --------------------------------------------------\n");
    // First builds the default byte in the temporary from the DEF_BIT_k fields, then sets each
    // BIT_k output from it.
    c.print("            %s = 0;     // TEMP_I(all bits) = 0\n", t);
    for (int bit = 0; bit < 8; ++bit) {
      const std::string def = "DEF_BIT_" + std::to_string(bit);
      const char* gap = bit < 4 ? "   " : "  ";
      if (linked(s, def.c_str()))
        c.print("            if (%s) %s |= 0x0%X;%s// if(DEF_BIT_%d) TEMP_I(bit %d) = 1\n", fv(s, def.c_str()), t,
                1u << bit, gap, bit, bit);
      else if (constant_true(s, def.c_str()))
        c.print("            %s |= 0x0%X;%s// TEMP_I(bit %d) = 1\n", t, 1u << bit, gap, bit);
    }
    for (int bit = 0; bit < 8; ++bit) {
      const std::string def = "DEF_BIT_" + std::to_string(bit);
      const char* out = fv(s, ("BIT_" + std::to_string(bit)).c_str());
      // A linked default is taken from the temporary's bit; constant defaults are set directly,
      // with no test.
      if (linked(s, def.c_str())) {
        c.print("            if (%s & 0x%X)%s%s = TRUE;  // if(TEMP_I(bit %d) == 1) BIT_%d = TRUE\n", t, 1u << bit,
                bit < 4 ? "   " : "  ", out, bit, bit);
        c.print("            else            %s = FALSE; // else BIT_%d = FALSE\n", out, bit);
      } else if (constant_true(s, def.c_str())) {
        c.print("            %s = TRUE;   // BIT_%d = TRUE\n", out, bit);
      } else {
        c.print("            %s = FALSE;  // BIT_%d = FALSE\n", out, bit);
      }
    }
  } else if (type == "READ_A") {
    c.print("\n// Set output to default value for READ_A block.\n");
    c.print("// ---------------------------------------------\n");
    // A linked default is reinterpreted in place; a constant is copied to tr1 first so that it has
    // an address.
    if (linked(s, "DEF_AOUT")) {
      c.print(j1939 ? "            tpti1 = (INTEGER*)&%s;// DEF_AOUT\n" : "            tpti1 = (INTEGER*)&%s;\n",
              fv(s, "DEF_AOUT"));
      c.print(j1939 ? "            %s = *tpti1; // TEMP_I\n" : "            %s = *tpti1; // TEMP_I = DEF_AOUT\n", t);
    } else {
      c.print("            tr1 = %s; // DEF_AOUT\n", fv(s, "DEF_AOUT"));
      c.print("            tpti1 = (INTEGER*)&tr1;\n");
      c.print("            %s = *tpti1; // TEMP_I\n", t);
    }
    c.print("      tptr1 = (REAL*)&%s;\n", t);
    c.print(j1939 ? "            %s = *tptr1; // AOUT = TEMP_I\n" : "            %s = *tptr1;; // AOUT = TEMP_I\n",
            fv(s, "AOUT"));
    if (simulate_mode) c.print("           %s = VURE_vmeRdReal(0x%8lX);\n", fv(s, "AOUT"), sim_address(s));
  } else if (type == "READ_I") {
    c.print("\n// Set output to default value for READ_I block.\n");
    c.print("// ---------------------------------------------\n");
    c.print("            %s = %s; // TEMP_I = DEF_IOUT\n", t, fv(s, "DEF_IOUT"));
    c.print("            %s = %s; // IOUT = TEMP_I\n", fv(s, "IOUT"), t);
    if (j1939 && simulate_mode) {
      c.print("            %s = VURE_vmeRdUint16(0x%8lX);\n", t, sim_address(s));
      c.print("            %s = (%s << 16);\n", t, t);
      c.print("            %s += VURE_vmeRdUint16(0x%8lX);\n", t, sim_address(s) + 2);
    }
  }
}

namespace {
// Bits per signal type: 2 for the Boolean, 8 for the byte, 32 for the analog and BITS for the
// integer type. Other types are refused.
int signal_bits(ust_block* s, const char* b, const char* byte, const char* a, const char* i) {
  const std::string& type = s->type();
  if (type == b) return 2;
  if (type == byte) return 8;
  if (type == a) return 32;
  if (type == i) return bits_of(s);
  can_refuse("ERROR:  %s: undefined channel type.\n", type.c_str());
}
}  // namespace

int can_integer_bits(ust_block* signal) {
  require_field_in_range(signal, "BITS");
  return static_cast<int>(rc_value(fv(signal, "BITS")));
}

int can_write_signal_bits(ust_block* s) { return signal_bits(s, "WRITE_B", "WR_BYTE", "WRITE_A", "WRITE_I"); }
int can_read_signal_bits(ust_block* s) { return signal_bits(s, "READ_B", "READ_BYTE", "READ_A", "READ_I"); }

// Only the first call for a signal writes the declaration and the definition; later calls do
// nothing, even with another name. reset_can_signal_state clears this record.
void declare_read_temp(ust_block* signal, const std::string& temp) {
  if (!declared_read_temps.insert(signal).second) return;
  f_hdr.print("extern int %s;\n", temp.c_str());
  f_ram.print("int %s;\n", temp.c_str());
}

void read_i_status(ust_block* s, const char* t, int n, const char* indent, status_close close) {
  out_file& c = *f_code;
  const std::string i0 = indent, i1 = i0 + "   ", i2 = i1 + "   ";
  const char* a = i0.c_str();
  const char* b = i1.c_str();
  const char* d = i2.c_str();
  const char* iout = fv(s, "IOUT");
  const char* ns = fv(s, "NOT_SUP");
  const char* err = fv(s, "ERROR");
  // A 1-bit field has no status byte: IOUT is the bit, NOT_SUP is set from it, and ERROR is always
  // FALSE.
  if (n == 1) {
    c.print("%s%s = (%s & 0x01);\n", a, iout, t);
    c.print("%sif(%s == 1)\n", a, iout);
    c.print("%s%s = TRUE;\n", b, ns);
    c.print("%selse \n", a);
    c.print("%s%s = FALSE;\n", b, ns);
    c.print("%s%s = FALSE;\n", a, err);
    return;
  }
  if (n >= 32)
    c.print("%s%s = %s;\n", a, iout, t);
  else
    c.print("%s%s = (%s & 0x%X);\n", a, iout, t, low_mask(n));
  // The field's top byte all ones is "not supported", 0xFE "error".
  const unsigned int sup = 0xFF000000u >> (32 - n);
  // Example: for n 16, sup is 0xFF00 and error is 0xFE00. For n 4, sup is 0xF and error is 0xE.
  const unsigned int error = (0xFE000000u >> (32 - n)) & ~1u;
  // Fields of up to 8 bits compare the whole value; wider fields compare only the bits of the top
  // byte.
  if (n <= 8)
    c.print("%sif(%s == 0x%X)\n", a, iout, sup);
  else
    c.print("%sif((%s & 0x%X) == 0x%X)\n", a, iout, sup, sup);
  c.print("%s%s = TRUE;\n", b, ns);
  c.print("%selse {\n", a);
  c.print("%s%s = FALSE;\n", b, ns);
  if (n <= 8)
    c.print("%sif(%s == 0x%X)\n", b, iout, error);
  else
    c.print("%sif((%s & 0x%X) == 0x%X)\n", b, iout, error, error);
  c.print("%s%s = TRUE;\n", d, err);
  c.print("%selse \n", b);
  c.print("%s%s = FALSE;\n", d, err);
  // status_close::inner closes the block at the deeper indent.
  c.print("%s}\n", close == status_close::inner ? b : a);
}

// Encodes 3 for not supported, 2 for error, 1 for true and 0 for false. Linked statuses produce a
// run-time chain in which NOT_SUP comes before ERROR and both come before BIN. Otherwise constant
// true statuses are tested in that same order, and the first one found is written.
void write_b_state(out_file& c, ust_block* s, const char* t, const char* indent) {
  const std::string i0 = indent, i1 = i0 + "   ";
  const char* a = i0.c_str();
  const char* b = i1.c_str();
  const char* bin = fv(s, "BIN");
  const bool ns = linked(s, "NOT_SUP"), er = linked(s, "ERROR");
  if (ns || er) {
    if (ns) {
      c.print("%sif(%s == TRUE)\n", a, fv(s, "NOT_SUP"));
      c.print("%s%s = 0x03;\n", b, t);
      if (er) {
        c.print("%selse if(%s == TRUE)\n", a, fv(s, "ERROR"));
        c.print("%s%s = 0x02;\n", b, t);
      }
    } else {
      c.print("%sif(%s == TRUE)\n", a, fv(s, "ERROR"));
      c.print("%s%s = 0x02;\n", b, t);
    }
    c.print("%selse if (%s == TRUE)\n", a, bin);
    c.print("%s%s = 0x01;\n", b, t);
    c.print("%selse \n", a);
    c.print("%s%s = 0x00;\n", b, t);
  } else if (constant_true(s, "NOT_SUP")) {
    c.print("%s%s = 0x03;\n", a, t);
  } else if (constant_true(s, "ERROR")) {
    c.print("%s%s = 0x02;\n", a, t);
  } else if (linked(s, "BIN")) {
    c.print("%sif (%s == TRUE)\n", a, bin);
    c.print("%s%s = 0x01;\n", b, t);
    c.print("%selse \n", a);
    c.print("%s%s = 0x00;\n", b, t);
  } else if (constant_true(s, "BIN")) {
    c.print("%s%s = 0x01;\n", a, t);
  } else {
    c.print("%s%s = 0;\n", a, t);
  }
}
