// The remote I/O channel blocks: RTD and thermocouple inputs, analog input
// and 4-20 mA output, binary input and output. The node moves each
// channel's raw word; the channel turns it into engineering units, fails
// it when its node is lost, and keeps its latches.
#include <initializer_list>
#include <string>

#include "can/can_network_blocks.h"
#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/value_checks.h"
#include "remote_io/channels.h"
#include "remote_io/remote_io.h"

namespace {

// A field the block lacks yields an empty string, which the callers print into the code as it is.
const char* v(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f ? f->value.c_str() : "";
}
bool connected(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && f->linked();
}
double num(ust_block* b, const char* field) { return rc_value(v(b, field)); }
const char* rc(double x) { return rclookup(x).c_str(); }
// A text setting without its enclosing quotes.
std::string text(ust_block* b, const char* field) {
  std::string t = v(b, field);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}
// True only for an unconnected input whose constant text reads as true; a linked input never
// counts, whatever feeds it.
bool constant_true(ust_block* b, const char* field) { return !connected(b, field) && is_true_text(v(b, field)); }

// Both address helpers share sim_status_reg_count, so each call takes the next 16-byte slot of one
// sequence. With the count at 2, a read register is 0xE0000020 and the following write register is
// 0xE8000030.
unsigned long read_register(ust_block* b) {
  const unsigned long a = 0xE0000000UL + 16UL * static_cast<unsigned long>(sim_status_reg_count++);
  channel_sim_addr(b) = static_cast<int>(a);
  return a;
}
unsigned long write_register(ust_block* b) {
  const unsigned long a = 0xE8000000UL + 16UL * static_cast<unsigned long>(sim_status_reg_count++);
  channel_sim_addr(b) = static_cast<int>(a);
  return a;
}
void sim_read(ust_block* b, const char* field) {
  // Each call takes a fresh register, so the order of the sim_read calls fixes which address each
  // field is read from.
  f_code->print("   %s = VURE_vmeRdUint16(0x%8lX);\n", v(b, field), read_register(b));
}

bool two_networks(ust_block* channel) { return net_count(channel) >= 2; }

// The node lost: its network (both networks) in alarm, or not active.
void node_lost_test(ust_block* channel, ust_block* node) {
  if (two_networks(channel))
    f_code->print("if (((%s == TRUE) && (%s == TRUE)) || (%s == FALSE))\n", v(node, "COMM_ALM_1"),
                  v(node, "COMM_ALM_2"), v(node, "ACTIVE"));
  else
    f_code->print("if ((%s == TRUE) || (%s == FALSE))\n", v(node, "COMM_ALM_1"), v(node, "ACTIVE"));
}

// FAULT is only raised here. Its low value comes from the raw fault bit written earlier in the
// same cycle.
void node_fault_line(ust_block* b, ust_block* node) {
  f_code->print("if (%s == TRUE)\n", v(node, "NODE_FLT"));
  f_code->print("   %s = TRUE;\n", v(b, "FAULT"));
}

// The fail-to value is printed with %f, six decimals, e.g. 1022.000000 for 550 degrees converted
// to Fahrenheit.
void fail_section(ust_block* b, ust_block* node, const char* out, float fail_to) {
  node_lost_test(b, node);
  f_code->print("{\n");
  f_code->print("   %s = TRUE;\n", v(b, "FAULT"));
  f_code->print("   %s = %f;   //fail to value\n", out, static_cast<double>(fail_to));
  f_code->print("}\n");
}

// A connected input always counts. A constant counts only when it differs from the value that
// changes nothing: 0 for an offset, 1 for a gain.
bool offset_used(ust_block* b) { return connected(b, "OFFSET") || num(b, "OFFSET") != 0.0; }
bool gain_used(ust_block* b) { return connected(b, "GAIN") || num(b, "GAIN") != 1.0; }

// The result is out = OFFSET + GAIN x out, dropping whichever term has no effect, and nothing is
// written when neither is used. indented only adds three spaces to the first line.
void offset_and_gain(ust_block* b, const char* out, bool indented) {
  out_file& f = *f_code;
  const bool off = offset_used(b), gain = gain_used(b);
  if (!off && !gain) return;
  if (indented)
    f.print("   %s = \n", out);
  else
    f.print("%s = \n", out);
  if (off && gain) {
    f.print("          REAL_ADD(%s,\n", v(b, "OFFSET"));
    f.print("          REAL_MUL(%s,%s));\n\n", v(b, "GAIN"), out);
  } else if (off) {
    f.print("          REAL_ADD(%s,%s);\n\n", v(b, "OFFSET"), out);
  } else {
    f.print("          REAL_MUL(%s,%s);\n\n", v(b, "GAIN"), out);
  }
}

// The three layouts of the latch section.
enum class latch_style { rtd, tc, ai };

// False only when RST and OVRD are both unconnected constants that read true. Then neither the
// latch code nor the set-point checks are written.
bool latches_written(ust_block* b) {
  return connected(b, "RST") || connected(b, "OVRD") || !constant_true(b, "RST") || !constant_true(b, "OVRD");
}

// The delay counter grows by step, the block period in ms, on each cycle the value stays past its
// set point. Example with step 50 and LATCH_DLY 200: the counter reads 0, 50, 100, 150 and 200 on
// five straight cycles, and the latch is set on the fifth. The three styles differ only in braces
// and indentation.
void delay_branch(ust_block* b, latch_style s, const char* dly, const char* latch, const char* step) {
  out_file& f = *f_code;
  if (s == latch_style::tc) {
    f.print("   {\n");
    f.print("      if (REAL_GEQ(%s,%s))\n", v(b, dly), v(b, "LATCH_DLY"));
    f.print("         %s = TRUE;\n", v(b, latch));
    f.print("      else\n");
    f.print("         %s = REAL_ADD(%s,%s);\n", v(b, dly), v(b, dly), step);
    f.print("   }\n");
    return;
  }
  if (s == latch_style::ai) f.print("{\n");
  f.print("   if (REAL_GEQ(%s,%s))\n", v(b, dly), v(b, "LATCH_DLY"));
  f.print("      %s = TRUE;\n", v(b, latch));
  f.print("   else\n");
  f.print("      %s = REAL_ADD(%s,%s);\n", v(b, dly), v(b, dly), step);
  if (s == latch_style::ai) f.print("}\n");
}

// Written only when RST is linked or a true constant. On any cycle the value is back inside its
// set point, the counter returns to 0, so the delay must run unbroken. A true-constant RST clears
// the latch on that cycle; a linked RST clears it only while RST holds. low changes only the tc
// indentation.
void reset_clause(ust_block* b, latch_style s, const char* dly, const char* latch, bool low) {
  if (!connected(b, "RST") && !constant_true(b, "RST")) return;
  out_file& f = *f_code;
  if (s == latch_style::tc) {
    f.print("   else\n");
    f.print("   {\n");
    f.print("      %s = %s;\n", v(b, dly), rc(0.0));
    if (connected(b, "RST")) {
      if (low)
        f.print("      if(%s)\n", v(b, "RST"));
      else
        f.print("   if(%s)\n", v(b, "RST"));
    }
    if (low)
      f.print("         %s = FALSE;\n", v(b, latch));
    else
      f.print("      %s = FALSE;\n", v(b, latch));
    f.print("   }\n");
    return;
  }
  f.print("else\n");
  f.print("   {\n");
  f.print("   %s = %s;\n", v(b, dly), rc(0.0));
  if (connected(b, "RST")) f.print("   if(%s)\n", v(b, "RST"));
  f.print("      %s = FALSE;\n", v(b, latch));
  f.print("   }\n");
}

void latch_section(ust_block* b, const char* out, latch_style s) {
  out_file& f = *f_code;
  // The delay branches are used when LATCH_DLY is linked or non-zero.
  const bool delay = connected(b, "LATCH_DLY") || num(b, "LATCH_DLY") != 0.0;
  const std::string step = rclookup(block_dt(b) * 1000.0);
  const bool tc = s == latch_style::tc;
  if (tc) {
    f.print("   /* CHECK THE HIGH LATCH */\n");
    f.print("   if (REAL_GEQ(%s, %s))\n", out, v(b, "HI_SP"));
  } else {
    f.print("/* CHECK THE HIGH LATCH */\n");
    f.print("if (REAL_GEQ(%s, %s))\n", out, v(b, "HI_SP"));
  }
  if (delay)
    delay_branch(b, s, "HI_DLY", "HI_LATCH", step.c_str());
  else
    f.print("    %s = TRUE;\n", v(b, "HI_LATCH"));
  reset_clause(b, s, "HI_DLY", "HI_LATCH", false);

  f.print(tc ? "   /* CHECK THE LOW LATCH */\n" : "/* CHECK THE LOW LATCH */\n");
  // A linked OVRD gates the low test at run time. A constant OVRD other than true leaves the test
  // always on, and a true constant drops the low latch code entirely.
  if (connected(b, "OVRD")) {
    if (tc) {
      f.print("   if (!%s &&\n", v(b, "OVRD"));
      f.print("      REAL_LES(%s, %s))\n", out, v(b, "LO_SP"));
    } else {
      f.print("if (!%s &&\n", v(b, "OVRD"));
      f.print("    REAL_LES(%s, %s))\n", out, v(b, "LO_SP"));
    }
  } else if (!constant_true(b, "OVRD")) {
    if (tc)
      f.print("   if (REAL_LES(%s, %s))\n", out, v(b, "LO_SP"));
    else
      f.print("if (REAL_LES(%s, %s))\n", out, v(b, "LO_SP"));
  } else {
    return;  // the low latch is overridden for good
  }
  if (delay)
    delay_branch(b, s, "LO_DLY", "LO_LATCH", step.c_str());
  else
    f.print("      %s = TRUE;\n", v(b, "LO_LATCH"));
  reset_clause(b, s, "LO_DLY", "LO_LATCH", true);
}

// The inputs a channel's code reads whatever their values: an empty one
// ends the run.
void require_inputs(ust_block* b, std::initializer_list<const char*> fields) {
  // Fields the block does not have are skipped.
  for (const char* name : fields)
    if (ust_fld* f = find_block_field(b, name)) require_input(b, *f);
}

// The set points the latch section compares: the high one whenever the
// latches are written, the low one unless the low latch is overridden for
// good.
void require_set_points(ust_block* b) {
  // These are the same tests latch_section uses, so a set point is demanded exactly when the latch
  // code reads it.
  if (!latches_written(b)) return;
  require_inputs(b, {"HI_SP"});
  if (!constant_true(b, "OVRD")) require_inputs(b, {"LO_SP"});
}

// LATCH_OR is the OR of both latches and FAULT, recomputed each cycle.
void latch_or_section(ust_block* b, bool indented) {
  out_file& f = *f_code;
  if (indented) {
    f.print("\n   /* Check the Latch Or Output */\n");
    f.print("   if (%s || %s || %s)\n", v(b, "HI_LATCH"), v(b, "LO_LATCH"), v(b, "FAULT"));
    f.print("      %s = TRUE;\n", v(b, "LATCH_OR"));
    f.print("   else\n");
    f.print("      %s = FALSE;\n", v(b, "LATCH_OR"));
  } else {
    f.print("\n/* Check the Latch Or Output */\n");
    f.print("if (%s || %s || %s)\n", v(b, "HI_LATCH"), v(b, "LO_LATCH"), v(b, "FAULT"));
    f.print("      %s = TRUE;\n", v(b, "LATCH_OR"));
    f.print("else\n");
    f.print("      %s = FALSE;\n", v(b, "LATCH_OR"));
  }
}

// The low 15 bits hold a signed value. Shifting left drops bit 15, and the cast to short followed
// by the right shift carries bit 14 as the sign. Example: RAW 0x7FF0 gives ts1 -16 with FAULT
// FALSE; RAW 0x8010 gives 16 with FAULT TRUE.
void raw_split(ust_block* b) {
  f_code->print("   tus1 = %s;\n", v(b, "RAW"));
  f_code->print("   ts1 = (short)(tus1<<1);\n");
  f_code->print("   ts1 = ts1>>1;\n");
  f_code->print("   %s = (%s & 0x8000) ? TRUE : FALSE;\n", v(b, "FAULT"), v(b, "RAW"));
}

// Only these exact spellings match: "DegF" is not Fahrenheit and "Ohms" is not ohms.
bool fahrenheit(const std::string& units) { return units == "F" || units == "f"; }
bool ohms(const std::string& units) { return units == "ohms" || units == "OHMS"; }

float to_fahrenheit(float c) { return c * 1.8f + 32.0f; }

// Fail-to values of an RTD: rows 100-ohm American, European, 200-ohm
// American, European; columns temperature, ohms.
const float rtd_fail_to[4][2] = {{850.0f, 396.3f}, {850.0f, 390.48f}, {550.0f, 602.81f}, {550.0f, 594.98f}};

// Thermocouple rows by type index (K 0, J 1, T 2, B 3, E 4, N 5, R 6, S 7):
// degrees low, high, millivolts low, high.
const float tc_fail_to[8][2][2] = {
    {{-270.0f, 1372.0f}, {-6.458f, 54.886f}}, {{-210.0f, 1200.0f}, {-8.095f, 69.553f}},
    {{-270.0f, 400.0f}, {-6.258f, 20.872f}},  {{100.0f, 1820.0f}, {0.033f, 13.82f}},
    {{-270.0f, 1000.0f}, {-9.835f, 76.373f}}, {{-270.0f, 1300.0f}, {-4.345f, 47.513f}},
    {{-50.0f, 1768.0f}, {-0.226f, 21.101f}},  {{-50.0f, 1768.0f}, {-0.236f, 18.693f}}};

}  // namespace

