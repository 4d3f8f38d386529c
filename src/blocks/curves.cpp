// Curve blocks: the calibratable and adaptive data-table curves (CAL_CURVE2,
// CAL_CURVE3, A_CURVE2, A_CURVE3) and the older CURVES_2 and CURVES_3.
#include "blocks/curves.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "blocks/data_table.h"
#include "blocks/generators.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "core/value_checks.h"
#include "service/strings.h"

// The run's registry of file tables, one entry per key (file text plus table name), recording in
// which roles it was declared and its calibration index.
std::vector<curve_table_entry> curve_tables;
// Next free word of the calibration memory; on the Zeph platform each table takes the current
// value as its index and advances it by its value count.
int cal_words = 0;
int adapt_curve_count = 0;

// Must run before a new run, or keys from the previous one would suppress declarations and shift
// calibration indexes.
void reset_curve_state() {
  curve_tables.clear();
  cal_words = 0;
  adapt_curve_count = 0;
}

namespace {

constexpr size_t max_table_key = 70;
// Default limits used when a table gives none, so range checks then pass any value within plus or
// minus 9e20.
constexpr double unbounded = 9e20;

// One table a block reads from its file.
struct table_spec {
  int role;           // CURVE_ROLE_*
  int slot;           // the block's table-name field
  int capacity;       // values the block can take
  bool shared;        // X and Y tables may serve several blocks; a Z table one
  bool ee_blank;      // the eeUv definition has a blank before its '='
  bool sim_count;     // the simulation extern carries the count
  std::string name;   // without enclosing quotes
  std::string key;
  std::vector<double> v;
  double min = -unbounded, max = unbounded;
  // Set by scan_tables once the table is read; a second header of the same name then counts as a
  // duplicate.
  bool read = false;

  // The role indexes "XYZ", so it must be 0, 1 or 2.
  char letter() const { return "XYZ"[role]; }
  char lower() const { return "xyz"[role]; }
  int count() const { return static_cast<int>(v.size()); }
};

// What every data-table curve generator shares.
struct curve_block {
  ust_block* b;
  const char* type;
  std::string file;     // the file text
  int hmi_slot;
  bool calibratable;

