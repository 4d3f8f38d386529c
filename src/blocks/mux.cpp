// Multiplexers, lists and signal-select buses. The select-to-N types reach
// an output chosen at run time through a table of output addresses.
#include "blocks/mux.h"

#include "blocks/generators.h"
#include "core/files.h"
#include "core/gen_kit.h"

namespace {

// Both helpers index with at(), so a repeat group with fewer sub-fields than the block's layout
// asks for throws std::out_of_range.
ust_fld& sub_fld(ust_fld& group, int index) { return group.sub.at(static_cast<size_t>(index)); }
const char* sub_val(ust_fld& group, int index) { return sub_fld(group, index).value.c_str(); }

// The block's value type picks the form of the generated copy: plain assignment for real, integer
// and boolean, strcpy for strings, and sec/Usec parts for time.
enum class vt { real, integer, boolean, string, time };

// ---- N to 1 ----------------------------------------------------------------

void mux_n_1(ust_block* b, vt type) {
  // Slots: 1 output, 2 enable, 3 selector (1-based), 4 the inputs, one sub-field each.
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const char* out = val(b, 1);
  ust_fld& rpt = fld(b, 4);
  int n = instances(rpt, 1);
  // The selector is 1-based and ti1 is the case label. For types other than time, an out-of-range
  // selector hits the empty default, and the output keeps its previous value.
  f_code->print("ti1 = %s-1;\n", val(b, 3));
  // Time outputs clamp instead. With 3 inputs, selector 7 gives ti1 6, clamped to 2 (the third
  // input); selector 0 gives -1, clamped to 0.
  if (type == vt::time) {
    f_code->print("if (ti1 < 0) ti1 = 0;\n");
    f_code->print("if (ti1 > %d) ti1 = %d;\n", n - 1, n - 1);
  }
  f_code->print("switch(ti1)\n");
  f_code->print("   {\n");
  for (int i = 0; i < n; ++i) {
    ust_fld& in = sub_fld(rpt, i);
    f_code->print("   case %d:\n", i);
    switch (type) {
      case vt::string: f_code->print("      strcpy(%s,%s);\n", out, in.value.c_str()); break;
      case vt::time:
        if (in.linked()) {
          f_code->print("      %s.sec = %s.sec;\n", out, in.value.c_str());
          f_code->print("      %s.Usec = %s.Usec;\n", out, in.value.c_str());
        } else {
          long sec = 0, usec = 0;
          // A constant time is split into seconds and microseconds now and written as literal
          // numbers.
          time_parts(in.value, sec, usec);
          f_code->print("      %s.sec =%ld;\n", out, sec);
          f_code->print("      %s.Usec=%ld;\n", out, usec);
        }
        break;
      default: f_code->print("      %s = %s;\n", out, in.value.c_str()); break;
    }
    f_code->print("      break;\n");
  }
  if (type != vt::time) {
    f_code->print("   default:\n");
    f_code->print("      break;\n");
  }
  f_code->print("   }\n");
  enable_close(en);
}

// ---- select to N -----------------------------------------------------------

// The table of output addresses: its extern in tmp_hdr.h, its definition
// in tmp_ram.c.
void declare_table(vt type, const char* c) {
  // The prefix (A, I, B, S, T) must match the one the index code in mux_s_n writes, so both must
  // change together.
  switch (type) {
    case vt::real: f_hdr.print("extern REAL * const Amux_%s[];\n", c); break;
    case vt::integer: f_hdr.print("extern int * const Imux_%s[];\n", c); break;
    case vt::boolean: f_hdr.print("extern VLBOOLEAN * const Bmux_%s[];\n", c); break;
    case vt::string: f_hdr.print("extern char * const Smux_%s[];\n", c); break;
    case vt::time: f_hdr.print("extern struct time_event * const Tmux_%s[];\n", c); break;
  }
}

// Lists the address of every output in group order. Outputs sit at the odd sub-fields 2k+1 and the
// even ones hold the defaults, so table entry k is output k+1.
void define_table(vt type, const char* c, ust_fld& outs, int m) {
  switch (type) {
    case vt::real: f_ram.print("REAL * const Amux_%s[] =\n", c); break;
    case vt::integer: f_ram.print(" INTEGER * const Imux_%s[] =\n", c); break;
    case vt::boolean: f_ram.print("VLBOOLEAN * const Bmux_%s[] =\n", c); break;
    case vt::string: f_ram.print(" char * const Smux_%s[] =\n", c); break;
    case vt::time: f_ram.print(" struct time_event * const Tmux_%s[] =\n", c); break;
  }
  bool str = type == vt::string;
  f_ram.print(str ? " {\n" : "   {\n");
  for (int k = 0; k < m; ++k) {
    if (str)
      f_ram.print("   (char*)&%s,\n", sub_val(outs, 2 * k + 1));
    else
      f_ram.print("   &%s,\n", sub_val(outs, 2 * k + 1));
  }
  f_ram.print(str ? " };\n" : "   };\n");
}

// Slots: 1 enable, 2 inputs as (selector, value) pairs, 3 outputs as (default, output) pairs. Each
// cycle every output first takes its default, then every input writes into the output its selector
// names. An output that no input selects therefore shows its default, and when two inputs pick the
// same output, the later one in the group wins.
void mux_s_n(ust_block* b, vt type) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  const char* c = b->cname.c_str();
  ust_fld& ins = fld(b, 2);
  ust_fld& outs = fld(b, 3);
  int m = instances(outs, 2);

