/*
 * Decides where each block field's value lives in the generated C code, and writes the matching
 * symbol lines, EE init rows and tunable values. count_consumers first weighs the readers of each
 * linked output. do_rgexec_output_dcl then walks each rate group's block list, fastest group
 * first, sending every record through do_fld_output_dcl and then handing back the temporaries the
 * block's inputs read. A field with a weight of exactly 1 can take a pooled temporary, an unread
 * output can take a dummy, and the rest get permanent mr_ slots. reset_storage clears the shared
 * pools, counters and statistics.
 */
#include "core/storage.h"

#include <climits>
#include <cstring>
#include <functional>
#include <queue>
#include <unordered_set>

#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/passes.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/sysinfo.h"
#include "core/util.h"

// One pool per rate group (ten of them) and value type: MaxValue is the next slot never used, and
// mark holds 2 for a slot in use and 1 for a slot given back.
temp_pool_t temp_pool[10][num_value_types];
int mr_count[num_value_types];
int ee_count[num_value_types];
int cal_count[num_value_types];
int ee_rows_total = 0;
int cal_rows_total = 0;
std::vector<int> xcp_ee_index[num_value_types];
storage_stats_t storage_stats;
const char* const value_type_cnames[num_value_types] = {"REAL", "INTEGER", "VLBOOLEAN", "VLTIMER", "STRNG"};

bool is_vlspl_or_extern(std::string_view v) { return iequals(v, "VLSPL") || iequals(v, "EXTERN"); }