  const char* name() const { return b->name.c_str(); }
};

// The key is left empty here; make_key fills it once the file text is known.
table_spec make_table(ust_block* b, int role, int slot, int capacity, bool shared) {
  table_spec t{};
  t.role = role;
  t.slot = slot;
  t.capacity = capacity;
  t.shared = shared;
  t.ee_blank = false;
  t.sim_count = false;
  t.name = strip_enclosing_quotes(fld(b, slot).value);
  return t;
}

// Ends the run with status 2; [[noreturn]] lets each check fall through without a return.
[[noreturn]] void fail() { coder_exit(2); }

void open_file_checked(const curve_block& cb, data_file& f) {
  if (!f.open(cb.file)) {
    con("Error:  Couldn't open file \"%s\" for reading.\n", cb.file.c_str());
    fail();
  }
}

// The file text begins every table symbol through the key, so it must start as a C identifier; an
// empty text fails too.
void letter_check(const curve_block& cb) {
  if (cb.file.empty() || !is_ident_start(static_cast<unsigned char>(cb.file[0]))) {
    con("\n\n\n\n");
    con("ERROR:  In %s block -- %s  --\n", cb.type, cb.name());
    con("        The first character of the FILE input must be a letter value.\n");
    con("        The FILE input --\"%s\"-- is invalid, it must start with a letter.\n", cb.file.c_str());
    con("\n\n\n\n");
    fail();
  }
}

// The key names C symbols: the file text and the table name must be made of
// identifier characters and dots, and the key may not exceed 70 characters.
void make_key(const curve_block& cb, table_spec& t) {
  auto ok = [](const std::string& s) {
    for (char c : s)
      if (!is_ident_char(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
  };
  t.key = dots_to_underscores(cb.file + t.name);
  if (t.name.empty() || !ok(t.name) || !ok(cb.file) || t.key.size() > max_table_key) {
    con("\n\nERROR: In %s block -- %s --, FILE -->\"%s\", Table -- %s --\n", cb.type, cb.name(), cb.file.c_str(),
        t.name.c_str());
    con("        The file name and the table name must be made of letters, digits, '_' and '.',\n");
    con("        and together be at most %d characters long.\n\n", static_cast<int>(max_table_key));
    fail();
  }
}

// Reads the block's tables from the top of the file: each line is tested
// against the tables in test order; the scan ends when all are read.
void scan_tables(const curve_block& cb, data_file& f, const std::vector<table_spec*>& test_order,
                 const std::vector<table_spec*>& message_order) {
  size_t remaining = test_order.size();
  std::string line;
  while (remaining > 0) {
    if (!f.next_line(line)) {
      for (table_spec* t : message_order)
        if (!t->read)
          con("Error:  %c-Data Table \"%s\" in File \"%s\" was not found.\n", t->letter(), t->name.c_str(),
              cb.file.c_str());
      fail();
    }
    for (table_spec* t : test_order) {
      if (!is_data_table_header(line, t->name)) continue;
      if (t->read) {
        con("\n\nERROR: %s block, FILE -->\"%s\"\n", cb.type, cb.file.c_str());
        con("        There are 2 %c_TABLE-->\"%s\", found.\n", t->letter(), t->name.c_str());
        fail();
      }
      // Limits reset before reading, so limits given in the file replace the defaults for this
      // table only.
      t->min = -unbounded;
      t->max = unbounded;
      std::string units;
      int given = 0, bad_line = 0;
      bool too_long = false;
      int n = read_data_table(f, t->v, bad_line, units, t->min, t->max, given, &too_long);
      if (n < 0) {
        if (too_long) {
          con("\n\nERROR: %s block %s, FILE -->\"%s\"\n", cb.type, cb.name(), cb.file.c_str());
          con("        %c_TABLE-->\"%s\", line %d holds a number of more than %d characters.\n", t->letter(),
              t->name.c_str(), bad_line, static_cast<int>(data_number_max));
          fail();
        }
        con("\n\nERROR: %s block, FILE -->\"%s\"\n", cb.type, cb.file.c_str());
        if (t->role == CURVE_ROLE_Z)
          con("        Z_TABLE-->\"%s\" line %d has an invalid value.\n", t->name.c_str(), bad_line);
        else
          con("        %c_TABLE-->\"%s\", line %d has an invalid value.\n", t->letter(), t->name.c_str(), bad_line);
        fail();
      }
      if (t->count() > t->capacity) {
        con("\n\nERROR: %s block %s, FILE -->\"%s\"\n", cb.type, cb.name(), cb.file.c_str());
        con("        %c_TABLE-->\"%s\" has %d values; the block takes at most %d.\n", t->letter(), t->name.c_str(),
            t->count(), t->capacity);
        fail();
      }
      t->read = true;
      --remaining;
      break;
    }
  }
}

void table_head(const curve_block& cb, const table_spec& t) {
  con("Error:  Data Table \"%s\" in File \"%s\"\n", t.name.c_str(), cb.file.c_str());
}

// The count is compared with the numeric value of the field; e.g. 5 values with NUM_PTS "6" end
// the run. The format takes the count, then the field text.
void check_points(const curve_block& cb, const table_spec& t, int num_slot, const char* format) {
  const std::string& num = fld(cb.b, num_slot).value;
  if (static_cast<double>(t.count()) != rc_value(num)) {
    table_head(cb, t);
    con(format, t.count(), num.c_str());
    fail();
  }
}

void check_min_below_max(const curve_block& cb, const table_spec& t) {
  // Written as a negation so that a NaN limit also fails.
  if (!(t.max > t.min)) {
    table_head(cb, t);
    con("        The min value given for the %c table [%f] must be less than the max [%f].\n\n", t.lower(), t.min,
        t.max);
    fail();
  }
}

void value_head(const curve_block& cb, const table_spec& t) {
  con("\n\nERROR: In %s block --%s -- in FILE -->\"%s\", Table -- %s --\n", cb.type, cb.name(), cb.file.c_str(),
      t.name.c_str());
}

// Strictly rising: two equal neighbours fail as well.
void check_rising(const curve_block& cb, const table_spec& t) {
  for (int i = 0; i + 1 < t.count(); ++i) {
    if (t.v[i + 1] <= t.v[i]) {
      value_head(cb, t);
      con("        %c_TABLE values must be in ascending order.\n", t.letter());
      con("        Value #%d(%f) must be greater than value #%d(%f)\n\n\n", i + 1, t.v[i + 1], i, t.v[i]);
      fail();
    }
  }
}

// Both limits are inclusive.
void check_in_range(const curve_block& cb, const table_spec& t, int i) {
  if (t.v[i] < t.min || t.v[i] > t.max) {
    value_head(cb, t);
    con("        Value #%d(%f) must be within the range %f and %f\n\n\n", i + 1, t.v[i], t.min, t.max);
    fail();
  }
}

void check_all_in_range(const curve_block& cb, const table_spec& t) {
  for (int i = 0; i < t.count(); ++i) check_in_range(cb, t, i);
}

// One AdaptCurPer row: the table, its image, the HMI value's address and the value count; the
// count of rows follows.
void add_acur_row(const char* table, const char* image, const std::string& hmi, int n) {
  f_ACur.print("   {(REAL *)&%s, (REAL *)&%s, &%s, %d},\n", table, image, hmi.c_str(), n);
  ++adapt_curve_count;
}

// Each value becomes a real-constant name with a trailing comma.
void write_initializer(out_file& f, const table_spec& t) {
  f.print("   {\n");
  for (double x : t.v) f.print("   %s,\n", rclookup(x).c_str());
  f.print("   };\n");
}

// Declares a file table under its key, in the first variant that applies.
void declare_table(const curve_block& cb, table_spec& t, curve_table_entry& entry) {
  const char* k = t.key.c_str();
  const char c = t.letter();
  const int n = t.count();
  const std::string& hmi = fld(cb.b, cb.hmi_slot).value;
  std::string ctab = t.key + "_C" + c + "tab";
  if (simulate_mode && cb.calibratable) {
    if (t.sim_count)
      f_hdr.print("extern float %s_C%ctab[%d];\n", k, c, n);
    else
      f_hdr.print("extern float %s_C%ctab[];\n", k, c);
    f_rt_v.print("float %s_C%ctab[%d];\n", k, c, n);
    add_acur_row(ctab.c_str(), ctab.c_str(), hmi, n);
    for (int i = 0; i < n; ++i) f_calCurvesSim.print("   %s_C%ctab[%d] = %s;\n", k, c, i, rclookup(t.v[i]).c_str());
  } else if (pf_zeph && !simulate_mode) {
    f_hdr.print("extern float %s_EE%ctab[];\n", k, c);
    f_hdr.print("extern float %s_C%ctab[];\n", k, c);
    f_hdr.print("extern const float eeUv%s_C%ctab[];\n", k, c);
    f_rt_v.print("float %s_EE%ctab[%d] __attribute__ ((section (\"eeSection\")));\n", k, c, n);
    f_rt_v.print("float %s_C%ctab[%d] __attribute__ ((section (\".mr_section\")));\n", k, c, n);
    // ee_blank changes only the spacing of the definition.
    if (t.ee_blank)
      f_ee.print("const float eeUv%s_C%ctab[] __attribute__ ((section (\"eeUvSection\"))) =\n", k, c);
    else
      f_ee.print("const float eeUv%s_C%ctab[] __attribute__ ((section (\"eeUvSection\")))=\n", k, c);
    write_initializer(f_ee, t);
    std::string ee = t.key + "_EE" + c + "tab";
    add_acur_row(ctab.c_str(), ee.c_str(), hmi, n);
    fld(cb.b, t.slot).set_bitpos(cal_words);
    entry.cal_index[t.role] = cal_words;
    cal_words += n;
    f_Coder_New_App_ee_init.print("for (ti1=0;ti1<%d;ti1++)\n", n);
    f_Coder_New_App_ee_init.print("{\n");
    f_Coder_New_App_ee_init.print("   %s_C%ctab[ti1]=eeUv%s_C%ctab[ti1];\n", k, c, k, c);
    f_Coder_New_App_ee_init.print("}\n");
  } else {
    f_hdr.print("extern float %s_C%ctab[];\n", k, c);
    f_rt_v.print("float %s_C%ctab[] =\n", k, c);
    write_initializer(f_rt_v, t);
    add_acur_row(ctab.c_str(), ctab.c_str(), hmi, n);
  }
}

// Enters a table into the registry and declares it, unless a shared table
// is already declared in the same role, whose calibration index it takes.
void register_table(const curve_block& cb, table_spec& t) {
  int found = -1;
  for (size_t i = 0; i < curve_tables.size(); ++i)
    if (curve_tables[i].key == t.key) found = static_cast<int>(i);
  if (found >= 0 && t.shared && curve_tables[found].in_role[t.role]) {
    fld(cb.b, t.slot).set_bitpos(curve_tables[found].cal_index[t.role]);
    return;
  }
  if (found >= 0 && !t.shared) {
    table_head(cb, t);
    con("        This Z_TABLE \"%s\" is used more than once.\n\n", t.name.c_str());
    fail();
  }
  if (found < 0) {
    // The limit counts distinct keys only; reused tables add no entry.
    if (curve_table_count() >= max_curve_tables) {
      con("ERROR:  There are more CURVE tables than allowed.\n");
      con("     The max allowed is %d;\n", max_curve_tables);
      fail();
    }
    curve_tables.push_back(curve_table_entry{});
    curve_tables.back().key = t.key;
    found = curve_table_count() - 1;
  }
  curve_tables[found].in_role[t.role] = true;
  declare_table(cb, t, curve_tables[found]);
}

void pragma_open(bool on) {
  if (on) f_rt_v.print("#pragma bss_seg(\".StateData\");\n");
}
void pragma_close(bool on) {
  if (on) f_rt_v.print("#pragma bss_seg();\n");
}

// The adaptive Z table of A_CURVE2 and A_CURVE3, named after the C name.
void declare_adaptive_table(const curve_block& cb, int out_slot, int persist_slot, int n, bool a3) {
  const char* cn = cb.b->cname.c_str();
  const char* gap = a3 ? " " : "";
  const char* ftype = a3 ? "float" : "REAL";
  f_hdr.print("extern REAL %s_RZtab[];\n", cn);
  if (pf_zeph) {
    fld(cb.b, out_slot).set_bitpos(cal_words);
    cal_words += n;
    if (!simulate_mode) {
      f_rt_v.print("REAL %s_RZtab[%d]%s__attribute__ ((section (\".mr_section\")));\n", cn, n, gap);
      f_ee.print("const REAL eeUv%s_RZtab[%d]%s__attribute__ ((section (\"eeUvSection\")))=\n", cn, n, gap);
      f_ee.print("{\n");
      for (int i = 0; i < n; ++i) f_ee.print("0,\n");
      f_ee.print("};\n");
    } else {
      f_ram.print("REAL %s_RZtab[%d];\n", cn, n);
    }
  } else {
    f_rt_v.print("REAL %s_RZtab[%d];\n", cn, n);
  }
  if (is_true_text(fld(cb.b, persist_slot).value)) {
    if (simulate_mode)
      f_ee.print("%s %s_CZtab[%d] = {0};\n", ftype, cn, n);
    else
      f_ee.print("%s %s_CZtab[%d]  __attribute__ ((section (\"eeSection\"))) = {0};\n", ftype, cn, n);
    f_hdr.print("extern %s %s_CZtab[];\n", ftype, cn);
    std::string rz = cb.b->cname + "_RZtab", cz = cb.b->cname + "_CZtab";
    add_acur_row(rz.c_str(), cz.c_str(), fld(cb.b, cb.hmi_slot).value, n);
  } else {
    f_init.print("   for(ti1=0; ti1<%d; ti1++)\n", n);
    f_init.print("   {\n");
    f_init.print("      %s_RZtab[ti1] = %s;\n", cn, rclookup(0.0).c_str());
    f_init.print("   }\n");
  }
}

// The block name as a C-safe prefix for the UDS defines.
std::string uds_name(const ust_block* b) { return dots_to_underscores(b->name); }

// Example: block A.B, role 'X' and symbol S give "#define A_B_X_TABLE S".
void uds_define(const ust_block* b, char role, const std::string& symbol) {
  f_UDS_Header.print("#define %s_%c_TABLE %s\n", uds_name(b).c_str(), role, symbol.c_str());
}

// ---------------------------------------------------------------------------

// A curve switched off by a constant enable writes no per-cycle code, but
// when other code reads its tables (the HMI array rows, a J1939_CURV, the UDS
// description) they are written, with their UDS names, as for a running
// curve: they are data, whatever the curve's enable.

namespace cc2 {
// Field slots of CAL_CURVE2 in order, starting at 1.
enum { B_ENABLE = 1, OUT, HMI_VAL, NUM_PTS, X_IN, FILE, X_TABLE, Z_TABLE, LAST_X };
}

// Reads the X and Z tables, checks that they match in count, that X is strictly rising and that
// each pair lies within its limits, then registers them and writes the interpolation call. LAST_X
// keeps the last segment found between cycles.
void cal_curve2(ust_block* b) {
  using namespace cc2;
  const bool on = enable_open(b, fld(b, B_ENABLE));
  if (!on && !curve_tables_read(b)) return;
  pragma_open(simulate_mode);
  curve_block cb{b, "CAL_CURVE2", "", HMI_VAL, true};
  table_spec x = make_table(b, CURVE_ROLE_X, X_TABLE, 1000, true);
  table_spec z = make_table(b, CURVE_ROLE_Z, Z_TABLE, 1000, false);
  x.ee_blank = true;
  x.sim_count = true;
  const std::string& file = fld(b, FILE).value;
  // A text of two characters or fewer, such as a pair of quotes alone, names no file.
  if (file.size() <= 2) {
    con("Error:  Couldn't open file \"%s\" on block %s for reading.\n", file.c_str(), b->name.c_str());
    fail();
  }
  cb.file = strip_enclosing_quotes(file);
  con("\nreading CAL_CURVE2 file %s: [X=%s] [Z=%s]\n", cb.file.c_str(), x.name.c_str(), z.name.c_str());
  letter_check(cb);
  data_file f;
  open_file_checked(cb, f);
  make_key(cb, x);
  make_key(cb, z);
  scan_tables(cb, f, {&x, &z}, {&x, &z});
  f.close();

  if (z.count() != x.count()) {
    con("\n\nERROR: In CAL_CURVE2 block in FILE -->\"%s\"\n", cb.file.c_str());
    con("        The number of Z values(%d) in Z_TABLE-->\"%s\" must match the\n", z.count(), z.name.c_str());
    con("        number of X values(%d) in X_TABLE-->\"%s\".\n", x.count(), x.name.c_str());
    fail();
  }
  check_points(cb, x, NUM_PTS, "        Number of X points[%d] must equal NUM_PTS[%s].\n\n");
  check_min_below_max(cb, x);
  check_min_below_max(cb, z);
  check_rising(cb, x);
  // The pairs are checked together, which relies on the count check above.
  for (int i = 0; i < x.count(); ++i) {
    check_in_range(cb, x, i);
    check_in_range(cb, z, i);
  }

  register_table(cb, x);
  register_table(cb, z);
  if (pf_uds) {
    uds_define(b, 'X', x.key + "_CXtab");
    uds_define(b, 'Z', z.key + "_CZtab");
    f_UDS_Header.print("extern float %s_CXtab[];\n", x.key.c_str());
    f_UDS_Header.print("extern float %s_CZtab[];\n", z.key.c_str());
  }
  pragma_close(simulate_mode);
  if (!on) return;
  f_code->print("%s = Acurves_2(%s,%d,&%s,(float *)&%s_CXtab,(float *)&%s_CZtab);\n", val(b, OUT), val(b, X_IN),
                x.count(), val(b, LAST_X), x.key.c_str(), z.key.c_str());
  enable_close(fld(b, B_ENABLE));
}

namespace cc3 {
// Field slots of CAL_CURVE3 in order, starting at 1.
enum { B_ENABLE = 1, OUT, HMI_VAL, NUM_X_PTS, X_IN, NUM_Y_PTS, Y_IN, FILE, X_TABLE, Y_TABLE, Z_TABLE, LAST_X, LAST_Y };
}

// The checks of the Y table that both 3-D curves make first.
void check_y_table(const curve_block& cb, const table_spec& y, int num_y_slot) {
  check_points(cb, y, num_y_slot, "        Number of Y points[%d] must equal NUM_Y_PTS[%s]\n\n");
  if (y.count() < 3) {
    table_head(cb, y);
    con("      There must be at least 3 \"Y\" values in a %s\n", cb.type);
    con("      block.  Use CURVES_2 if there is only 2 \"Y\" values.\n\n");
    fail();
  }
}

// The Z capacity is 200 x 200; the Z count must equal X count times Y count, e.g. 4 X and 3 Y
// values need 12 Z values.
void cal_curve3(ust_block* b) {
  using namespace cc3;
  const bool on = enable_open(b, fld(b, B_ENABLE));
  if (!on && !curve_tables_read(b)) return;
  pragma_open(simulate_mode);
  curve_block cb{b, "CAL_CURVE3", fld(b, FILE).value, HMI_VAL, true};
  table_spec x = make_table(b, CURVE_ROLE_X, X_TABLE, 200, true);
  table_spec y = make_table(b, CURVE_ROLE_Y, Y_TABLE, 200, true);
  table_spec z = make_table(b, CURVE_ROLE_Z, Z_TABLE, 40000, false);
  con("\nreading CAL_CURVE3 file %s: [X=%s] [Y=%s] [Z=%s]\n", cb.file.c_str(), x.name.c_str(), y.name.c_str(),
      z.name.c_str());
  letter_check(cb);
  data_file f;
  open_file_checked(cb, f);
  make_key(cb, x);
  make_key(cb, y);
  make_key(cb, z);
  // Y is tested last, so the X and Z headers are claimed first; messages still go in X, Y, Z
  // order.
  scan_tables(cb, f, {&x, &z, &y}, {&x, &y, &z});
  f.close();

  check_y_table(cb, y, NUM_Y_PTS);
  check_points(cb, x, NUM_X_PTS, "        Number of X points[%d] must equal NUM_X_PTS[%s].\n\n");
  if (z.count() != x.count() * y.count()) {
    table_head(cb, z);
    con("        NumZ[%d] must equal NumX[%d] * NumY[%d], [%d]\n\n", z.count(), x.count(), y.count(),
        x.count() * y.count());
    fail();
  }
  check_min_below_max(cb, x);
  check_min_below_max(cb, y);
  check_min_below_max(cb, z);
  check_rising(cb, x);
  check_all_in_range(cb, x);
  check_rising(cb, y);
  check_all_in_range(cb, y);
  check_all_in_range(cb, z);

  register_table(cb, x);
  register_table(cb, y);
  register_table(cb, z);
  if (pf_uds) {
    uds_define(b, 'X', x.key + "_CXtab");
    uds_define(b, 'Y', y.key + "_CYtab");
    uds_define(b, 'Z', z.key + "_CZtab");
    f_UDS_Header.print("extern float %s_CXtab[];\n", x.key.c_str());
    f_UDS_Header.print("extern float %s_CYtab[];\n", y.key.c_str());
    f_UDS_Header.print("extern float %s_CZtab[];\n", z.key.c_str());
  }
  pragma_close(simulate_mode);
  if (!on) return;
  f_code->print(
      "%s = Acurves_3(%s, %s, %d, %d, &%s, &%s, (float *)&%s_CXtab, (float *)&%s_CYtab, (float *)&%s_CZtab);\n",
      val(b, OUT), val(b, X_IN), val(b, Y_IN), x.count() + 1, y.count() + 1, val(b, LAST_X), val(b, LAST_Y),
      x.key.c_str(), y.key.c_str(), z.key.c_str());
  enable_close(fld(b, B_ENABLE));
}

namespace ac2 {
// Field slots of A_CURVE2 in order, starting at 1.
enum {
  B_ENABLE = 1, OUT, HMI_VAL, FAULT, NUM_PTS, X_IN, FILE, X_TABLE, LD_DFLT, PERSISTANT, SET_Z, SEL_X, NEW_Z,
  HI_LIM, LO_LIM, SLEW_RATE, GAIN, LAST_X, SET_Z_TMP, USE_DFLT_T
};
}

// Only X comes from the file; the Z values form an adaptive table named after the block's C name,
// learned at run time by SetNewCur2AdaptPoint.
void a_curve2(ust_block* b) {
  using namespace ac2;
  const bool on = enable_open(b, fld(b, B_ENABLE));
  if (!on && !curve_tables_read(b)) return;
  curve_block cb{b, "A_CURVE2", fld(b, FILE).value, HMI_VAL, false};
  table_spec x = make_table(b, CURVE_ROLE_X, X_TABLE, 1000, true);
  con("\nreading A_CURVE2 file %s: [X=%s]\n", cb.file.c_str(), x.name.c_str());
  data_file f;
  open_file_checked(cb, f);
  letter_check(cb);
  make_key(cb, x);
  scan_tables(cb, f, {&x}, {&x});
  f.close();

  check_points(cb, x, NUM_PTS, "        Number of X points[%d] must equal NUM_PTS[%s].\n\n");
  check_min_below_max(cb, x);
  check_rising(cb, x);
  check_all_in_range(cb, x);

  register_table(cb, x);
  const int n = x.count();
  declare_adaptive_table(cb, OUT, PERSISTANT, n, false);
  const char* cn = b->cname.c_str();
  if (pf_uds) {
    uds_define(b, 'X', x.key + "_CXtab");
    uds_define(b, 'Z', b->cname + "_RZtab");
    f_UDS_Header.print("extern float %s_CXtab[];\n", x.key.c_str());
    f_UDS_Header.print("extern float %s_RZtab[];\n", cn);
  }
  if (!on) return;
  f_code->print("%s = Acurves_2(%s,%d,&%s,(float *)&%s_CXtab,(float *)&%s_RZtab);\n", val(b, OUT), val(b, X_IN), n,
                val(b, LAST_X), x.key.c_str(), cn);
  // LD_DFLT clears the adaptive table once per rising edge, USE_DFLT_T serving as its memory.
  if (fld(b, LD_DFLT).linked()) {
    f_code->print("if (%s == TRUE)\n", val(b, LD_DFLT));
    f_code->print("   {\n");
    f_code->print("   if (%s == FALSE)\n", val(b, USE_DFLT_T));
    f_code->print("      {\n");
    f_code->print("         %s = TRUE;\n", val(b, USE_DFLT_T));
    f_code->print("         for(ti1=0; ti1<%d; ti1++)\n", n);
    f_code->print("         {\n");
    f_code->print("            %s_RZtab[ti1] = %s;\n", cn, rclookup(0.0).c_str());
    f_code->print("         }\n");
    f_code->print("      }\n");
    f_code->print("   }\n");
    f_code->print("else\n");
    f_code->print("   {\n");
    f_code->print("   %s = FALSE;\n", val(b, USE_DFLT_T));
    f_code->print("   }\n");
  }
  // One adaptation per rising edge of SET_Z, for the point at SEL_X with NEW_Z, limited by the
  // slew rate, the gain and the high and low limits; FAULT receives the result flag.
  if (fld(b, SET_Z).linked()) {
    f_code->print("if (%s == TRUE)\n", val(b, SET_Z));
    f_code->print("   {\n");
    f_code->print("   if (%s == FALSE)\n", val(b, SET_Z_TMP));
    f_code->print("      {\n");
    f_code->print("         %s = TRUE;\n", val(b, SET_Z_TMP));
    f_code->print("      SetNewCur2AdaptPoint((float *)&%s_CXtab,(float *)&%s_RZtab,%d,%s,%s,%s,%s,%s,%s,%s,&%s);\n",
                  x.key.c_str(), cn, n, val(b, SEL_X), val(b, NEW_Z), rclookup(100.0).c_str(), val(b, SLEW_RATE),
                  val(b, GAIN), val(b, HI_LIM), val(b, LO_LIM), val(b, FAULT));
    f_code->print("      }\n");
    f_code->print("   }\n");
    f_code->print("else\n");
    f_code->print("{\n");
    f_code->print("   %s = FALSE;\n", val(b, SET_Z_TMP));
    f_code->print("}\n");
  }
  enable_close(fld(b, B_ENABLE));
}

namespace ac3 {
// Field slots of A_CURVE3 in order, starting at 1.
enum {
  B_ENABLE = 1, OUT, HMI_VAL, FAULT, NUM_X_PTS, X_IN, NUM_Y_PTS, Y_IN, FILE, X_TABLE, Y_TABLE, LD_DFLT, PERSISTANT,
  SET_Z, SEL_Y, SEL_X, NEW_Z, HI_LIM, LO_LIM, SLEW_RATE, GAIN, LAST_X, LAST_Y, SET_Z_TMP, USE_DFLT_T
};
}

void a_curve3(ust_block* b) {
  using namespace ac3;
  const bool on = enable_open(b, fld(b, B_ENABLE));
  if (!on && !curve_tables_read(b)) return;
  curve_block cb{b, "A_CURVE3", fld(b, FILE).value, HMI_VAL, false};
  table_spec x = make_table(b, CURVE_ROLE_X, X_TABLE, 1000, true);
  table_spec y = make_table(b, CURVE_ROLE_Y, Y_TABLE, 1000, true);
  x.ee_blank = y.ee_blank = true;
  con("\nreading A_CURVE3 file %s: [X=%s] [Y=%s]\n", cb.file.c_str(), x.name.c_str(), y.name.c_str());
  data_file f;
  open_file_checked(cb, f);
  letter_check(cb);
  make_key(cb, x);
  make_key(cb, y);
  scan_tables(cb, f, {&x, &y}, {&x, &y});
  f.close();

  check_y_table(cb, y, NUM_Y_PTS);
  check_points(cb, x, NUM_X_PTS, "        Number of X points[%d] must equal NUM_X_PTS[%s].\n\n");
  check_min_below_max(cb, x);
  check_min_below_max(cb, y);
  check_rising(cb, x);
  check_all_in_range(cb, x);
  check_rising(cb, y);
  check_all_in_range(cb, y);

  register_table(cb, x);
  register_table(cb, y);
  // One adaptive Z value per X and Y pair, e.g. 5 X and 4 Y values give 20.
  const int n = x.count() * y.count();
  declare_adaptive_table(cb, OUT, PERSISTANT, n, true);
  const char* cn = b->cname.c_str();
  if (pf_uds) {
    uds_define(b, 'X', x.key + "_CXtab");
    uds_define(b, 'Y', y.key + "_CYtab");
    uds_define(b, 'Z', b->cname + "_RZtab");
    f_UDS_Header.print("extern float %s_CXtab[];\n", x.key.c_str());
    f_UDS_Header.print("extern float %s_CYtab[];\n", y.key.c_str());
    f_UDS_Header.print("extern float %s_RZtab[];\n", cn);
  }
  if (!on) return;
  f_code->print(
      "%s = Acurves_3(%s, %s, %d, %d, &%s, &%s, (float *)&%s_CXtab, (float *)&%s_CYtab, (float *)&%s_RZtab);\n",
      val(b, OUT), val(b, X_IN), val(b, Y_IN), x.count() + 1, y.count() + 1, val(b, LAST_X), val(b, LAST_Y),
      x.key.c_str(), y.key.c_str(), cn);
  if (fld(b, LD_DFLT).linked()) {
    f_code->print("if (%s == TRUE)\n", val(b, LD_DFLT));
    f_code->print("{\n");
    f_code->print("   if (%s == FALSE)\n", val(b, USE_DFLT_T));
    f_code->print("   {\n");
    f_code->print("      %s = TRUE;\n", val(b, USE_DFLT_T));
    f_code->print("      for(ti1=0; ti1<%d; ti1++)\n", n);
    f_code->print("      {\n");
    f_code->print("         %s_RZtab[ti1] = %s;\n", cn, rclookup(0.0).c_str());
    f_code->print("      }\n");
    f_code->print("   }\n");
    f_code->print("}\n");
    f_code->print("else\n");
    f_code->print("{\n");
    f_code->print("   %s = FALSE;\n", val(b, USE_DFLT_T));
    f_code->print("}\n");
  }
  if (fld(b, SET_Z).linked()) {
    // The prototype is written into the header for each such block; repeated identical extern
    // declarations are valid C.
    f_hdr.print(
        "extern void SetA3AdaptPoint(float*,float*,float*,int,int,float,float,float,float,float,float,float,float,"
        "VLBOOLEAN *);\n");
    f_code->print("if (%s == TRUE)\n", val(b, SET_Z));
    f_code->print("{\n");
    f_code->print("   if (%s == FALSE)\n", val(b, SET_Z_TMP));
    f_code->print("   {\n");
    f_code->print("      %s = TRUE;\n", val(b, SET_Z_TMP));
    f_code->print(
        "      SetA3AdaptPoint((float *)&%s_CXtab,(float *)&%s_CYtab,(float *)&%s_RZtab,%d,%d,%s,%s,%s,%s,%s,%s,%s,%s,"
        "&%s);\n",
        x.key.c_str(), y.key.c_str(), cn, x.count() + 1, y.count() + 1, val(b, SEL_Y), val(b, SEL_X), val(b, NEW_Z),
        rclookup(100.0).c_str(), val(b, SLEW_RATE), val(b, GAIN), val(b, HI_LIM), val(b, LO_LIM), val(b, FAULT));
    f_code->print("   }\n");
    f_code->print("}\n");
    f_code->print("else\n");
    f_code->print("{\n");
    f_code->print("   %s = FALSE;\n", val(b, SET_Z_TMP));
    f_code->print("}\n");
  }
  enable_close(fld(b, B_ENABLE));
}

// ---------------------------------------------------------------------------
// CURVES_2 and CURVES_3

namespace c2 {
// Field slots of CURVES_2 in order, starting at 1.
enum { OUT = 1, LIMIT_ALM, FIRST_X_A, B_ENABLE, REV_IN, REV_OUT, X_IN, LAST_X, FILE, D_TABLE, RPT };
// Each repeated point has five fields: X, Y, slope, X copy and Y copy.
enum { X_ = 0, Y_, M_, XT_, YT_, PER_POINT };
}

// Names the file a row-table block reads (kind: curves_2 or curves_3) and
// opens it; a file that cannot be opened ends the run.
void open_row_file(data_file& f, const row_table_names& n, const char* kind) {
  con("\nreading %s file %s: [%s]\n", kind, n.file.c_str(), n.table.c_str());
  if (!f.open(n.file)) {
    con("Error:  Couldn't open file \"%s\" for reading.\n", n.file.c_str());
    fail();
  }
}

// The rows of a CURVES_2 table read from its file; returns the search bound.
int curves2_file_rows(ust_block* b, std::optional<std::string>& revision) {
  using namespace c2;
  row_table_names n{strip_enclosing_quotes(fld(b, D_TABLE).value), fld(b, FILE).value, b->name};
  data_file f;
  open_row_file(f, n, "curves_2");
  find_row_table(f, n, false);
  pair_table t = read_pair_rows(f, n);
  f.close();
  const size_t last = t.points.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    const pair_point& p = t.points[i];
    const pair_point& q = t.points[i + 1];
    double slope = (q.y - p.y) / (q.x - p.x);
    f_rt_v.print("   {%s,%s,%s},\n", rclookup(p.x).c_str(), rclookup(p.y).c_str(), rclookup(slope).c_str());
  }
  const pair_point& p = t.points[last];
  // The file's layout decides whether the last row gets braces of its own.
  if (t.last_on_bracket_line)
    f_rt_v.print("   %s,%s,%s\n", rclookup(p.x).c_str(), rclookup(p.y).c_str(), rclookup(0.0).c_str());
  else
    f_rt_v.print("   {%s,%s,%s}\n", rclookup(p.x).c_str(), rclookup(p.y).c_str(), rclookup(0.0).c_str());
  revision = t.revision;
  return static_cast<int>(last);
}

// The rows of a CURVES_2 table built from its inputs; returns the search bound.
int curves2_input_rows(ust_block* b) {
  using namespace c2;
  ust_fld& group = fld(b, RPT);
  const int n = instances(group, PER_POINT);
  auto at = [&](int i, int f) -> ust_fld& { return group.sub.at(static_cast<size_t>(i * PER_POINT + f)); };
  auto v = [&](int i, int f) { return at(i, f).value.c_str(); };
  auto linked = [&](int i, int f) { return at(i, f).linked(); };
  auto segment_linked = [&](int i) {
    return linked(i, X_) || linked(i, Y_) || linked(i + 1, X_) || linked(i + 1, Y_);
  };

  for (int i = 0; i < n; ++i) {
    if (at(i, X_).value.empty() || at(i, Y_).value.empty()) {
      con("ERROR:  Block %s:\n", b->name.c_str());
      con("        Curves2 must have values in the X and Y inputs\n");
      con("        if a \"file\" input is not specified.\n");
      fail();
    }
  }
  // Pairs with a linked X are skipped here, as their order is known only at run time.
  for (int i = 1; i < n; ++i) {
    if (linked(i - 1, X_) || linked(i, X_)) continue;
    double a = rc_value(at(i - 1, X_).value), c = rc_value(at(i, X_).value);
    if (a > c) {
      con("\n\n\n\n");
      con("ERROR: Curves block -- %s --\n", b->name.c_str());
      con("       The X_ input value must be entered from lowest to highest.\n");
      con("       RPT%d value of %f must be less than RPT%d value of %f\n", i, a, i + 1, c);
      con("\n\n\n\n");
      fail();
    }
  }
  // One point gives no segment: the search would read past the table.
  if (n < 2) {
    con("ERROR:  Block %s:\n", b->name.c_str());
    con("        Curves block must have more than one set of points.\n");
    fail();
  }

  f_code->print("   ti1=ti2=0;\n");
  f_code->print("   %s = %s;\n", v(n - 1, XT_), v(n - 1, X_));
  // Walking down from the last point lets each copy be compared with the already-corrected copy
  // above it.
  for (int i = n - 2; i >= 0; --i) {
    if (!segment_linked(i)) continue;
    f_code->print("   if (REAL_LEQ(%s,%s))\n", v(i + 1, XT_), v(i, X_));
    f_code->print("   {\n");
    f_code->print("      ti1++;\n");
    f_code->print("      ti2=%d;\n", i + 1);
    f_code->print("      %s = REAL_SUB(%s,%s);\n", v(i, XT_), v(i + 1, XT_), rclookup(0.001).c_str());
    f_code->print("   }\n");
    f_code->print("   else\n");
    f_code->print("      %s = %s;\n", v(i, XT_), v(i, X_));
  }
  // The y member: the linked input itself, else its copy set at start-up.
  auto y_member = [&](int i) {
    if (linked(i, Y_)) return v(i, Y_);
    f_init.print("%s = %s;\n", v(i, YT_), v(i, Y_));
    return v(i, YT_);
  };
  for (int i = 0; i + 1 < n; ++i) {
    f_rt_v.print("   {");
    f_rt_v.print("&%s,", v(i, XT_));
    if (!linked(i, X_)) f_init.print("%s = %s;\n", v(i, XT_), v(i, X_));
    f_rt_v.print("&%s,&%s},\n", y_member(i), v(i, M_));
    if (segment_linked(i)) {
      f_code->print("   %s = REAL_DIV(REAL_SUB(%s,%s),REAL_SUB(%s,%s));\n", v(i, M_), v(i + 1, Y_), v(i, Y_),
                    v(i + 1, XT_), v(i, XT_));
    } else {
      double a = rc_value(at(i, X_).value), c = rc_value(at(i + 1, X_).value);
      // Equal constant X values pass the order check above but fail here, as the slope would
      // divide by zero.
      if (!(c > a)) {
        con("\n\n");
        con("Error:  CURVES_2 block %s has non-increasing X values\n", b->cname.c_str());
        con("        (X%d=%g, X%d=%g)\n", i, a, i + 1, c);
        con("\n\n");
        fail();
      }
      f_init.print("   %s = REAL_DIV(REAL_SUB(%s,%s),REAL_SUB(%s,%s));\n", v(i, M_), v(i + 1, Y_), v(i, Y_),
                   v(i + 1, X_), v(i, X_));
    }
  }
  const int l = n - 1;
  f_rt_v.print("   {");
  if (linked(l, X_)) {
    f_rt_v.print("&%s,", v(l, X_));
  } else {
    f_rt_v.print("&%s,", v(l, XT_));
    f_init.print("%s = %s;\n", v(l, XT_), v(l, X_));
  }
  f_code->print("   %s = (ti1!=0);\n", val(b, LIMIT_ALM));
  f_code->print("   %s = ti2;\n", val(b, FIRST_X_A));
  f_rt_v.print("&%s,&%s}\n", y_member(l), v(l, M_));
  // The last slope is 0; it is set each cycle only when the last point has a linked input.
  out_file& slope_file = (linked(l, X_) || linked(l, Y_)) ? *f_code : f_init;
  slope_file.print("   %s = %s;\n", v(l, M_), rclookup(0.0).c_str());
  return l;
}

// Writes the point table, then a search from LAST_X: steps doubling up or down to bracket the
// input, then bisection until ti1 and ti3 are neighbours. E.g. 9 points, LAST_X 2, input between
// x5 and x6: ti3 goes 3, 5, 9 capped to 8, bisection gives 6 then 5, so OUT = y5 + m5 * (x - x5).
// Past either end the end segment's line extends.
void curves_2(ust_block* b) {
  using namespace c2;
  if (!enable_open(b, fld(b, B_ENABLE))) return;
  const char* cn = b->cname.c_str();
  const bool from_file = !fld(b, FILE).value.empty();
  // Members are values in a file table, pointers in an input-built one.
  const char* st = from_file ? "curves_2" : "curves_2A";
  f_hdr.print("extern const struct %s %s_tab[];\n", st, cn);
  f_rt_v.print("const struct %s %s_tab[] =\n", st, cn);
  f_rt_v.print("   {\n");
  std::optional<std::string> revision;
  const int bound = from_file ? curves2_file_rows(b, revision) : curves2_input_rows(b);
  f_rt_v.print("   };\n\n");

  auto m = [&](const char* member, const char* index) {
    // Holds one member expression, the index name and the member name.
    char buf[64];
    if (from_file)
      std::snprintf(buf, sizeof buf, "cptr[%s].%s", index, member);
    else
      std::snprintf(buf, sizeof buf, "*(cptr[%s].%s)", index, member);
    return std::string(buf);
  };
  out_file& c = *f_code;
  c.print("{\n");
  c.print("const struct %s * cptr;\n\n", st);
  c.print("tr1 = %s;\n", val(b, X_IN));
  c.print("ti1 = %s;\n", val(b, LAST_X));
  c.print("ti2 = 1;\n");
  c.print("cptr = (struct %s*)&%s_tab;\n", st, cn);
  c.print("if (REAL_GTR(tr1,%s))\n", m("x_input", "ti1").c_str());
  c.print("   {\n");
  c.print("   ti3 = ti1 + ti2;\n");
  c.print("   while(REAL_GTR(tr1,%s)&&(ti3 < %d))\n", m("x_input", "ti3").c_str(), bound);
  c.print("      {\n");
  c.print("      ti1 = ti3;\n");
  c.print("      ti2 = ti2 + ti2;\n");
  c.print("      ti3 = ti1 + ti2;\n");
  c.print("      if (ti3 > %d)\n", bound);
  c.print("         ti3 = %d;\n", bound);
  c.print("      }\n");
  c.print("   }\n");
  c.print("else if (ti1 > 0)\n");
  c.print("   {\n");
  c.print("   ti3 = ti1;\n");
  c.print("   ti1 = ti3 - ti2;\n");
  c.print("   while (REAL_LES(tr1,%s) && (ti1 > 0))\n", m("x_input", "ti1").c_str());
  c.print("      {\n");
  c.print("      ti3 = ti1;\n");
  c.print("      ti2 = ti2 + ti2;\n");
  c.print("      ti1 = ti3 - ti2;\n");
  c.print("      if (ti1 < 0)\n");
  c.print("         ti1 = 0;\n");
  c.print("      }\n");
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  c.print("   ti1 = 0;\n");
  c.print("   ti3 = ti1;\n");
  c.print("   }\n");
  c.print("while ((ti3 - ti1) > 1)\n");
  c.print("   {\n");
  c.print("   ti4 = (ti3 + ti1) / 2;\n");
  c.print("   if (REAL_GTR(tr1,%s))\n", m("x_input", "ti4").c_str());
  c.print("      ti1 = ti4;\n");
  c.print("   else\n");
  c.print("      ti3 = ti4;\n");
  c.print("   }\n");
  c.print("%s = ti1;\n", val(b, LAST_X));
  c.print("%s = REAL_ADD(%s,\n", val(b, OUT), m("y_input", "ti1").c_str());
  c.print("     REAL_MUL(%s,\n", m("m_input", "ti1").c_str());
  c.print("     REAL_SUB(%s,%s)));\n", val(b, X_IN), m("x_input", "ti1").c_str());
  // Writes only start-up code, so its place inside the braces does not matter.
  revision_step(fld(b, REV_IN), fld(b, REV_OUT), revision);
  c.print("}\n");
  enable_close(fld(b, B_ENABLE));
}

namespace c3 {
// Field slots of CURVES_3 in order, starting at 1.
enum { OUT = 1, B_ENABLE, REV_IN, REV_OUT, X_IN, Y_IN, LAST_X, LAST_Y, FILE, D_TABLE };
}

// read_matrix_rows writes the values straight into the table; the runtime struct is wired up once
// at start-up (sizes, pointers to LAST_X, LAST_Y and OUT, both memories set to 1), and each cycle
// only the inputs are copied before curves_3 is called.
void curves_3(ust_block* b) {
  using namespace c3;
  if (!enable_open(b, fld(b, B_ENABLE))) return;
  const char* cn = b->cname.c_str();
  f_hdr.print("extern const REAL %s_tab[];\n", cn);
  f_rt_v.print("const REAL %s_tab[] =\n", cn);
  f_rt_v.print("   {\n");
  row_table_names n{strip_enclosing_quotes(fld(b, D_TABLE).value), fld(b, FILE).value, b->name};
  data_file f;
  open_row_file(f, n, "curves_3");
  std::string header = find_row_table(f, n, true);
  matrix_table t = read_matrix_rows(f, header, n, f_rt_v);
  f.close();
  f_rt_v.print("};\n\n");
  f_rt_v.print("struct curves3  %s_vars;\n", cn);
  f_hdr.print("extern struct curves3      %s_vars;\n", cn);
  f_code->print("%s_vars.x_input = %s;\n", cn, val(b, X_IN));
  f_code->print("%s_vars.y_input = %s;\n", cn, val(b, Y_IN));
  f_rtx.print("%s_vars.num_y   = %d;\n", cn, t.row_length);
  f_rtx.print("%s_vars.num_x   = %d;\n", cn, t.rows);
  f_rtx.print("%s_vars.last_x  = &%s;\n", cn, val(b, LAST_X));
  f_rtx.print("%s_vars.last_y  = &%s;\n", cn, val(b, LAST_Y));
  f_rtx.print("%s_vars.cptr    = (REAL *)&%s_tab;\n", cn, cn);
  f_rtx.print("%s_vars.output  = &%s;\n", cn, val(b, OUT));
  f_rtx.print("%s = 1;\n", val(b, LAST_X));
  f_rtx.print("%s = 1;\n", val(b, LAST_Y));
  f_code->print("curves_3(&%s_vars);\n", cn);
  revision_step(fld(b, REV_IN), fld(b, REV_OUT), t.revision);
  enable_close(fld(b, B_ENABLE));
}

}  // namespace

// A revision text as the body of a C string literal. A text read from a data
// file is raw; a REV_IN value text is already in literal form, of which
// only a backslash left without its partner needs mending.
static std::string revision_literal(const std::string& text, bool raw) {
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (!raw && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '\'')) {
        r += text.substr(i, 2);
        ++i;
        continue;
      }
      r += "\\\\";
      continue;
    }
    r.push_back(c);
  }
  return r;
}

