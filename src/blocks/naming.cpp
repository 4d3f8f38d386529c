// Naming, conversion, switch and compare blocks: a few lines of per-cycle
// code each, no state and no tables.
#include "blocks/naming.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "blocks/generators.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/util.h"
#include "core/value_checks.h"

namespace {

// Set before the first I_TO_NAN password prompt of the run.
bool i_to_nan_asked = false;

// Both helpers index with at(), so a repeat group that is too short throws std::out_of_range.
const char* sub_val(ust_fld& group, int index) { return group.sub.at(static_cast<size_t>(index)).value.c_str(); }
ust_fld& sub_fld(ust_fld& group, int index) { return group.sub.at(static_cast<size_t>(index)); }

// out = in, for the plain value types.
void name_block(ust_block* b) { f_code->print("%s = %s;\n", val(b, 1), val(b, 2)); }

// out = in for a time value: both parts, from a linked time or a constant.
void time_copy(const char* out, const ust_fld& in) {
  // A linked time is copied part by part. A constant is split by time_parts now and written as two
  // literal numbers.
  if (in.linked()) {
    f_code->print("   %s.sec = %s.sec;\n", out, in.value.c_str());
    f_code->print("   %s.Usec = %s.Usec;\n", out, in.value.c_str());
  } else {
    long sec = 0, usec = 0;
    time_parts(in.value, sec, usec);
    f_code->print("   %s.sec = %ld;\n", out, sec);
    f_code->print("   %s.Usec = %ld;\n", out, usec);
  }
}

// One switch leg of a time value: the whole value between braces.
void time_assign(const char* out, const ust_fld& in) {
  // The braces keep both part assignments under a single if or else of the switch.
  f_code->print("   {\n");
  time_copy(out, in);
  f_code->print("   }\n");
}

// plain_if tests CTRL by C truth, test_true only by equality with TRUE. string_copy uses strcpy,
// and time copies both parts.
enum class sw_kind { plain_if, test_true, string_copy, time };

// The switch family: resolved now when CTRL is a constant.
void switch_block(ust_block* b, sw_kind kind) {
  // Slots: 1 output, 2 CTRL, 3 the input used when CTRL is off, 4 the input used when it is on.
  const char* out = val(b, 1);
  ust_fld& ctrl = fld(b, 2);
  ust_fld& nc = fld(b, 3);
  ust_fld& no = fld(b, 4);
  auto assign = [&](ust_fld& in) {
    switch (kind) {
      case sw_kind::time:
        time_assign(out, in);
        break;
      case sw_kind::string_copy:
        f_code->print("   strcpy(%s,%s);\n", out, in.value.c_str());
        break;
      default:
        // Only plain value types are checked. With a linked CTRL both sides are checked; with a
        // constant CTRL only the chosen one is.
        require_input(b, in);  // the side the switch writes
        f_code->print("   %s = %s;\n", out, in.value.c_str());
        break;
    }
  };
  if (ctrl.linked()) {
    if (kind == sw_kind::plain_if)
      f_code->print("if (%s)\n", ctrl.value.c_str());
    else
      f_code->print("if (%s == TRUE)\n", ctrl.value.c_str());
    assign(no);
    f_code->print("else\n");
    assign(nc);
  } else {
    // A constant CTRL emits no test at all: CTRL TRUE leaves only out = slot 4, and any other text
    // leaves only out = slot 3.
    assign(is_true_text(ctrl.value) ? no : nc);
  }
}

// A_SW_REV, B_SW_REV: IN to one output, DFLT to the other.
void reverse_switch(ust_block* b) {
  // Slots: 1 CTRL, 2 DFLT, 3 IN, 4 first output, 5 second output. CTRL on sends IN to slot 5 and
  // DFLT to slot 4; off swaps them. A constant CTRL emits only the chosen pair.
  ust_fld& ctrl = fld(b, 1);
  const char* dflt = val(b, 2);
  const char* in = val(b, 3);
  const char* nc = val(b, 4);
  const char* no = val(b, 5);
  if (ctrl.linked()) {
    f_code->print("if (%s)\n", ctrl.value.c_str());
    f_code->print("{\n");
    f_code->print("   %s = %s;\n", nc, dflt);
    f_code->print("   %s = %s;\n", no, in);
    f_code->print("}\n");
    f_code->print("else\n");
    f_code->print("{\n");
    f_code->print("   %s = %s;\n", nc, in);
    f_code->print("   %s = %s;\n", no, dflt);
    f_code->print("}\n");
  } else if (is_true_text(ctrl.value)) {
    f_code->print("   %s = %s;\n", nc, dflt);
    f_code->print("   %s = %s;\n", no, in);
  } else {
    f_code->print("   %s = %s;\n", nc, in);
    f_code->print("   %s = %s;\n", no, dflt);
  }
}

// The conversions with a repeat group at slot 2: each instance's lines
// come from line(out, in).
template <typename F>
void convert_each(ust_block* b, int out_at, int in_at, F line) {
  // Slot 2 holds pairs. out_at and in_at (0 or 1) say which member of pair i is written and which
  // is read: A_TO_INT and I_TO_AN keep the output first, the others keep the input first.
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& rpt = fld(b, 2);
  for (int i = 0, n = instances(rpt, 2); i < n; ++i) line(sub_val(rpt, 2 * i + out_at), sub_val(rpt, 2 * i + in_at));
  enable_close(en);
}

}  // namespace

