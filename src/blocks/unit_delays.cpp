#include "blocks/unit_delays.h"

#include <cctype>
#include <string>

#include "blocks/generators.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"

int zblock_count_r = 0, zblock_count_b = 0, zblock_count_i = 0;
int zblock_restore_r = 0, zblock_restore_b = 0, zblock_restore_i = 0;

void reset_unit_delay_counters() {
  zblock_count_r = zblock_count_b = zblock_count_i = 0;
  zblock_restore_r = zblock_restore_b = zblock_restore_i = 0;
}

namespace {

// Field slots of the unit delays: RATEGRP, the output, FEEDBACK.
constexpr int z_out = 1, z_feedback = 2;
// Field slots of SFC_STEP.
constexpr int s_step = 2, s_active_time = 3, s_init = 4, s_select = 5, s_trans = 6, s_stay = 7;

void gen_zminus1(ust_block* b) { f_code->print("_zblock[%d] = %s;\n", zblock_count_r++, val(b, z_feedback)); }
void gen_zminus1_b(ust_block* b) { f_code->print("_zblockb[%d] = %s;\n", zblock_count_b++, val(b, z_feedback)); }
void gen_zminus1_i(ust_block* b) { f_code->print("_zblocki[%d] = %s;\n", zblock_count_i++, val(b, z_feedback)); }

// The INIT choice keeps its double quotes: "ACTIVE" in any case starts the
// step active.
bool is_active_text(const std::string& v) {
  static const char quoted[] = "\"ACTIVE\"";
  if (v.size() != sizeof quoted - 1) return false;
  for (size_t i = 0; i < v.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(v[i])) != quoted[i]) return false;
  return true;
}

void gen_sfc_step(ust_block* b) {
  const char* step = val(b, s_step);
  const char* active_time = val(b, s_active_time);
  const char* stay = val(b, s_stay);
  ust_fld& trans = fld(b, s_trans);
  const int n = instances(trans, 2);
  auto cond = [&](int i) { return trans.sub[static_cast<size_t>(2 * i)].value.c_str(); };
  auto tran = [&](int i) { return trans.sub[static_cast<size_t>(2 * i + 1)].value.c_str(); };
  out_file& c = *f_code;
  // The step's outputs between braces at indent ind: STAY set to stay_state,
  // transition chosen (if any) TRUE and the others FALSE.
  auto outputs = [&](const char* ind, const char* stay_state, int chosen) {
    c.print("%s{\n", ind);
    c.print("%s%s = %s;\n", ind, stay, stay_state);
    for (int j = 0; j < n; ++j) c.print("%s%s = %s;\n", ind, tran(j), j == chosen ? "TRUE" : "FALSE");
    c.print("%s}\n", ind);
  };

  f_init.print("   %s = %s;\n", step, is_active_text(fld(b, s_init).value) ? "TRUE" : "FALSE");

  c.print("   if (%s == TRUE)\n", step);
  c.print("      {\n");
  for (int i = 0; i < n; ++i) {
    c.print(i == 0 ? "      if (%s == TRUE)\n" : "      else if (%s == TRUE)\n", cond(i));
    outputs("         ", "FALSE", i);
  }
  c.print("      else\n");
  outputs("         ", "TRUE", -1);
  c.print("      }\n");
  c.print("   else\n");
  outputs("      ", "FALSE", -1);
  c.print("   /* Update ACTIVETIME output */\n");
  c.print("   if(%s == TRUE)\n", step);
  c.print("      %s = REAL_ADD(%s,%s);\n", active_time, active_time, rclookup(block_dt(b)).c_str());
  c.print("   else\n");
  c.print("      %s = %s;\n", active_time, rclookup(0.0).c_str());
  c.print("\n");
}

}  // namespace

void gen_zminus1_task_end(ust_block* b) {
  const char* out = val(b, z_out);
  const int k = zblock_restore_r++;
  if (floating_point_platform()) {
    // A saved value that is not finite reaches the consumers as 0.0.
    f_code->print("if (_finite(_zblock[%d]) == FALSE)\n", k);
    f_code->print(" %s = %s;\n", out, rclookup(0.0).c_str());
    f_code->print("else\n");
  }
  f_code->print(" %s = _zblock[%d];\n", out, k);
}

void gen_zminus1_b_task_end(ust_block* b) { f_code->print("%s = _zblockb[%d];\n", val(b, z_out), zblock_restore_b++); }
void gen_zminus1_i_task_end(ust_block* b) { f_code->print("%s = _zblocki[%d];\n", val(b, z_out), zblock_restore_i++); }

// The step is active in the next cycle when it stayed, or when a
// predecessor's transition that selects it fired in this cycle.
void gen_sfc_step_task_end(ust_block* b) {
  ust_fld& select = fld(b, s_select);
  f_code->print("   %s =", val(b, s_step));
  f_code->print("\n        (  %s", val(b, s_stay));
  for (const ust_fld& s : select.sub) f_code->print("\n        || %s", s.value.c_str());
  f_code->print(");\n");
}

bool unit_delay_task_end(ust_block* b) {
  const std::string& type = b->type();
  if (type == "ZMINUS1") gen_zminus1_task_end(b);
  else if (type == "ZMINUS1_B") gen_zminus1_b_task_end(b);
  else if (type == "ZMINUS1_I") gen_zminus1_i_task_end(b);
  else if (type == "SFC_STEP") gen_sfc_step_task_end(b);
  else return false;
  return true;
}

void add_unit_delay_blocks(fb_table& t) {
  t["ZMINUS1"] = gen_zminus1;
  t["ZMINUS1_B"] = gen_zminus1_b;
  t["ZMINUS1_I"] = gen_zminus1_i;
  t["SFC_STEP"] = gen_sfc_step;
}
