// User-expression blocks: the author's C text goes into the task function
// between copies of the block's values into local variables.
#include <cctype>
#include <string>
#include <vector>

#include "control/math_gen.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"

namespace {

// The source named in the generated-by comments of this file.
const char* const source_name = "src/control/math_user.cpp";

// Names and statements are stored as quoted strings; their quotes become
// blanks, in the record itself.
void unquote_in_place(ust_fld& f, bool lower) {
  for (char& c : f.value) {
    if (c == '"') c = ' ';
    if (lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
}

// A pair group's records: instance k holds its value at 2k and its name at
// 2k + 1.
struct pair_group {
  std::vector<ust_fld>& recs;
  int count() const { return static_cast<int>(recs.size()) / 2; }
  ust_fld& value(int k) { return recs[static_cast<size_t>(2 * k)]; }
  ust_fld& name(int k) { return recs[static_cast<size_t>(2 * k + 1)]; }
};
pair_group pairs(ust_block* b, int slot) { return pair_group{fld(b, slot).sub}; }

// "<lead>a,b,c;" over the group's names; nothing for an empty group.
void name_list(const char* lead, pair_group g) {
  if (g.count() == 0) return;
  f_code->print("%s", lead);
  for (int k = 0; k < g.count(); ++k) f_code->print(k + 1 < g.count() ? "%s," : "%s;\n", g.name(k).value.c_str());
}

// Loops, jumps and (in statements) returns are refused in user text.
void check_user_text(ust_block* b, const std::string& text, bool statements) {
  std::vector<const char*> banned = {"while", "for", "goto"};
  if (statements) banned.push_back("return");
  for (const char* w : banned) {
    if (text.find(w) == std::string::npos) continue;
    con("\n\n\n\n");
    con("Error:  In block %s: The following strings are invalid in \n", b->name.c_str());
    if (statements)
      con("        a CALCULATE block: \"while\",\"for\", \"return\" and \"goto\".\n");
    else
      con("        a CALCULATE block: \"while\",\"for\" and \"goto\".\n");
    con("\n\n\n\n");
    coder_exit(2);
  }
}

}  // namespace

// Slots: RATEGRP, CALCULATE, B_ENABLE, ALM, RST, RPTin (IN_, NAME_),
// RPTf (FUNCT_). One real expression over named inputs; names and
// expression are taken in lower case. ALM reports a non-finite result
// (latched until RST when RST is linked).
void gen_calculate(ust_block* b) {
  pair_group in = pairs(b, 5);
  rg_stack_words[block_rg(b)] += in.count();
  const ust_fld& enable = fld(b, 2);
  if (!enable_open(b, enable)) return;
  const char* out = val(b, 1);
  const char* alm = val(b, 3);
  const ust_fld& rst = fld(b, 4);
  const char* zero = rclookup(0.0).c_str();

  if (rst.src) {
    f_code->print("if (%s == TRUE)\n", rst.value.c_str());
    f_code->print("   %s = FALSE;\n", alm);
    f_code->print("tb1 = %s;\n", alm);
  }
  f_code->print("   {\n");
  for (int k = 0; k < in.count(); ++k) unquote_in_place(in.name(k), true);
  name_list("   REAL ", in);
  if (zeph_target()) {
    generated_by(*f_code, source_name, 630);
    f_code->print("   disable(&ps);\n");
    f_code->print("   _errno = 0;\n");
  }
  for (int k = 0; k < in.count(); ++k)
    f_code->print("  %s = %s;\n", in.name(k).value.c_str(), in.value(k).value.c_str());

  f_code->print("   %s = ", out);
  auto& pieces = fld(b, 6).sub;
  for (size_t k = 0; k < pieces.size(); ++k) {
    unquote_in_place(pieces[k], true);
    check_user_text(b, pieces[k].value, false);
    if (k == 0)
      f_code->print("%s", pieces[k].value.c_str());
    else
      f_code->print("\n            %s", pieces[k].value.c_str());
  }
  f_code->print(";\n");

  if (zeph_target()) {
    f_code->print("   if ((_errno != 0) || (_finite(%s) == FALSE))\n", out);
    f_code->print("      {\n");
    f_code->print("      tb1 = TRUE;\n");
    f_code->print("      %s = %s;\n", out, zero);
    f_code->print("      }\n");
    f_code->print("   restore(ps);\n");
  }
  if (simulate_mode) {
    f_code->print("if (_finite(%s) == FALSE)\n", out);
    f_code->print("{\n");
    f_code->print("   %s = %s;\n", out, zero);
    f_code->print("   tb1 = TRUE;\n");
    f_code->print("}\n");
  }
  f_code->print("   }\n");
  if (rst.src)
    f_code->print("%s = tb1;\n", alm);
  else
    f_code->print("%s = FALSE;\n", alm);
  enable_close(enable);
}

// Slots: RATEGRP, B_ENABLE, RST, ALM, then the pair groups RPTAout, RPTIout,
// RPTBout, RPTAin, RPTIin, RPTBin and RPTf (FUNCT_). C statements over named
// values; booleans are held in int variables. The outputs are written back
// only when no fault was seen on the ZEPH target; ALM latches a fault until
// RST clears it.
void gen_calc_plus(ust_block* b) {
  pair_group a_out = pairs(b, 4), i_out = pairs(b, 5), b_out = pairs(b, 6);
  pair_group a_in = pairs(b, 7), i_in = pairs(b, 8), b_in = pairs(b, 9);
  rg_stack_words[block_rg(b)] +=
      a_out.count() + i_out.count() + b_out.count() + a_in.count() + i_in.count() + b_in.count();
  const ust_fld& enable = fld(b, 1);
  if (!enable_open(b, enable)) return;
  const ust_fld& rst = fld(b, 2);
  const char* alm = val(b, 3);
  const char* zero = rclookup(0.0).c_str();

  f_code->print("tb1 = %s;\n", alm);
  if (rst.src) {
    f_code->print("if (%s == TRUE)\n", rst.value.c_str());
    f_code->print("   %s = tb1 = FALSE;\n", alm);
  }
  f_code->print("   {\n");
  for (pair_group g : {a_in, i_in, b_in, a_out, i_out, b_out})
    for (int k = 0; k < g.count(); ++k) unquote_in_place(g.name(k), false);
  name_list("   REAL ", a_in);
  name_list("   int ", i_in);
  name_list("   int ", b_in);
  name_list("   REAL ", a_out);
  name_list("   int ", i_out);
  name_list("   int ", b_out);
  if (zeph_target()) {
    generated_by(*f_code, source_name, 421);
    f_code->print("   disable(&ps);\n");
    f_code->print("   _errno = 0;\n");
  }
  for (pair_group g : {a_in, i_in, b_in, a_out, i_out, b_out})
    for (int k = 0; k < g.count(); ++k)
      f_code->print("  %s=%s;\n", g.name(k).value.c_str(), g.value(k).value.c_str());

  for (auto& statement : fld(b, 10).sub) {
    unquote_in_place(statement, false);
    check_user_text(b, statement.value, true);
    f_code->print("  %s", statement.value.c_str());
    f_code->print("\n");
  }

  if (zeph_target()) {
    f_code->print("   if (_errno != 0)\n");
    f_code->print("      {\n");
    for (int k = 0; k < a_out.count(); ++k) f_code->print("      %s=%s;\n", a_out.value(k).value.c_str(), zero);
    for (int k = 0; k < i_out.count(); ++k) f_code->print("      %s=0;\n", i_out.value(k).value.c_str());
    for (int k = 0; k < b_out.count(); ++k) f_code->print("      %s=FALSE;\n", b_out.value(k).value.c_str());
    f_code->print("      tb1 = TRUE;\n");
    f_code->print("      }\n");
    f_code->print("   else\n");
  }
  f_code->print("      {\n");
  for (pair_group g : {a_out, i_out, b_out})
    for (int k = 0; k < g.count(); ++k)
      f_code->print("      %s=%s;\n", g.value(k).value.c_str(), g.name(k).value.c_str());
  f_code->print("      }\n");
  if (zeph_target()) f_code->print("   restore(ps);\n");
  f_code->print("   }\n");

  if (simulate_mode || pf_zeph) {
    for (int k = 0; k < a_out.count(); ++k) {
      const char* o = a_out.value(k).value.c_str();
      f_code->print("if (_finite(%s) == FALSE)\n", o);
      f_code->print("{\n");
      f_code->print("   %s = %s;\n", o, zero);
      f_code->print("   tb1 = TRUE;\n");
      f_code->print("}\n");
    }
  }
  f_code->print("%s = tb1;\n", alm);
  enable_close(enable);
}
