// The user-code blocks: C_FUNCTION calls a function of the application
// author's own source or object file, which the build compiles and links;
// MATLAB connects a control model whose C code was generated from a
// MATLAB/Simulink model, mapping the model's rates to rate groups.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "service/strings.h"

// Uppercased file names that C_FUNCTION blocks recorded over the run. Each block appends its name,
// even one already listed.
std::vector<std::string> user_c_files;

namespace {

// These caps are checked against user_c_files and matlab_models. Both lists gain one entry per
// enabled block, so a file or model used twice counts twice.
constexpr int max_user_files = 200;
constexpr int max_models = 200;

std::string upper(std::string s) {
  // The cast to unsigned char keeps toupper and tolower defined for chars above 127.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A file name the build can hand to the compiler as one plain argument:
// letters, digits, '_', '-' and '.', parts of a relative path joined by '/',
// no part "..", no leading '-'.
bool buildable_name(const std::string& name) {
  // Each part between slashes must be non-empty and not "..". So a leading or trailing slash, "//"
  // and "../x" fail, while "lib/pid_1.c" passes, and so does a part ".".
  if (name.empty() || name.front() == '-') return false;
  size_t start = 0;
  while (true) {
    const size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "..") return false;
    for (char c : part)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// ---------------------------------------------------------------------
// C_FUNCTION

enum { C_ENABLE = 1, C_FILE, C_FUNCT, C_AIN, C_IIN, C_BIN, C_AOUT, C_IOUT, C_BOUT };

// An input group of one unlinked entry that reads as 0 stands for none.
bool group_is_empty(const ust_fld& group) {
  return group.nsub() == 1 && !group.sub[0].src && rc_value(group.sub[0].value) == 0.0;
}

}  // namespace

void gen_c_function(ust_block* b) {
  ust_fld& file = fld(b, C_FILE);
  // The stripped, uppercased name is written back into the field. It is checked before
  // enable_open.
  file.value = upper(strip_enclosing_quotes(file.value));
  if (!buildable_name(file.value)) {
    con("ERROR:  C_FUNCTION block %s: the file name \"%s\" cannot be built.\n", b->name.c_str(), file.value.c_str());
    coder_exit(2);
  }
  const ust_fld& en = fld(b, C_ENABLE);
  if (!enable_open(b, en)) return;

  const std::string& name = file.value;
  const bool known = std::find(user_c_files.begin(), user_c_files.end(), name) != user_c_files.end();
  // The linker list gets each name once. On ZEPH it writes the text before the first '.' plus
  // ".o", so "PID.C" gives "PID.o"; elsewhere it writes the name as is.
  if (!known) {
    if (pf_zeph)
      f_ld.print("%s.o\n", name.substr(0, name.find('.')).c_str());
    else
      f_ld.print("%s\n", name.c_str());
  }
  // The cap is checked after the linker entry is written, and it counts blocks, not distinct
  // files.
  if (static_cast<int>(user_c_files.size()) >= max_user_files) {
    con("\n\n\n\n\n");
    con("ERROR:  C_FUNCTION, INTERCOMM_RAM:  A maximum of %d source files allowed.\n", max_user_files);
    con("\n\n\n\n\n");
    coder_exit(2);
  }
  user_c_files.push_back(name);

  out_file& o = *f_code;
  const std::string funct = strip_enclosing_quotes(fld(b, C_FUNCT).value);
  // The call and its extern prototype are built side by side, one argument and one parameter per
  // entry. Inputs go by value, then real and integer outputs by address, then boolean outputs, and
  // the last boolean closes both.
  o.print("   %s(", funct.c_str());
  f_hdr.print("extern void %s(", funct.c_str());
  const bool zeph = pf_zeph != 0;
  struct input_kind {
    int slot;
    const char* zeph_param;
    const char* plain_param;
  };
  const input_kind inputs[] = {
      {C_AIN, "REAL real_in%d ,", "double ,"}, {C_IIN, "INTEGER int_in%d ,", "int,"}, {C_BIN, "VLBOOLEAN bool_in%d ,", "VLBOOLEAN,"}};
  for (const auto& k : inputs) {
    const ust_fld& g = fld(b, k.slot);
    if (group_is_empty(g)) continue;
    // Each input passes its value text. On ZEPH the parameters are numbered per group from 1, as
    // in real_in1, real_in2.
    for (int i = 0; i < g.nsub(); ++i) {
      o.print("%s,", g.sub[static_cast<size_t>(i)].value.c_str());
      if (zeph)
        f_hdr.print(k.zeph_param, i + 1);
      else
        f_hdr.print("%s", k.plain_param);
    }
  }
  // The outputs by address; each entry holds the output and its comment.
  const input_kind outputs[] = {{C_AOUT, "REAL *preal_out%d ,", "REAL *,"}, {C_IOUT, "INTEGER *pint_out%d ,", "int *,"}};
  for (const auto& k : outputs) {
    const ust_fld& g = fld(b, k.slot);
    // Output groups hold pairs: entry i's output is at sub index 2i, and its comment at 2i+1 is
    // not used.
    for (int i = 0; i < instances(g, 2); ++i) {
      o.print("&%s,", g.sub[static_cast<size_t>(i * 2)].value.c_str());
      if (zeph)
        f_hdr.print(k.zeph_param, i + 1);
      else
        f_hdr.print("%s", k.plain_param);
    }
  }
  const ust_fld& bools = fld(b, C_BOUT);
  const int nb = instances(bools, 2);
  for (int i = 0; i < nb; ++i) {
    const char* out = bools.sub[static_cast<size_t>(i * 2)].value.c_str();
    // On ZEPH the booleans before the last are numbered from pbool_out2 and the last is
    // pbool_out1. With three booleans that gives pbool_out2, pbool_out3, pbool_out1.
    if (i + 1 < nb) {
      o.print("&%s,", out);
      if (zeph)
        f_hdr.print("VLBOOLEAN *pbool_out%d ,", i + 2);
      else
        f_hdr.print("VLBOOLEAN*,");
    } else {
      o.print("&%s);", out);
      f_hdr.print(zeph ? "VLBOOLEAN *pbool_out1 );\n" : "VLBOOLEAN *);\n");
    }
  }
  enable_close(en);
}

// ---------------------------------------------------------------------
// MATLAB

namespace {

enum {
  M_ENABLE = 1, M_MODEL, M_FAULT, M_INTERNAL_NUM, M_AIN, M_BIN, M_IIN, M_SIGNAL, M_SNUM, M_AOUT, M_BOUT, M_IOUT
};

// The model's rates in milliseconds and the rate-group index each maps to.
const struct {
  // A model rate in ms and the rate-group index it fills. For example, a rate of 0.02 s rounds to
  // 20 and sets MatlabRateIndex[6] to the rate's number.
  int ms, rg;
} model_rates[] = {{5, 8}, {10, 7}, {20, 6}, {40, 5}, {80, 4}, {160, 3}};

// One value kind of the block's inputs or outputs: entries of a value and its
// order number, taken in order through a cursor. A group whose first entry
// has order number 0 is a placeholder and holds nothing.
struct ordered_group {
  const ust_fld& group;
  size_t next = 0;
  int count() const {
    const int n = instances(group, 2);
    // The count is zero when the group is empty or its first order number is 0.
    return n == 0 || number(0) == 0 ? 0 : n;
  }
  int number(int i) const { return static_cast<int>(rc_value(group.sub.at(static_cast<size_t>(i * 2 + 1)).value)); }
  // The value text of the next entry when its order number is wanted.
  const char* take(int wanted) {
    // Returns the next entry only when its order number is the wanted one, and advances the
    // cursor. A group's entries must therefore appear in rising order of their numbers.
    if (static_cast<int>(next) >= count() || number(static_cast<int>(next)) != wanted) return nullptr;
    return group.sub.at(2 * next++).value.c_str();
  }
};

[[noreturn]] void convert_error(const char* what) {
  con("\n\n\n\n\n");
  con("%s", what);
  con("\n\n\n\n\n");
  coder_exit(2);
}

}  // namespace

void gen_matlab(ust_block* b) {
  // Only the ZEPH platform and the simulation build accept the block.
  if (!pf_zeph && !simulate_mode) {
    con("\n\n\n\n");
    con("Error:  MATLAB block -%s- not supported in this platform.\n", b->name.c_str());
    con("\n\n\n\n");
    coder_exit(2);
  }
  const ust_fld& en = fld(b, M_ENABLE);
  if (!enable_open(b, en)) return;

  const int rg = block_rg(b);
  if (static_cast<int>(matlab_models.size()) >= max_models) {
    con("\n\n\n\n\n");
    con("ERROR:  MATLAB:  A maximum of 200 source files allowed.\n");
    con("\n\n\n\n\n");
    coder_exit(2);
  }
  const std::string model_text = strip_quotes(fld(b, M_MODEL).value);
  // The model name has its quotes stripped, keeps only the text before the first '.', and is
  // lowercased, so "Pump.c" gives "pump". It prefixes every generated model symbol.
  const std::string model = lower(model_text.substr(0, model_text.find('.')));
  const char* m = model.c_str();
  const char* fault = val(b, M_FAULT);

  f_rt_v.print("\n/*   MatLab Function Initialization */;\n");
  f_hdr.print("\n/*   MatLab Function Initialization */;\n");
  f_rt_v.print("int %s_MatlabFault;\n", m);
  f_hdr.print("extern int %s_MatlabFault;\n", m);
  f_rt_v.print("int %s_NumMatlabRates;\n", m);
  f_hdr.print("extern int %s_NumMatlabRates;\n", m);
  // Ten slots per model, indexed by rate group. Start-up fills them with UNUSED_RATE before
  // mapping.
  f_rt_v.print("int %s_MatlabRateIndex[%d];\n", m, 10);
  f_hdr.print("extern int %s_MatlabRateIndex[%d];\n", m, 10);
  f_hdr.print("extern void %s_InitializeModel(void);\n", m);
  f_hdr.print("extern int %s_GetNumRates(void);\n", m);
  f_hdr.print("extern double %s_GetRate(int);\n", m);
  f_hdr.print("#define UNUSED_RATE 100\n");

  out_file& x = f_rtx;
  x.print("   %s_InitializeModel();\n", m);
  x.print("   %s_NumMatlabRates = %s_GetNumRates();\n", m, m);
  x.print("   for (j=0;j<%d;j++)\n", 10);
  x.print("   {\n");
  x.print("      %s_MatlabRateIndex[j]=UNUSED_RATE;\n", m);
  x.print("   }\n");
  x.print("   for (i=0;i<%s_NumMatlabRates;i++)\n", m);
  x.print("   {\n");
  // Each rate is converted to whole ms. An unlisted rate sets both the model's fault and the FAULT
  // output to that value, so one unmatched rate stops the per-cycle code.
  x.print("      switch(REAL_ROUND((REAL)%s_GetRate(i)*1000)){\n", m);
  for (const auto& r : model_rates) {
    x.print("      case %d:\n", r.ms);
    x.print("         %s_MatlabRateIndex[%d]=i;\n", m, r.rg);
    x.print("         break;\n");
  }
  x.print("      default:\n");
  x.print("         %s_MatlabFault = %s = REAL_ROUND((REAL)%s_GetRate(i)*1000);\n", m, fault, m);
  x.print("         break;\n");
  x.print("      }\n");
  x.print("   }\n");

  out_file& o = *f_code;
  // The model runs each cycle only while FAULT is 0.
  o.print("if (%s == 0)\n", fault);
  o.print("   {\n");

  // Internal signals, unless the one entry says "None" (or is left empty).
  const ust_fld& signals = fld(b, M_SIGNAL);
  const bool no_signals =
      signals.nsub() == 1 && (strip_quotes(signals.sub[0].value) == "None" || strip_quotes(signals.sub[0].value).empty());
  if (!no_signals) {
    f_hdr.print("extern struct %s_InternalOutputs_tag {\n", m);
    for (int i = 0; i < signals.nsub(); ++i)
      f_hdr.print("   %s %s%d;\n", strip_quotes(signals.sub[static_cast<size_t>(i)].value).c_str(), "SIGNAL_", i);
    f_hdr.print("   } %s_rtB;\n", m);
  }

  // Inputs, by order number across the real, boolean and integer groups.
  f_hdr.print("extern struct %s_ExternalInputs_tag {\n", m);
  ordered_group ins[] = {{fld(b, M_AIN)}, {fld(b, M_BIN)}, {fld(b, M_IIN)}};
  const char* in_cast[] = {"float", "unsigned char", "int"};
  // Order numbers run from 1 to n_in across the three groups. For each k, the groups are tried in
  // order and whichever holds k next supplies the input. Reals numbered 1 and 3 with a boolean
  // numbered 2 give In_0 and In_2 from reals and In_1 from the boolean.
  const int n_in = ins[0].count() + ins[1].count() + ins[2].count();
  for (int k = 0; k < n_in; ++k) {
    int kind = 0;
    const char* value = nullptr;
    // The loop leaves kind one past the matching group, hence kind - 1 below.
    for (; kind < 3 && !value; ++kind) value = ins[kind].take(k + 1);
    if (!value) convert_error("ERROR:  MATLAB:  Can\264t convert input data types.\n");
    const char* type = in_cast[kind - 1];
    // Struct members are numbered from 0 while order numbers start at 1.
    o.print("   %s_rtU.%s%d = (%s)%s;\n", m, "In_", k, type, value);
    f_hdr.print("   %s %s%d;\n", type, "In_", k);
  }
  f_hdr.print("   } %s_rtU;\n", m);

  f_hdr.print("extern void %s_RunModel(int);\n", m);
  f_hdr.print("extern void %s_setStateInfo();\n", m);
  f_hdr.print("extern void %s_backupStateInfo();\n", m);
  f_hdr.print("extern double %s_UpdateFastest(double,int);\n", m);
  // Steps the model by the block's time step at the rate index of the block's rate group.
  o.print("   %s_UpdateFastest(%f,%s_MatlabRateIndex[%d]);\n", m, block_dt(b), m, rg);

  // Outputs: the model's external outputs, then its internal signals.
  f_hdr.print("extern struct %s_ExternalOutputs_tag {\n", m);
  ordered_group outs[] = {{fld(b, M_AOUT)}, {fld(b, M_BOUT)}, {fld(b, M_IOUT)}};
  const char* out_cast[] = {"REAL", "VLBOOLEAN", "INTEGER"};
  const char* out_member[] = {"float", "unsigned char", "int"};
  const int n_out = outs[0].count() + outs[1].count() + outs[2].count();
  // The last n_internal order numbers come from internal signals, the rest from external outputs.
  const int n_internal = static_cast<int>(rc_value(val(b, M_INTERNAL_NUM)));
  auto next_output = [&](int k, int& kind) {
    const char* value = nullptr;
    for (kind = 0; kind < 3 && !value; ++kind) value = outs[kind].take(k + 1);
    // Undoes the loop's final step so that kind names the matching group.
    --kind;
    return value;
  };
  // For example, with n_out 5 and n_internal 2, orders 1 to 3 read Out_1 to Out_3, and 4 and 5
  // read signals.
  for (int k = 1; k <= n_out - n_internal; ++k) {
    int kind = 0;
    const char* value = next_output(k, kind);
    if (!value) convert_error("ERROR:  MATLAB:  Can not convert output data types.\n");
    o.print("%s = (%s)%s_rtY.%s%d;\n", value, out_cast[kind], m, "Out_", k);
    f_hdr.print("   %s %s%d;\n", out_member[kind], "Out_", k);
  }
  f_hdr.print("   } %s_rtY;\n", m);
  const ust_fld& numbers = fld(b, M_SNUM);
  int next_number = 0;
  // max keeps the start at 1 when n_internal exceeds n_out: with n_out 2 and n_internal 3, both
  // outputs read signals.
  for (int k = std::max(n_out - n_internal + 1, 1); k <= n_out; ++k) {
    int kind = 0;
    const char* value = next_output(k, kind);
    if (!value || next_number >= numbers.nsub()) convert_error("ERROR:  MATLAB:  Can not convert signal data types.\n");
    // SNUM's numbers, taken in order, name the SIGNAL_ member for each signal output.
    const int number = static_cast<int>(rc_value(numbers.sub[static_cast<size_t>(next_number++)].value));
    o.print("%s = (%s)%s_rtB.%s%d;\n", value, out_cast[kind], m, "SIGNAL_", number);
  }
  o.print("   }\n");
  enable_close(en);

  // The model is recorded with its rate group after its code is written.
  matlab_models.push_back({model, rg});
}