namespace {

// The free slots below MaxValue of each pool, lowest first.
using free_heap = std::priority_queue<int, std::vector<int>, std::greater<int>>;
free_heap free_slots[10][num_value_types];

bool has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// A field with tunable attributes holding a '*' or '$' value.
bool is_tunable_value(const ust_fld* f) {
  return f->tpl && is_tunable_field(f->tpl) && f->value.size() > 1 && (f->value[0] == '*' || f->value[0] == '$');
}

bool valid_pool(int g, int type) { return g >= 0 && g < 10 && type >= 0 && type < num_value_types; }

const std::unordered_set<std::string>& no_share_types() {
  static const std::unordered_set<std::string> types = {
    "ACCUM", "ACT_6847", "A_FORCE", "AI_6847", "AI_CJ_ZEPH", "AI_KW_6847", "AI_LE_6847", "AI_LL_6847",
    "AI_EGO", "AI_FAST", "AI_FRQ", "AI_INTRVL", "AI_MPU_ENG", "AI_PWM", "AI_SYNC", "AI_TEMPERATURE", "AI_UEGO",
    "A_MONITOR", "AN_IN", "AN_OUT_420", "AO_FORCE", "AO_PWM_FLT", "AO_6847", "AO_KW_6847", "AO_ZEPH", "AO_PWM",
    "A_2_RM", "A_3_RM", "A_MUX_S_N", "A_CURVE2", "A_CURVE3", "B_3_RM", "B_ACTION", "B_ALARM", "B_FORCE",
    "BO_W_STS", "BOOL_IN", "BOOL_OUT", "I_FUNCTION", "CAL_CURVE2", "CAL_CURVE3", "CALCULATE", "CAN_MSG",
    "CAN_PORT", "CAN_READ", "CAN_WRITE", "C_FUNCTION", "CO_ZMR", "CO_SDO", "CO_IC4730", "COIL_CNFG", "CO_WXJ",
    "CO_MORVIX", "CO_KVQ", "COPEN_NTW", "COUNTER", "DIG_FILTER", "DATA_LOG", "DM_MANGR", "DM1_MSG", "DM2_MSG",
    "DM3_MSG", "DM5_MSG", "DM6_MSG", "DM11_MSG", "DM19_MSG", "DM23_MSG", "DM32_MSG", "DM25_MSG", "DM27_MSG",
    "DM28_MSG", "DM29_MSG", "DM24_MSG", "DM12_MSG", "DM7_30_MSG", "YUL5", "YUL5_EFI", "YUL5_STS", "GOXHD_SPRK",
    "EFI", "EFI_CORE", "EFI_MUX", "EFI_OUTPUT", "EFI_P_CORE", "EFI_SCOPE", "EVENT_MGR", "EVENT_STAT",
    "FPGA_RET_HIST", "GAS_FLO_EQ", "H_BRIDGE", "IC473_SPRK", "IC4730SPRK", "INTERFACE", "J1939_DMA",
    "J1939_BAM", "J1939_MSG", "J1939_RDMP", "J1939_CURV", "J1939_NTW", "KWP_2000", "LAG", "LAG_2", "LATCH",
    "LATCH_AE", "LATCH1", "LATCH_F", "LATCH_R", "JV_AI", "JV_AIO_10C", "JV_AO_420", "JV_BI_16C", "JV_BIN",
    "JV_BO_16C", "JV_BOUT", "JV_RTD", "JV_RTD_8C", "JV_TC", "JV_TC_8C", "RT_CAN_NTW", "LEAD", "LEAD_2",
    "LEAD_LAG", "LEADLAG_2", "ZEPH_FPGA", "ZEPH_ETH_CFG", "ZEPH_TEMP_HIST", "RZW", "RZW_STATUS", "MIL",
    "MISFIRE", "MODBUS_S", "MODBUS_M", "MOMNTARY_B", "NV_INC", "NV_LOG", "I_NV_LOG", "NV_WRITE", "KQD_STATUS",
    "PER_INJ", "PHASE", "PID", "PID_2", "PID_DB", "PID_ENGA", "PWM_DRIVER", "READ_A", "READ_B", "READ_BYTE",
    "READ_I", "SAMP_HOLD", "SAMP_ITUNE", "SAMP_TUNE", "SECURE", "SFC_STEP", "SPI_RD", "SPI_WR", "SIO_PORT",
    "SIO232PORT", "STATUS_6847E", "STATUS_ZEPH", "SYNC_INJ", "SYNC_SPARK", "SYS_INFO", "TACH", "TC_MON", "TDC",
    "TCP_P", "TRIG_OUT", "TUNE_VAR", "UD_COUNTER", "UDP_P", "WRITE_A", "WR_BYTE", "WRITE_B", "WRITE_I",
    "ZMINUS1", "ZMINUS1_B", "ZMINUS1_I", "BI_6847", "BO_6847", "SS_6847",
      // These keep their state between cycles in their outputs, or hand the
      // outputs' addresses to their runtime records once at start-up.
      "SYNCHRO", "PID_OPTI", "PID_HYD", "T_3_RM"};
  return types;
}

// The T_TIME_NEG field of a DELAY block whose negative delay is the constant 0.
bool is_unused_delay_time(const ust_fld* f) {
  const ust_block* b = f->blk;
  // The negative delay is read from the fifth record; a block with fewer records never matches.
  if (!b || f->name != "T_TIME_NEG" || b->type() != "DELAY" || b->flds.size() < 5) return false;
  const ust_fld& neg = b->flds[4];
  if (neg.src) return false;
  const std::string& v = neg.value;
  // A linked value, or one marked '*', '$' or '#', may change at run time, so only a plain zero
  // counts.
  if (v.empty() || v[0] == '*' || v[0] == '$' || v[0] == '#') return false;
  return rc_value(v) == 0.0;
}

std::string temp_name(char letter, int g, int slot) {
  return std::string("temp_") + letter + rate_group_table[g].name + "[" + std::to_string(slot) + "]";
}

void count_permanent_breakdown(const ust_fld* f, int n) {
  auto& s = storage_stats;
  ++s.multi_connection_fields;
  // kind is checked first, so cross-group (17) and no-share (24, 25) fields are counted apart.
  // With ram_opt off every n is 2, and such a field lands in two_connections unless its kind says
  // otherwise.
  if (f->kind == 17)
    ++s.updown_loads;
  else if (n == 1 || f->kind == 24 || f->kind == 25)
    ++s.one_connection_special;
  else if (n == 2)
    ++s.two_connections;
  else if (n == 3)
    ++s.three_connections;
  else if (n == 4)
    ++s.four_connections;
  else
    ++s.more_connections;
}

// The tune block of a '*' tunable gets the tunable's EE row index.
void mark_tune_block(const ust_fld* f, int type) {
  // This must run before write_ee_row bumps ee_count, so the tune block records the index of the
  // row about to be written.
  if (!f->has_refname()) return;
  ust_block* tb = find_block(block_tree, f->refname());
  if (!tb || !tb->tpl || tb->tpl->category != "TUNE") return;
  // Boolean and string tune blocks keep the index in the block itself; other types keep it in the
  // bit position of the block's first record.
  if (type == VT_BOOL || type == VT_STRING) {
    tb->tune_index() = ee_count[type];
    tb->tune_mark() = 0x1234;
  } else if (!tb->flds.empty()) {
    tb->flds[0].set_bitpos(ee_count[type]);
    tb->flds[0].kind = 0x1234;
  }
}

void write_ee_row(int g, ust_fld* f, int type, const std::string& expr, bool permanent) {
  out_file& eetmp = f_eetmp[type];
  if (ee_count[type] > 0) eetmp.print(",\n");
  // A real value is a constant name or a number text; rc_value turns it back into its number for
  // the fixed-point form.
  if (type == VT_REAL)
    eetmp.print("  %s", rc_fixed_text(rc_value(f->value)).c_str());
  else
    eetmp.print("  %s", f->value.c_str());
  f_init.print(" {%d, (char *)&_uv%s[%1d], (char *)&_ee%s[%1d], (char *)&%s},\n", type, value_type_cnames[type],
               ee_count[type], value_type_cnames[type], ee_count[type], expr.c_str());
  if (pf_xcp) {
    const int slot = f->slot[g];
    if (slot + 1 >= xcp_slot_limit) {
      con("Out of memory in do_fld_output_dcl\n");
      coder_exit(255);
    }
    // The index names permanent slots only; a temporary's slot number is another array's.
    if (permanent && slot >= 0) {
      if (xcp_ee_index[type].empty()) xcp_ee_index[type].assign(xcp_slot_limit, 0);
      // Stored plus one, so that 0 in the index means the slot has no EE row.
      xcp_ee_index[type][slot] = ee_count[type] + 1;
    }
  }
  ++ee_count[type];
  ++ee_rows_total;
}

}  // namespace

