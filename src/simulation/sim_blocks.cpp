// The simulation I/O blocks: ASIM_IN and BSIM_IN bring a value from the
// simulator, ASIM_OUT and BSIM_OUT send one to it.
#include <cstdint>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "simulation/sim_files.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"
#include "simulation/simulation.h"

namespace {

// Inputs and outputs get separate address ranges, stepping 4 bytes per block, so the third input
// takes 0x80010008.
constexpr uint32_t sim_in_base = 0x80010000;
constexpr uint32_t sim_out_base = 0x80030000;
// Running counts that set each block's address step and blockNum; reset_sim_blocks zeroes them.
int sim_in_count = 0;
int sim_out_count = 0;

// Value positions passed to val to name a block's values.
enum { SIM_RATEGRP = 0, SIM_VALUE = 1, SIM_DISPLAY = 2 };

// Left subtree, the block, its children, the right subtree.
template <typename F>
void walk_in_order(ust_block* b, F&& f) {
  // Right siblings are followed by the loop, so only left and child links recurse.
  while (b) {
    walk_in_order(b->left, f);
    f(b);
    walk_in_order(b->child, f);
    b = b->right;
  }
}

bool is_input(const std::string& t) { return t == "ASIM_IN" || t == "BSIM_IN"; }
bool is_output(const std::string& t) { return t == "ASIM_OUT" || t == "BSIM_OUT"; }

}  // namespace

// Must run before assign_sim_block_addresses, so that numbering restarts at the base of each
// range.
void reset_sim_blocks() {
  sim_in_count = sim_out_count = 0;
  reset_fbus_sim();
  reset_can_sim();
}

// Numbers the SIM blocks in walk order, counting inputs and outputs separately and skipping blocks
// without a template. blockNum is 0-based, so the table entries below use blockNum + 1.
void assign_sim_block_addresses(ust_block* tree) {
  walk_in_order(tree, [](ust_block* b) {
    if (!b->tpl) return;
    const std::string& t = b->type();
    if (is_input(t)) {
      set_sim_addr(b, sim_in_base + 4u * static_cast<uint32_t>(sim_in_count));
      b->blockNum = sim_in_count++;
    } else if (is_output(t)) {
      set_sim_addr(b, sim_out_base + 4u * static_cast<uint32_t>(sim_out_count));
      b->blockNum = sim_out_count++;
    }
  });
}

// Outside simulate_mode the generated code sets the value to 0.0 instead of reading the address.
void gen_asim_in(ust_block* b) {
  if (simulate_mode)
    f_code->print("   %s = VURE_vmeRdReal(0x%8lX);\n", val(b, SIM_VALUE), ul(sim_addr(b)));
  else
    f_code->print("%s = 0.0;\n", val(b, SIM_VALUE));
}

// Outputs write nothing outside simulate_mode; in simulate_mode the display value mirrors the
// value that was sent.
void gen_asim_out(ust_block* b) {
  if (!simulate_mode) return;
  f_code->print("   VURE_vmeWrReal(0x%8lX,%s);\n", ul(sim_addr(b)), val(b, SIM_VALUE));
  f_code->print("   %s = %s;\n", val(b, SIM_DISPLAY), val(b, SIM_VALUE));
}

void gen_bsim_in(ust_block* b) {
  if (simulate_mode)
    f_code->print("   %s = VURE_vmeRdUint16(0x%8lX);\n", val(b, SIM_VALUE), ul(sim_addr(b)));
  else
    f_code->print("%s = FALSE;\n", val(b, SIM_VALUE));
}

void gen_bsim_out(ust_block* b) {
  if (!simulate_mode) return;
  f_code->print("   VURE_vmeWrUint16(0x%8lX,%s);\n", ul(sim_addr(b)), val(b, SIM_VALUE));
  f_code->print("   %s = %s;\n", val(b, SIM_DISPLAY), val(b, SIM_VALUE));
}

// A real spans two 16-bit registers: the high half of its bit pattern goes to address a and the
// low half to a + 2.
void gen_asim_in_registers(ust_block* b) {
  const uint32_t a = sim_addr(b);
  dcl_sim_register(a, SIM_READ);
  dcl_sim_register(a + 2, SIM_READ);
  add_sim_table_entry("in1", SIM_READ, a, 0, b, "", "", b->blockNum + 1, "", false);
  f_copy.print("   iTemp1 = *(int*)%s;\n", "in1");
  f_copy.print("   *(uint16 *)wx%1lX = (uint16)(iTemp1>>16);\n", ul(a));
  f_copy.print("   *(uint16 *)wx%1lX = (uint16)(iTemp1 & 0xffff);\n", ul(a + 2));
}

void gen_asim_out_registers(ust_block* b) {
  const uint32_t a = sim_addr(b);
  dcl_sim_register(a, SIM_WRITE);
  dcl_sim_register(a + 2, SIM_WRITE);
  // Rebuilds the 32-bit pattern in the same high-then-low order and reads it back as a float.
  f_simC1.print("   iTemp1 = ((*(uint16 *)wx%1lX)<<16)|((*(uint16 *)wx%1lX)&0xffff);\n", ul(a), ul(a + 2));
  f_simC1.print("   %s = *(float*)&iTemp1;\n", "out1");
  add_sim_table_entry("out1", SIM_WRITE, a, 0, b, "", "", b->blockNum + 1, "", false);
}

// A boolean takes one register at its address.
void gen_bsim_in_registers(ust_block* b) {
  const uint32_t a = sim_addr(b);
  dcl_sim_register(a, SIM_READ);
  add_sim_table_entry("in1", SIM_READ, a, 0, b, "", "", b->blockNum + 1, "", true);
  f_copy.print("   *(uint16 *)wx%1lX = *%s;\n", ul(a), "in1");
}

void gen_bsim_out_registers(ust_block* b) {
  const uint32_t a = sim_addr(b);
  dcl_sim_register(a, SIM_WRITE);
  f_simC1.print("   %s = *(uint16 *)wx%1lX;\n", "out1", ul(a));
  add_sim_table_entry("out1", SIM_WRITE, a, 0, b, "", "", b->blockNum + 1, "", true);
}

// Reads sim_addr, so assign_sim_block_addresses must already have run on the same tree.
void sim_map_blocks(ust_block* tree) {
  walk_in_order(tree, [](ust_block* b) {
    if (!b->tpl) return;
    const std::string& t = b->type();
    if (t == "ASIM_IN")
      gen_asim_in_registers(b);
    else if (t == "ASIM_OUT")
      gen_asim_out_registers(b);
    else if (t == "BSIM_IN")
      gen_bsim_in_registers(b);
    else if (t == "BSIM_OUT")
      gen_bsim_out_registers(b);
  });
}

// The platform channels, the SIM blocks, then the field-bus blocks.
void sim_map_io() {
  sim_map_platform_io(block_tree);
  sim_map_blocks(block_tree);
  sim_map_fbus_blocks();
}
