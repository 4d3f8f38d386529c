// The ZEPH platform in the simulation: the walk over the platform block, its
// cards and I/O boards, the address plan that gives every channel a range
// of registers, and the channel mappers.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/rc.h"
#include "simulation/sim_files.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"

namespace {

// The register as a conversion-call argument, e.g. "(uint16 *)wx11300000".
std::string hex_reg(uint32_t a) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "(uint16 *)wx%1lX", ul(a));
  return buf;
}

// ---------------------------------------------------------------------------
// One channel's mapping: its variables, registers, rows and conversion line,
// written in the one order every mapper keeps.

struct sim_var {
  // Picks dcl_sim_real_var (float) or dcl_sim_int_var (int); the suffix follows the block's cname.
  bool real;
  const char* suffix;
};
// Passed unchanged to dcl_sim_register.
struct sim_reg {
  uint32_t address;
  int access;
};
struct sim_row {
  std::string copy;  // pin variable, or a variable's suffix when by_var
  // When set, copy is joined to the block's cname at write time, so the row copies into the
  // channel's own variable.
  bool by_var;
  uint32_t address;
  std::string pin, text, def;
  int seq;
  bool boolean;
};
struct channel_map {
  // Each list is written in its order, so the order of the initializers fixes the order of the
  // generated lines.
  std::vector<sim_var> vars;
  std::vector<sim_reg> regs;
  std::vector<sim_row> inputs;
  std::string call;  // the conversion line, without its three leading blanks
  // True puts the conversion line into f_copy after the input copies, false into f_simC1 before
  // the output copies.
  bool input_side = true;
  std::vector<sim_row> outputs;
};

// The defaults give an unnamed, non-boolean row with seq 0 and an empty default, which
// add_sim_table_entry marks as kind 'o'.
sim_row row(const std::string& copy, uint32_t a, const std::string& pin = "", const std::string& text = "",
            const std::string& def = "", int seq = 0, bool boolean = false) {
  return {copy, false, a, pin, text, def, seq, boolean};
}
sim_row var_row(const std::string& suffix, uint32_t a, const std::string& pin, const std::string& text,
                const std::string& def = "", bool boolean = false) {
  return {suffix, true, a, pin, text, def, 0, boolean};
}

// The name of a channel's simulated variable.
std::string var_name(ust_block* b, const char* suffix) { return block_cname(b) + "_" + suffix; }

// Writes variables, then registers, then input rows, then the conversion line, then output rows,
// so the call sees freshly read inputs and sets out values before their copy lines send them.
void write_channel(ust_block* b, const channel_map& m) {
  for (const auto& v : m.vars) {
    // The handed-back name is not needed here because var_name rebuilds the same
    // "<cname>_<suffix>".
    std::string name;
    if (v.real)
      dcl_sim_real_var(block_cname(b), v.suffix, name);
    else
      dcl_sim_int_var(block_cname(b), v.suffix, name);
  }
  for (const auto& r : m.regs) dcl_sim_register(r.address, r.access);
  auto write_rows = [b](const std::vector<sim_row>& rows, int access) {
    for (const auto& r : rows)
      add_sim_table_entry(r.by_var ? block_cname(b) + "_" + r.copy : r.copy, access, r.address, 0, b, r.def, r.text,
                          r.seq, r.pin, r.boolean);
  };
  write_rows(m.inputs, SIM_READ);
  (m.input_side ? f_copy : f_simC1).print("   %s;\n", m.call.c_str());
  write_rows(m.outputs, SIM_WRITE);
}

// A connected input as its source's storage name, a constant as "%g".
std::string arg(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  if (!f) return "0";
  if (f->src) return f->value;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", rc_value(f->value));
  return buf;
}

// The separator goes only between parts; an empty list gives an empty string.
std::string join(const std::vector<std::string>& parts, const char* sep = ", ") {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? sep : "") + parts[i];
  return s;
}