  declare_table(type, c);
  f_code->print(" {\n");
  define_table(type, c, outs, m);

  for (int k = 0; k < m; ++k) {
    const char* out = sub_val(outs, 2 * k + 1);
    ust_fld& dflt = sub_fld(outs, 2 * k);
    switch (type) {
      case vt::string: f_code->print("strcpy(%s,%s);\n", out, dflt.value.c_str()); break;
      case vt::time:
        if (dflt.linked()) {
          f_code->print("%s.sec = %s.sec;\n", out, dflt.value.c_str());
          f_code->print("%s.Usec = %s.Usec;\n", out, dflt.value.c_str());
        } else {
          long sec = 0, usec = 0;
          time_parts(dflt.value, sec, usec);
          f_code->print("   %s.sec = %ld;\n", out, sec);
          f_code->print("   %s.Usec = %ld;\n", out, usec);
        }
        break;
      default: f_code->print("%s = %s;\n", out, dflt.value.c_str()); break;
    }
  }

  for (int i = 0, n = instances(ins, 2); i < n; ++i) {
    ust_fld& in = sub_fld(ins, 2 * i + 1);
    const char* v = in.value.c_str();
    f_code->print("ti1 = %s-1;\n", sub_val(ins, 2 * i));
    // Selectors outside 1..m write nothing. With 4 outputs, selector 5 gives ti1 4, which fails
    // ti1 <= 3.
    f_code->print("if ((ti1 >= 0) && (ti1 <= %d))\n", m - 1);
    switch (type) {
      case vt::real: f_code->print("   *(REAL *)Amux_%s[ti1] = %s;\n", c, v); break;
      case vt::integer: f_code->print("   *(int *)Imux_%s[ti1] = %s;\n", c, v); break;
      case vt::boolean: f_code->print("   *(VLBOOLEAN *)Bmux_%s[ti1] = %s;\n", c, v); break;
      case vt::string:
        f_code->print("{\n");
        f_code->print("   strcpy(Smux_%s[ti1],  %s);\n", c, v);
        f_code->print("}\n");
        break;
      case vt::time:
        f_code->print("   {\n");
        if (in.linked()) {
          f_code->print("((struct time_event *)Tmux_%s[ti1])->sec = %s.sec;\n", c, v);
          f_code->print("((struct time_event *)Tmux_%s[ti1])->Usec= %s.Usec;\n", c, v);
        } else {
          long sec = 0, usec = 0;
          time_parts(in.value, sec, usec);
          f_code->print("((struct time_event *)Tmux_%s[ti1])->sec = %ld;\n", c, sec);
          f_code->print("((struct time_event *)Tmux_%s[ti1])->Usec = %ld;\n", c, usec);
        }
        f_code->print("   }\n");
        break;
    }
  }
  f_code->print(" }\n");
  enable_close(en);
}