void gen_a_name(ust_block* b) { name_block(b); }
void gen_b_name(ust_block* b) { name_block(b); }
void gen_i_name(ust_block* b) { name_block(b); }
void gen_s_name(ust_block* b) { f_code->print("strcpy(%s,%s);\n", val(b, 1), val(b, 2)); }

void gen_t_name(ust_block* b) {
  const char* out = val(b, 1);
  ust_fld& in = fld(b, 2);
  time_copy(out, in);
}

void gen_a_to_int(ust_block* b) {
  convert_each(b, 0, 1, [](const char* out, const char* in) {
    // Saturates: values at or beyond the REAL form of MININT or MAXINT give that limit, and all
    // others go through REAL_TRUNC.
    f_code->print("if(REAL_LEQ(%s,REAL_FLOAT((int)MININT)))\n", in);
    f_code->print("   %s = MININT;\n", out);
    f_code->print("else if(REAL_GEQ(%s,REAL_FLOAT((int)MAXINT)))\n", in);
    f_code->print("   %s = MAXINT;\n", out);
    f_code->print("else %s = REAL_TRUNC(%s);\n", out, in);
  });
}

void gen_b_to_int(ust_block* b) {
  convert_each(b, 1, 0, [](const char* out, const char* in) { f_code->print("%s = (int) %s;\n", out, in); });
}

void gen_i_to_an(ust_block* b) {
  convert_each(b, 0, 1, [](const char* out, const char* in) { f_code->print("%s = REAL_FLOAT(%s);\n", out, in); });
}

void gen_f_to_c(ust_block* b) {
  convert_each(b, 1, 0, [](const char* out, const char* in) {
    // out = 5/9 * (in - 32), so 212 gives 100. rclookup supplies the text of each real constant.
    f_code->print("%s = REAL_MUL(%s,\n", out, rclookup(5.0 / 9.0).c_str());
    f_code->print("     REAL_SUB(%s,%s));\n", in, rclookup(32.0).c_str());
  });
}

void gen_c_to_f(ust_block* b) {
  convert_each(b, 1, 0, [](const char* out, const char* in) {
    // out = 32 + 1.8 * in, so 100 gives 212.
    f_code->print("%s = REAL_ADD(%s,\n", out, rclookup(32.0).c_str());
    f_code->print("     REAL_MUL(%s,%s));\n", in, rclookup(1.8).c_str());
  });
}

namespace {

// The address as C reads it: a constant above INT_MAX would be a long long
// on the 32-bit target (C99), and the %d of the text would read the wrong
// words of it; it is written as C's unsigned int.
std::string ip_address_text(const ust_fld& f) {
  // Only an unlinked, non-empty, all-digit text can be a plain decimal constant; anything else is
  // returned unchanged. A value above INT32_MAX gets the U suffix: 4294967295 becomes 4294967295U,
  // while 100 stays 100.
  const std::string& v = f.value;
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if (f.linked() || v.empty() || !std::all_of(v.begin(), v.end(), digit)) return v;
  return std::strtoull(v.c_str(), nullptr, 10) > INT32_MAX ? v + "U" : v;
}

}  // namespace

void gen_ip_address(ust_block* b) {
  require_input(b, fld(b, 6));
  const std::string text = ip_address_text(fld(b, 6));
  const char* ip = text.c_str();
  // The doubled percent signs come out as single ones, so the generated call gets its own %d
  // format.
  f_code->print(
      "  VURE_sprintf(%s, \"%%d.%%d.%%d.%%d\",((%s >> 24) & 0xff),((%s >> 16) & 0xff),((%s>> 8) & 0xff),((%s >> 0) "
      "& 0xff));\n",
      val(b, 1), ip, ip, ip, ip);
  f_code->print("  %s = ((%s >> 24) & 0xff);\n", val(b, 2), ip);
  f_code->print("  %s = ((%s >> 16) & 0xff);\n", val(b, 3), ip);
  f_code->print("  %s = ((%s >> 8) & 0xff);\n", val(b, 4), ip);
  f_code->print("  %s = ((%s) & 0xff);\n", val(b, 5), ip);
}

