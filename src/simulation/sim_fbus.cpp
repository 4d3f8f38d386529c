// The field-bus blocks in the simulation: every mapped master and I/O block
// takes a range of 0x100 registers, numbered in mapping order.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "can/can.h"
#include "core/files.h"
#include "core/model.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "simulation/sim_files.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"

namespace {

// Range n starts at fbus_sim_base + 0x100 * n, so number 3 starts at 0x80050300.
constexpr uint32_t fbus_sim_base = 0x80050000;
// The next range number to hand out; reset_fbus_sim sets it back to 0.
int fbus_sim_counter = 0;
// The numbers of the FBUS_AIO blocks mapped so far: their outputs lie 0x400
// above their base, inside the range of the fourth number after them.
std::vector<int> aio_numbers;

// The next range base; a number whose range holds an earlier FBUS_AIO's
// outputs is passed over, so that no register is declared twice.
uint32_t next_range() {
  // After each skip the loop checks every recorded FBUS_AIO again, because the replacement number
  // may itself sit four above another one; with AIOs at 2 and 3, number 6 is passed over for 7,
  // and 7 for 8.
  int n = fbus_sim_counter++;
  for (bool taken = true; taken;) {
    taken = false;
    for (int a : aio_numbers)
      if (n == a + 4) {
        n = fbus_sim_counter++;
        taken = true;
      }
  }
  return fbus_sim_base + 0x100u * static_cast<uint32_t>(n);
}

// Inverse of next_range: base 0x80050300 gives (0x300 / 0x100) = 3.
int number_of(uint32_t base) { return static_cast<int>((base - fbus_sim_base) / 0x100u); }

// The records of one channel of a block's repeat group.
struct channel_group {
  // The repeat-group field whose sub-fields hold per records for each channel, one channel after
  // another; null when group_of found none.
  ust_fld* group = nullptr;
  int per = 1;
  // count is nsub() divided by per, so it is 0 for a missing group and every channel loop then
  // does nothing.
  int count() const { return group ? group->nsub() / per : 0; }
  // Requires a non-null group. It looks only inside channel ch's slice of per records, and it
  // falls back to the slice's first record when no template there has the name; sub.at throws
  // std::out_of_range past the end.
  ust_fld& member(int ch, const char* name) const {
    for (int i = 0; i < per; ++i) {
      ust_fld& f = group->sub.at(static_cast<size_t>(ch * per + i));
      if (f.tpl && f.tpl->name == name) return f;
    }
    return group->sub.at(static_cast<size_t>(ch * per));
  }
};

// An empty name takes the first field whose template is of kind 1; otherwise that kind and the
// exact name must both match.
channel_group group_of(ust_block* b, const char* name, int per) {
  channel_group g;
  g.per = per;
  for (ust_fld& f : b->flds)
    if (f.tpl && f.tpl->kind == 1 && (*name == 0 || f.tpl->name == name)) {
      g.group = &f;
      break;
    }
  return g;
}

// A connected input as its storage name, a constant as "%g".
std::string constant_text(const ust_fld& f);
std::string arg_text(const ust_fld& f) {
  if (f.src) return f.value;
  return constant_text(f);
}
std::string constant_text(const ust_fld& f) {
  char buf[64];
  // rc_value turns the field's value text into a number, which %g prints in its shortest form,
  // such as 2.5 as "2.5".
  std::snprintf(buf, sizeof buf, "%g", rc_value(f.value));
  return buf;
}

// Sixteen channels share one register: channel 20 lands in register base + 1, bit 4. Inputs have
// three records per channel and outputs two.
void map_bits(ust_block* b, bool input) {
  const uint32_t base = next_range();
  set_sim_addr(b, base);
  const channel_group g = group_of(b, "", input ? 3 : 2);
  const char* name = b->name.c_str();
  for (int ch = 0; ch < g.count(); ++ch) {
    const uint32_t r = base + static_cast<uint32_t>(ch / 16);
    const int bit = ch % 16;
    if (input) {
      // The copy code zeroes a register before its first bit is added. Each later bit is shifted
      // and added once, so the sum builds the word bit by bit.
      if (bit == 0) {
        dcl_sim_register(r, SIM_READ);
        f_copy.print("   *(uint16 *)wx%1lX=0; //%s\n", ul(r), name);
      }
      add_sim_table_entry("in1", SIM_READ, r, bit, b, "", "", ch + 1, "", true);
      f_copy.print("   *(uint16 *)wx%1lX+=((int)(*%s))<<%d; //%s\n", ul(r), "in1", bit, name);
    } else {
      // Each output line extracts its own bit from the shared register by shift and mask.
      if (bit == 0) dcl_sim_register(r, SIM_WRITE);
      f_simC1.print("   %s = (float)(((*(uint16 *)wx%1lX)>>%d)&0x1); //%s\n", "out1", ul(r), bit, name);
      add_sim_table_entry("out1", SIM_WRITE, r, bit, b, "", "", ch + 1, "", true);
    }
  }
}

// One register per channel from first on. The type flag is "1" only when AI_TYPE's value is the
// quoted text SIGNED, and "0" otherwise, including when the field is absent.
void map_analog_inputs(ust_block* b, const channel_group& g, uint32_t first) {
  ust_fld* type_fld = find_block_field(b, "AI_TYPE");
  const char* type = type_fld && type_fld->value == "\"SIGNED\"" ? "1" : "0";
  for (int ch = 0; ch < g.count(); ++ch) {
    const uint32_t r = first + static_cast<uint32_t>(ch);
    dcl_sim_register(r, SIM_READ);
    add_sim_table_entry("in1", SIM_READ, r, 0, b, "", "", ch + 1, "", false);
    // Gain and offset may be connected inputs (arg_text), while the four limits are always written
    // as constants.
    f_copy.print("   FbusAi(%s, %s, %s, %s, %s, %s, %s, %s,(uint16 *)wx%1lX); //%s\n", "in1",
                 arg_text(g.member(ch, "AI_G_")).c_str(), arg_text(g.member(ch, "AI_O_")).c_str(),
                 constant_text(g.member(ch, "AI_BH_")).c_str(), constant_text(g.member(ch, "AI_BL_")).c_str(),
                 constant_text(g.member(ch, "AI_RH_")).c_str(), constant_text(g.member(ch, "AI_RL_")).c_str(), type,
                 ul(r), b->name.c_str());
  }
}

void map_analog_outputs(ust_block* b, const channel_group& g, uint32_t first) {
  for (int ch = 0; ch < g.count(); ++ch) {
    const uint32_t r = first + static_cast<uint32_t>(ch);
    dcl_sim_register(r, SIM_WRITE);
    // out1 is passed by address because FbusAo stores the scaled value into it.
    f_simC1.print("   FbusAo(&%s, %s, %s, %s, %s, %s, %s,(uint16 *)wx%1lX); //%s\n", "out1",
                  arg_text(g.member(ch, "AO_G_")).c_str(), arg_text(g.member(ch, "AO_O_")).c_str(),
                  constant_text(g.member(ch, "AO_BH_")).c_str(), constant_text(g.member(ch, "AO_BL_")).c_str(),
                  constant_text(g.member(ch, "AO_RH_")).c_str(), constant_text(g.member(ch, "AO_RL_")).c_str(),
                  ul(r), b->name.c_str());
    add_sim_table_entry("out1", SIM_WRITE, r, 0, b, "", "", ch + 1, "", false);
  }
}

}  // namespace