// Case does not matter, but only a one-character type is looked up. An empty, longer or unknown
// type gets index 0, the K row.
int tc_index(const std::string& type) {
  static const char* const letters = "KJTBENRS";
  if (type.size() == 1)
    for (int i = 0; i < 8; ++i)
      if (std::toupper(static_cast<unsigned char>(type[0])) == letters[i]) return i;
  return 0;
}

void gen_remote_channel_rtd(ust_block* b) {
  ust_block* node = link_remote_channel(b, "JV_RTD_8C");
  require_set_points(b);
  out_file& f = *f_code;
  const char* out = v(b, "JV_RTD");
  const std::string units = text(b, "UNITS");
  const bool hundred = text(b, "OHM_VAL") == "100";
  const std::string curve = text(b, "CURVE");
  iomaster_guard_open(f, b);
  if (simulate_mode) {
    f.print("   // JV_RTD\n");
    sim_read(b, "RAW");
    sim_read(b, "FAULT");
  }
  raw_split(b);
  // Temperature is ts1 / 16 degrees, so 400 gives 25.0, or 77.0 in Fahrenheit. Resistance is ts1 /
  // 32 for a 100-ohm element and ts1 / 16 otherwise.
  if (!ohms(units)) {
    f.print("   %s = REAL_DIV(REAL_FLOAT(ts1), %s);\n", out, rc(16.0));
    if (fahrenheit(units)) {
      f.print("   %s = REAL_ADD(%s,", out, rc(32.0));
      f.print("REAL_MUL(%s,%s));\n", out, rc(1.8));
    }
  } else {
    f.print("   %s = REAL_DIV(REAL_FLOAT(ts1), %s);\n", out, rc(hundred ? 32.0 : 16.0));
  }
  // Any OHM_VAL other than "100" takes the 200-ohm rows, and any curve but A or a takes the
  // European ones. Example: "200" with curve E gives row 3, so the fail-to value is 550 degrees
  // (1022 in Fahrenheit) or 594.98 ohms.
  const int row = (hundred ? 0 : 2) + (curve == "A" || curve == "a" ? 0 : 1);
  float fail_to = rtd_fail_to[row][ohms(units) ? 1 : 0];
  if (fahrenheit(units)) fail_to = to_fahrenheit(fail_to);
  // The fail-to value is written before offset and gain are applied, so a lost node's value is
  // scaled too.
  fail_section(b, node, out, fail_to);
  node_fault_line(b, node);
  offset_and_gain(b, out, false);

  // The filter coefficient is T / (T + 2 tau), with tau raised to at least 2T / 3.14; a linked
  // LAG_TAU gets the same treatment in the generated code. Example: T 0.1 and tau 1 give 0.1 /
  // 2.1, about 0.048.
  const bool lag = connected(b, "LAG_TAU") || num(b, "LAG_TAU") != 0.0;
  if (lag) {
    const double T = block_dt(b);
    if (connected(b, "LAG_TAU")) {
      f.print("tr1 = REAL_DIV(\n");
      f.print("      REAL_MUL(%s,%s),%s);\n", rc(2.0), rc(T), rc(3.14));
      f.print("if (REAL_GTR(%s,tr1))\n", v(b, "LAG_TAU"));
      f.print("   tr1 = %s;\n", v(b, "LAG_TAU"));
      f.print("tr1 = REAL_DIV(%s,\n", rc(T));
      f.print("      REAL_ADD(%s,\n", rc(T));
      f.print("      REAL_MUL(%s,tr1)));\n", rc(2.0));
    } else {
      const double floor = 2.0 * T / 3.14;
      const double tau = num(b, "LAG_TAU") > floor ? num(b, "LAG_TAU") : floor;
      f.print("tr1 = %s;\n", rc(T / (T + 2.0 * tau)));
    }
    // Each filter step computes X1 + c x (out + X0 - 2 X1), where X0 is the previous unfiltered
    // value, stored on the next line.
    f.print("tr1 = REAL_ADD(%s,\n", v(b, "X1"));
    f.print("      REAL_MUL(tr1,\n");
    f.print("      REAL_SUB(\n");
    f.print("      REAL_ADD(%s,%s),\n", out, v(b, "X0"));
    f.print("      REAL_MUL(%s,%s))));\n", rc(2.0), v(b, "X1"));
    f.print("%s = %s;\n", v(b, "X0"), out);
  }
  const bool latches = latches_written(b);
  if (latches) latch_section(b, out, latch_style::rtd);
  // out receives the filtered value only after the latch section, so the latches compare the
  // unfiltered value.
  if (lag) f.print("%s = %s = tr1;\n", out, v(b, "X1"));
  if (latches) latch_or_section(b, false);
  iomaster_guard_close(f);
}