void gen_i_to_nan(ust_block* b) {
  // The password is asked at most once per run, at the first I_TO_NAN block, until
  // reset_i_to_nan_prompt clears the flag.
  if (!i_to_nan_asked) {
    i_to_nan_asked = true;
    ask_block_password(b->type(), b->name, block_password("I_TO_NAN"));
  }
  ust_fld& en = fld(b, 1);
  // A linked enable wraps the code in an if that is closed at the end; a constant TRUE emits the
  // code unguarded.
  if (en.linked())
    f_code->print("if (%s == TRUE)  {\n", en.value.c_str());
  else if (!is_true_text(en.value))
    return;  // switched off for good; no EQEL error for this type
  // The bit pattern is read through a pointer, so a constant input first
  // goes into a scratch integer that has an address.
  std::string nc = val(b, 4), no = val(b, 5);
  // The two constants go to different scratch integers, ti1 for slot 5 and ti2 for slot 4, so both
  // inputs can be constant at once.
  if (!fld(b, 5).linked()) {
    f_code->print("ti1 = %s;\n", no.c_str());
    no = "ti1";
  }
  if (!fld(b, 4).linked()) {
    f_code->print("ti2 = %s;\n", nc.c_str());
    nc = "ti2";
  }
  // Slot 2 chooses: TRUE reads slot 5's bits as a REAL into slot 3, otherwise slot 4's bits are
  // read.
  f_code->print("if (%s == TRUE)\n", val(b, 2));
  f_code->print("   %s = *(REAL *)&%s;\n", val(b, 3), no.c_str());
  f_code->print("else\n");
  f_code->print("   %s = *(REAL *)&%s;\n", val(b, 3), nc.c_str());
  if (en.linked()) f_code->print("}\n");
}

void gen_a_sw(ust_block* b) { switch_block(b, sw_kind::plain_if); }
void gen_b_sw(ust_block* b) { switch_block(b, sw_kind::plain_if); }
void gen_i_sw(ust_block* b) { switch_block(b, sw_kind::test_true); }
void gen_s_sw(ust_block* b) { switch_block(b, sw_kind::string_copy); }
void gen_t_sw(ust_block* b) { switch_block(b, sw_kind::time); }
void gen_a_sw_rev(ust_block* b) { reverse_switch(b); }
void gen_b_sw_rev(ust_block* b) { reverse_switch(b); }

void gen_i_compare(ust_block* b) {
  // Slots: 1 equal, 2 less, 3 greater, 4 and 5 the inputs. Exactly one of the three flags is TRUE
  // each cycle.
  const char* eq = val(b, 1);
  const char* lt = val(b, 2);
  const char* gt = val(b, 3);
  const char* in1 = val(b, 4);
  const char* in2 = val(b, 5);
  auto outcome = [&](const char* g, const char* l, const char* e) {
    f_code->print("   {\n");
    f_code->print("   %s = %s;\n", gt, g);
    f_code->print("   %s = %s;\n", lt, l);
    f_code->print("   %s = %s;\n", eq, e);
    f_code->print("   }\n");
  };
  f_code->print("if (%s > %s)\n", in1, in2);
  outcome("TRUE", "FALSE", "FALSE");
  f_code->print("else if (%s < %s)\n", in1, in2);
  outcome("FALSE", "TRUE", "FALSE");
  f_code->print("else\n");
  outcome("FALSE", "FALSE", "TRUE");
}

void gen_s_compare(ust_block* b) {
  // Slot 1 is TRUE only when the two strings match exactly.
  f_code->print("if (strcmp(%s,%s) == 0)\n", val(b, 2), val(b, 3));
  f_code->print("   %s = TRUE;\n", val(b, 1));
  f_code->print("else\n");
  f_code->print("   %s = FALSE;\n", val(b, 1));
}

