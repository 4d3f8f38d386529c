#include "control/control.h"
#include "control/math_gen.h"

namespace {

struct math_entry {
  const char* type;
  void (*gen)(ust_block*);
};

// Compared in this order; the first exact match claims the block.
const math_entry math_types[] = {
    {"ABSOLUTE", gen_absolute},   {"ADD", gen_add},
    {"I_ADD", gen_i_add},         {"AND", gen_and},
    {"CALCULATE", gen_calculate}, {"CALC_PLUS", gen_calc_plus},
    {"DIVIDE", gen_divide},       {"I_DIVIDE", gen_i_divide},
    {"E_TO_X", gen_e_to_x},       {"LOG", gen_log},
    {"MULTIPLY", gen_multiply},   {"I_MULTIPLY", gen_i_multiply},
    {"NAND", gen_nand},           {"NEGATE", gen_negate},
    {"NOR", gen_nor},             {"NOT", gen_not},
    {"OR", gen_or},               {"RUNNING_AVG", gen_running_avg},
    {"SUBTRACT", gen_subtract},   {"I_SUBTRACT", gen_i_subtract},
    {"SQRT", gen_sqrt},           {"XNOR", gen_xnor},
    {"XOR", gen_xor},             {"X_TO_Y", gen_x_to_y},
};

}  // namespace

// The math family's dispatcher, second in the chain: an exact,
// case-sensitive match of the type name claims the block.
bool math_block_codegen(const std::string& type, ust_block* b) {
  for (const auto& e : math_types) {
    if (type == e.type) {
      e.gen(b);
      return true;
    }
  }
  return false;
}