// ---- highest TRUE status ---------------------------------------------------

void mux_hss(ust_block* b, const char* scratch) {
  // Slots: 1 output, 2 enable, 3 index output, 4 default, 5 (value, status) pairs. Every pair
  // whose status is TRUE overwrites the scratch, so the last TRUE pair in group order wins. With
  // statuses FALSE, TRUE, TRUE, the output is value 3 and the index is 3. No TRUE status gives the
  // default and index 0.
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  ust_fld& rpt = fld(b, 5);
  f_code->print("ti1 = 0;\n");
  f_code->print("tb1 = TRUE;\n");
  for (int k = 1, n = instances(rpt, 2); k <= n; ++k) {
    f_code->print("if (%s == tb1)\n", sub_val(rpt, 2 * (k - 1) + 1));
    f_code->print("   {\n");
    f_code->print("      %s = %s;\n", scratch, sub_val(rpt, 2 * (k - 1)));
    f_code->print("      ti1 = %d;\n", k);
    f_code->print("   }\n");
  }
  f_code->print("if(ti1 == 0)\n");
  f_code->print("   %s = %s;\n", scratch, val(b, 4));
  f_code->print("%s = ti1;\n", val(b, 3));
  f_code->print("%s = %s;\n", val(b, 1), scratch);
  enable_close(en);
}

// ---- lists -----------------------------------------------------------------

void list_block(ust_block* b, bool strings) {
  // Slot 2 holds (input, output) pairs. Each output is copied from its input every cycle, with
  // strcpy for strings.
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& rpt = fld(b, 2);
  for (int i = 0, n = instances(rpt, 2); i < n; ++i) {
    if (strings)
      f_code->print("strcpy(%s,%s);\n", sub_val(rpt, 2 * i + 1), sub_val(rpt, 2 * i));
    else
      f_code->print("%s = %s;\n", sub_val(rpt, 2 * i + 1), sub_val(rpt, 2 * i));
  }
  enable_close(en);
}

// ---- signal-select buses ---------------------------------------------------

void select_bus(ust_block* b, const char* compare) {
  // Slots: 1 output, 2 enable, 3 low-limit flag, 4 high-limit flag, 5 low limit, 6 high limit, 7
  // (select flag, input) pairs.
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  const char* lo_lim_i = val(b, 3);
  const char* hi_lim_i = val(b, 4);
  const char* lo_lim = val(b, 5);
  const char* hi_lim = val(b, 6);
  ust_fld& rpt = fld(b, 7);
  int n = instances(rpt, 2);
  // Starts from the first input and replaces it only on a strict win of compare, so on a tie the
  // earlier input stays selected. ti1 is the 0-based index of the winner.
  f_code->print("tr1 = %s;\n", sub_val(rpt, 1));
  f_code->print("ti1 = 0;\n");
  for (int i = 1; i < n; ++i) {
    const char* in = sub_val(rpt, 2 * i + 1);
    f_code->print("if (%s(%s,tr1))\n", compare, in);
    f_code->print("{\n");
    f_code->print("   tr1 = %s;\n", in);
    f_code->print("   ti1 = %d;\n", i);
    f_code->print("}\n");
  }
  // Clamps the winner to the high limit, then clamps that value to the low limit. Each flag is
  // TRUE when its limit is reached or passed. With limits 0 and 10, a winner of 12 gives 10 with
  // only the high flag set.
  f_code->print("if (REAL_GEQ(tr1,%s))\n", hi_lim);
  f_code->print("{\n");
  f_code->print("   tr1 = %s;\n", hi_lim);
  f_code->print("   %s = TRUE;\n", hi_lim_i);
  f_code->print("}\n");
  f_code->print("else\n");
  f_code->print("   %s = FALSE;\n", hi_lim_i);
  f_code->print("if (REAL_LEQ(tr1,%s))\n", lo_lim);
  f_code->print("{\n");
  f_code->print("   tr1 = %s;\n", lo_lim);
  f_code->print("   %s = TRUE;\n", lo_lim_i);
  f_code->print("}\n");
  f_code->print("else\n");
  f_code->print("   %s = FALSE;\n", lo_lim_i);
  f_code->print("%s = tr1;\n", val(b, 1));
  // Only the winning input's select flag goes TRUE, even when its value was clamped.
  for (int i = 0; i < n; ++i) {
    const char* sel = sub_val(rpt, 2 * i);
    f_code->print("if (ti1 == %d)\n", i);
    f_code->print("   %s = TRUE;\n", sel);
    f_code->print("else\n");
    f_code->print("   %s = FALSE;\n", sel);
  }
  enable_close(en);
}

}  // namespace