// Slots: 1 output, 2 equal flag, 3 IN1, 4 IN2, 5 hysteresis. The output holds its value between
// two thresholds. With a hysteresis h of 0 or more, it goes TRUE at IN1 >= IN2 + h and FALSE below
// IN2. With h below 0, it goes TRUE at IN1 >= IN2 and FALSE below IN2 + h. Example: with IN2 10, h
// 2 sets at 12 and clears below 10, while h -2 sets at 10 and clears below 8.
void gen_a_compare(ust_block* b) {
  const char* out = val(b, 1);
  const char* equal = val(b, 2);
  const char* in1 = val(b, 3);
  ust_fld& in2 = fld(b, 4);
  ust_fld& hyster = fld(b, 5);
  const char* i2 = in2.value.c_str();
  const char* h = hyster.value.c_str();
  auto set = [&](const char* v) {
    f_code->print("      {\n");
    f_code->print("      %s = %s;\n", out, v);
    f_code->print("      }\n");
  };
  // A linked hysteresis emits both variants and chooses between them by its sign at run time.
  if (hyster.linked()) {
    f_code->print("if (REAL_GEQ(%s,%s))\n", h, rclookup(0.0).c_str());
    f_code->print("   {\n");
    f_code->print("   if (REAL_GEQ(%s,\n", in1);
    f_code->print("       REAL_ADD(%s,%s)))\n", i2, h);
    set("TRUE");
    f_code->print("   else if (REAL_LES(%s,%s))\n", in1, i2);
    set("FALSE");
    f_code->print("   }\n");
    f_code->print("else\n");
    f_code->print("   {\n");
    f_code->print("   if (REAL_GEQ(%s,%s))\n", in1, i2);
    set("TRUE");
    f_code->print("   else if (REAL_LES(%s,\n", in1);
    f_code->print("            REAL_ADD(%s,%s)))\n", i2, h);
    set("FALSE");
    f_code->print("   }\n");
  } else {
    // A constant hysteresis picks the variant now. When IN2 is also constant, the threshold IN2 +
    // h is folded into one real constant.
    double hv = rc_value(hyster.value);
    if (hv >= 0) {
      if (!in2.linked())
        f_code->print("   if (REAL_GEQ(%s,%s))\n", in1, rclookup(hv + rc_value(in2.value)).c_str());
      else if (hv == 0)
        f_code->print("   if (REAL_GEQ(%s,%s))\n", in1, i2);
      else {
        f_code->print("   if (REAL_GEQ(%s,\n", in1);
        f_code->print("       REAL_ADD(%s,%s)))\n", i2, h);
      }
      set("TRUE");
      f_code->print("   else if (REAL_LES(%s,%s))\n", in1, i2);
      set("FALSE");
    } else {
      f_code->print("   if (REAL_GEQ(%s,%s))\n", in1, i2);
      set("TRUE");
      if (!in2.linked()) {
        f_code->print("   else if (REAL_LES(%s,%s))\n", in1, rclookup(hv + rc_value(in2.value)).c_str());
      } else {
        f_code->print("   else if (REAL_LES(%s,\n", in1);
        f_code->print("            REAL_ADD(%s,%s)))\n", i2, h);
      }
      set("FALSE");
    }
  }
  // The equal flag ignores hysteresis and is rewritten every cycle.
  f_code->print("if (REAL_EQU(%s,%s) == TRUE)\n", in1, i2);
  f_code->print("   %s = TRUE;\n", equal);
  f_code->print("else\n");
  f_code->print("   %s = FALSE;\n", equal);
}

void gen_a_monitor(ust_block* b) {
  // Slots: 1 monitored value, 2 enable, 3 to 5 high limit, flag and peak, 6 to 8 the low ones, 9
  // reset. Reset sets both peaks to the current value and clears the flags. Otherwise the peaks
  // only widen, and a flag once TRUE stays TRUE until reset. With high limit 50, values 40, 55, 30
  // leave the high peak at 55 and the high flag TRUE.
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const char* mon = val(b, 1);
  const char* hi_lim = val(b, 3);
  const char* hi_exceed = val(b, 4);
  const char* hi_actual = val(b, 5);
  const char* lo_lim = val(b, 6);
  const char* lo_exceed = val(b, 7);
  const char* lo_actual = val(b, 8);
  f_code->print("if (%s)\n", val(b, 9));
  f_code->print("   {\n");
  f_code->print("   %s = FALSE;\n", hi_exceed);
  f_code->print("   %s = FALSE;\n", lo_exceed);
  f_code->print("   %s = %s;\n", hi_actual, mon);
  f_code->print("   %s = %s;\n", lo_actual, mon);
  f_code->print("   }\n");
  f_code->print("else\n");
  f_code->print("   {\n");
  f_code->print("   if(REAL_GTR(%s, %s))\n", mon, hi_actual);
  f_code->print("      %s = %s;\n", hi_actual, mon);
  f_code->print("   if(REAL_GEQ(%s, %s))\n", hi_actual, hi_lim);
  f_code->print("      %s = TRUE;\n", hi_exceed);
  f_code->print("   if(REAL_LES(%s, %s))\n", mon, lo_actual);
  f_code->print("      %s = %s;\n", lo_actual, mon);
  f_code->print("   if(REAL_LEQ(%s, %s))\n", lo_actual, lo_lim);
  f_code->print("      %s = TRUE;\n", lo_exceed);
  f_code->print("   }\n");
  enable_close(en);
}

