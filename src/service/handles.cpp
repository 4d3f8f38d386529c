/*
 * Composes the 32-bit service handles for HMI values and the target addresses the service tools
 * use. GetSymbolHandle builds a handle from access, type, region and the running row count, writes
 * one HmiDataVals row to f_init per call and then increments hmi_data_val_count, so row indices
 * and handle numbers stay in step. HMI_dbugPt takes such a handle for each service, configure or
 * debug point, keeps the SID namespaces of category and group open across consecutive calls, and
 * adds an item with an address from ComputeMr_Address (XCP) or from the point's tune block.
 * ComputeMr_Address recomputes tunable_region from the EE and calibration counts on every call.
 * reset_service_handles clears all of this shared state between runs.
 */
#include "service/handles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "blocks/curves.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/declarations.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "core/util.h"
#include "service/curve_arrays.h"
#include "service/latch_ae_events.h"
#include "service/sid_table.h"
#include "service/strings.h"

int hmi_data_val_count = 0;
// Filled lazily to xcp_slot_limit entries per value type on the first slot recorded for that type.
std::vector<int> mr_hmi_index[5];
out_file f_hmi_data_vals_rg;
int quick_serv_read_level = 0, quick_serv_write_level = 0, quick_conf_read_level = 0, quick_conf_write_level = 0;

// Even entries are start addresses, odd ones sizes; all stay 0 until refresh_tunable_region runs.
tunable_region_value tunable_region[12] = {
    {"uvREAL_ADDRESS", 0},      {"uvREAL_SIZE", 0},      {"uvINTEGER_ADDRESS", 0}, {"uvINTEGER_SIZE", 0},
    {"uvVLBOOLEAN_ADDRESS", 0}, {"uvVLBOOLEAN_SIZE", 0}, {"uvVLTIMER_ADDRESS", 0}, {"uvVLTIMER_SIZE", 0},
    {"uvSTRNG_ADDRESS", 0},     {"uvSTRNG_SIZE", 0},     {"uvCurves_ADDRESS", 0},  {"uvCurves_SIZE", 0}};