// Each wrapper fixes the value type for the shared generator; the HSS wrappers instead name the
// scratch variable that fits their type.
void gen_a_mux_n_1(ust_block* b) { mux_n_1(b, vt::real); }
void gen_i_mux_n_1(ust_block* b) { mux_n_1(b, vt::integer); }
void gen_b_mux_n_1(ust_block* b) { mux_n_1(b, vt::boolean); }
void gen_s_mux_n_1(ust_block* b) { mux_n_1(b, vt::string); }
void gen_t_mux_n_1(ust_block* b) { mux_n_1(b, vt::time); }
void gen_a_mux_s_n(ust_block* b) { mux_s_n(b, vt::real); }
void gen_i_mux_s_n(ust_block* b) { mux_s_n(b, vt::integer); }
void gen_b_mux_s_n(ust_block* b) { mux_s_n(b, vt::boolean); }
void gen_s_mux_s_n(ust_block* b) { mux_s_n(b, vt::string); }
void gen_t_mux_s_n(ust_block* b) { mux_s_n(b, vt::time); }
void gen_a_mux_hss(ust_block* b) { mux_hss(b, "tr1"); }
void gen_i_mux_hss(ust_block* b) { mux_hss(b, "ti2"); }
void gen_b_mux_hss(ust_block* b) { mux_hss(b, "tb2"); }
void gen_a_list(ust_block* b) { list_block(b, false); }
void gen_b_list(ust_block* b) { list_block(b, false); }
void gen_i_list(ust_block* b) { list_block(b, false); }
void gen_s_list(ust_block* b) { list_block(b, true); }
// HSS_BUS keeps the highest input with REAL_GTR, LSS_BUS the lowest with REAL_LES.
void gen_hss_bus(ust_block* b) { select_bus(b, "REAL_GTR"); }
void gen_lss_bus(ust_block* b) { select_bus(b, "REAL_LES"); }

// Keys are block type names; assigning again replaces a generator already stored under the same
// name.
void add_mux_blocks(fb_table& t) {
  t["A_MUX_N_1"] = gen_a_mux_n_1;
  t["I_MUX_N_1"] = gen_i_mux_n_1;
  t["B_MUX_N_1"] = gen_b_mux_n_1;
  t["S_MUX_N_1"] = gen_s_mux_n_1;
  t["T_MUX_N_1"] = gen_t_mux_n_1;
  t["A_MUX_S_N"] = gen_a_mux_s_n;
  t["I_MUX_S_N"] = gen_i_mux_s_n;
  t["B_MUX_S_N"] = gen_b_mux_s_n;
  t["S_MUX_S_N"] = gen_s_mux_s_n;
  t["T_MUX_S_N"] = gen_t_mux_s_n;
  t["A_MUX_HSS"] = gen_a_mux_hss;
  t["I_MUX_HSS"] = gen_i_mux_hss;
  t["B_MUX_HSS"] = gen_b_mux_hss;
  t["A_LIST"] = gen_a_list;
  t["B_LIST"] = gen_b_list;
  t["I_LIST"] = gen_i_list;
  t["S_LIST"] = gen_s_list;
  t["HSS_BUS"] = gen_hss_bus;
  t["LSS_BUS"] = gen_lss_bus;
}