void sim_map_fbus_bi(ust_block* b) { map_bits(b, true); }
void sim_map_fbus_bo(ust_block* b) { map_bits(b, false); }

void sim_map_fbus_ai(ust_block* b) {
  const uint32_t base = next_range();
  set_sim_addr(b, base);
  map_analog_inputs(b, group_of(b, "", 9), base);
}

void sim_map_fbus_ao(ust_block* b) {
  const uint32_t base = next_range();
  set_sim_addr(b, base);
  map_analog_outputs(b, group_of(b, "", 8), base);
}

// Its number is recorded before any later next_range call. The outputs at base + 0x400 fill the
// range four numbers on: AIO number 2 (0x80050200) puts outputs at 0x80050600, which is range 6,
// and later blocks skip that range.
void sim_map_fbus_aio(ust_block* b) {
  const uint32_t base = next_range();
  set_sim_addr(b, base);
  aio_numbers.push_back(number_of(base));
  map_analog_inputs(b, group_of(b, "RPTi", 9), base);
  map_analog_outputs(b, group_of(b, "RPTo", 8), base + 0x400);
}

// The master's range is taken before its I/O blocks are mapped, so those blocks get later numbers
// in the order of their RPT entries.
void sim_map_fbus_master(ust_block* m) {
  const uint32_t base = next_range();
  const channel_group ports = group_of(m, "RPTp", 28);
  for (int i = 0; i < ports.count(); ++i) {
    const std::string pin = "LNK_ERR_" + std::to_string(i + 1);
    const std::string text = pin + " (1=true)";
    // Port i reads register base + i under the pin name LNK_ERR_<i+1>, and the copy code turns
    // that word into the port's LNK_ERR_ field: FALSE for 0, TRUE otherwise.
    add_sim_table_entry("in1", SIM_READ, base + static_cast<uint32_t>(i), 0, m, "0", text, 0, pin, true);
    const char* link_error = ports.member(i, "LNK_ERR_").value.c_str();
    f_copy.print("   if (*%s == 0)\n", "in1");
    f_copy.print("      %s = FALSE;  /* LNK_ERR */\n", link_error);
    f_copy.print("   else\n");
    f_copy.print("      %s = TRUE;  /* LNK_ERR */\n", link_error);
  }
  for (ust_fld& g : m->flds) {
    if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != "RPT") continue;
    for (ust_fld& e : g.sub) {
      // An empty IO_B_, an unknown block name or a block without a template is skipped. Types
      // other than the five listed get no range.
      if (!e.tpl || e.tpl->name != "IO_B_" || e.value.empty()) continue;
      ust_block* b = find_block(block_tree, e.value);
      if (!b || !b->tpl) continue;
      const std::string& t = b->type();
      if (t == "FBUS_BI")
        sim_map_fbus_bi(b);
      else if (t == "FBUS_AI")
        sim_map_fbus_ai(b);
      else if (t == "FBUS_BO")
        sim_map_fbus_bo(b);
      else if (t == "FBUS_AO")
        sim_map_fbus_ao(b);
      else if (t == "FBUS_AIO")
        sim_map_fbus_aio(b);
    }
  }
}

// Returns false for every type except FBUS_M, whose I/O blocks are mapped through it.
bool sim_map_fbus_block(const std::string& type, ust_block* b) {
  if (type != "FBUS_M") return false;
  sim_map_fbus_master(b);
  return true;
}

void sim_map_fbus_blocks() {
  // Rate groups are walked from last_timed_group down to first_timed_group, and range numbers
  // follow that walk.
  for (int g = last_timed_group; g >= first_timed_group; --g)
    for (rg_node* n = rate_group_table[g].blocks; n; n = n->next)
      if (n->blk && n->blk->tpl) sim_map_fbus_block(n->blk->type(), n->blk);
}

// Must run before a new mapping pass: numbering restarts at 0, and old FBUS_AIO numbers would
// otherwise push later blocks out of ranges that are free.
void reset_fbus_sim() {
  fbus_sim_counter = 0;
  aio_numbers.clear();
}