namespace {

// Fixed start addresses of the regions laid out below.
constexpr uint32_t tunable_base = 0x20000;
constexpr uint32_t permanent_base = 0x3F101600;
constexpr uint32_t ee_tune_base = 0xE8000;
constexpr uint32_t cal_tune_base = 0xF0000;

// The debug namespace levels of HMI_dbugPt.
std::string current_category, current_group;
// Number of SID namespaces opened and not yet ended: 0, 1 (category) or 2 (category and group).
int open_levels = 0;

uint32_t u(int n) { return static_cast<uint32_t>(n); }
// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, 0 stays 0.
uint32_t padded4(int n) { return u((n + 3) / 4 * 4); }
bool has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// Entries of the tunable-value region of one value type: EE and calibration.
int tunables_of(int t) { return ee_count[t] + cal_count[t]; }

// Width of one value in the tunable-value region (a time takes 8 bytes there
// as in the permanent region).
constexpr uint32_t tunable_width[5] = {4, 4, 1, 8, 40};

// Lays the types out back to back from tunable_base: 3 reals, 2 ints and 5 bools give reals at
// 0x20000 (12 bytes), ints at 0x2000C (8), bools at 0x20014 with size 5 but padded to 8, so times
// start at 0x2001C. Curves follow the strings and take 4 bytes per calibration word.
void refresh_tunable_region() {
  auto& r = tunable_region;
  r[0].value = tunable_base;
  r[1].value = 4 * u(tunables_of(VT_REAL));
  r[2].value = r[0].value + r[1].value;
  r[3].value = 4 * u(tunables_of(VT_INT));
  r[4].value = r[2].value + r[3].value;
  r[5].value = u(tunables_of(VT_BOOL));
  r[6].value = r[4].value + padded4(tunables_of(VT_BOOL));
  r[7].value = tunable_width[VT_TIME] * u(tunables_of(VT_TIME));
  r[8].value = r[6].value + r[7].value;
  r[9].value = 40 * u(tunables_of(VT_STRING));
  r[10].value = r[8].value + r[9].value;
  r[11].value = 4 * u(cal_words);
}

// The start of a value type's part of the tunable-value region.
uint32_t tunable_part_start(int t) {
  static constexpr int address_entry[5] = {0, 2, 4, 6, 8};
  return tunable_region[address_entry[t]].value;
}

// The fourth character picks the type: "mr_r12" gives 'r', so VT_REAL; texts shorter than 4
// characters give -1.
int storage_type_of(const std::string& text) {
  if (text.size() < 4) return -1;
  switch (text[3]) {
    case 'r': return VT_REAL;
    case 'i': return VT_INT;
    case 'b': return VT_BOOL;
    case 't': return VT_TIME;
    case 'c': return VT_STRING;
    default: return -1;
  }
}

// A tune block's index and whether it has a slot of the EE tunable values.
struct tune_slot {
  uint32_t n = 0;
  bool ee = false;
};
// Reals and ints take the slot from the first field, bools and strings from the block itself; a
// mark of 0x1234 selects the EE region, and a null block gives slot 0 outside EE.
tune_slot tune_slot_of(ust_block* tb, bool per_block) {
  tune_slot s;
  if (!tb) return s;
  if (per_block) {
    s.n = u(tb->tune_index());
    s.ee = tb->tune_mark() == 0x1234;
  } else if (!tb->flds.empty()) {
    s.n = u(tb->flds[0].bitpos());
    s.ee = tb->flds[0].kind == 0x1234;
  }
  return s;
}

// Non-EE tunables start right after the calibration words.
uint32_t non_ee_base() { return cal_tune_base + 4 * u(cal_words); }

// Handle bits by type letter: data type and the writable and read-only codes.
struct type_bits {
  uint32_t type;
  int writable_code, read_code;
};
// 'I' and 'U' share bits; any other letter has no handle and makes GetSymbolHandle return 0.
bool bits_of(char letter, type_bits* out) {
  switch (letter) {
    case 'A': *out = {0x02, 1, 7}; return true;
    case 'I':
    case 'U': *out = {0x04, 2, 8}; return true;
    case 'B': *out = {0x01, 3, 9}; return true;
    case 'T': *out = {0x09, 4, 10}; return true;
    case 'C': *out = {0x10, 6, 12}; return true;
    default: return false;
  }
}

}  // namespace

// Linear search of the twelve region names.
bool tunable_region_lookup(const std::string& name, uint32_t* value) {
  for (const auto& r : tunable_region)
    if (name == r.name) {
      *value = r.value;
      return true;
    }
  return false;
}

// With no reference name, block "ENG" and field "SPD" give "ENG.SPD"; a field without a block
// gives just its name.
std::string field_reference(const ust_fld* f) {
  if (!f) return "";
  if (f->has_refname()) return f->refname();
  return (f->blk ? f->blk->name + "." : std::string()) + f->name;
}

// An output feeding f wins over the field that f's reference name finds.
ust_fld* described_source(ust_fld* f) {
  if (!f) return nullptr;
  if (f->src) return f->src;
  if (f->has_refname()) return find_field_ref(f->refname(), nullptr);
  return nullptr;
}