bool is_no_share_block_type(const ust_block* b) {
  if (!b || !b->tpl) return false;
  const std::string& t = b->type();
  // These two types are no-share only when they have hysteresis; otherwise they share like
  // ordinary blocks.
  if (t == "A_COMPARE" || t == "DEADBAND") {
    // Only with hysteresis: a linked, tunable or non-zero HYSTER.
    if (b->flds.size() < 6) return false;
    const ust_fld& h = b->flds[5];
    if (h.src) return true;
    if (has(h.value, '*') || has(h.value, '#')) return true;
    return !h.value.empty() && rc_value(h.value) != 0.0;
  }
  return no_share_types().count(t) != 0;
}

bool no_temp_buffer(const ust_fld* f, char letter) {
  // Only types with the letter 'r', 'i' or 'b' may use a temporary. Every other type, and every
  // field of a no-share block, gets a permanent or dummy slot instead.
  return is_no_share_block_type(f->blk) || (letter != 'r' && letter != 'i' && letter != 'b');
}

bool is_ll_mw_val(const ust_fld* f) {
  if (!f) {
    con("Error, unexpected NULL value in is_ll_mw_val()\n");
    return false;
  }
  if (!f->blk || f->blk->type() != "LL_VALUES") return false;
  return f->name.rfind("MW_R_", 0) == 0 || f->name.rfind("MW_I_", 0) == 0 || f->name.rfind("MW_B_", 0) == 0;
}

// Throws on a group or type outside the pools, and ends the run once all temp_pool_slots slots of
// the pool are in use.
int temp_pool_get(int g, int type) {
  if (!valid_pool(g, type)) throw std::runtime_error("temporary pool of group " + std::to_string(g));
  temp_pool_t& p = temp_pool[g][type];
  free_heap& heap = free_slots[g][type];
  ++p.NumTmpGets;
  if (p.mark.empty()) p.mark.assign(temp_pool_slots, 0);
  // Freed slots come back lowest first. Suppose 0, 1 and 2 are taken, then 1 and 0 are put back:
  // the next gets return 0, then 1, then 3.
  if (!heap.empty()) {
    int slot = heap.top();
    heap.pop();
    p.mark[static_cast<size_t>(slot)] = 2;
    return slot;
  }
  if (p.MaxValue >= temp_pool_slots) {
    con("\n\n\nERROR:  E-QEL ouput of Temporary Buffer Space\n\n\n");
    coder_exit(2);
  }
  p.mark[static_cast<size_t>(p.MaxValue)] = 2;
  return p.MaxValue++;
}

void temp_pool_put(int slot, int g, int type) {
  if (!valid_pool(g, type)) return;
  temp_pool_t& p = temp_pool[g][type];
  ++p.NumTmpPuts;
  // Only a slot currently marked in use goes back, so a second put of the same slot cannot enter
  // the heap twice; NumTmpPuts still counts every call.
  if (slot < 0 || slot >= p.MaxValue || p.mark[static_cast<size_t>(slot)] != 2) return;
  p.mark[static_cast<size_t>(slot)] = 1;
  free_slots[g][type].push(slot);
}

