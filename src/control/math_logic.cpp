// Logic gates: per-cycle code only, with no enable wrapper.
#include "control/math_gen.h"
#include "core/files.h"
#include "core/gen_kit.h"

namespace {

// AND, OR, NAND, NOR: "out = " with the first input after its opening text,
// every further input on a line of its own after its operator text, ");".
// Slots: RATEGRP, output, inputs.
void gate(ust_block* b, const char* first, const char* further) {
  f_code->print("   %s = ", val(b, 1));
  const auto& in = fld(b, 2).sub;
  for (size_t k = 0; k < in.size(); ++k) f_code->print("%s%s", k == 0 ? first : further, in[k].value.c_str());
  f_code->print(");\n");
}

}  // namespace

void gen_and(ust_block* b) { gate(b, "\n       (   ", "\n        && "); }
void gen_or(ust_block* b) { gate(b, "\n        (  ", "\n        || "); }
void gen_nand(ust_block* b) { gate(b, "\n       !(   ", "\n         && "); }
// A single bar: the bitwise or of boolean values has the same truth value.
void gen_nor(ust_block* b) { gate(b, "\n       !(  ", "\n         | "); }

// Slots: RATEGRP, IN, NOT.
void gen_not(ust_block* b) { f_code->print("   %s = !(%s);\n", val(b, 2), val(b, 1)); }

// Slots: RATEGRP, IN_1, IN_2, output.
void gen_xor(ust_block* b) { f_code->print("   %s = (%s ^ %s);\n", val(b, 3), val(b, 1), val(b, 2)); }
void gen_xnor(ust_block* b) { f_code->print("   %s = !(%s ^ %s);\n", val(b, 3), val(b, 1), val(b, 2)); }
