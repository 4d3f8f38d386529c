// Arithmetic blocks: every one writes only per-cycle code into f_code.
#include "control/math_gen.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

namespace {

// The values of a repeat group of one record per instance, in instance order.
const std::vector<ust_fld>& inputs(ust_block* b, int slot) { return fld(b, slot).sub; }

// ADD and MULTIPLY: out = OP(IN_1, OP(IN_2, ... IN_n)), each OP on a line
// of its own. Slots: output 1, B_ENABLE 2, inputs 3.
void nested_real(ust_block* b, const char* op) {
  if (!enable_open(b, fld(b, 2))) return;
  const auto& in = inputs(b, 3);
  if (!in.empty()) {
    f_code->print("   %s = ", val(b, 1));
    for (size_t k = 0; k + 1 < in.size(); ++k) f_code->print("\n       %s(%s, ", op, in[k].value.c_str());
    f_code->print("%s", in.back().value.c_str());
    for (size_t k = 0; k + 1 < in.size(); ++k) f_code->print(")");
    f_code->print(";\n");
  }
  enable_close(fld(b, 2));
}

// I_ADD and I_MULTIPLY: a plain C chain, every operand but the last written
// with the lead text before it and the operator after it. An empty addend
// adds nothing: the chain ends at the last input given (the value checks
// refuse a list of none).
void chain_int(ust_block* b, const char* lead, const char* op) {
  if (!enable_open(b, fld(b, 2))) return;
  const auto& in = inputs(b, 3);
  size_t n = in.size();
  while (n > 1 && in[n - 1].value.empty()) --n;
  if (n > 0) {
    f_code->print("   %s = ", val(b, 1));
    for (size_t k = 0; k + 1 < n; ++k) f_code->print("\n%s%s%s", lead, in[k].value.c_str(), op);
    f_code->print("%s;\n", in[n - 1].value.c_str());
  }
  enable_close(fld(b, 2));
}

}  // namespace

// Slots: RATEGRP, IN, ABSOLUTE. No enable input.
void gen_absolute(ust_block* b) {
  const char* in = val(b, 1);
  const char* out = val(b, 2);
  f_code->print("   if(REAL_LES(%s,%s))\n", in, rclookup(0.0).c_str());
  f_code->print("      {\n");
  f_code->print("      %s = REAL_NEG(%s);\n", out, in);
  f_code->print("      }\n");
  f_code->print("   else\n");
  f_code->print("      {\n");
  f_code->print("      %s = %s;\n", out, in);
  f_code->print("      }\n");
}

void gen_add(ust_block* b) { nested_real(b, "REAL_ADD"); }
void gen_multiply(ust_block* b) { nested_real(b, "REAL_MUL"); }
void gen_i_add(ust_block* b) { chain_int(b, "      ", " + "); }
void gen_i_multiply(ust_block* b) { chain_int(b, "       ", "* "); }

// Slots: RATEGRP, B_ENABLE, IN_1, IN_2, SUBTRACT.
void gen_subtract(ust_block* b) {
  if (!enable_open(b, fld(b, 1))) return;
  f_code->print("   %s = REAL_SUB(%s, %s);\n", val(b, 4), val(b, 2), val(b, 3));
  enable_close(fld(b, 1));
}

// Slots: RATEGRP, B_ENABLE, IN_1, IN_2, I_SUBTRACT.
void gen_i_subtract(ust_block* b) {
  if (!enable_open(b, fld(b, 1))) return;
  f_code->print("   %s = %s - %s;\n", val(b, 4), val(b, 2), val(b, 3));
  enable_close(fld(b, 1));
}

// Slots: RATEGRP, B_ENABLE, IN, NEGATE.
void gen_negate(ust_block* b) {
  if (!enable_open(b, fld(b, 1))) return;
  f_code->print("   %s = REAL_NEG(%s);\n", val(b, 3), val(b, 2));
  enable_close(fld(b, 1));
}

// Slots: RATEGRP, B_ENABLE, IN_1, IN_2, DIVIDE. A zero divisor gives
// +1.0e34 for a dividend of zero or above and -1.0e34 below.
void gen_divide(ust_block* b) {
  if (!enable_open(b, fld(b, 1))) return;
  const char* in1 = val(b, 2);
  const char* in2 = val(b, 3);
  const char* out = val(b, 4);
  const char* zero = rclookup(0.0).c_str();
  f_code->print("   if (REAL_NEQ(%s,%s))\n", in2, zero);
  f_code->print("      %s = REAL_DIV(%s, %s);\n", out, in1, in2);
  f_code->print("   else\n");
  f_code->print("      {\n");
  f_code->print("      if (REAL_GEQ(%s,%s))\n", in1, zero);
  f_code->print("         %s = %s;\n", out, rclookup(1.0e34).c_str());
  f_code->print("      else\n");
  f_code->print("         %s = %s;\n", out, rclookup(-1.0e34).c_str());
  f_code->print("      }\n");
  enable_close(fld(b, 1));
}

// Slots: RATEGRP, B_ENABLE, IN_1, IN_2, I_DIVIDE, I_REMAIN. A divisor that
// is a constant zero needs no code but the two zero results; any other
// divisor is tested at run time for 0 and -1 (whose quotient can overflow).
void gen_i_divide(ust_block* b) {
  if (!enable_open(b, fld(b, 1))) return;
  const ust_fld& divisor = fld(b, 3);
  const char* in1 = val(b, 2);
  const char* in2 = val(b, 3);
  const char* quot = val(b, 4);
  const char* rem = val(b, 5);
  // A tunable divisor holds its storage expression, not a number: it is
  // tested at run time like a linked one.
  const bool tunable = (divisor.flags & 2) != 0;
  if (!divisor.src && !tunable && rc_value(divisor.value) == 0.0) {
    f_code->print("   %s = 0;\n", quot);
    f_code->print("   %s = 0;\n", rem);
  } else {
    f_code->print("   if (%s == 0) \n", in2);
    f_code->print("   { \n");
    f_code->print("     %s = 0; \n", quot);
    f_code->print("     %s = 0; \n", rem);
    f_code->print("   } \n");
    f_code->print("   else if (%s == -1) \n", in2);
    f_code->print("   { \n");
    f_code->print("     %s = -(%s); \n", quot, in1);
    f_code->print("     %s = 0; \n", rem);
    f_code->print("   } \n");
    f_code->print("   else \n");
    f_code->print("   { \n");
    f_code->print("     %s = %s / %s;\n", quot, in1, in2);
    f_code->print("     %s = %s %% %s;\n", rem, in1, in2);
    f_code->print("   } \n");
  }
  enable_close(fld(b, 1));
}

// Slots: RATEGRP, B_ENABLE, IN, SQRT. Zero or below gives 0.
void gen_sqrt(ust_block* b) {
  if (!enable_open(b, fld(b, 1))) return;
  const char* in = val(b, 2);
  const char* out = val(b, 3);
  const char* zero = rclookup(0.0).c_str();
  f_code->print("   if (REAL_GTR(%s,%s))\n", in, zero);
  f_code->print("      %s = sqrt(%s);\n", out, in);
  f_code->print("   else\n");
  f_code->print("      %s = %s;\n", out, zero);
  enable_close(fld(b, 1));
}