void format_storage_name(std::string& out, const char* prefix, const ust_fld* f, int g) {
  const char letter = value_types[field_valuetype(f)].letter;
  const int slot = f->slot[g];
  out = prefix;
  out += letter;
  if (ram_opt_temps && std::strcmp(prefix, "temp_") == 0) out += rate_group_table[g].name;
  out += '[';
  out += std::to_string(slot);
  out += ']';
}

void count_consumers() {
  walk_blocks(block_tree, [](ust_block* reader) {
    const bool reader_no_share = is_no_share_block_type(reader);
    for_each_record(reader->flds, [&](ust_fld& in) {
      if (!in.tpl || !has(in.tpl->attrs, 'N') || !has(in.tpl->dir, '<') || !in.src) return;
      // The record read is the one the input was linked to; only a field
      // with a reference name is a consumer's target.
      ust_fld* src = in.src;
      if (!src->has_refname() || !src->blk) return;
      // A same-group reader adds 1, a reader in another rate group adds 2, and each no-share block
      // at either end adds 1 more. With ram_opt on, only a total of exactly 1 leads to a
      // temporary. A cross-group read from a no-share block adds 3, and kind ends as 24 because
      // each later case overwrites it.
      int add = 1;
      if (reader->rg != src->blk->rg) {
        add = 2;
        src->kind = 17;
      }
      if (is_no_share_block_type(src->blk)) {
        add += 1;
        src->kind = 24;
      }
      if (reader_no_share) {
        add += 1;
        src->kind = 25;
      }
      src->nconsumers = static_cast<short>(std::min(SHRT_MAX, src->nconsumers + add));
    });
  });
}

void free_block_input_temps(ust_block* b) {
  // Runs after the block's own outputs are declared. It skips outputs, unlinked '=' fields, '*'
  // tunables and VLSPL/EXTERN values, since none of them reads a temporary.
  for_each_record(b->flds, [&](ust_fld& f) {
    if (!f.tpl) return;
    const std::string& dir = f.tpl->dir;
    if (has(dir, '>')) return;
    if (has(dir, '=') && (!f.src || f.src == &f)) return;
    if (!f.value.empty() && f.value[0] == '*') return;
    if (is_vlspl_or_extern(f.value)) return;
    if (!has(dir, '<')) return;
    ust_fld* src = f.src;  // the field the input's reference resolves to
    // A block's own output keeps its slot: the block reads it again in the next cycle.
    if (!src || src == &f || !src->blk || src->blk == b) return;
    // Once do_fld_output_dcl has run, the source's value is its storage expression, so only a
    // temporary's name contains "temp"; permanent and dummy storage is never released.
    if (src->value.find("temp") == std::string::npos) return;
    const int sg = src->blk->rg;
    if (sg < 0 || sg >= 10) return;
    temp_pool_put(src->slot[sg], sg, field_valuetype(src));
  });
}