void gen_remote_channel_tc(ust_block* b) {
  ust_block* node = link_remote_channel(b, "JV_TC_8C");
  require_set_points(b);
  out_file& f = *f_code;
  const char* out = v(b, "JV_TC");
  const std::string units = text(b, "UNITS");
  const std::string type = text(b, "TC_TYPE");
  const int index = tc_index(type);
  // An empty type reads as K, matching index 0 from tc_index.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(type.empty() ? 'K' : type[0])));
  iomaster_guard_open(f, b);
  if (simulate_mode) {
    f.print("   // JV_TC\n");
    sim_read(b, "RAW");
    sim_read(b, "CJ_RAW");
    sim_read(b, "FAULT");
    f.print("   %s = REAL_DIV(REAL_FLOAT(%s), %s);\n", v(b, "JV_CJ"), v(b, "CJ_RAW"), rc(128.0));
  }
  raw_split(b);
  // From here RAW holds the signed reading, without its fault bit.
  f.print("   %s = ts1;\n", v(b, "RAW"));
  const bool mv = units == "mV";
  if (mv) {
    // Millivolts are ts1 / 2^shift x 1000. Example for type K (shift 18): ts1 2621 gives about
    // 10.0 mV. Types longer than one character use 19, like T, R and S.
    const int shift = type.size() != 1 ? 19
                      : letter == 'B'                  ? 20
                      : letter == 'E' || letter == 'J' ? 17
                      : letter == 'K' || letter == 'N' ? 18
                                                       : 19;
    f.print("   %s = REAL_DIV(REAL_FLOAT(ts1), (1<<%d));\n", out, shift);
    f.print("   %s = REAL_MUL(%s,%s);\n", out, out, rc(1000.0));
  } else {
    // Degrees are ts1 / 16 for types E and T and ts1 / 8 otherwise, so 200 gives 25.0 for type K.
    const bool sixteenth = type.size() == 1 && (letter == 'E' || letter == 'T');
    f.print("   %s = REAL_DIV(REAL_FLOAT(ts1), %s);\n", out, rc(sixteenth ? 16.0 : 8.0));
    if (fahrenheit(units)) {
      f.print("   %s = REAL_ADD(%s,", out, rc(32.0));
      f.print("   REAL_MUL(%s,%s));\n", out, rc(1.8));
    }
  }
  // The node's FAIL_MODE picks the column: "HIGH" gives the top of the range and any other text
  // the bottom. Example: type J in degrees with HIGH fails to 1200, or 2192 in Fahrenheit.
  const bool high = text(node, "FAIL_MODE") == "HIGH";
  float fail_to = tc_fail_to[index][mv ? 1 : 0][high ? 1 : 0];
  if (fahrenheit(units)) fail_to = to_fahrenheit(fail_to);
  fail_section(b, node, out, fail_to);
  node_fault_line(b, node);
  offset_and_gain(b, out, true);
  if (latches_written(b)) {
    latch_section(b, out, latch_style::tc);
    latch_or_section(b, true);
  }
  iomaster_guard_close(f);
}

