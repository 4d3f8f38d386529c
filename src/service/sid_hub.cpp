/*
 * Fills the SID handle table and the HMI point file for a run. build_sid first notes aliases and
 * checks the editor's side files, ending the run when a required one is missing. It then opens the
 * table and sends each HMI point to a scalar, enumeration, curve or event handler, and adds the
 * system handles. Momentary points get only a level check there; write_momentary_hmi_rows later
 * writes their rows. section_state and the two system handles are shared across these calls until
 * reset_sid_hub clears them with the table.
 */
#include "service/sid_hub.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/reader.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "core/util.h"
#include "diagnostics/xcp.h"
#include "diagnostics/uds.h"
#include "platform/sid_identifier.h"
#include "service/curve_arrays.h"
#include "service/event_items.h"
#include "service/event_shelves.h"
#include "service/latch_ae_events.h"
#include "service/handles.h"
#include "service/hmi_points.h"
#include "service/sid_table.h"
#include "service/stamped_name.h"
#include "service/side_files.h"
#include "service/strings.h"

// Filled by build_sid from _MASTER._SYS_INFO; each stays 0 when that block or field is absent.
uint32_t save_val_dab_handle = 0, lock_io_dab_handle = 0;

namespace {

// 0 at start, 1 once the ordered array section began, 2 once the unordered one did.
int section_state = 0;

// Everything the handling of one HMI point resolves.
struct point_ctx {
  const hmi_point* p = nullptr;
  ust_fld* item = nullptr;      // the value shown
  ust_block* source = nullptr;  // its owner
  ust_block* hmi = nullptr;     // the HMI block
  ust_fld* var = nullptr;       // the HMI block's VAR input
  std::string category, group;
  std::string source_name;  // the name of the field feeding VAR
  int rd = 0, wr = 0;
};

// A setting's value cut toward zero; false when its text is empty.
bool int_setting(ust_block* b, const char* name, int* out) {
  ust_fld* f = own_field(b, name);
  if (!f || f->value.empty()) return false;
  *out = saturated_int(rc_value(f->value));
  return true;
}

// A null block or an absent field reads as 0.0.
double real_setting(ust_block* b, const char* name) {
  ust_fld* f = b ? own_field(b, name) : nullptr;
  return f ? rc_value(f->value) : 0.0;
}

std::string text_setting(ust_block* b, const char* name) {
  ust_fld* f = own_field(b, name);
  return f ? strip_enclosing_quotes(f->value) : std::string();
}

// The byte size shown for a boolean row.
int bool_width() { return pf_zeph ? 1 : 4; }

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Only the first section's heading names the last column BYTES.
void write_column_names(bool first_section) {
  f_hmi_pt.print("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", "ORDER#", "DATA ITEM", "HANDLE", "Min", "Max", "Units",
                 "Rd Level", "Wr Level", "Datatype", "Access", first_section ? "BYTES" : "Byte_Size");
}

// A point carries either its block and field or their names. It is skipped when either cannot be
// found. RD_SEC and WR_SEC, when set, override the item's debug levels.
bool resolve_point(const hmi_point& p, point_ctx& c) {
  c.p = &p;
  c.hmi = p.block ? p.block : find_block(block_tree, p.hmi_block);
  if (!c.hmi) return false;
  c.item = p.block ? p.field : find_field_ref(p.item, nullptr);
  if (!c.item) return false;
  c.source = c.item->blk;
  split_block_path(c.hmi, c.category, c.group);
  c.var = own_field(c.hmi, "VAR");
  ust_fld* feed = described_source(c.var);
  c.source_name = feed ? feed->name : std::string();
  if (!int_setting(c.hmi, "RD_SEC", &c.rd)) c.rd = debug_read_level(c.item);
  if (!int_setting(c.hmi, "WR_SEC", &c.wr)) c.wr = debug_write_level(c.item);
  return true;
}

// A read level above the write level ends the run with status 2; equal levels pass.
void check_read_level(const point_ctx& c) {
  if (c.rd <= c.wr) return;
  con("\n\n\n\nERROR:  HMI_PT block -- %s.%s -- \n", c.category.c_str(), c.group.c_str());
  con("        RD_SEC must be less than or equal to the WR_SEC\n\n\n\n\n");
  coder_exit(2);
}

// Such a point is an HMI_PT fed through HMI_VAL from a MOMNTARY_B block.
bool is_momentary_point(const point_ctx& c) {
  return c.hmi->type() == "HMI_PT" && c.source_name == "HMI_VAL" && c.source && c.source->type() == "MOMNTARY_B";
}

bool is_curve_type(const std::string& t) {
  return t == "A_CURVE2" || t == "CAL_CURVE2" || t == "A_CURVE3" || t == "CAL_CURVE3";
}

// What a scalar or enumeration row and SID item show.
enum sid_kind { SID_FLOAT, SID_INT, SID_BOOL, SID_TIME, SID_STRING };
struct row_values {
  const char* datatype = "";
  int width = 0;
  bool writable = false;
  double min = 0, max = 0;
  uint32_t data_address = 0;
  sid_kind kind = SID_INT;
};

float real_limit(double v, bool is_min) {
  const float f = static_cast<float>(v);
  if (is_min && f == -1.0e38f) return -3.4028235e38f;
  if (!is_min && f == 1.0e38f) return 3.4028235e38f;
  return f;
}

// -2147483647 is shown as the lowest 32-bit integer; other values pass through.
int int_min_shown(int v) { return v == -2147483647 ? INT32_MIN : v; }

// The tune block of a writable point; the run ends when there is none.
ust_block* tune_block_of(const point_ctx& c) {
  ust_block* t = c.item->has_refname() ? find_block(block_tree, c.item->refname()) : nullptr;
  if (!t) missing_tune_block(c.hmi->name, c.p->item);
  return t;
}

// The item is named after the HMI group and prefixed with the HMI block name; its alternate value
// is the XCP address. Time items take no write record.
void add_sid_item(const point_ctx& c, uint32_t handle, uint32_t xcp_address, const row_values& r) {
  sid_item_record item;
  item.name = c.group;
  item.handle = handle;
  item.prefix = c.hmi->name;
  item.alt_value = xcp_address;
  const sid_write_record w{r.data_address};
  switch (r.kind) {
    case SID_FLOAT: SidFloatItem(item, &w); break;
    case SID_INT: SidIntegerItem(item, &w); break;
    case SID_BOOL: SidBooleanItem(item, &w); break;
    case SID_TIME: SidTimeItem(item); break;
    case SID_STRING: SidStringItem(item, &w); break;
  }
}

void write_scalar_row(const point_ctx& c, uint32_t handle, const std::string& units, const row_values& r) {
  // A read-only row is R; a writable one is RW when VAR names an mr_ variable and RC otherwise.
  const char* access = !r.writable ? "R" : starts_with(c.var->value, "mr_") ? "RW" : "RC";
  f_hmi_pt.print("%d\t%s\t%x\t%f\t%f\t%s\t%d\t%d\t%s\t%s\t%d\n", c.p->order, c.p->item.c_str(), handle, r.min, r.max,
                 units.c_str(), c.rd, c.wr, r.datatype, access, r.width);
}

// The scalar row of type code code; false for a code without a row.
bool scalar_values(const point_ctx& c, int code, row_values& r) {
  ust_block* t = code >= 1 && code <= 6 ? tune_block_of(c) : nullptr;
  r.writable = code <= 6;
  switch (code) {
    case 1:
      r = {"FLOAT", 4, true, real_limit(real_setting(t, "LO_LIM"), true), real_limit(real_setting(t, "HI_LIM"), false),
           tune_real_address(t), SID_FLOAT};
      return true;
    case 2:
      r = {"INT", 4, true, static_cast<double>(int_min_shown(saturated_int(real_setting(t, "LO_LIM")))),
           static_cast<double>(saturated_int(real_setting(t, "HI_LIM"))), tune_int_address(t), SID_INT};
      return true;
    case 3: r = {"BOOL", bool_width(), true, 0, 1, tune_bool_address(t), SID_BOOL}; return true;
    case 4:
      r = {"TIME", 8, true, static_cast<double>(std::max(saturated_int(real_setting(t, "LO_LIM")) / 1000, 0)),
           static_cast<double>(saturated_int(real_setting(t, "HI_LIM")) / 1000), 0, SID_TIME};
      return true;
    case 6: r = {"STRING", 38, true, 0, 0, tune_string_address(t), SID_STRING}; return true;
    case 7:
      r = {"FLOAT", 4, false, real_limit(real_setting(c.hmi, "MIN_VAL"), true),
           real_limit(real_setting(c.hmi, "MAX_VAL"), false), 0, SID_FLOAT};
      return true;
    case 8:
      r = {"INT", 4, false, static_cast<double>(int_min_shown(saturated_int(real_setting(c.hmi, "MIN_VAL")))),
           static_cast<double>(saturated_int(real_setting(c.hmi, "MAX_VAL"))), 0, SID_INT};
      return true;
    case 9: r = {"BOOL", bool_width(), false, 0, 1, 0, SID_BOOL}; return true;
    case 10:
      r = {"TIME", 8, false, static_cast<double>(std::max(saturated_int(real_setting(c.hmi, "MIN_VAL")), 0)),
           static_cast<double>(saturated_int(real_setting(c.hmi, "MAX_VAL"))), 0, SID_TIME};
      return true;
    case 12: r = {"STRING", 38, false, 0, 0, 0, SID_STRING}; return true;
    default: return false;
  }
}

void scalar_item(const point_ctx& c) {
  int code = 0;
  const uint32_t handle = GetSymbolHandle(c.var, &code, 0, 1, c.rd, c.wr);
  // A zero handle means the point gets neither an item nor a row.
  if (handle == 0) return;
  const uint32_t xcp_address = ComputeMr_Address(c.item->value, code);
  row_values r;
  if (!scalar_values(c, code, r)) return;
  add_sid_item(c, handle, xcp_address, r);
  write_scalar_row(c, handle, text_setting(c.hmi, "UNITS"), r);
}

// Entries come from the MSG_ records; more than 99 ends the run. When the value range differs from
// the count, the user is asked to continue, and the list is cut to the smaller of the two. For
// example, five messages against 0..2 keep three. DFLT_MSG is then appended, and all entries, the
// default included, must differ. Only integer and boolean codes are accepted.
void enum_item(const point_ctx& c) {
  std::vector<ust_fld>* rpt = repeat_records(c.hmi);
  std::vector<std::string> entries;
  if (rpt)
    for (const ust_fld& m : *rpt)
      if (m.tpl && m.tpl->name == "MSG_") entries.push_back(strip_enclosing_quotes(m.value));
  int count = static_cast<int>(entries.size());
  if (count > 99) {
    con("ERRPR:  Too many RPTS in HMI_ENUM, limit = 99.\n");
    con("  Block=%s.%s\n\n", c.category.c_str(), c.group.c_str());
    coder_exit(2);
  }
  int code = 0;
  const uint32_t handle = GetSymbolHandle(c.var, &code, 0, 1, c.rd, c.wr);
  int low = 0, high = 0;
  enum_value_range(c.hmi, code, count, &low, &high);
  // Computed in 64 bits so that a full 32-bit range does not overflow.
  const long long span = static_cast<long long>(high) - low + 1;
  if (span != count) {
    con("\n\nWARNING:  ENUM count (%d) differs in size from tunable range (%d,%d)\n", count, low, high);
    con("  Block=%s.%s\n\n", c.category.c_str(), c.group.c_str());
    ask_continue();
    count = static_cast<int>(std::min<long long>(count, std::max<long long>(span, 0)));
  }
  entries.resize(static_cast<size_t>(count));
  entries.push_back(text_setting(c.hmi, "DFLT_MSG"));
  for (size_t j = 1; j < entries.size(); ++j)
    for (size_t i = 0; i < j; ++i)
      if (entries[i] == entries[j]) {
        con("\n\n\nERROR:  HMI_ENUM \"%s.%s\".\n", c.category.c_str(), c.group.c_str());
        con("        Each name in the ENUM list must be unique\n");
        // Positions in the duplicate report count from 1.
        con("        RPT%d = \"%s\"   --  RPT%d = \"%s\"\n\n\n", static_cast<int>(i) + 1, entries[i].c_str(),
            static_cast<int>(j) + 1, entries[j].c_str());
        coder_exit(2);
      }
  const uint32_t xcp_address = ComputeMr_Address(c.item->value, code);
  row_values r;
  switch (code) {
    case 2:
      r = {"INT", 4, true, static_cast<double>(int_min_shown(low)), static_cast<double>(high),
           tune_int_address(tune_block_of(c)), SID_INT};
      break;
    case 3: r = {"BOOL", bool_width(), true, 0, 1, tune_bool_address(tune_block_of(c)), SID_BOOL}; break;
    case 8: r = {"INT", 4, false, static_cast<double>(int_min_shown(low)), static_cast<double>(high), 0, SID_INT}; break;
    case 9: r = {"BOOL", bool_width(), false, 0, 1, 0, SID_BOOL}; break;
    default:
      con("\n\nERROR:  ENUM value must be from Integer or Boolean.\n");
      con("  Block=%s.%s\n\n", c.category.c_str(), c.group.c_str());
      coder_exit(2);
  }
  add_sid_item(c, handle, xcp_address, r);
  write_scalar_row(c, handle, "", r);
}

// Momentary points get only the level check. HMI_ENUM blocks go to enum_item, and other block
// types except HMI_PT are ignored.
void handle_point(const hmi_point& p) {
  point_ctx c;
  if (!resolve_point(p, c)) return;
  if (is_momentary_point(c)) {
    check_read_level(c);
    return;
  }
  const std::string& hmi_type = c.hmi->type();
  if (hmi_type == "HMI_ENUM") {
    enum_item(c);
    return;
  }
  if (hmi_type != "HMI_PT") return;
  check_read_level(c);
  const std::string& src_type = c.source ? c.source->type() : std::string();
  const bool hmi_val = c.source_name == "HMI_VAL";
  // With ordered points, the first curve point opens the ordered array section. The first point of
  // order 0 after that opens the unordered section, so that heading never appears without the
  // array heading before it.
  if (section_state == 0 && hmi_points_ordered && hmi_val && is_curve_type(src_type)) {
    f_hmi_pt.print("***Beginning of Ordered Array Handles***\n");
    write_column_names(false);
    section_state = 1;
  }
  if (section_state == 1 && hmi_points_ordered && p.order == 0) {
    f_hmi_pt.print("***Beginning of UnOrdered application Handles***\n");
    write_column_names(false);
    section_state = 2;
  }
  // Curve and EVENT_MGR sources add their own items; a MIL source adds nothing.
  if (hmi_val && is_curve_type(src_type)) {
    add_curve_point_items(c.source, c.hmi, p.order, p.item, c.rd, c.wr);
    return;
  }
  if (hmi_val && src_type == "EVENT_MGR") {
    add_event_mgr_items(c.source, c.group, c.rd, c.wr, c.category);
    add_dm25_items(c.source, c.group, c.rd, c.wr, c.category);
    return;
  }
  if (hmi_val && src_type == "MIL") return;
  scalar_item(c);
}

// Stores the field's handle in *store and adds an integer item under the field's own name. The
// item's XCP address is also used as its data address. An absent field leaves *store unchanged.
void add_system_handle(ust_block* sys, const char* name, uint32_t* store) {
  ust_fld* f = own_field(sys, name);
  if (!f) return;
  int code = 0;
  *store = GetSymbolHandle(f, &code, 0, 2, 0, 0);
  sid_item_record item;
  item.name = f->name;
  item.handle = *store;
  item.prefix = sys->name;
  item.use_name = true;
  item.alt_value = ComputeMr_Address(f->value, code);
  const sid_write_record w{item.alt_value};
  SidIntegerItem(item, &w);
}

// Ends the run with status 2.
void missing_side_file(const char* what, const char* file_word) {
  con("\n\n");
  con("ERROR: The %s file generated by the QEL editor is not present.\n", what);
  con("       Please perform another completeness check and ensure the %s file \n", file_word);
  con("       is created successfully. \n");
  con("\n");
  coder_exit(2);
}

// Swaps a trailing "HMI_VAL" for name: "A.B.HMI_VAL" with "IN_1" gives "A.B.IN_1". Other items are
// returned unchanged.
std::string with_field_name(const std::string& item, const std::string& name) {
  static const std::string hmi_val = "HMI_VAL";
  if (item.size() >= hmi_val.size() && item.compare(item.size() - hmi_val.size(), hmi_val.size(), hmi_val) == 0)
    return item.substr(0, item.size() - hmi_val.size()) + name;
  return item;
}

}  // namespace