// NaN gives 0; 3.9 gives 3 and -3.9 gives -3; 1e12 gives INT32_MAX.
int saturated_int(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

void missing_tune_block(const std::string& block, const std::string& tunable) {
  con("\n\nERROR:  Block %s: the tunable %s has no tune block.\n\n", block.c_str(), tunable.c_str());
  coder_exit(2);
}

bool is_samp_tune_field(const ust_fld* f) {
  if (!f || !f->blk) return false;
  const std::string& t = f->blk->type();
  return t == "SAMP_TUNE" || t == "SAMP_ITUNE";
}

// Mode 2 describes f with its own block; mode 1 the source feeding f and the source's block; mode
// 0 the source and the block its reference names, so a source without a reference there has no
// block and is read-only.
uint32_t GetSymbolHandle(ust_fld* f, int* type_code, int explicit_index, int mode, int read_level, int write_level) {
  if (!f) return 0;
  // 1. The described field and its block.
  ust_fld* d = f;
  ust_block* blk = f->blk;
  if (mode != 2) {
    d = described_source(f);
    if (!d) return 0;
    blk = mode == 1 ? d->blk : (d->has_refname() ? find_block(block_tree, d->refname()) : nullptr);
  }
  const bool samp = is_samp_tune_field(d);
  // 2-3.
  const char letter = d->tpl ? d->tpl->type_letter() : '\0';
  // Region 0xB for ll_mw values, 0x2 with an explicit index, 0xF otherwise.
  const uint32_t region = is_ll_mw_val(f) ? 0xB : explicit_index > 0 ? 0x2 : 0xF;
  uint32_t handle;
  int code;
  if (explicit_index > 0) {
    // 4.
    handle = 0xC2000000u | region << 20 | (u(explicit_index) & 0xFFFFF);
    code = 7;
  } else {
    // 5-6.
    type_bits bits;
    if (!bits_of(letter, &bits)) return 0;
    uint32_t access;
    // Read-only when there is no template, the direction contains '>', or no block was found.
    const bool read_only = !d->tpl || has(d->tpl->dir, '>') || !blk;
    if (read_only)
      access = 6;
    else if (has(d->tpl->attrs, 'S'))
      access = 1;
    else if (samp)
      access = 5;
    else
      access = 4;
    // A writable plain real at row 3: 4<<29 | 0x02<<24 | 0xF<<20 | 3 = 0x82F00003, so the low 20
    // bits carry the row index this call writes.
    handle = access << 29 | bits.type << 24 | region << 20 | (u(hmi_data_val_count) & 0xFFFFF);
    // Codes 1-6 are writable, 7-12 the read-only forms of the same types, which ComputeMr_Address
    // and HMI_dbugPt pair up.
    code = read_only ? bits.read_code : bits.writable_code;
  }
  if (type_code) *type_code = code;
  // 7. The row of the value.
  ust_fld* row = f->src ? f->src : f;
  const std::string ref = field_reference(row);
  f_init.print("   {%d,        %d,         &%s},//%s(%d)\n", read_level, write_level, row->value.c_str(), ref.c_str(),
               hmi_data_val_count);
  // 8.
  if (simulate_mode)
    f_hmi_data_vals_rg.print("   %d,//%s(%d)\n", row->blk ? row->blk->rg : 0, ref.c_str(), hmi_data_val_count);
  // 9.
  if (pf_xcp) {
    const int g = row->blk ? row->blk->rg : 0;
    // Rate groups 0-9 are checked; a slot at or past the limit ends the run with code 255.
    if (g >= 0 && g < 10 && row->slot[g] >= xcp_slot_limit) {
      con("Out of memory in GetSymbolHandle\n");
      coder_exit(255);
    }
    const int t = field_valuetype(row);
    const int n = extract_number(row->value);
    if (t >= 0 && t < 5 && n >= 0 && n < xcp_slot_limit) {
      if (mr_hmi_index[t].empty()) mr_hmi_index[t].assign(xcp_slot_limit, 0);
      // Stores row + 1 so that 0 can mean no row.
      mr_hmi_index[t][static_cast<size_t>(n)] = hmi_data_val_count + 1;
    }
  }
  // 10.
  ++hmi_data_val_count;
  // 11.
  if (handle >> 29 == 4 && row->name == "LOCK_WRITE" && row->blk && row->blk->type() == "QUILLANE")
    f_hdr.print("#define QUILLANE_LOCK_WRITE_HANDLE 0x%X\n", handle);
  return handle;
}

// Returns 0 unless the target is ZEPH. Permanent mr values lie from permanent_base as bools
// (padded), reals, ints, 8-byte times and 40-byte strings; with 5 bools and 3 reals, "mr_i7" with
// code 2 lies at base + 8 + 12 + 28 = base + 48. mw values follow the mr strings.
uint32_t ComputeMr_Address(const std::string& text, int code) {
  if (!pf_zeph) return 0;
  refresh_tunable_region();
  const int n = extract_number(text);
  const uint32_t un = u(n);
  const uint32_t bools = padded4(mr_count[VT_BOOL]);
  const uint32_t reals = permanent_base + bools;
  const uint32_t ints = reals + 4 * u(mr_count[VT_REAL]);
  const uint32_t times = ints + 4 * u(mr_count[VT_INT]);
  const uint32_t strings = times + 8 * u(mr_count[VT_TIME]);
  if (text.rfind("mr_", 0) == 0) {
    const int t = storage_type_of(text);
    // An mr value that has an EE tunable index lives in the tunable region instead; the stored
    // index is 1-based.
    if (t >= 0 && n >= 0 && n < xcp_slot_limit && !xcp_ee_index[t].empty() &&
        xcp_ee_index[t][static_cast<size_t>(n)] > 0) {
      const uint32_t k = u(xcp_ee_index[t][static_cast<size_t>(n)] - 1);
      return tunable_part_start(t) + k * tunable_width[t];
    }
    switch (code) {
      case 3: case 9: return permanent_base + un;
      case 1: case 7: return reals + 4 * un;
      case 2: case 8: return ints + 4 * un;
      case 4: case 10: return times + 8 * un;
      case 6: case 12: return strings + 40 * un;
      // An unknown code gives the region's start.
      default: return permanent_base;
    }
  }
  if (text.rfind("mw_", 0) == 0) {
    const uint32_t start = strings + 40 * u(mr_count[VT_STRING]);
    const uint32_t mw_reals = start + padded4(mw_count[VT_BOOL]);
    const uint32_t mw_ints = mw_reals + 4 * u(mw_count[VT_REAL]);
    switch (code) {
      case 3: case 9: return start + un;
      case 1: case 7: return mw_reals + 4 * un;
      case 2: case 8: return mw_ints + 4 * un;
      default: return start;
    }
  }
  // Text that starts with neither "mr_" nor "mw_" ends the run.
  con("%s Unknown type in ComputeMr_Address!\n", text.c_str());
  coder_exit(2);
}

uint32_t tune_real_address(ust_block* tb) {
  const tune_slot s = tune_slot_of(tb, false);
  const uint32_t base = s.ee ? ee_tune_base : non_ee_base();
  return base + 4 * s.n;
}

uint32_t tune_int_address(ust_block* tb) {
  const tune_slot s = tune_slot_of(tb, false);
  // Ints follow the EE reals, and the offset always adds 4 bytes per calibration real, whichever
  // base was chosen.
  const uint32_t base = s.ee ? ee_tune_base + 4 * u(ee_count[VT_REAL]) : non_ee_base();
  return base + 4 * s.n + 4 * u(cal_count[VT_REAL]);
}

uint32_t tune_bool_address(ust_block* tb) {
  const tune_slot s = tune_slot_of(tb, true);
  const uint32_t base = s.ee ? ee_tune_base + 4 * u(ee_count[VT_REAL] + ee_count[VT_INT]) : non_ee_base();
  // Bools take one byte per slot.
  return base + s.n + 4 * u(cal_count[VT_REAL] + cal_count[VT_INT]);
}

uint32_t tune_string_address(ust_block* tb) {
  const tune_slot s = tune_slot_of(tb, true);
  const uint32_t base = s.ee ? ee_tune_base + 4 * u(ee_count[VT_REAL] + ee_count[VT_INT]) + padded4(ee_count[VT_BOOL]) +
                                   4 * u(ee_count[VT_TIME])
                             : non_ee_base();
  // Strings take 40 bytes per slot, after reals, ints, padded bools and times.
  return base + 40 * s.n + 4 * u(cal_count[VT_REAL] + cal_count[VT_INT]) + padded4(cal_count[VT_BOOL]) +
         4 * u(cal_count[VT_TIME]);
}

// Only the writable codes of real, int, bool and string have tune addresses.
uint32_t tune_address(ust_block* tb, int code) {
  switch (code) {
    case 1: return tune_real_address(tb);
    case 2: return tune_int_address(tb);
    case 3: return tune_bool_address(tb);
    case 6: return tune_string_address(tb);
    default: return 0;
  }
}

// The hmi index, which note_hmi_alias raises to an alias's read level, else the default read
// level.
int debug_read_level(const ust_fld* f) { return f && f->hmi_index() != -1 ? f->hmi_index() : default_read_security; }

int debug_write_level(const ust_fld* f) {
  // A field whose direction has '<' or ':' gets the default write level; others need at least
  // their read level.
  if (!f || !f->tpl || f->tpl->dir.find_first_of("<:") != std::string::npos) return default_write_security;
  return std::max(debug_read_level(f), default_write_security);
}

// "A.B.C" gives category "A" and group "B"; a name without a dot gives category "A" and an empty
// group.
void split_block_path(const ust_block* b, std::string& category, std::string& group) {
  const std::string& name = b->name;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) {
    category = name;
    group.clear();
    return;
  }
  category = name.substr(0, dot);
  const size_t next = name.find('.', dot + 1);
  group = name.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
}

