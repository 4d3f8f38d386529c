/*
 * Reads the X, Y and Z data tables that a curve block names in its data file and checks them
 * against the block's point counts. It then writes the curve's rows of ArrayValuesHMI0 to the RAM
 * file. Breakpoint tables are registered by symbol in hmi_curve_tables, so a table that several
 * curves share is registered once and, unless HMI points are ordered, gets one row.
 * add_curve_point_items runs one reader per HMI_PT and takes the row count the reader returns.
 * From that count it gets the symbol handles of the X, Y and value arrays, then writes their HMI
 * point rows and SID array items. reset_curve_arrays clears both globals before a fresh run.
 */
#include "service/curve_arrays.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "blocks/data_table.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "service/handles.h"
#include "service/hmi_points.h"
#include "service/sid_table.h"
#include "service/strings.h"

// Grows by one for each newly registered breakpoint table and each value row; readers return it,
// and add_curve_point_items derives its handle indices from that result.
int num_hmi_blocks = 0;
// Searched in order by symbol; a table's position here is the index a reader hands back when a
// later curve shares it.
std::vector<curve_table_reg> hmi_curve_tables;

namespace {

// The CAL kinds read their values from a Z table; the A kinds get zero-filled values sized from X,
// or from X times Y. kind_names is indexed by this enum.
enum curve_kind { CAL2, A2, CAL3, A3 };
const char* const kind_names[] = {"CAL_CURVE2", "A_CURVE2", "CAL_CURVE3", "A_CURVE3"};
bool three_d(curve_kind k) { return k == CAL3 || k == A3; }
bool calibrated(curve_kind k) { return k == CAL2 || k == CAL3; }

// One table of the data file as the reader sees it.
struct table_in {
  // Used in messages and to pick the Z wording of an invalid-value error.
  const char* role = "";  // "X", "Y", "Z"
  std::string name;   // without its quotes
  bool started = false;
  std::vector<double> values;
  // Wide defaults, kept when the table gives no limit; given holds the limits it did give, bit 1
  // for min and bit 2 for max.
  double min = -9e20, max = 9e20;
  int given = 0;
  int count() const { return static_cast<int>(values.size()); }
};

[[noreturn]] void fail() { coder_exit(2); }

// A missing field reads as empty text; the static lets the returned reference outlive the call.
const std::string& setting(ust_block* b, const char* name) {
  static const std::string none;
  ust_fld* f = find_field(b->flds, name);
  return f ? f->value : none;
}

int count_setting(ust_block* b, const char* name) { return saturated_int(rc_value(setting(b, name))); }

void block_line(curve_kind k, const std::string& file) {
  con("\n\nERROR: %s block, FILE -->\"%s\"\n", kind_names[k], file.c_str());
}

void data_table_line(const table_in& t, const std::string& file) {
  con("Error:  Data Table \"%s\" in File \"%s\"\n", t.name.c_str(), file.c_str());
}

// Reads the needed tables: X, Z and Y are tested on every line in that order.
void read_tables(curve_kind k, const std::string& file, ust_block* b, table_in& x, table_in& y, table_in& z,
                 curve_tables_read& out) {
  // Names shorter than three characters are refused before any open is tried.
  if (file.size() < 3) {
    con("Error:  Couldn't open file \"%s\" on block %s for reading.\n", file.c_str(), b->name.c_str());
    fail();
  }
  data_file f;
  if (!f.open(file)) {
    con("Error:  Couldn't open file \"%s\" for reading.\n", file.c_str());
    fail();
  }
  // Only the tables the kind needs take part: X always, Z for calibrated kinds, Y for 3D kinds.
  std::vector<table_in*> order{&x};
  if (calibrated(k)) order.push_back(&z);
  if (three_d(k)) order.push_back(&y);
  size_t remaining = order.size();
  std::string line;
  int line_no = 0;
  while (remaining > 0 && f.next_line(line)) {
    ++line_no;
    // Lines starting with a digit are never taken as table headers.
    if (is_skipped_data_line(line) || std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    for (table_in* t : order) {
      // Once a table has been read, a later line starting with its name means the file holds it
      // twice, which ends the run.
      if (t->started) {
        if (line.compare(0, t->name.size(), t->name) == 0) {
          block_line(k, file);
          con("        There are 2 %s_TABLE-->\"%s\", found.\n", t->role, t->name.c_str());
          fail();
        }
        continue;
      }
      if (!is_data_table_header(line, t->name)) continue;
      t->started = true;
      // remaining counts the tables not yet found; the file is read no further once it reaches
      // zero.
      --remaining;
      std::string units;
      int bad_line = 0;
      // read_data_table reads the rows under the header and reports a line offset from it in
      // bad_line: the invalid line on failure, the lines consumed on success, which are added so
      // later messages keep true line numbers.
      if (read_data_table(f, t->values, bad_line, units, t->min, t->max, t->given) < 0) {
        block_line(k, file);
        if (std::string(t->role) == "Z")
          con("        Z_TABLE-->\"%s\" line %d has an invalid value.\n", t->name.c_str(), line_no + bad_line);
        else
          con("        %s_TABLE-->\"%s\", line %d has an invalid value.\n", t->role, t->name.c_str(),
              line_no + bad_line);
        fail();
      }
      line_no += bad_line;
      // Units go to the caller's matching slot only when the table gave some, so a value already
      // there survives an empty one.
      std::string& to = t == &x ? out.x_units : t == &y ? out.y_units : out.z_units;
      if (!units.empty()) to = units;
      // One header line starts at most one table.
      break;
    }
  }
  // Every needed table still not started is named before the run ends.
  if (remaining > 0) {
    for (table_in* t : {&x, &y, &z})
      if (std::find(order.begin(), order.end(), t) != order.end() && !t->started)
        con("Error:  %s-Data Table \"%s\" in File \"%s\" was not found.\n", t->role, t->name.c_str(), file.c_str());
    fail();
  }
  // Packs two limit bits per table, X in bits 0-1, Y in 2-3, Z in 4-5; an X with both limits and a
  // Z with only a max give 3 | 2<<4 = 0x23.
  out.flags = x.given | y.given << 2 | z.given << 4;
  out.xmin = static_cast<float>(x.min);
  out.xmax = static_cast<float>(x.max);
  // Y and Z limits are copied only for the kinds that read them; for A kinds out.zmin and out.zmax
  // keep what the caller set.
  if (three_d(k)) {
    out.ymin = static_cast<float>(y.min);
    out.ymax = static_cast<float>(y.max);
  }
  if (calibrated(k)) {
    out.zmin = static_cast<float>(z.min);
    out.zmax = static_cast<float>(z.max);
  }
}

void check_min_below_max(const table_in& t, const char* letter, const std::string& file) {
  // Equal limits fail too; the wide defaults always pass.
  if (t.min < t.max) return;
  data_table_line(t, file);
  con("        The min value given for the %s table [%f] must be less than the max [%f].\n\n", letter, t.min, t.max);
  fail();
}

void check_tables(curve_kind k, ust_block* b, const std::string& file, const table_in& x, const table_in& y,
                  const table_in& z) {
  if (!three_d(k)) {
    // Among 2D kinds only CAL_CURVE2 has Z values to compare; A_CURVE2 checks X against NUM_PTS
    // alone.
    if (k == CAL2 && z.count() != x.count()) {
      con("\n\nERROR: In CAL_CURVE2 block in FILE -->\"%s\"\n", file.c_str());
      con("        The number of Z values(%d) in Z_TABLE-->\"%s\" must match the\n", z.count(), z.name.c_str());
      con("        number of X values(%d) in X_TABLE-->\"%s\".\n", x.count(), x.name.c_str());
      fail();
    }
    if (x.count() != count_setting(b, "NUM_PTS")) {
      data_table_line(x, file);
      con("        Number of X points[%d] must equal NUM_PTS[%s].\n\n", x.count(), setting(b, "NUM_PTS").c_str());
      fail();
    }
    check_min_below_max(x, "x", file);
    if (k == CAL2) check_min_below_max(z, "z", file);
    return;
  }
  if (y.count() != count_setting(b, "NUM_Y_PTS")) {
    data_table_line(y, file);
    con("        Number of Y points[%d] must equal NUM_Y_PTS[%s]\n\n", y.count(), setting(b, "NUM_Y_PTS").c_str());
    fail();
  }
  // 3D curves need at least three Y breakpoints.
  if (y.count() <= 2) {
    data_table_line(y, file);
    con("      There must be at least 3 \"Y\" values in a %s\n", kind_names[k]);
    con("      block.  Use CURVES_2 if there is only 2 \"Y\" values.\n\n");
    fail();
  }
  if (x.count() != count_setting(b, "NUM_X_PTS")) {
    data_table_line(x, file);
    con("        Number of X points[%d] must equal NUM_X_PTS[%s].\n\n", x.count(), setting(b, "NUM_X_PTS").c_str());
    fail();
  }
  // For example, 4 X and 3 Y points need 12 Z values.
  if (k == CAL3 && z.count() != x.count() * y.count()) {
    data_table_line(z, file);
    con("        NumZ[%d] must equal NumX[%d] * NumY[%d], [%d]\n\n", z.count(), x.count(), y.count(),
        x.count() * y.count());
    fail();
  }
  check_min_below_max(x, "x", file);
  check_min_below_max(y, "y", file);
  if (k == CAL3) check_min_below_max(z, "z", file);
}

// Registers a breakpoint table; the index of the earlier one, or -1 when new.
int register_table(const std::string& symbol, const std::string& item, int rd, int wr, const table_in& t,
                   std::vector<double>& to) {
  // A matching symbol returns the earlier index without copying values or adding to the row count,
  // so the caller's vector stays as it was.
  for (size_t i = 0; i < hmi_curve_tables.size(); ++i)
    if (hmi_curve_tables[i].symbol == symbol) return static_cast<int>(i);
  hmi_curve_tables.push_back({symbol, item, rd, wr});
  to = t.values;
  ++num_hmi_blocks;
  // Checked after the push, so the 2001st distinct table ends the run.
  if (static_cast<int>(hmi_curve_tables.size()) > max_hmi_curve_tables) {
    con("ERROR:  There are more CURVE tables than allowed.\n");
    con("     The max allowed is %d;\n", max_hmi_curve_tables);
    fail();
  }
  return -1;
}

void array_row(int rd, int wr, const std::string& symbol, const char* ending, int count, bool tight, int kind_col,
               double min, double max) {
  // The two formats differ only in the spacing before kind_col, which is 0 for breakpoint rows and
  // 1 for value rows.
  f_ram.print(tight ? "   {%d,%d,(REAL *)&%s%s, %d,%d, %s, %s},\n" : "   {%d,%d,(REAL *)&%s%s, %d, %d, %s, %s},\n", rd,
              wr, symbol.c_str(), ending, count, kind_col, rclookup(min).c_str(), rclookup(max).c_str());
}

int read_curve(curve_kind k, ust_block* b, curve_tables_read& out, const std::string& x_item,
               const std::string& y_item, int rd, int wr) {
  const std::string file = strip_enclosing_quotes(setting(b, "FILE"));
  table_in x, y, z;
  x.role = "X";
  y.role = "Y";
  z.role = "Z";
  x.name = strip_enclosing_quotes(setting(b, "X_TABLE"));
  if (three_d(k)) y.name = strip_enclosing_quotes(setting(b, "Y_TABLE"));
  if (calibrated(k)) z.name = strip_enclosing_quotes(setting(b, "Z_TABLE"));
  read_tables(k, file, b, x, y, z, out);
  check_tables(k, b, file, x, y, z);
  // Symbols join the file text and the table name with dots turned to underscores, so one table of
  // one file maps to one symbol across curves.
  const std::string x_symbol = dots_to_underscores(file + x.name);
  const std::string y_symbol = dots_to_underscores(file + y.name);
  const std::string z_symbol = dots_to_underscores(file + z.name);
  const int before = num_hmi_blocks;
  out.x_index = register_table(x_symbol, x_item, rd, wr, x, out.x);
  if (three_d(k)) out.y_index = register_table(y_symbol, y_item, rd, wr, y, out.y);
  // With ordered HMI points, a 2D curve always writes its X row and leaves the count two above its
  // value on entry, whether or not the table was new.
  const bool ordered = hmi_points_ordered;
  if (!three_d(k)) {
    if (ordered) {
      array_row(rd, wr, x_symbol, "_CXtab", x.count(), false, 0, out.xmin, out.xmax);
      array_row(rd, wr, x_symbol, "_CXtab", x.count(), false, 0, out.xmin, out.xmax);
      num_hmi_blocks = before + 2;
    } else if (out.x_index < 0) {
      array_row(rd, wr, x_symbol, "_CXtab", x.count(), false, 0, out.xmin, out.xmax);
    }
  } else {
    const bool tight = k == CAL3;
    // A shared 3D table gets its row again only when points are ordered, and that row is counted
    // here because register_table did not count it.
    if (out.x_index < 0 || ordered) {
      array_row(rd, wr, x_symbol, "_CXtab", x.count(), tight, 0, out.xmin, out.xmax);
      if (out.x_index >= 0) ++num_hmi_blocks;
    }
    if (out.y_index < 0 || ordered) {
      array_row(rd, wr, y_symbol, "_CYtab", y.count(), tight, 0, out.ymin, out.ymax);
      if (out.y_index >= 0) ++num_hmi_blocks;
    }
  }
  // Adaptive curves have no Z table: their values are zero-filled, sized X count or X times Y, and
  // the row points at the block's own _RZtab storage with the caller's limits.
  const int z_count = three_d(k) ? x.count() * y.count() : x.count();
  if (calibrated(k)) {
    out.z = z.values;
    array_row(rd, wr, z_symbol, "_CZtab", z.count(), k == CAL3, 1, out.zmin, out.zmax);
  } else {
    out.z.assign(static_cast<size_t>(z_count), 0.0);
    array_row(rd, wr, b->cname, "_RZtab", z_count, false, 1, out.zmin, out.zmax);
  }
  // The value row is counted last, so the returned n includes it.
  ++num_hmi_blocks;
  return num_hmi_blocks;
}

// ---- the curve items of an HMI point ----

void curve_row(int order, const std::string& name, uint32_t handle, double min, double max, const std::string& units,
               int rd, int wr, int count, const char* access) {
  // The size column is four bytes per element: 10 points give Array[10] and 40.
  f_hmi_pt.print("%d\t%s\t%x\t%f\t%f\t%s\t%d\t%d\t%s%d%s\t%s\t%d\n", order, name.c_str(), handle, min, max,
                 units.c_str(), rd, wr, "Array[", count, "]", access, 4 * count);
}

uint32_t curves_address(ust_block* c, const char* field) {
  ust_fld* f = find_field(c->flds, field);
  // Elements lie four bytes apart from the base of tunable_region[10], offset by the field's bit
  // position cut to 16 bits; bit position 5 gives base + 20, and a missing field gives the base.
  const uint32_t base = tunable_region[10].value;
  return base + 4u * static_cast<uint16_t>(f ? f->bitpos() : 0);
}

void shared_table_check(curve_kind k, const std::string& category, const std::string& group, ust_block* c,
                        const char* table, int index, int rd, int wr) {
  // A shared table keeps the security levels of its first registration; a curve that reuses it
  // with other levels ends the run.
  const curve_table_reg& first = hmi_curve_tables[static_cast<size_t>(index)];
  if (first.read_level == rd && first.write_level == wr) return;
  con("\n\n\n\nERROR:  HMI_PT block --%s.%s -- connected to\n", category.c_str(), group.c_str());
  con("                %s block -- %s--\n\n", kind_names[k], c->name.c_str());
  con("        A HMI_PT block connected to the HMI_VAL output of a %s\n", kind_names[k]);
  con("        block that shares a %s, must have the same RD_SEC and WR_SEC\n\n", table);
  con("          localBlock RdSec=%d, WrSec=%d\n", rd, wr);
  con("          first defined values RdSec=%d,WrSec=%d\n\n", first.read_level, first.write_level);
  con("         Table first defined as --%s -- \n", first.item.c_str());
  con("\n\n\n\n");
  fail();
}

void array_item(ust_block* hmi, const std::string& name, uint32_t handle, uint32_t address) {
  sid_array_record a;
  a.name = name;
  a.handle = handle;
  a.address = address;
  a.prefix = hmi->name;
  SidFloatArrayItem(a);
}

}  // namespace

int hmi_cal_curve2_tables(ust_block* b, curve_tables_read& out, const std::string& x_item, int rd, int wr) {
  return read_curve(CAL2, b, out, x_item, "", rd, wr);
}
int hmi_a_curve2_tables(ust_block* b, curve_tables_read& out, const std::string& x_item, int rd, int wr) {
  return read_curve(A2, b, out, x_item, "", rd, wr);
}
int hmi_cal_curve3_tables(ust_block* b, curve_tables_read& out, const std::string& x_item, const std::string& y_item,
                          int rd, int wr) {
  return read_curve(CAL3, b, out, x_item, y_item, rd, wr);
}
int hmi_a_curve3_tables(ust_block* b, curve_tables_read& out, const std::string& x_item, const std::string& y_item,
                        int rd, int wr) {
  return read_curve(A3, b, out, x_item, y_item, rd, wr);
}

void add_curve_input_items(const std::string& base, const std::string& curve_ref, std::string& x_item,
                           std::string& y_item, int rd, int wr) {
  // A reference that resolves to no block, or to a non-curve type, returns without touching x_item
  // or y_item.
  ust_fld* ref = find_field_ref(curve_ref, nullptr);
  ust_block* c = ref ? ref->blk : nullptr;
  if (!c) return;
  const std::string& t = c->type();
  const bool two = t == "CAL_CURVE2" || t == "A_CURVE2", three = t == "CAL_CURVE3" || t == "A_CURVE3";
  if (!two && !three) return;
  auto input_item = [&](const char* field, const char* suffix, std::string& name_out) {
    ust_fld* in = find_field(c->flds, field);
    if (!in) return;
    int code = 0;
    // code is filled here and is used for the XCP address only when pf_xcp is set and the input is
    // connected; otherwise alt_value is 0.
    const uint32_t handle = GetSymbolHandle(in, &code, 0, 1, rd, wr);
    name_out = base + suffix;
    sid_item_record item;
    item.name = name_out;
    item.handle = handle;
    item.prefix = c->name;
    item.use_name = true;
    item.alt_value = pf_xcp && in->src ? ComputeMr_Address(in->src->value, code) : 0;
    SidFloatItem(item);
  };
  // Item names are base plus _XInput, and base plus _YInput for 3D curves only.
  input_item("X_IN", "_XInput", x_item);
  if (three) input_item("Y_IN", "_YInput", y_item);
}

void add_curve_point_items(ust_block* c, ust_block* hmi, int order, const std::string&, int rd, int wr) {
  const std::string& type = c->type();
  // Any type other than the first three is treated as A_CURVE3.
  const curve_kind k = type == "CAL_CURVE2" ? CAL2 : type == "A_CURVE2" ? A2 : type == "CAL_CURVE3" ? CAL3 : A3;
  std::string category, group;
  split_block_path(hmi, category, group);
  ust_fld* var = find_field(hmi->flds, "VAR");
  const double min_val = rc_value(setting(hmi, "MIN_VAL")), max_val = rc_value(setting(hmi, "MAX_VAL"));
  const std::string units = strip_enclosing_quotes(setting(hmi, "UNITS"));
  // zmin and zmax start at the HMI point's limits; the readers overwrite them only for calibrated
  // curves, so adaptive value rows keep these.
  curve_tables_read r;
  r.zmin = static_cast<float>(min_val);
  r.zmax = static_cast<float>(max_val);
  const std::string x_name = category + "." + group + "_XTable";
  const std::string y_name = category + "." + group + "_YTable";
  int n = 0;
  switch (k) {
    case CAL2: n = hmi_cal_curve2_tables(c, r, x_name, rd, wr); break;
    case A2: n = hmi_a_curve2_tables(c, r, x_name, rd, wr); break;
    case CAL3: n = hmi_cal_curve3_tables(c, r, x_name, y_name, rd, wr); break;
    case A3: n = hmi_a_curve3_tables(c, r, x_name, y_name, rd, wr); break;
  }
  const bool ordered = hmi_points_ordered;
  const bool three = three_d(k);
  // X table.
  {
    // Handle indices count back from n: for a new 3D curve with no rows before, the X and Y
    // registrations plus the value row give n = 3, so X takes 1, Y 2 and the values 3. A 2D curve,
    // or a 3D one whose shared Y row was not repeated, takes n - 1 for X.
    const int index = three && (ordered || r.y_index < 0) ? n - 2 : n - 1;
    int code = 0;
    const uint32_t handle = GetSymbolHandle(var, &code, index, 0, rd, wr);
    const int count = count_setting(c, three ? "NUM_X_PTS" : "NUM_PTS");
    // A limit the file gave wins; otherwise the HMI point's own is used, rounded through float
    // like the file limits.
    const double min = r.flags & 1 ? r.xmin : static_cast<float>(min_val);
    const double max = r.flags & 2 ? r.xmax : static_cast<float>(max_val);
    // The point row is written for a new table or whenever points are ordered. The SID array item
    // is written only for a new table; a shared one is checked for matching security instead.
    if (ordered || r.x_index < 0) curve_row(order, x_name, handle, min, max, r.x_units, rd, wr, count, "RC");
    if (r.x_index < 0)
      array_item(hmi, group + "_XTable", handle, curves_address(c, "X_TABLE"));
    else
      shared_table_check(k, category, group, c, "X_TABLE", r.x_index, rd, wr);
  }
  // Y table.
  if (three) {
    int code = 0;
    const uint32_t handle = GetSymbolHandle(var, &code, n - 1, 0, rd, wr);
    const int count = count_setting(c, "NUM_Y_PTS");
    const double min = r.flags & 4 ? r.ymin : static_cast<float>(min_val);
    const double max = r.flags & 8 ? r.ymax : static_cast<float>(max_val);
    if (ordered || r.y_index < 0) curve_row(order, y_name, handle, min, max, r.y_units, rd, wr, count, "RC");
    if (r.y_index < 0)
      array_item(hmi, group + "_YTable", handle, curves_address(c, "Y_TABLE"));
    else
      shared_table_check(k, category, group, c, "Y_TABLE", r.y_index, rd, wr);
  }
  // Values.
  int code = 0;
  const uint32_t handle = GetSymbolHandle(var, &code, n, 0, rd, wr);
  const int count = three ? count_setting(c, "NUM_X_PTS") * count_setting(c, "NUM_Y_PTS") : count_setting(c, "NUM_PTS");
  double min = static_cast<float>(min_val), max = static_cast<float>(max_val);
  std::string z_units = units;
  // Only calibrated curves take Z limits and units from the file.
  if (calibrated(k)) {
    if (r.flags & 0x10) min = r.zmin;
    if (r.flags & 0x20) max = r.zmax;
    if (!r.z_units.empty()) z_units = r.z_units;
  }
  std::string x_input, y_input;
  // The curve's input items are added from the reference that feeds VAR, before the value row.
  add_curve_input_items(group, var && var->src ? field_reference(var->src) : std::string(), x_input, y_input, rd, wr);
  // Calibrated values are written as RC and adaptive ones as RW. Their address comes from the
  // Z_TABLE field for calibrated curves, or from the field named like the block's type for
  // adaptive ones.
  curve_row(order, category + "." + group, handle, min, max, z_units, rd, wr, count, calibrated(k) ? "RC" : "RW");
  array_item(hmi, group, handle, curves_address(c, calibrated(k) ? "Z_TABLE" : type.c_str()));
}

void reset_curve_arrays() {
  num_hmi_blocks = 0;
  hmi_curve_tables.clear();
}