void note_qserv_aliases(const std::string&, ust_block* b, void*) {
  ust_fld* enbl = own_field(b, "ENBL");
  // A QSERV_HDR block is enabled when ENBL is fed or reads TRUE in any case. flash_opt 1 or 3
  // disables it, but flash_opt 4 or simulation still notes its aliases.
  bool enabled = enbl && (enbl->src || iequals(enbl->value, "TRUE"));
  if (flash_opt == 1 || flash_opt == 3) enabled = false;
  if (!enabled && flash_opt != 4 && !simulate_mode) return;
  std::vector<ust_fld>* rpt = repeat_records(b);
  if (!rpt) return;
  for (ust_fld& r : *rpt)
    if (r.tpl && r.tpl->name == "VAR_") note_hmi_alias(described_source(&r), b);
}

void note_point_aliases() {
  // Notes each HMI point's item, and then the VAR_ sources of each QSERV_HDR block.
  for (const hmi_point& p : hmi_point_list) {
    ust_block* hmi = p.block ? p.block : find_block(block_tree, p.hmi_block);
    if (hmi) note_hmi_alias(p.block ? p.field : find_field_ref(p.item, nullptr), hmi);
  }
  for_each_block_of_type(block_tree, "QSERV_HDR", note_qserv_aliases, nullptr);
}