std::vector<std::string> regs_text(const std::vector<uint32_t>& addresses) {
  std::vector<std::string> v;
  for (uint32_t a : addresses) v.push_back(hex_reg(a));
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// The channel mappers.

void sim_map_ai_mpu_eng(uint32_t a, ust_block* b, const std::string& card_fault) {
  // Seven read registers from a to a + 12 in steps of 2; the four inputs sit at a, a + 4, a + 8
  // and a + 10.
  channel_map m;
  m.vars = std::vector<sim_var>{{true, "Hz_Rpm"}};
  const std::string teeth = arg(b, "NUM_TEETH");
  ust_fld* hz = find_block_field(b, "HZ_RPM");
  // Only an HZ_RPM value equal to the quoted text "RPM" passes 1; any other value or a missing
  // field passes 0.
  const char* rpm = hz && hz->value == "\"RPM\"" ? "1" : "0";
  for (uint32_t o : {0u, 2u, 4u, 6u, 8u, 10u, 12u}) m.regs.push_back({a + o, SIM_READ});
  m.inputs = std::vector<sim_row>{row("in1", a, "", "rpm"), row("in2", a + 4, "DERIV", "derivative"),
              row("in3", a + 8, "NEW_SAMPLE", "New Speed? (0=no)", "1", 0, true), row("in4", a + 10, "MISFIRE", "Misfire")};
  // The card's modFault variable is passed dereferenced, so every speed input on a card shares one
  // fault value.
  m.call = "Ai_Mpu_Eng(in1, in2, in3, in4, " + teeth + ", " + rpm + ", " +
           join(regs_text({a, a + 2, a + 4, a + 6, a + 8, a + 10, a + 12})) + ", *" + card_fault + ")";
  write_channel(b, m);
}

// The channel number is not used; the call stores the input in the register as uint16.
void sim_map_bool_in(uint32_t a, int, ust_block* b) {
  channel_map m;
  m.regs = std::vector<sim_reg>{{a, SIM_READ}};
  m.inputs = std::vector<sim_row>{row("in1", a, "", "", "", 0, true)};
  char buf[80];
  std::snprintf(buf, sizeof buf, "*wx%1lX = (uint16)*%s", ul(a), "in1");
  m.call = buf;
  write_channel(b, m);
}

void sim_map_ai_pwm(uint32_t a, int, ust_block* b) {
  channel_map m;
  const std::string type = arg(b, "IN_TYPE");
  // Registers are declared and passed pairwise swapped, e.g. a = 0x11100300 lists wx11100302
  // before wx11100300, with a + 8 last.
  m.regs = std::vector<sim_reg>{{a + 2, SIM_READ}, {a, SIM_READ}, {a + 6, SIM_READ}, {a + 4, SIM_READ}, {a + 8, SIM_READ}};
  m.inputs = std::vector<sim_row>{row("in1", a, "FREQ", "FREQ"), row("in2", a + 4, "DUTY_CYCLE", "Duty Cycle"),
              row("in3", a + 8, "FAULT", "FAULT (0=no fault,)", "0", 0, true)};
  m.call = "Ai_Pwm(in1, in2, in3, " + type + ", " + join(regs_text({a + 2, a, a + 6, a + 4, a + 8})) + ")";
  write_channel(b, m);
}

void sim_map_ao_pwm(uint32_t a, int, ust_block* b) {
  channel_map m;
  // Declared pairwise swapped but passed to Ao_Pwm in ascending order a, a + 2, a + 4, a + 6.
  m.regs = std::vector<sim_reg>{{a + 2, SIM_WRITE}, {a, SIM_WRITE}, {a + 6, SIM_WRITE}, {a + 4, SIM_WRITE}};
  m.input_side = false;
  m.call = "Ao_Pwm(&out1, &out2,  " + join(regs_text({a, a + 2, a + 4, a + 6})) + ")";
  m.outputs = std::vector<sim_row>{row("out1", a, "DUTY_CYCLE", "Duty Cycle"), row("out2", a + 4, "FREQ", "FREQ")};
  write_channel(b, m);
}

void sim_map_bool_out(uint32_t a, int ch, ust_block* b) {
  channel_map m;
  // Read-write, so the register gets both switch cases; the call reads it back into out1 as a
  // float.
  m.regs = std::vector<sim_reg>{{a, SIM_READ_WRITE}};
  m.input_side = false;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%s = (float)*(uint16 *)wx%1lX", "out1", ul(a));
  m.call = buf;
  // seq ch + 1 numbers the row from 1, e.g. channel 0 gives "1 - <name>".
  m.outputs = std::vector<sim_row>{row("out1", a, "", "", "", ch + 1, true)};
  write_channel(b, m);
}

void sim_map_bo_w_sts(uint32_t a, int, ust_block* b) {
  channel_map m;
  // The two fault variables are int and CurFb is float; the by-variable input rows copy into them
  // and their names are passed to Bo_W_Sts.
  m.vars = std::vector<sim_var>{{false, "ShortFlt"}, {false, "OpenFlt"}, {true, "CurFb"}};
  // Only a is written by the program; a + 12 to a + 18 are read.
  m.regs = std::vector<sim_reg>{{a, SIM_WRITE}, {a + 14, SIM_READ}, {a + 12, SIM_READ}, {a + 16, SIM_READ}, {a + 18, SIM_READ}};
  m.inputs = std::vector<sim_row>{var_row("OpenFlt", a + 12, "OPEN_FLT", "OPEN_FLT", "0", true),
              var_row("ShortFlt", a + 14, "SHORT_FLT", "SHORT_FLT", "0", true),
              var_row("CurFb", a + 16, "CUR_FB", "CUR_FB", "0", true)};
  m.input_side = false;
  m.call = "Bo_W_Sts(" + var_name(b, "ShortFlt") + ", " + var_name(b, "OpenFlt") + ", " + var_name(b, "CurFb") +
           ", &out1, " + join(regs_text({a, a + 14, a + 12, a + 16, a + 18})) + ")";
  m.outputs = std::vector<sim_row>{row("out1", a, "", "", "", 0, true)};
  write_channel(b, m);
}

void sim_map_an_in(uint32_t a, int ch, ust_block* b) {
  channel_map m;
  // The five fields are passed in this fixed order, followed by the two registers and the channel
  // number.
  const std::string args = join({arg(b, "IN_TYPE"), arg(b, "GAIN"), arg(b, "OFFSET"), arg(b, "VAL_LO"), arg(b, "VAL_HI")});
  m.regs = std::vector<sim_reg>{{a, SIM_READ}, {a + 2, SIM_READ}};
  m.inputs = std::vector<sim_row>{row("in1", a)};
  m.call = "An_In_ZEPH(in1, " + args + ", " + join(regs_text({a, a + 2})) + "," + std::to_string(ch) + ")";
  write_channel(b, m);
}

void sim_map_ai_intrvl(ust_block* b, uint32_t a) {
  channel_map m;
  for (uint32_t o : {0u, 2u, 4u, 6u}) m.regs.push_back({a + o, SIM_READ});
  m.inputs = std::vector<sim_row>{row("in1", a, "AI_INTRVL", "AI_INTRVL"), row("in2", a + 4, "FILT_OUT", "FILT_OUT")};
  // Declared in ascending order but passed pairwise swapped.
  m.call = "Ai_Intrvl(in1, in2, " + join(regs_text({a + 2, a, a + 6, a + 4})) + ")";
  write_channel(b, m);
}

void sim_map_ai_ego(ust_block* b, uint32_t a) {
  channel_map m;
  const std::vector<uint32_t> order = {a + 2,  a,      a + 6,  a + 4,  a + 10, a + 8, a + 14,
                                       a + 12, a + 18, a + 16, a + 22, a + 20, a + 24};
  for (uint32_t r : order) m.regs.push_back({r, SIM_READ});
  m.inputs = std::vector<sim_row>{row("in1", a, "DUTY_CYCLE", "DUTY_CYCLE"), row("in2", a + 4, "AI_EGO", "AI_EGO"),
              row("in3", a + 8, "HI_PEAK", "HI_PEAK"),      row("in4", a + 12, "LO_PEAK", "LO_PEAK"),
              row("in5", a + 16, "SAMPLES", "SAMPLES"),     row("in6", a + 20, "AI_AVG", "AI_AVG"),
              row("in7", a + 24, "NEW_SAMP", "NEW_SAMP", "", 0, true)};
  const auto r = regs_text(order);
  // The two joins with "," between them list all thirteen registers in the same order as the
  // declarations.
  m.call = "Ai_Ego(in1, in2, in3, in4, in5, in6, in7, " + join({r.begin(), r.begin() + 5}) + "," +
           join({r.begin() + 5, r.end()}) + ")";
  write_channel(b, m);
}

void sim_map_ai_uego(uint32_t a, int u, ust_block* b) {
  // Both bases come from the analog board's plan: the analog walk passes u = 2 * ch - 78, so
  // channel 39 gives u 0, ua 0x11303900, ur 0x11303A00 and a 0x11500100.
  const uint32_t ua = 0x11300000u + static_cast<uint32_t>(u + 57) * 0x100u;
  const uint32_t ur = 0x11300000u + static_cast<uint32_t>(u + 58) * 0x100u;
  channel_map m;
  m.vars = std::vector<sim_var>{{true, "UAVolts"}, {true, "URVolts"},  {true, "AmpOffset"}, {true, "RI_Offset"}, {true, "RI_Gain"},
            {false, "CalProg"}, {false, "FltNum"}, {false, "Version"},  {false, "ICNum"}};
  m.regs = std::vector<sim_reg>{{a, SIM_WRITE}, {a + 2, SIM_WRITE}, {a + 26, SIM_WRITE}, {a + 24, SIM_WRITE},
            {ua, SIM_READ}, {ua + 2, SIM_READ}, {ur, SIM_READ},      {ur + 2, SIM_READ}};
  // Adds ten read registers, a + 4 through a + 22.
  for (uint32_t o = 4; o <= 22; o += 2) m.regs.push_back({a + o, SIM_READ});
  m.inputs = std::vector<sim_row>{var_row("UAVolts", ua, "UA_VOLTS", "UA_VOLTS"),       var_row("URVolts", ur, "UR_VOLTS", "UR_VOLTS"),
              var_row("AmpOffset", a + 4, "AMP_OFFSET", "AMP_OFFSET"), var_row("RI_Offset", a + 8, "RI_OFFSET", "RI_OFFSET"),
              var_row("RI_Gain", a + 12, "RI_GAIN", "RI_GAIN"),
              var_row("CalProg", a + 16, "CAL_IN_PRG", "CAL_IN_PRG", "", true),
              var_row("FltNum", a + 18, "FLT_NUM", "FLT_NUM"),       var_row("Version", a + 20, "VERSION", "VERSION"),
              var_row("ICNum", a + 22, "IC_NUM", "IC_NUM")};
  std::vector<std::string> vars;
  // All nine variables are passed in declaration order, ahead of the four out pointers and
  // eighteen registers.
  for (const auto& v : m.vars) vars.push_back(var_name(b, v.suffix));
  m.input_side = false;
  m.call = "Ai_Uego(" + join(vars) + ", &out1 ,&out2, &out3, &out4, " +
           join(regs_text({a + 24, a, a + 2, a + 26, ua, ua + 2, ur, ur + 2, a + 4, a + 6, a + 8, a + 10, a + 12,
                           a + 14, a + 16, a + 18, a + 20, a + 22})) +
           ")";
  m.outputs = std::vector<sim_row>{row("out1", a + 24, "RANGE", "RANGE"), row("out2", a, "SENSR_COLD", "SENSR_COLD", "", 0, true),
               row("out3", a + 2, "START_CAL", "START_CAL", "", 0, true), row("out4", a + 26, "SNSR_TYPE", "SNSR_TYPE")};
  write_channel(b, m);
}

void sim_map_status_zeph(ust_block* b, int k) {
  // Pin k sets the base, e.g. k = 3 gives 0x11000300 and registers up to 0x11000316.
  const uint32_t base = 0x11000000u + static_cast<uint32_t>(k) * 0x100u;
  struct status_row {
    const char *pin, *text, *def;
    bool boolean;
  } const rows[] = {{"KEY_SW", "KeySwich", "1", false},      {"KEEP_ALIVE", "KeepAlive", "1", false},
                    {"FORCE_BOOT", "ForceBoot", "1", false}, {"MON_24", "24V ", "24", false},
                    {"MON_5V", "5V", "5", false},            {"MON_3_3V", "3_3V ", "3.3", false},
                    {"MON_15V ", "15V ", "15", false},       {"MON_NEG_15V", "Neg15V ", "-15", true},
                    {"MON_5V_XDCR", "5Vxdcr", "5", false},   {"MON_HV_XDCR", "HVxdcr", "20", false},
                    {"MON_PRE_VDD", "preVdd", "2.08", false}, {"CELSIUS", "Air Temp (C)", "25", false}};
  channel_map m;
  std::vector<uint32_t> regs;
  std::vector<std::string> pins;
  // Twelve iterations, one per entry of rows; input i + 1 takes register base + 2i.
  for (int i = 0; i < 12; ++i) {
    const uint32_t r = base + 2u * static_cast<uint32_t>(i);
    regs.push_back(r);
    m.regs.push_back({r, SIM_READ});
    const std::string in = "in" + std::to_string(i + 1);
    pins.push_back(in);
    m.inputs.push_back(row(in, r, rows[i].pin, rows[i].text, rows[i].def, 0, rows[i].boolean));
  }
  // The pins are split ten and two around a bare ",", so all twelve appear in order.
  m.call = "Status_ZEPH(" + join({pins.begin(), pins.begin() + 10}) + "," + join({pins.begin() + 10, pins.end()}) +
           ", " + join(regs_text(regs)) + ")";
  write_channel(b, m);
}

void sim_map_ao_zeph(uint32_t a, int n, ust_block* b) {
  const std::string args = join({arg(b, "GAIN"), arg(b, "OFFSET"), arg(b, "VAL_4"), arg(b, "VAL_20")});
  // n is the analog channel minus 37, so channel 37 gives n 0, rb 0x11303600 and a 0x11400000.
  const uint32_t rb = 0x11300000u + static_cast<uint32_t>(n + 54) * 0x100u;
  channel_map m;
  m.vars = std::vector<sim_var>{{true, "rb_fail"}};
  m.regs = std::vector<sim_reg>{{rb, SIM_READ}, {a, SIM_WRITE}, {a + 2, SIM_WRITE}};
  // The read-back fail row names A + 4, which no register covers.
  m.inputs = std::vector<sim_row>{var_row("rb_fail", a + 4, "", "readback fail (1=true)", "0", true)};
  // Set afterwards because var_row takes no sequence number; both rows use n + 1.
  m.inputs.back().seq = n + 1;
  m.input_side = false;
  m.call = "An_Out_420(&out1, " + args + ", *" + var_name(b, "rb_fail") + ", " + join(regs_text({a, a + 2, rb})) + ")";
  m.outputs = std::vector<sim_row>{row("out1", a, "", "", "", n + 1)};
  write_channel(b, m);
}

void sim_map_ai_temperature(ust_block* b, uint32_t a) {
  channel_map m;
  // Declared as a + 2 then a, the same order they are passed in.
  m.regs = std::vector<sim_reg>{{a + 2, SIM_READ}, {a, SIM_READ}};
  m.inputs = std::vector<sim_row>{row("in1", a, "Degrees", "Degrees")};
  m.call = "Ai_Temp_ZEPH(in1, " + join(regs_text({a + 2, a})) + ")";
  write_channel(b, m);
}

// A cold-junction block gets the same mapping as a temperature input.
void sim_map_ai_cj_zeph(ust_block* b, uint32_t a) { sim_map_ai_temperature(b, a); }

// ---------------------------------------------------------------------------
// The platform, card and board walks.

namespace {

// The block named by pin k (field record 3k) of a card or board.
ust_block* pin_block(ust_block* b, int k) {
  // An index past the fields, a name with no block, or a block without tpl gives null, so the
  // walks skip that pin.
  const size_t i = static_cast<size_t>(3 * k);
  if (i >= b->flds.size()) return nullptr;
  ust_block* p = find_block(block_tree, b->flds[i].value);
  return p && p->tpl ? p : nullptr;
}

// Declares the int variable "<cname>_modFault" and returns its name.
std::string card_fault(ust_block* card) {
  std::string name;
  dcl_sim_int_var(block_cname(card), "modFault", name);
  return name;
}

void map_board(ust_block* board);

}  // namespace

void sim_map_bool_in_board(ust_block* board) {
  card_fault(board);
  // Sixteen channels, each at its own base, e.g. channel 5 at 0x11100500; other block types are
  // skipped.
  for (int ch = 0; ch <= 15; ++ch) {
    ust_block* b = pin_block(board, ch);
    if (!b) continue;
    const uint32_t a = 0x11100000u + static_cast<uint32_t>(ch) * 0x100u;
    if (b->type() == "BOOL_IN")
      sim_map_bool_in(a, ch, b);
    else if (b->type() == "AI_PWM")
      sim_map_ai_pwm(a, ch, b);
  }
}

void sim_map_bool_out_board(ust_block* board) {
  // Thirty-six channels; any type other than the three listed is skipped.
  for (int ch = 0; ch <= 35; ++ch) {
    ust_block* b = pin_block(board, ch);
    if (!b) continue;
    const uint32_t a = 0x11200000u + static_cast<uint32_t>(ch) * 0x100u;
    const std::string& t = b->type();
    if (t == "BO_W_STS") {
      sim_map_bo_w_sts(a, ch, b);
    } else if (t == "AO_PWM") {
      // An AO_PWM block is accepted only on channels 8 through 19; elsewhere the run ends with
      // code 2.
      if (ch < 8 || ch > 19) {
        con("\n\n\n\n\n\n\n");
        con("ERROR: AO_PWM block only allowed on LS_B0_9 through LS_BO_20\n");
        con("\n\n\n\n\n\n\n");
        coder_exit(2);
      }
      sim_map_ao_pwm(a, ch, b);
    } else if (t == "BOOL_OUT") {
      sim_map_bool_out(a, ch, b);
    }
  }
}

void sim_map_analog_board(ust_block* board) {
  // Forty-one channels; AO_ZEPH and AI_UEGO ignore the channel base a and use their own ranges
  // counted from channels 37 and 38.
  for (int ch = 0; ch <= 40; ++ch) {
    ust_block* b = pin_block(board, ch);
    if (!b) continue;
    const uint32_t a = 0x11300000u + static_cast<uint32_t>(ch) * 0x100u;
    const std::string& t = b->type();
    if (t == "AN_IN")
      sim_map_an_in(a, ch, b);
    else if (t == "AI_INTRVL")
      sim_map_ai_intrvl(b, a);
    else if (t == "AI_EGO")
      sim_map_ai_ego(b, a);
    else if (t == "AO_ZEPH")
      sim_map_ao_zeph(0x11400000u + static_cast<uint32_t>(ch - 37) * 0x100u, ch - 37, b);
    else if (t == "AI_UEGO")
      sim_map_ai_uego(0x11500000u + static_cast<uint32_t>(ch - 38) * 0x100u, 2 * ch - 78, b);
  }
}

void sim_map_temperature_board(ust_block* board) {
  // Nine channels, e.g. channel 2 at 0x11600200.
  for (int ch = 0; ch <= 8; ++ch) {
    ust_block* b = pin_block(board, ch);
    if (!b) continue;
    const uint32_t a = 0x11600000u + static_cast<uint32_t>(ch) * 0x100u;
    if (b->type() == "AI_TEMPERATURE")
      sim_map_ai_temperature(b, a);
    else if (b->type() == "AI_CJ_ZEPH")
      sim_map_ai_cj_zeph(b, a);
  }
}

namespace {
// Dispatches on board type; any other type is ignored.
void map_board(ust_block* b) {
  const std::string& t = b->type();
  if (t == "ZEPH_B_IN")
    sim_map_bool_in_board(b);
  else if (t == "ZEPH_B_OUT")
    sim_map_bool_out_board(b);
  else if (t == "ZEPH_ANALOG")
    sim_map_analog_board(b);
  else if (t == "ZEPH_TEMPERATURE")
    sim_map_temperature_board(b);
}

// A speed input's base follows its pin by the card's formula alone.
uint32_t speed_base(int n) { return 0x11000000u + static_cast<uint32_t>(n) * 0x100u; }
}  // namespace

// Nineteen pins; the card's modFault variable is declared first and given to every speed input,
// where pin k uses speed_base(k - 5), so pin 7 gives 0x11000200.
void sim_map_main_card(ust_block* card) {
  const std::string fault = card_fault(card);
  for (int k = 0; k <= 18; ++k) {
    ust_block* b = pin_block(card, k);
    if (!b) continue;
    const std::string& t = b->type();
    if (t == "ZEPH_B_IN" || t == "ZEPH_B_OUT" || t == "ZEPH_ANALOG" || t == "ZEPH_TEMPERATURE")
      map_board(b);
    else if (t == "AI_MPU_ENG")
      sim_map_ai_mpu_eng(speed_base(k - 5), b, fault);
    else if (t == "STATUS_ZEPH")
      sim_map_status_zeph(b, k);
    else if (t == "CAN_PORT")
      sim_map_can_port(b);
  }
}

// Pins 0 and 1 map to 0x11000600 and 0x11000700.
void sim_map_eid_card(ust_block* card) {
  const std::string fault = card_fault(card);
  for (int k = 0; k <= 1; ++k)
    if (ust_block* b = pin_block(card, k); b && b->type() == "AI_MPU_ENG") sim_map_ai_mpu_eng(speed_base(k + 6), b, fault);
}

// Pins 0 to 2 map to 0x11000300 through 0x11000500.
void sim_map_aux_card(ust_block* card) {
  const std::string fault = card_fault(card);
  for (int k = 0; k <= 2; ++k)
    if (ust_block* b = pin_block(card, k); b && b->type() == "AI_MPU_ENG") sim_map_ai_mpu_eng(speed_base(k + 3), b, fault);
}

// A missing slot field, an unknown card, a card without tpl or any other card type is skipped.
void sim_map_zeph_platform(ust_block* platform) {
  for (const char* slot : {"SLOT_1", "SLOT_2", "SLOT_3"}) {
    ust_fld* f = find_block_field(platform, slot);
    if (!f) continue;
    ust_block* card = find_block(block_tree, f->value);
    if (!card || !card->tpl) continue;
    const std::string& t = card->type();
    if (t == "ZEPH_MAIN")
      sim_map_main_card(card);
    else if (t == "ZEPH_EID")
      sim_map_eid_card(card);
    else if (t == "ZEPH_AUX")
      sim_map_aux_card(card);
  }
}

// An in-order walk of the block tree, so ZEPH platforms, and hence their channels' lines, are
// written in tree order.
void sim_map_platform_io(ust_block* node) {
  if (!node) return;
  sim_map_platform_io(node->left);
  if (node->tpl && node->type() == "ZEPH") sim_map_zeph_platform(node);
  sim_map_platform_io(node->right);
}