void gen_remote_channel_ai(ust_block* b) {
  ust_block* node = link_remote_channel(b, "JV_AIO_10C");
  // VAL_MIN and VAL_MAX are demanded whatever the latches do, since the scaling always reads them.
  require_inputs(b, {"VAL_MIN", "VAL_MAX"});
  require_set_points(b);
  out_file& f = *f_code;
  const char* out = v(b, "JV_AI");
  const bool current = text(b, "CONF") == "CURRENT";
  iomaster_guard_open(f, b);
  if (simulate_mode) {
    f.print("   // JV_AI\n");
    sim_read(b, "RAW");
    sim_read(b, "FAULT");
  }
  // Bits 0 to 14 are the unsigned reading and bit 15 is the fault. Current readings are divided by
  // 1024 and voltage readings by 2048.
  f.print("   tus1 = (%s & 0x7FFF);\n", v(b, "RAW"));
  f.print("   %s = (%s & 0x8000) ? TRUE : FALSE;\n", v(b, "FAULT"), v(b, "RAW"));
  f.print("   %s = REAL_DIV(REAL_FLOAT(tus1), %s);\n\n", out, rc(current ? 1024.0 : 2048.0));
  f.print("   /* if VAL_MIN or VAL_MAX changes */\n");
  // Slope and offset are recomputed only when VAL_MIN or VAL_MAX differ from the copies in
  // VAL_LO_T and VAL_HI_T. Example in current mode with 0 and 100: slope 6.25 and offset 100 - 125
  // = -25, so 12 mA gives 50. In voltage mode the slope is 10 and the offset 0, so 5 gives 50.
  f.print("   if ((%s != %s) || (%s != %s))\n", v(b, "VAL_LO_T"), v(b, "VAL_MIN"), v(b, "VAL_HI_T"), v(b, "VAL_MAX"));
  f.print("   {\n");
  f.print("      %s = %s;\n", v(b, "VAL_LO_T"), v(b, "VAL_MIN"));
  f.print("      %s = %s;\n", v(b, "VAL_HI_T"), v(b, "VAL_MAX"));
  f.print("      %s = REAL_DIV(REAL_SUB(%s,%s),%s);\n", v(b, "K_SLOPE"), v(b, "VAL_MAX"), v(b, "VAL_MIN"),
          rc(current ? 16.0 : 10.0));
  f.print("      %s = REAL_SUB(%s,REAL_MUL(%s,%s));\n\n", v(b, "K_OFFSET"), v(b, "VAL_MAX"), v(b, "K_SLOPE"),
          rc(current ? 20.0 : 10.0));
  f.print("   }\n");
  f.print("\n   /* CHANGE TO ENGINEERING UNITS */\n");
  f.print("   %s = REAL_ADD(%s,REAL_MUL(%s,REAL_FLOAT(%s)));\n\n", out, v(b, "K_OFFSET"), v(b, "K_SLOPE"), out);
  // Here offset and gain come before the fail-to value, so a lost node reads exactly 0.
  offset_and_gain(b, out, false);
  node_lost_test(b, node);
  f.print("{\n");
  f.print("   %s = TRUE;\n", v(b, "FAULT"));
  f.print("   %s = %s;   //fail to value\n", out, rc(0.0));
  f.print("}\n");
  node_fault_line(b, node);
  if (latches_written(b)) {
    latch_section(b, out, latch_style::ai);
    latch_or_section(b, false);
  }
  iomaster_guard_close(f);
}

