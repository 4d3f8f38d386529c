// Bit packing (booleans to and from words) and the select-string blocks.
#include "blocks/bitpack.h"

#include "blocks/generators.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/util.h"

namespace {

ust_fld& sub_fld(ust_fld& group, int index) { return group.sub.at(static_cast<size_t>(index)); }
const char* sub_val(ust_fld& group, int index) { return sub_fld(group, index).value.c_str(); }

// Records of one instance: the word, then a comment and a bit per bit.
constexpr int rec32 = 65;
constexpr int rec16 = 33;
// The bit field of bit k (1-based) within an instance.
int bit_at(int k) { return 2 * k; }

constexpr int max_message = 39;

// Choice values keep their quotes.
bool lsb_first(ust_block* b) { return fld(b, 2).value == "\"LSB\""; }

// The mask of bit k of a 32-bit type: bits 1..16 follow SIZE ("32": the
// 32-bit MSB masks, anything else the 16-bit ones); bits 17..32 always use
// the 32-bit masks.
unsigned long mask32(int k, bool lsb, bool size32) {
  if (lsb) return 1UL << (k - 1);
  if (k > 16 || size32) return 1UL << (32 - k);
  return 1UL << (16 - k);
}

unsigned mask16(int k, bool lsb) { return lsb ? 1U << (k - 1) : 1U << (16 - k); }

// Bits 17..32 are written unless SIZE is "16".
int last_bit32(ust_block* b) { return fld(b, 3).value == "\"16\"" ? 16 : 32; }

// The frame of the four packing blocks: inside the block's enable, body(rpt,
// base) writes each instance of the repeat group in slot rpt_slot, whose
// instances are rec records long and start at record base.
template <typename Body>
void each_instance(ust_block* b, int rpt_slot, int rec, Body body) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& rpt = fld(b, rpt_slot);
  for (int i = 0, n = instances(rpt, rec); i < n; ++i) body(rpt, i * rec);
  enable_close(en);
}

// The rest of an unpacking test: out follows the bit just tested.
void bit_to_bool(const char* out) {
  f_code->print("   %s = TRUE;\n", out);
  f_code->print("else\n");
  f_code->print("   %s = FALSE;\n", out);
}

}  // namespace

void gen_b32_to_i(ust_block* b) {
  each_instance(b, 4, rec32, [&](ust_fld& rpt, int base) {
    const bool lsb = lsb_first(b);
    const bool size32 = fld(b, 3).value == "\"32\"";
    const int last = last_bit32(b);
    f_code->print("tusl1 = 0;\n");
    for (int k = 1; k <= last; ++k) {
      ust_fld& in = sub_fld(rpt, base + bit_at(k));
      if (in.value.empty()) continue;
      f_code->print("if (%s == TRUE)\n", in.value.c_str());
      f_code->print("   tusl1 += 0x%08lX;\n", mask32(k, lsb, size32));
    }
    f_code->print("%s = (INTEGER)tusl1;\n", sub_val(rpt, base));
  });
}

void gen_b16_to_a(ust_block* b) {
  each_instance(b, 3, rec16, [&](ust_fld& rpt, int base) {
    const bool lsb = lsb_first(b);
    f_code->print("ti1 = 0;\n");
    for (int k = 1; k <= 16; ++k) {
      ust_fld& in = sub_fld(rpt, base + bit_at(k));
      if (in.value.empty()) continue;
      f_code->print("if (%s == TRUE)\n", in.value.c_str());
      f_code->print("   ti1 += 0x%04X;\n", mask16(k, lsb));
    }
    f_code->print("%s = REAL_FLOAT(ti1);\n", sub_val(rpt, base));
  });
}

void gen_a_to_16b(ust_block* b) {
  each_instance(b, 3, rec16, [&](ust_fld& rpt, int base) {
    const bool lsb = lsb_first(b);
    f_code->print("ti1 = REAL_TRUNC(%s);\n", sub_val(rpt, base));
    f_code->print("if (ti1 < -32768)\n");
    f_code->print("   ti1 = 0;\n");
    f_code->print("if (ti1 >= 0xffff)\n");
    f_code->print("   ti1 = 0xffff;\n");
    for (int k = 1; k <= 16; ++k) {
      f_code->print("if ((ti1 & 0x%04X) != 0)\n", mask16(k, lsb));
      bit_to_bool(sub_val(rpt, base + bit_at(k)));
    }
  });
}