// Copies the revision into REV_OUT at start-up: of the first ten characters
// of the text, those that are not double quotes, up to an end of line.
void revision_step(ust_fld& rev_in, const ust_fld& rev_out, const std::optional<std::string>& from_file) {
  const std::string text = from_file ? *from_file : rev_in.value;
  std::string kept;
  for (size_t i = 0; i < text.size() && i < revision_max; ++i) {
    if (text[i] == '\n' || text[i] == '\r') break;
    if (text[i] != '"') kept.push_back(text[i]);
  }
  rev_in.value = kept;
  f_init.print("   strncpy((char *)&%s, \"%s\", sizeof(STRNG));\n", rev_out.value.c_str(),
               revision_literal(kept, from_file.has_value()).c_str());
}

// Thin wrappers exposing the file's curve generators.
void gen_cal_curve2(ust_block* b) { cal_curve2(b); }
void gen_cal_curve3(ust_block* b) { cal_curve3(b); }
void gen_a_curve2(ust_block* b) { a_curve2(b); }
void gen_a_curve3(ust_block* b) { a_curve3(b); }
void gen_curves_2(ust_block* b) { curves_2(b); }
void gen_curves_3(ust_block* b) { curves_3(b); }

// The registered type names must match block types exactly, as the dispatcher looks them up by
// name.
void add_curve_blocks(fb_table& t) {
  t["CURVES_2"] = gen_curves_2;
  t["CURVES_3"] = gen_curves_3;
  t["A_CURVE2"] = gen_a_curve2;
  t["CAL_CURVE2"] = gen_cal_curve2;
  t["A_CURVE3"] = gen_a_curve3;
  t["CAL_CURVE3"] = gen_cal_curve3;
}
