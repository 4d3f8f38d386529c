// The simulation side of the remote I/O nodes. The node and channel
// generators have taken their registers from the shared counter and left the
// last one in the block; each function here counts back from it, declares the
// registers, writes the signal rows and the copy lines that move the
// simulator's values in and the program's values out.
#include "remote_io/node_sim.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/gen_kit.h"
#include "core/rc.h"
#include "remote_io/channels.h"
#include "remote_io/remote_io.h"
#include "simulation/sim_files.h"
#include "simulation/sim_tables.h"

namespace {

std::unordered_set<const ust_block*> mapped_nodes;

// ---------------------------------------------------------------------------
// Node status pins.

std::vector<node_status_pin> make_status_pins(int k) {
  std::vector<node_status_pin> p = {
      {"ACTIVE", "1", "ACTIVE (1=true)", true},         {"COMM_FLT_1", "0", "COMM_FLT_1 (1=true)", true},
      {"COMM_FLT_2", "0", "COMM_FLT_2 (1=true)", true}, {"NODE_FLT", "0", "NODE_FLT (1=true)", true},
      {"NODE_T_ALM", "0", "NODE_T_ALM (1=true)", true}, {"NODE_TEMP", "25", "NODE_TEMP (Degree C)", false},
  };
  for (int n = 1; n <= k; ++n) {
    const std::string s = std::to_string(n);
    p.push_back({"NEW_MSG_" + s, "1", "NEW_MSG_" + s + " (1=true)", true});
    p.push_back({"MSG_" + s + "_RATE", "0", "MSG_" + s + "_RATE (mS)", false, true});
    p.push_back({"LAST_MSG_" + s, "0", "LAST_MSG_" + s + " (mS)", false});
  }
  p.push_back({"CFG_FAULT", "0", "CFG_FAULT (1=true)", true});
  p.push_back({"ID_FAULT", "0", "ID_FAULT (1=true)", true});
  for (const char* id : {"VENDOR_ID", "PART_NUM", "REV_NUM", "SERIAL_NUM", "NODE_FUNC"}) p.push_back({id, "0", id});
  for (int port = 1; port <= 2; ++port)
    for (int m = 1; m <= k; ++m) {
      const std::string name = "DBS_M" + std::to_string(m) + "_P" + std::to_string(port);
      p.push_back({name, "0", name});
    }
  return p;
}

void gen_node_status_sim(ust_block* node, int k) {
  const std::vector<node_status_pin>& pins = node_status_pins(k);
  const uint32_t last = static_cast<uint32_t>(second_net_table_index(node));
  uint32_t r = last - 16u * static_cast<uint32_t>(pins.size() - 1);
  for (const node_status_pin& p : pins) {
    dcl_sim_register(r, SIM_READ);
    if (p.real) dcl_sim_register(r + 2, SIM_READ);
    add_sim_table_entry("in1", SIM_READ, r, 0, node, p.def, p.text, 0, p.field, p.boolean);
    if (p.real) {
      f_copy.print("   iTemp1 = *(int*)%s;\n", "in1");
      f_copy.print("   *(uint16 *)wx%1lX = (uint16)(iTemp1>>16);\n", ul(r));
      f_copy.print("   *(uint16 *)wx%1lX = (uint16)(iTemp1 & 0xffff);\n", ul(r + 2));
    } else {
      f_copy.print("   *wx%1lX = (uint16)*%s;\n", ul(r), "in1");
    }
    r += 16;
  }
}

// ---------------------------------------------------------------------------
// Channels: each type is a list of steps over its registers, named by their
// distance from the channel's last register (output registers lie in the
// output space, 0x08000000 above, one or two counts back).

constexpr uint32_t back1 = 0xFFFFFFF0u;       // one count back
constexpr uint32_t back2 = 0xFFFFFFE0u;       // two counts back
constexpr uint32_t out_back1 = 0x07FFFFF0u;  // output space, one count back
constexpr uint32_t out_back2 = 0x07FFFFE0u;  // output space, two counts back

enum step_kind { REG, REAL_VAR, INT_VAR, ROW, COPY };

// A step: REG declares the register at offset with access; REAL_VAR and
// INT_VAR declare the channel's variable "<cname>_<var>"; ROW writes a signal
// row (copy variable "" stands for the channel's variable); COPY the type's
// copy line.
struct chan_step {
  step_kind kind;
  uint32_t offset = 0;
  int access = SIM_READ;
  const char* copy_var = "";
  int sub = 0;
  const char* def = "";
  const char* text = "";
  bool numbered = false;  // the row carries the channel number
  const char* pin = "";
  bool boolean = false;
};

chan_step reg(uint32_t offset, int access) { return {REG, offset, access}; }
chan_step var(step_kind kind, const char* name) { return {kind, 0, SIM_READ, name}; }
chan_step row(const char* copy_var, uint32_t offset, int sub, const char* def, const char* text, bool numbered,
              const char* pin, bool boolean, int access = SIM_READ) {
  return {ROW, offset, access, copy_var, sub, def, text, numbered, pin, boolean};
}
const chan_step copy_line{COPY};

// The registers the copy line names, by their offsets.
struct chan_regs {
  uint32_t last;
  unsigned long at(uint32_t offset) const { return ul(last + offset); }
};

// A numeric input: its source's storage name when connected, else its
// constant with "%g".
std::string num_arg(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  if (!f) return "0";
  if (f->linked()) return f->value;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", rc_value(f->value));
  return buf;
}

bool is_text(ust_block* b, const char* field, std::initializer_list<const char*> quoted) {
  const std::string v = fv(b, field);
  for (const char* q : quoted)
    if (v == q) return true;
  return false;
}

std::string unquoted(ust_block* b, const char* field) {
  std::string t = fv(b, field);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

using copy_writer = void (*)(ust_block* c, const chan_regs& r, int index, const std::string& var);

void run_steps(ust_block* c, int index, std::initializer_list<chan_step> steps, copy_writer copy) {
  const chan_regs regs{static_cast<uint32_t>(channel_sim_addr(c))};
  std::string variable;
  for (const chan_step& s : steps) {
    switch (s.kind) {
      case REG:
        dcl_sim_register(regs.last + s.offset, s.access);
        break;
      case REAL_VAR:
        dcl_sim_real_var(c->cname, s.copy_var, variable);
        break;
      case INT_VAR:
        dcl_sim_int_var(c->cname, s.copy_var, variable);
        break;
      case ROW:
        add_sim_table_entry(*s.copy_var ? std::string(s.copy_var) : variable, s.access, regs.last + s.offset, s.sub,
                            c, s.def, s.text, s.numbered ? index + 1 : 0, s.pin, s.boolean);
        break;
      case COPY:
        copy(c, regs, index, variable);
        break;
    }
  }
}

// The RTD copy line: units 2 ohms, 1 degrees F, 0 degrees C; resistance 1
// for 100 ohms, else 2; curve 1 for A, else 2.
void rtd_copy(ust_block* c, const chan_regs& r, int, const std::string&) {
  const int units = is_text(c, "UNITS", {"\"OHMS\"", "\"ohms\""}) ? 2 : is_text(c, "UNITS", {"\"F\"", "\"f\""}) ? 1 : 0;
  const int ohms = is_text(c, "OHM_VAL", {"\"100\""}) ? 1 : 2;
  const int curve = is_text(c, "CURVE", {"\"A\"", "\"a\""}) ? 1 : 2;
  f_copy.print("   JV_RTD(%s, %s, %s, %s, %s, (int)*%s, %s, %s,(uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", "in1", "in3",
               num_arg(c, "GAIN").c_str(), num_arg(c, "OFFSET").c_str(), std::to_string(units).c_str(), "in2",
               std::to_string(ohms).c_str(), std::to_string(curve).c_str(), r.at(back1), r.at(0));
}

void ai_copy(ust_block* c, const chan_regs& r, int, const std::string&) {
  const int type = is_text(c, "CONF", {"\"CURRENT\""}) ? 1 : 2;
  f_copy.print("   JV_AI(%s, %s, %s, %s, %s,%s,%s,(uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", "in1", "in2",
               num_arg(c, "GAIN").c_str(), num_arg(c, "OFFSET").c_str(), std::to_string(type).c_str(),
               num_arg(c, "VAL_MIN").c_str(), num_arg(c, "VAL_MAX").c_str(), r.at(back1), r.at(0));
}

void ao_copy(ust_block* c, const chan_regs& r, int, const std::string& fault) {
  ust_fld* sd = find_block_field(c, "SD");
  const std::string shutdown =
      sd && sd->linked() ? sd->value : std::to_string(sd && is_true_text(sd->value) ? 1 : 0);
  f_simC1.print(
      "   JV_AO_420(&%s, %s, %s, %s, %s, %s, *%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", "out1",
      num_arg(c, "GAIN").c_str(), num_arg(c, "OFFSET").c_str(), num_arg(c, "VAL_4").c_str(),
      num_arg(c, "VAL_20").c_str(), shutdown.c_str(), fault.c_str(), r.at(out_back2), r.at(back1), r.at(0));
}

void bi_copy(ust_block*, const chan_regs& r, int index, const std::string&) {
  f_copy.print("   JV_BI(%s, %s, (uint16 *)wx%1lX);\n", "in1", std::to_string(index).c_str(), r.at(0));
}

void bo_copy(ust_block*, const chan_regs& r, int, const std::string& readback_error) {
  f_simC1.print("   JV_BO(&%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX, *%s);\n", "out1", r.at(out_back1), r.at(0),
                readback_error.c_str());
}

// The thermocouple copy line: units 2 millivolts, 1 degrees F, 0 degrees C;
// the type's row (a text outside the eight letters reads as K).
void tc_copy(ust_block* c, const chan_regs& r, int, const std::string&) {
  const int units = is_text(c, "UNITS", {"\"mV\""}) ? 2 : is_text(c, "UNITS", {"\"F\"", "\"f\""}) ? 1 : 0;
  f_copy.print(
      "   JV_TC(%s, %s, %s, %s, %s, %s, %s, (int)*%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX, (uint16 *)wx%1lX);\n",
      "in1", "in4", "in3", num_arg(c, "GAIN").c_str(), num_arg(c, "OFFSET").c_str(), std::to_string(units).c_str(),
      std::to_string(tc_index(unquoted(c, "TC_TYPE"))).c_str(), "in2", r.at(back2), r.at(0), r.at(back1));
}

const char* const fault_text = "FAULT (0=no fault)";

// A node's channels by pin, then its status pins; once per node.
struct pin_set {
  const char* prefix;
  int count;
  void (*channel)(int, ust_block*);
};

void map_node(ust_block* node, std::initializer_list<pin_set> pins, int messages) {
  if (!mapped_nodes.insert(node).second) return;
  for (const pin_set& set : pins)
    for (int i = 0; i < set.count; ++i) {
      const char* name = fv(node, std::string(set.prefix) + std::to_string(i + 1));
      if (ust_block* c = *name ? find_block(block_tree, name) : nullptr) set.channel(i, c);
    }
  gen_node_status_sim(node, messages);
}

}  // namespace

const std::vector<node_status_pin>& node_status_pins(int k) {
  static const std::vector<node_status_pin> tables[3] = {make_status_pins(1), make_status_pins(2),
                                                         make_status_pins(3)};
  return tables[k - 1];
}

void gen_node_status_sim_1msg(ust_block* node) { gen_node_status_sim(node, 1); }
void gen_node_status_sim_2msg(ust_block* node) { gen_node_status_sim(node, 2); }
void gen_node_status_sim_3msg(ust_block* node) { gen_node_status_sim(node, 3); }

void gen_remote_channel_sim_rtd(int index, ust_block* c) {
  run_steps(c, index,
            {reg(back1, SIM_READ), reg(0, SIM_READ), row("in1", back1, 0, "", "", true, "", false),
             row("in2", back1, 1, "1", "Model Variable Units (0=C 1=F 2=ohms)", true, "UNITS", false),
             row("in3", 0, 0, "0", fault_text, false, "FAULT", true), copy_line},
            rtd_copy);
}

void gen_remote_channel_sim_ai(int index, ust_block* c) {
  run_steps(c, index,
            {reg(back1, SIM_READ), reg(0, SIM_READ), row("in1", back1, 0, "", "", true, "", false),
             row("in2", 0, 0, "0", fault_text, false, "FAULT", true), copy_line},
            ai_copy);
}

void gen_remote_channel_sim_ao(int index, ust_block* c) {
  run_steps(c, index,
            {reg(out_back2, SIM_WRITE), reg(back1, SIM_READ), reg(0, SIM_READ), var(REAL_VAR, "fault"),
             row("", 0, 0, "0", "fault (1=true)", true, "", true), copy_line,
             row("out1", out_back2, 0, "", "", true, "", false, SIM_WRITE)},
            ao_copy);
}

void gen_remote_channel_sim_bi(int index, ust_block* c) {
  run_steps(c, index, {reg(0, SIM_READ), row("in1", 0, 0, "", "", true, "", true), copy_line}, bi_copy);
}

// The read-back error row names the input-space address of the count the
// output register took; no register is declared there.
void gen_remote_channel_sim_bo(int index, ust_block* c) {
  run_steps(c, index,
            {reg(0, SIM_READ), var(INT_VAR, "ReadbackError"), reg(out_back1, SIM_WRITE),
             row("", back1, 0, "0", "READBACK ERROR (1=true)", false, "READBACK ERROR", true), copy_line,
             row("out1", out_back1, 0, "", "", true, "", true, SIM_WRITE)},
            bo_copy);
}

void gen_remote_channel_sim_tc(int index, ust_block* c) {
  run_steps(c, index,
            {reg(back2, SIM_READ), reg(0, SIM_READ), reg(back1, SIM_READ),
             row("in1", back2, 0, "", "tc value", true, "", false),
             row("in2", back2, 1, "1", "Model Variable Units (0=C 1=F 2=V)", true, "UNITS", false),
             row("in3", 0, 0, "0", fault_text, false, "FAULT", true),
             row("in4", back1, 0, "32", "cold junction", true, "CJ", false), copy_line},
            tc_copy);
}

void gen_remote_node_sim_rtd(ust_block* node) { map_node(node, {{"CH_", 8, gen_remote_channel_sim_rtd}}, 2); }
void gen_remote_node_sim_tc(ust_block* node) { map_node(node, {{"CH_", 8, gen_remote_channel_sim_tc}}, 2); }
void gen_remote_node_sim_bi(ust_block* node) { map_node(node, {{"CH_", 16, gen_remote_channel_sim_bi}}, 1); }
void gen_remote_node_sim_bo(ust_block* node) { map_node(node, {{"CH_", 16, gen_remote_channel_sim_bo}}, 1); }
void gen_remote_node_sim_aio(ust_block* node) {
  map_node(node, {{"AI_", 8, gen_remote_channel_sim_ai}, {"AO_", 2, gen_remote_channel_sim_ao}}, 3);
}

void reset_node_sim_state() { mapped_nodes.clear(); }