namespace {

// tr1 must already hold this cycle's clamped output current. Both it and the readback are scaled
// by 4, so 25 mA gives 100. DEMAND keeps last cycle's value until the end, so the readback is
// judged against the demand sent one cycle earlier.
void readback_check(ust_block* b) {
  out_file& f = *f_code;
  f_init.print("   %s = %s;\n", v(b, "RB_ERR_ALW"), rc(5.0));
  f_init.print("   %s = 0;\n", v(b, "RDBK_LOCNT"));
  f_init.print("   %s = 0;\n", v(b, "RDBK_HICNT"));
  const char* demand = v(b, "DEMAND");
  const char* last = v(b, "LST_DEMAND");
  const char* allow = v(b, "RB_ERR_ALW");
  const char* lo = v(b, "RDBK_LOCNT");
  const char* hi = v(b, "RDBK_HICNT");
  f.print("   tr2 = REAL_MUL(%s, %s);   /* read back in percent */\n", v(b, "RDBK_MA"), rc(4.0));
  f.print("   tr1 = REAL_MUL(tr1, %s);       /* demand in percent */\n\n", rc(4.0));
  // While the demand is below 5, the low counter is forced to -32 every cycle. A low fault can
  // then latch only after the demand stays at 5 or more long enough to count from -32 past 5.
  f.print("   if (REAL_LES(tr1, %s))\n", rc(5.0));
  f.print("   {\n");
  f.print("      %s = -32;\n", lo);
  f.print("   }\n\n");
  // With both counters idle and the demand moved less than 5 up or 20 down from the previous one,
  // the allowance is 5. After a bigger move it is a quarter of the larger of the two values, at
  // least 5. Example: a step from 40 to 80 gives an allowance of 20.
  f.print("   if (REAL_LEQ(%s, %s) &&\n", lo, rc(0.0));
  f.print("       REAL_LEQ(%s, %s) &&\n", hi, rc(0.0));
  f.print("       REAL_LES(%s, REAL_ADD(%s, %s)) &&\n", demand, last, rc(5.0));
  f.print("       REAL_LES(%s, REAL_ADD(%s, %s)))\n", last, demand, rc(20.0));
  f.print("   {\n");
  f.print("      %s = %s;   /* 5%% error allowed */\n", allow, rc(5.0));
  f.print("   }\n");
  f.print("   else if ((REAL_GTR(%s, REAL_ADD(%s, %s))) ||\n", demand, last, rc(5.0));
  f.print("            (REAL_GTR(%s, REAL_ADD(%s, %s))))\n", last, demand, rc(20.0));
  f.print("   {\n");
  f.print("      if (REAL_GTR(%s, %s))\n", last, demand);
  f.print("      {\n");
  f.print("         %s = REAL_MUL(%s, %s);\n", allow, last, rc(0.25));
  f.print("      }\n");
  f.print("      else\n");
  f.print("      {\n");
  f.print("         %s = REAL_MUL(%s, %s);\n", allow, demand, rc(0.25));
  f.print("      }\n");
  f.print("      if (REAL_LES(%s, %s))\n", allow, rc(5.0));
  f.print("      {\n");
  f.print("         %s = %s;   /* 5%% error allowed */\n", allow, rc(5.0));
  f.print("      }\n");
  f.print("   }\n\n");
  // Six low cycles in a row latch the fault, since the count must exceed 5; the count then drops
  // to 2. Any cycle without the low condition clears the fault and the count if the count is above
  // 0 or the readback is above 2.5.
  f.print("   if ((REAL_GTR(REAL_SUB(%s, %s), tr2)) &&\n", demand, allow);
  f.print("       (REAL_GTR(%s, %s)))\n", demand, allow);
  f.print("   {\n");
  f.print("      %s += 1;        /* inc too low count */\n", lo);
  f.print("      if (%s > 5)     /* 5 forgives */\n", lo);
  f.print("      {\n");
  f.print("         %s = TRUE;   /* readback too low */\n", v(b, "RDBK_LOFLT"));
  f.print("         %s = 2;      /* set low count */\n", lo);
  f.print("         %s = TRUE;   /* low current */\n", v(b, "LO_CURRENT"));
  f.print("      }\n");
  f.print("   }\n\n");
  f.print("   else if ((%s > 0) || REAL_GTR(tr2, %s))\n", lo, rc(2.5));
  f.print("   {\n");
  f.print("      %s = FALSE;\n", v(b, "RDBK_LOFLT"));
  f.print("      %s = 0;\n", lo);
  f.print("      %s = FALSE;\n", v(b, "LO_CURRENT"));
  f.print("   }\n\n");
  f.print("   if (REAL_GTR(tr2, REAL_ADD(%s, %s)))\n", demand, allow);
  f.print("   {\n");
  f.print("      %s += 1;        /* inc too high count */\n", hi);
  f.print("      if (%s > 5)     /* 5 forgives */\n", hi);
  f.print("      {\n");
  f.print("         %s = TRUE;   /* readback too high */\n", v(b, "RDBK_HIFLT"));
  f.print("         %s = 2;      /* set high count */\n", hi);
  f.print("      }\n");
  f.print("   }\n");
  // While LO_CURRENT is set, the high count restarts at -2, which takes two extra cycles before a
  // high fault can latch.
  f.print("   else if ((%s > 0) || REAL_GTR(tr2, %s))\n", hi, rc(2.5));
  f.print("   {\n");
  f.print("      if (%s == TRUE)   /* low current */\n", v(b, "LO_CURRENT"));
  f.print("      {\n");
  f.print("         %s = -2;       /* high count */\n", hi);
  f.print("      }\n");
  f.print("      else\n");
  f.print("      {\n");
  f.print("         %s = 0 ;       /* high count */\n", hi);
  f.print("      }\n");
  f.print("      %s = FALSE;\n", v(b, "RDBK_HIFLT"));
  f.print("   }\n\n");
  f.print("   %s = %s;    /* Save the old demand value */\n", last, demand);
  f.print("   %s = tr1;   /* Demand is used the next time this block runs */\n", demand);
}

}  // namespace