void do_fld_output_dcl(int g, ust_fld* f, bool sym_line) {
  if (!f->tpl || g < 0 || g >= 10) return;
  // 1. Which fields get storage.
  const std::string& dir = f->tpl->dir;
  const bool output = has(dir, '>');
  // Storage is made only for outputs, unlinked '=' fields, tunable values and VLSPL/EXTERN values;
  // any other field is left untouched.
  if (!output && !(has(dir, '=') && !f->src) && !is_tunable_value(f) && !is_vlspl_or_extern(f->value)) return;

  // 2.
  const int type = field_valuetype(f);
  const char letter = value_types[type].letter;
  auto& s = storage_stats;
  ++s.output_fields;
  if (type == VT_REAL) ++s.real_output_fields;
  if (type == VT_INT) ++s.int_output_fields;
  if (type == VT_BOOL) ++s.bool_output_fields;
  // Without ram_opt every field counts as read twice, so it always takes the permanent branch.
  const int n = ram_opt ? f->nconsumers : 2;

  std::string expr;
  bool permanent = false;
  auto take_permanent = [&] {
    f->slot[g] = mr_count[type]++;
    format_storage_name(expr, "mr_", f, g);
    permanent = true;
  };
  auto take_dummy = [&] {
    expr = std::string("t") + letter + "Dummy";
    ++s.no_connection_fields;
  };

  if (n == 1 && !no_temp_buffer(f, letter) && ram_opt_temps) {
    // 3. Temporary path.
    ++s.one_connection_fields;
    if (output) {
      f->slot[g] = temp_pool_get(f->blk ? f->blk->rg : g, type);
      expr = temp_name(letter, g, f->slot[g]);
    } else if (is_unused_delay_time(f)) {
      f->slot[g] = 0;
      expr = temp_name(letter, g, 0);
    } else {
      take_permanent();
    }
  } else if (n < 1) {
    // 4. Nobody reads it.
    if (output && !is_no_share_block_type(f->blk) && ram_opt_dummies) {
      // An unread output of a shareable block writes to the type's single dummy when
      // ram_opt_dummies is set.
      take_dummy();
    } else if (is_unused_delay_time(f)) {
      take_dummy();
    } else {
      // Anything else left unread gets a permanent slot. This includes outputs when dummies are
      // off or the block is no-share.
      take_permanent();
      ++s.no_connection_tunables;
    }
  } else {
    // 5.
    take_permanent();
    count_permanent_breakdown(f, n);
  }

  // 7. The symbol line.
  if (sym_line) {
    if (f->has_refname() && f->blk) {
      f_sym.print("  %-10s %s.%s\n", expr.c_str(), f->blk->name.c_str(), f->name.c_str());
    } else {
      const std::string ref = (f->blk ? f->blk->name : std::string()) + "." + f->name + " <<<Odd Case>>>";
      f_sym.print("  %-10s %s\n", expr.c_str(), ref.c_str());
    }
  }

  // 8. A '*' tunable.
  if (!f->value.empty() && f->value[0] == '*') {
    // The '*' is stripped after marking, so the init value and the EE row below see only the bare
    // value.
    f->flags |= 2;
    mark_tune_block(f, type);
    f->value.erase(0, 1);
  }

  // 9.
  f->set_init_value(f->value);

  // 10. The EE row of a tunable or initialised value.
  if (!f->value.empty() && f->value[0] != '$' && !is_vlspl_or_extern(f->value))
    write_ee_row(g, f, type, expr, permanent);

  // 11.
  f->value = expr;
  // The field now names its own storage. free_block_input_temps can therefore spot a temporary by
  // its name, and do_fld_output_dcl no longer sees an '=' field as unlinked.
  f->src = f;
}

// Consumer counts must be complete before any field is placed, because do_fld_output_dcl reads
// nconsumers; so counting runs right after the table head.
void do_rgexec_output_dcl() {
  // 1. The head of the EE init table.
  f_init.print("/*****************************************************/\n");
  f_init.print("/*** EE Init Table:  _eeinittab[] Declarations      ***/\n");
  f_init.print("/*****************************************************/\n");
  f_init.print("\n");
  f_init.print("const struct _meminititem _eeinittab[_SIZE_EETAB] = {\n");
  f_init.print(" {5,(char *)&_uvMOEDATE[0], (char *)&_eeMOEDATE[0], (char *)NULL},\n");

  // 2-3.
  count_consumers();
  build_numeric_block_list();
  write_numeric_block_list();

  // 4.
  for (int g = first_timed_group; g <= last_timed_group; ++g)
    for (int t = 0; t < num_value_types; ++t) {
      // Only the timed groups' pools are cleared here; groups below first_timed_group keep
      // whatever reset_storage left.
      temp_pool[g][t] = temp_pool_t{};
      free_slots[g][t] = free_heap{};
    }

  // 5. Each group's blocks in execution order; a block's outputs are placed
  //    before the temporaries its inputs read are given back.
  for (int g = last_timed_group; g >= 0; --g) {
    // Groups are walked from the fastest timed group down to 0; group 0 writes no symbol lines,
    // since sym_line is false for it.
    f_sym.print("# Memory allocations for Rate Group %s\n", rate_group_table[g].name);
    for (rg_node* n = rate_group_table[g].blocks; n; n = n->next) {
      ust_block* b = n->blk;
      for_each_record(b->flds, [&](ust_fld& f) { do_fld_output_dcl(g, &f, g != 0); });
      // Freeing after the outputs are placed keeps a block's output from taking a slot that one of
      // its own inputs still holds in the same step.
      free_block_input_temps(b);
    }
    f_sym.print("# End of Memory allocations for Rate Group %s\n\n", rate_group_table[g].name);
  }
}

// Clears all ten groups, not only the timed ones that do_rgexec_output_dcl clears, along with
// every counter, the xcp index and the statistics.
void reset_storage() {
  for (int g = 0; g < 10; ++g)
    for (int t = 0; t < num_value_types; ++t) {
      temp_pool[g][t] = temp_pool_t{};
      free_slots[g][t] = free_heap{};
    }
  for (int t = 0; t < num_value_types; ++t) {
    mr_count[t] = ee_count[t] = cal_count[t] = 0;
    xcp_ee_index[t].clear();
  }
  ee_rows_total = cal_rows_total = 0;
  storage_stats = storage_stats_t{};
}