// Kinds 1 and 2 put the point under a quick service or configure category with that list's levels;
// other kinds use the field's levels and its block path, and skip a field already shown through an
// alias with flag 2.
void HMI_dbugPt(ust_fld* f, int kind, const std::string& header_text, const std::string&) {
  if (!f) return;
  std::string category, group;
  int rd, wr;
  if (kind == 1 || kind == 2) {
    category = (kind == 1 ? "Service: " : "Configure: ") + unquote(header_text);
    rd = kind == 1 ? quick_serv_read_level : quick_conf_read_level;
    wr = kind == 1 ? quick_serv_write_level : quick_conf_write_level;
  } else {
    if (f->hmi_added() && (f->flags & 2)) return;
    rd = debug_read_level(f);
    wr = debug_write_level(f);
    if (f->blk) split_block_path(f->blk, category, group);
  }
  int code = 0;
  // Taken before any namespace change, so the HmiDataVals rows follow call order.
  const uint32_t handle = GetSymbolHandle(f, &code, 0, 2, rd, wr);
  // A change of group ends only the group level; a change of category ends both and opens the new
  // category, then a non-empty group opens inside it. Calls must therefore arrive grouped by
  // category and group.
  if (group != current_group || category != current_category) {
    if (open_levels > 0) {
      SidNamespaceEnd();
      --open_levels;
    }
    current_group = group;
    if (category != current_category) {
      if (open_levels > 0) {
        SidNamespaceEnd();
        --open_levels;
      }
      current_category = category;
      SidNamespaceBegin(category);
      ++open_levels;
    }
    if (!group.empty()) {
      // A LATCH_AE block's events go into the category before its group namespace opens.
      if (f->blk && f->blk->type() == "LATCH_AE") write_latch_ae_sid_events(f->blk);
      SidNamespaceBegin(group);
      ++open_levels;
    }
  }
  uint32_t address = 0;
  if (pf_xcp) {
    address = ComputeMr_Address(f->value, code);
  } else if (code == 1 || code == 2 || code == 3 || code == 6) {
    ust_block* tb = f->has_refname() ? find_block(block_tree, f->refname()) : nullptr;
    if (!tb) missing_tune_block(f->blk ? f->blk->name : std::string(), field_reference(f));
    address = tune_address(tb, code);
  }
  sid_item_record item;
  item.name = f->name;
  item.handle = handle;
  item.prefix = f->blk ? f->blk->name : std::string();
  item.use_name = true;
  item.alt_value = address;
  sid_write_record w{address};
  // Code 0, from a letter without a handle, reports an unknown type and adds no item.
  switch (code) {
    case 1: case 7: SidFloatItem(item, &w); break;
    case 2: case 3: case 4: case 6: case 8: case 9: case 10: case 12: SidIntegerItem(item, &w); break;
    default: con("Unknown type in HMI_dbugPt!\n"); break;
  }
}

void reset_service_handles() {
  hmi_data_val_count = 0;
  for (auto& v : mr_hmi_index) v.clear();
  f_hmi_data_vals_rg.close();
  quick_serv_read_level = quick_serv_write_level = quick_conf_read_level = quick_conf_write_level = 0;
  for (auto& r : tunable_region) r.value = 0;
  current_category.clear();
  current_group.clear();
  open_levels = 0;
}