void gen_a_deadband(ust_block* b) {
  // Output = REF clamped into IN - HALF .. IN + HALF. tr1 is the smaller of IN + HALF and REF,
  // then the larger of that and IN - HALF. With IN 10 and HALF 2, REF 15 gives 12, REF 11 gives
  // 11, and REF 5 gives 8.
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const char* in = val(b, 3);
  const char* ref = val(b, 4);
  const char* half = val(b, 5);
  f_code->print("tr1 = REAL_ADD(%s,%s);\n", in, half);
  f_code->print("if (REAL_LES(%s,tr1))\n", ref);
  f_code->print("  tr1 = %s;\n", ref);
  f_code->print("tr2 = REAL_SUB(%s,%s);\n", in, half);
  f_code->print("if (REAL_GTR(tr2,tr1))\n");
  f_code->print("  tr1 = tr2;\n");
  f_code->print("%s = tr1;\n", val(b, 1));
  enable_close(en);
}

void gen_b_function(ust_block* b) {
  // Slot 3 holds (input, local name) pairs and slot 4 the pieces of the boolean expression. The
  // generated code declares one VLBOOLEAN local per name inside its own braces, copies the inputs
  // into them, and assigns the joined pieces to slot 1.
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  ust_fld& inputs = fld(b, 3);
  ust_fld& pieces = fld(b, 4);
  int n = instances(inputs, 2);
  // Adds one word per local to the rg_stack_words entry for block_rg(b).
  rg_stack_words[block_rg(b)] += n;
  // Names and function text become lower case C over blanks where the
  // quotes were; the model keeps the rewritten texts.
  auto rewrite = [](ust_fld& f) {
    // Changes the model in place, so any later reader of these fields sees the rewritten text.
    for (char& c : f.value) c = c == '"' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  for (int i = 0; i < n; ++i) rewrite(sub_fld(inputs, 2 * i + 1));
  for (auto& f : pieces.sub) rewrite(f);

  f_code->print("   {\n");
  f_code->print("   VLBOOLEAN ");
  for (int i = 0; i < n; ++i) f_code->print(i + 1 < n ? "%s," : "%s;\n", sub_val(inputs, 2 * i + 1));
  for (int i = 0; i < n; ++i) f_code->print("  %s = %s;\n", sub_val(inputs, 2 * i + 1), sub_val(inputs, 2 * i));
  f_code->print("   %s = ", val(b, 1));
  for (int i = 0, m = pieces.nsub(); i < m; ++i)
    f_code->print(i == 0 ? "%s" : "\n            %s", sub_val(pieces, i));
  f_code->print(";\n");
  f_code->print("   }\n");
  enable_close(en);
}

// Lets a new run in the same process ask for the I_TO_NAN password again.
void reset_i_to_nan_prompt() { i_to_nan_asked = false; }

void add_naming_blocks(fb_table& t) {
  t["A_NAME"] = gen_a_name;
  t["B_NAME"] = gen_b_name;
  t["I_NAME"] = gen_i_name;
  t["S_NAME"] = gen_s_name;
  t["T_NAME"] = gen_t_name;
  t["A_TO_INT"] = gen_a_to_int;
  t["B_TO_INT"] = gen_b_to_int;
  t["I_TO_AN"] = gen_i_to_an;
  t["F_TO_C"] = gen_f_to_c;
  t["C_TO_F"] = gen_c_to_f;
  t["IP_ADDRESS"] = gen_ip_address;
  t["I_TO_NAN"] = gen_i_to_nan;
  t["A_SW"] = gen_a_sw;
  t["B_SW"] = gen_b_sw;
  t["I_SW"] = gen_i_sw;
  t["S_SW"] = gen_s_sw;
  t["T_SW"] = gen_t_sw;
  t["A_SW_REV"] = gen_a_sw_rev;
  t["B_SW_REV"] = gen_b_sw_rev;
  t["I_COMPARE"] = gen_i_compare;
  t["S_COMPARE"] = gen_s_compare;
  t["A_COMPARE"] = gen_a_compare;
  t["A_MONITOR"] = gen_a_monitor;
  t["A_DEADBAND"] = gen_a_deadband;
  t["B_FUNCTION"] = gen_b_function;
}