void gen_remote_channel_ao(ust_block* b) {
  ust_block* node = link_remote_channel(b, "JV_AIO_10C");
  require_inputs(b, {"IN", "VAL_4", "VAL_20"});
  out_file& f = *f_code;
  const char* display = v(b, "DISPLAY");
  const char* in = v(b, "IN");
  f.print("\n//AO\n");
  // The current limits are clamped to 0 through 25. A MIN_CUR above MAX_CUR sets both limits to 0,
  // which pins the output at 0 mA.
  f.print("   if ((%s != %s) || (%s != %s))   /* if MIN_CUR or MAX_CUR changes */\n", v(b, "MIN_CUR_T"),
          v(b, "MIN_CUR"), v(b, "MAX_CUR_T"), v(b, "MAX_CUR"));
  f.print("   {\n");
  f.print("      %s = %s;\n", v(b, "MIN_CUR_T"), v(b, "MIN_CUR"));
  f.print("      %s = %s;\n\n", v(b, "MAX_CUR_T"), v(b, "MAX_CUR"));
  f.print("      /* if MIN_CUR > MAX_CUR */\n");
  f.print("      if (REAL_GTR(%s,%s))\n", v(b, "MIN_CUR"), v(b, "MAX_CUR"));
  f.print("      {\n");
  f.print("         %s = %s;\n", v(b, "K_MINCURR"), rc(0.0));
  f.print("         %s = %s;\n", v(b, "K_MAXCURR"), rc(0.0));
  f.print("      }\n");
  f.print("      else\n");
  f.print("      {\n");
  f.print("         /* if MIN_CUR < 0 */\n");
  f.print("         if (REAL_LES(%s,%s))\n", v(b, "MIN_CUR"), rc(0.0));
  f.print("            %s = %s;\n", v(b, "K_MINCURR"), rc(0.0));
  f.print("         else\n");
  f.print("            %s = %s;\n", v(b, "K_MINCURR"), v(b, "MIN_CUR"));
  f.print("         /* if MAX_CUR > 25 */\n");
  f.print("         if (REAL_GTR(%s,%s))\n", v(b, "MAX_CUR"), rc(25.0));
  f.print("            %s = %s;\n", v(b, "K_MAXCURR"), rc(25.0));
  f.print("         else\n");
  f.print("            %s = %s;\n", v(b, "K_MAXCURR"), v(b, "MAX_CUR"));
  f.print("      }\n");
  f.print("   }\n\n");
  f.print("   if ((%s != %s) || (%s != %s))   /* if VAL_4 or VAL_20 changes */\n", v(b, "VAL_4_T"), v(b, "VAL_4"),
          v(b, "VAL_20_T"), v(b, "VAL_20"));
  f.print("   {\n");
  f.print("      %s = %s;\n", v(b, "VAL_4_T"), v(b, "VAL_4"));
  f.print("      %s = %s;\n\n", v(b, "VAL_20_T"), v(b, "VAL_20"));
  f.print("      /* if VAL_4 == VAL_20 */\n");
  // Equal end points give slope 0 and offset 0, so the output is 0 mA and DISPLAY reads 0.
  // Otherwise the slope is 16 / (VAL_20 - VAL_4) and the offset 4 - slope x VAL_4. With 0 and 100
  // the slope is 0.16, so 50 gives 12 mA.
  f.print("      if (REAL_EQU(%s,%s))\n", v(b, "VAL_4"), v(b, "VAL_20"));
  f.print("      {\n");
  f.print("         %s = %s;\n", v(b, "K_SLOPE"), rc(0.0));
  f.print("         %s = %s;\n", v(b, "K_OFFSET"), rc(0.0));
  f.print("      }\n");
  f.print("      else\n");
  f.print("      {\n");
  f.print("         %s = \n", v(b, "K_SLOPE"));
  f.print("            REAL_DIV(%s,\n", rc(16.0));
  f.print("            REAL_SUB(%s,%s));\n", v(b, "VAL_20"), v(b, "VAL_4"));
  f.print("         %s = \n", v(b, "K_OFFSET"));
  f.print("            REAL_SUB(%s,\n", rc(4.0));
  f.print("            REAL_MUL(%s,%s));\n", v(b, "K_SLOPE"), v(b, "VAL_4"));
  f.print("      }\n");
  f.print("   }\n\n");
  const bool off = offset_used(b), gain = gain_used(b);
  if (off || gain) {
    f.print("   %s = \n", display);
    if (off && gain) {
      f.print("        REAL_ADD(%s,\n", v(b, "OFFSET"));
      f.print("        REAL_MUL(%s,%s));\n\n", v(b, "GAIN"), in);
    } else if (off) {
      f.print("        REAL_ADD(%s,%s);\n\n", v(b, "OFFSET"), in);
    } else {
      f.print("        REAL_MUL(%s,%s);\n\n", v(b, "GAIN"), in);
    }
  } else {
    f.print("   %s = %s;\n\n", display, in);
  }
  // DISPLAY is later recomputed from the clamped current, so it shows what is actually sent. With
  // limits of 0 to 20 and the scale above, an input of 150 gives 28 mA, which is clamped to 20,
  // and DISPLAY reads 100.
  f.print("   tr1 = REAL_ADD(%s,\n", v(b, "K_OFFSET"));
  f.print("         REAL_MUL(%s,%s));\n\n", display, v(b, "K_SLOPE"));
  f.print("   if (REAL_GTR(tr1, %s))\n", v(b, "K_MAXCURR"));
  f.print("   {\n");
  f.print("      tr1 = %s;\n", v(b, "K_MAXCURR"));
  f.print("   }\n");
  f.print("   else if (REAL_LES(tr1, %s))\n", v(b, "K_MINCURR"));
  f.print("   {\n");
  f.print("      tr1 = %s;\n", v(b, "K_MINCURR"));
  f.print("   }\n\n");
  // A linked SD zeroes the current at run time, and a true-constant SD zeroes it every cycle. The
  // I/O lock check below also zeroes it.
  if (connected(b, "SD")) {
    f.print("   if (%s == TRUE) //SD\n", v(b, "SD"));
    f.print("      tr1 = 0.0;\n");
  } else if (constant_true(b, "SD")) {
    f.print("      tr1 = 0.0;\n");
  }
  f.print("    if (IsIOLockSet() == TRUE)\n");
  f.print("      tr1 = 0.0;\n");
  f.print("   if (%s == %s)\n", v(b, "K_SLOPE"), rc(0.0));
  f.print("   {\n");
  f.print("      %s = %s;\n", display, rc(0.0));
  f.print("   }\n");
  f.print("   else\n");
  f.print("   {\n");
  f.print("      %s = REAL_DIV(REAL_SUB(tr1,%s), %s);   /* DISPLAY */\n", display, v(b, "K_OFFSET"), v(b, "K_SLOPE"));
  f.print("   }\n\n");
  // RAW is the current times 1024, so 12 mA gives 12288.
  f.print("   %s = (int)REAL_MUL(tr1, %s);\n\n", v(b, "RAW"), rc(1024.0));
  if (simulate_mode) f.print("     VURE_vmeWrUint16(0x%8lX,%s);\n", write_register(b), v(b, "RAW"));
  iomaster_guard_open(f, b);
  if (simulate_mode) {
    f.print("   // JV_AO\n");
    sim_read(b, "RAW_RB");
  }
  f.print("   tus1 = %s;\n", v(b, "RAW_RB"));
  f.print("   tr2 = (REAL)tus1;\n");
  // The readback word is also 1024 counts per mA; a zero or negative result shows as 0.
  f.print("   tr3 = REAL_DIV(tr2, %s);\n", rc(1024.0));
  f.print("   if (REAL_LEQ(tr3, %s))\n", rc(0.0));
  f.print("   {\n");
  f.print("      %s = %s;\n", v(b, "RDBK_MA"), rc(0.0));
  f.print("   }\n");
  f.print("   else\n");
  f.print("   {\n");
  f.print("      %s = tr3;\n", v(b, "RDBK_MA"));
  f.print("   }\n\n");
  // The readback check runs only when the node's RDBK_EN reads true. It must come after the
  // clamping above because it reads tr1.
  if (is_true_text(v(node, "RDBK_EN"))) readback_check(b);
  // FAULT is fully rewritten each cycle from the node alarms and the two readback faults.
  if (two_networks(b))
    f.print("if (((%s == TRUE) && (%s == TRUE)) || (%s == FALSE) || (%s == TRUE) || (%s == TRUE) || (%s == TRUE))\n",
            v(node, "COMM_ALM_1"), v(node, "COMM_ALM_2"), v(node, "ACTIVE"), v(node, "NODE_FLT"),
            v(b, "RDBK_LOFLT"), v(b, "RDBK_HIFLT"));
  else
    f.print("if ((%s == TRUE) || (%s == FALSE) || (%s == TRUE) || (%s == TRUE) || (%s == TRUE))\n",
            v(node, "COMM_ALM_1"), v(node, "ACTIVE"), v(node, "NODE_FLT"), v(b, "RDBK_LOFLT"), v(b, "RDBK_HIFLT"));
  f.print("{\n");
  f.print("   %s = TRUE;\n", v(b, "FAULT"));
  f.print("}\n");
  f.print("else\n");
  f.print("{\n");
  f.print("   %s = FALSE;\n", v(b, "FAULT"));
  f.print("}\n");
  // A lost node also forces the readback to 0 mA, after FAULT has been written.
  node_lost_test(b, node);
  f.print("{\n");
  f.print("   %s = %s;   //fail to value\n", v(b, "RDBK_MA"), rc(0.0));
  f.print("}\n");
  if (simulate_mode) sim_read(b, "FAULT");
  iomaster_guard_close(f);
}