// Code 2 takes the limits of the VAR source's tune block and ends the run when that block is
// missing. Code 3 gives 0..1, and any other code gives 0..count-1, so four entries give 0..3.
void enum_value_range(ust_block* hmi, int code, int count, int* low, int* high) {
  if (code == 2) {
    ust_fld* item = described_source(own_field(hmi, "VAR"));
    ust_block* t = item && item->has_refname() ? find_block(block_tree, item->refname()) : nullptr;
    if (!t) missing_tune_block(hmi->name, field_reference(item));
    *low = saturated_int(real_setting(t, "LO_LIM"));
    *high = saturated_int(real_setting(t, "HI_LIM"));
    return;
  }
  *low = 0;
  *high = code == 3 ? 1 : count - 1;
}

void build_sid() {
  // 1-2.
  note_point_aliases();
  remove_old_service_files(app_basename);
  // 3. The editor's side files.
  const bool sid_mode = sid_namespace_mode > 0;
  // The SID file is always required: with the namespace mode off, the flag is 0 and the run ends.
  // The A2L file is required only with XCP sessions, and the UDS files only with UDS references.
  sid_present_flag = sid_mode && sid_file_present() ? 1 : 0;
  if (!sid_present_flag) missing_side_file("Sid", "SID");
  a2l_present_flag = sid_mode && a2l_file_present() ? 1 : 0;
  if (!a2l_present_flag && xcp_session_total > 0) missing_side_file("A2L", "A2L");
  uds_present_flag = sid_mode && uds_files_present() ? 1 : 0;
  if (!uds_present_flag && uds_can_ref_count > 0) missing_side_file("UDS", "qelUDS");
  // 4-6.
  uint32_t identifier = 0;
  SidOpen(app_stamped_name(), *get_sid_identifier_address(&identifier), 1,
          storage_stats.output_fields);
  f_hmi_pt.print("***Beginning of Ordered Application Handles***\n");
  write_column_names(true);
  ComputeMr_Address("mr_r[9999]", 7);
  // 7. The points.
  if (!hmi_point_list.empty()) {
    // Ordered points are sorted by order number so that the section headings fall in place;
    // otherwise they are sorted by name.
    if (hmi_points_ordered)
      sort_hmi_points_by_order();
    else
      sort_hmi_points_by_name(0);
    for (const hmi_point& p : hmi_point_list) handle_point(p);
  }
  // 8. The system handles.
  if (ust_block* sys = find_block(block_tree, "_MASTER._SYS_INFO")) {
    add_system_handle(sys, "SAVE_VAL_DAB", &save_val_dab_handle);
    add_system_handle(sys, "LOCK_IO_DAB", &lock_io_dab_handle);
  }
  // 9-10.
  gen_event_shelf_access();
  gen_latch_ae_access();
}