void gen_i_to_32b(ust_block* b) {
  each_instance(b, 4, rec32, [&](ust_fld& rpt, int base) {
    const bool lsb = lsb_first(b);
    const bool size32 = fld(b, 3).value == "\"32\"";
    const int last = last_bit32(b);
    const char* in = sub_val(rpt, base);
    for (int k = 1; k <= last; ++k) {
      f_code->print("if ((%s & 0x%08lX) != 0)\n", in, mask32(k, lsb, size32));
      bit_to_bool(sub_val(rpt, base + bit_at(k)));
    }
  });
}

void gen_b_to_str(ust_block* b) {
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const char* out = val(b, 1);
  const char* msg_sel = val(b, 3);
  ust_fld& rpt = fld(b, 5);
  int n = instances(rpt, 2);
  // An over-long message is only reported: the copy keeps 39 characters.
  auto too_long = [](const ust_fld& msg) { return literal_length(msg.value) > max_message; };
  auto branch = [&](const char* msg, int number) {
    f_code->print("   {\n");
    f_code->print("   strncpy(%s,%s,39);\n", out, msg);
    f_code->print("   %s = %d;\n", msg_sel, number);
    f_code->print("   }\n");
  };
  for (int i = 1; i <= n; ++i) {
    ust_fld& msg = sub_fld(rpt, 2 * (i - 1) + 1);
    f_code->print(i == 1 ? "if (%s == TRUE)\n" : "else if (%s == TRUE)\n", sub_val(rpt, 2 * (i - 1)));
    if (too_long(msg)) {
      con("ERROR!! Max. string length is 39 characters!\n");
      if (i == 1)
        con("Block name is %s,repeat is 1.\n", b->name.c_str());
      else
        con("Block name is %s, Repeat is %d.\n", b->name.c_str(), i);
    }
    branch(msg.value.c_str(), i);
  }
  ust_fld& dmsg = fld(b, 4);
  // Without selectors the default message is copied every cycle.
  if (n > 0) f_code->print("else\n");
  if (too_long(dmsg)) {
    con("ERROR!! Max. string length is 39 characters!\n");
    con("Block name is %s,Repeat is %d.\n", b->name.c_str(), n);
  }
  branch(dmsg.value.c_str(), 0);
  enable_close(en);
}

void gen_i_to_str(ust_block* b) {
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const char* out = val(b, 1);
  ust_fld& in = fld(b, 3);
  ust_fld& dmsg = fld(b, 4);
  ust_fld& rpt = fld(b, 5);
  int n = instances(rpt, 1);
  auto refuse = [&](int code) {
    con("ERROR!! Max. string length is %d characters!\n", max_message);
    con("Block name is %s\n", b->name.c_str());
    coder_exit(code);
  };
  if (literal_length(dmsg.value) > max_message) refuse(2);
  if (in.linked()) {
    f_code->print("if ((%s <= 0)||(%s > %d))\n", in.value.c_str(), in.value.c_str(), n);
    f_code->print("   strncpy(%s,%s,%d);\n", out, dmsg.value.c_str(), max_message);
    for (int i = 1; i <= n; ++i) {
      f_code->print("else if (%s == %d)\n", in.value.c_str(), i);
      f_code->print("   strncpy(%s,%s,%d);\n", out, sub_val(rpt, i - 1), max_message);
    }
  } else {
    double v = rc_value(in.value);
    // Compared as a real so that a huge constant cannot overflow the index.
    if (!(v >= 1 && v < n + 1.0)) {
      f_code->print("   strncpy(%s,%s,%d);\n", out, dmsg.value.c_str(), max_message);
    } else {
      ust_fld& msg = sub_fld(rpt, static_cast<int>(v) - 1);
      if (literal_length(msg.value) > max_message) refuse(255);
      f_code->print("strncpy(%s,%s,%d);\n", out, msg.value.c_str(), max_message);
    }
  }
  enable_close(en);
}

void add_bitpack_blocks(fb_table& t) {
  t["B32_TO_I"] = gen_b32_to_i;
  t["B16_TO_A"] = gen_b16_to_a;
  t["I_TO_32B"] = gen_i_to_32b;
  t["A_TO_16B"] = gen_a_to_16b;
  t["B_TO_STR"] = gen_b_to_str;
  t["I_TO_STR"] = gen_i_to_str;
}