void gen_remote_channel_bi(ust_block* b) {
  ust_block* node = link_remote_channel(b, "JV_BI_16C");
  out_file& f = *f_code;
  const int n = chan_num(b);
  iomaster_guard_open(f, b);
  if (simulate_mode) f.print("  %s = VURE_vmeRdUint16(0x%8lX);\n", v(b, "RAW"), read_register(b));
  // Channels 1 to 8 are bits 0 to 7 of the low byte, and channels 9 to 16 are bits 0 to 7 of the
  // high byte. Example: channel 10 tests (RAW >> 8) & 0x2.
  if (n <= 8)
    f.print("   %s = (%s & 0x%X) ? TRUE: FALSE;\n", v(b, "JV_BIN"), v(b, "RAW"), 1u << (n - 1));
  else
    f.print("   %s = ((%s >> 8) & 0x%X) ? TRUE: FALSE;\n", v(b, "JV_BIN"), v(b, "RAW"), 1u << (n - 9));
  // Only an inactive node forces FALSE; a network alarm alone does not.
  f.print("if (%s == FALSE)\n", v(node, "ACTIVE"));
  f.print("   %s = FALSE;   //fail to value\n", v(b, "JV_BIN"));
  iomaster_guard_close(f);
}

void gen_remote_channel_bo(ust_block* b) {
  link_remote_channel(b, "JV_BO_16C");
  require_inputs(b, {"IN"});
  out_file& f = *f_code;
  if (simulate_mode) {
    f.print("   VURE_vmeWrUint16(0x%8lX,%s);\n", write_register(b), v(b, "IN"));
    sim_read(b, "RDBK_RAW");
  }
  // DISPLAY copies IN and is forced FALSE while the I/O lock is set. RDBK is the inverse of
  // RDBK_RAW.
  f.print("   %s = %s;\n", v(b, "DISPLAY"), v(b, "IN"));
  f.print("    if (IsIOLockSet() == TRUE)\n");
  f.print("      %s = FALSE;\n", v(b, "DISPLAY"));
  iomaster_guard_open(f, b);
  f.print("   %s = !%s;\n", v(b, "RDBK"), v(b, "RDBK_RAW"));
  iomaster_guard_close(f);
}