// For each momentary point, uses the last repeat group of its momentary block. Each IN_C_ record
// starts an entry, and an entry is written only once both IN_ and OUT_ were seen. Each entry adds
// a momentary function with an input row, and a read-only boolean output with an output row.
void write_momentary_hmi_rows() {
  for (const hmi_point& p : hmi_point_list) {
    point_ctx c;
    if (!resolve_point(p, c) || !is_momentary_point(c)) continue;
    ust_fld* group = nullptr;
    for (ust_fld& f : c.source->flds)
      if (f.tpl && f.tpl->kind == 1) group = &f;
    if (!group) continue;
    const std::string units = text_setting(c.hmi, "UNITS");
    // The input row's read-level column shows WR_SEC, or default_write_security when WR_SEC is
    // empty.
    int rd_column = default_write_security;
    int_setting(c.hmi, "WR_SEC", &rd_column);
    // The records of one entry: IN_C_, OUT_, IN_, T_TIME_.
    ust_fld *comment = nullptr, *out = nullptr, *in = nullptr;
    auto entry_done = [&] {
      if (!in || !out) return;
      // The input: a momentary function under its tune block's name.
      std::string text = comment ? comment->value : std::string();
      // Drops the comment's last character, then its quotes and dots. "\"Reset.\"" gives "Reset",
      // and the function is named like "CAT..GRP.IN_1..Reset".
      if (!text.empty()) text.pop_back();
      std::string note;
      for (char ch : text)
        if (ch != '"' && ch != '.') note += ch;
      const std::string function = c.category + ".." + c.group + "." + in->name + ".." + note;
      int code = 0;
      const uint32_t in_handle = GetSymbolHandle(in, &code, 0, 1, c.rd, c.wr);
      if (in_handle != 0) {
        ust_fld* in_src = described_source(in);
        sid_item_record item;
        item.name = in->name;
        item.handle = in_handle;
        item.prefix = field_reference(in_src);
        // XCP addresses are filled only on XCP targets; otherwise they are 0.
        item.alt_value = pf_xcp ? ComputeMr_Address(in_src->value, 3) : 0;
        SidMomentaryFunction(function, item);
        f_hmi_pt.print("%d\t%s\t%x\t%s\t%s\t%s\t%d\t%d\t%s\t%s\t%d\n", p.order, with_field_name(p.item, in->name).c_str(),
                       in_handle, "", "", units.c_str(), rd_column, c.wr, "BOOL",
                       starts_with(in->value, "mr_") ? "RW" : "RC", bool_width());
      }
      const uint32_t out_handle = GetSymbolHandle(out, &code, 0, 1, c.rd, c.wr);
      if (out_handle != 0) {
        ust_fld* out_src = described_source(out);
        sid_item_record item;
        item.name = out->name;
        item.handle = out_handle;
        item.prefix = c.source->name;
        item.use_name = true;
        item.alt_value = pf_xcp ? ComputeMr_Address(out_src->value, 3) : 0;
        const sid_write_record w{0};
        SidBooleanItem(item, &w);
        f_hmi_pt.print("%d\t%s\t%x\t%s\t%s\t%s\t%d\t%d\t%s\t%s\t%d\n", p.order,
                       with_field_name(p.item, out->name).c_str(), out_handle, "", "", "", c.rd, c.wr, "BOOL", "R",
                       bool_width());
      }
    };
    for (ust_fld& r : group->sub) {
      const std::string& n = r.tpl ? r.tpl->name : std::string();
      if (n == "IN_C_") {
        entry_done();
        comment = &r;
        out = in = nullptr;
      } else if (n == "OUT_") {
        out = &r;
      } else if (n == "IN_") {
        in = &r;
      }
    }
    // Writes the group's last entry, which no later IN_C_ closes.
    entry_done();
  }
}

// Clears the section state, the system handles and the side-file flags, and frees the SID handle
// table for a fresh run.
void reset_sid_hub() {
  section_state = 0;
  save_val_dab_handle = lock_io_dab_handle = 0;
  sid_present_flag = a2l_present_flag = uds_present_flag = 0;
  SidFreeHandles();
}
