/*
 * Gathers tunable value texts into five lists ordered by first use (an, int and tmr tune; an and
 * int calibration) and into a sample-tune list while blocks are coded, then writes them into the
 * generated files along with fixed service scaffolding. Every get_*_index call must come before
 * write_service_tables, because the table positions written later are the list indices handed out
 * now. Under pf_xcp, write_tune_arrays fills limits_index and write_hmi_index_tables reads it
 * straight after. Entries keep pointers into the callers' tune field vectors, so those vectors
 * must stay alive and unresized until the tables are written.
 */
#include "service/tune_tables.h"

#include <new>
#include <unordered_map>

#include "core/coder.h"
#include "core/files.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "core/value_checks.h"
#include "service/description_files.h"
#include "service/handles.h"
#include "service/service_process.h"
#include "service/sid_file.h"
#include "service/sid_zip.h"
#include "service/strings.h"

namespace {

// One distinct tunable: its value text and its tune block's limits.
struct tune_entry {
  std::string name;
  const ust_fld* lo = nullptr;
  const ust_fld* hi = nullptr;
};

// Entries in order of first use; the map finds a text's index.
struct tune_list {
  // The routine name reported when memory runs out while this list is growing.
  const char* routine;
  std::vector<tune_entry> entries;
  // Maps a value text to its position in entries; the map and the vector grow together in
  // index_in.
  std::unordered_map<std::string, int> index;
};

tune_list an_tune{"get_an_tune_index", {}, {}}, int_tune{"get_int_tune_index", {}, {}},
    tmr_tune{"get_tmr_tune_index", {}, {}}, an_cal{"get_an_cal_index", {}, {}}, int_cal{"get_int_cal_index", {}, {}};

// Reports the routine and ends the coder with status 255; it never returns, so index_in needs no
// return after its catch.
[[noreturn]] void out_of_memory(const char* routine) {
  con("Out of memory in %s\n", routine);
  coder_exit(255);
}

int index_in(tune_list& list, std::vector<ust_fld>& tune_fields, const std::string& name) {
  try {
    // try_emplace inserts the next index only for a new text. A repeated text returns its first
    // index and keeps the limit fields from the first call, so the texts "a", "b", "a" get 0, 1,
    // 0.
    auto [it, added] = list.index.try_emplace(name, static_cast<int>(list.entries.size()));
    if (added) {
      tune_entry e;
      e.name = name;
      // A shorter field vector leaves lo or hi null, and limit_text then reads that limit as empty
      // text.
      if (!tune_fields.empty()) e.lo = &tune_fields[0];
      if (tune_fields.size() > 1) e.hi = &tune_fields[1];
      list.entries.push_back(std::move(e));
    }
    return it->second;
  } catch (const std::bad_alloc&) {
    out_of_memory(list.routine);
  }
}

struct samp_tune_node {
  char letter;
  // The value 'A' points the sample-tune row into _an_tune; any other kind points it into
  // _int_tune.
  char kind;
  // The row position printed inside the _an_tune or _int_tune reference.
  int index;
  ust_block* blk;
};
// Rows kept in the order of add_samp_tune_list calls; duplicates are kept.
std::vector<samp_tune_node> samp_tunes;

// Per value type and permanent slot: the tune entry number + 1 (XCP).
std::vector<int> limits_index[num_value_types];

const std::string& limit_text(const ust_fld* f) {
  // Returning a static empty string keeps the returned reference valid when the field is null.
  static const std::string none;
  return f ? f->value : none;
}

// A limit written as its text, 0 when the tune block leaves it blank. A
// number that the integer column would keep as another number is refused.
std::string as_written(const ust_fld* f) {
  const std::string& t = limit_text(f);
  if (f && f->blk && number_in_word(t) == word_fit::too_large) refuse_field_value(f->blk, *f, why_too_large);
  return t.empty() ? "0" : t;
}

// Maps a template type letter to a value type. 'I' and 'U' share VT_INT, and any other letter
// gives -1, which note_limits_index skips.
int value_type_of_letter(char letter) {
  switch (letter) {
    case 'A': return VT_REAL;
    case 'I':
    case 'U': return VT_INT;
    case 'B': return VT_BOOL;
    case 'T': return VT_TIME;
    case 'C': return VT_STRING;
    default: return -1;
  }
}

// Records k, the 1-based entry number, under the slot number found in the entry's text, so 0 in
// limits_index means no entry. For example, a first entry with text "x12" whose HI field's
// template letter is 'A' sets limits_index[VT_REAL][12] to 1.
void note_limits_index(const tune_entry& e, int k) {
  if (!pf_xcp || !e.hi || !e.hi->tpl) return;
  const int t = value_type_of_letter(e.hi->tpl->type_letter());
  const int slot = extract_number(e.name);
  if (t < 0 || slot < 0 || slot >= xcp_slot_limit) return;
  // Each type's vector is sized to xcp_slot_limit zeros on first use; a later entry with the same
  // slot overwrites the earlier number.
  if (limits_index[t].empty()) limits_index[t].assign(xcp_slot_limit, 0);
  limits_index[t][static_cast<size_t>(slot)] = k;
}

enum class column { real, integer, timer };

// Writes one "{(ADDRESS)&text, lo, hi}" row per entry in list order; only the last row leaves out
// the trailing comma.
void write_entries(const tune_list& list, column kind) {
  const size_t n = list.entries.size();
  for (size_t i = 0; i < n; ++i) {
    const tune_entry& e = list.entries[i];
    const bool last = i + 1 == n;
    f_init.print("   {(ADDRESS)&%s,", e.name.c_str());
    switch (kind) {
      case column::real:
        // Real limits are parsed with rc_value and written back out with rc_fixed_text.
        f_init.print("   %s,", rc_fixed_text(rc_value(limit_text(e.lo))).c_str());
        f_init.print(last ? "   %s}\n" : "   %s},\n", rc_fixed_text(rc_value(limit_text(e.hi))).c_str());
        break;
      case column::integer:
        // In C the literal -2147483648 is the negation of 2147483648, which does not fit a 32-bit
        // int, so the bit pattern is written in hex instead; this exact text also skips the range
        // check in as_written.
        if (limit_text(e.lo) == "-2147483648")
          f_init.print("   0x80000000,");
        else
          f_init.print("   %s,", as_written(e.lo).c_str());
        f_init.print(last ? "   %s}\n" : "   %s},\n", as_written(e.hi).c_str());
        break;
      case column::timer:
        // Timer limits are divided by 1000 with integer truncation: 2500 becomes 2 and 999 becomes
        // 0.
        f_init.print("   %d,", saturated_int(rc_value(limit_text(e.lo))) / 1000);
        f_init.print(last ? "   %d}\n" : "   %d},\n", saturated_int(rc_value(limit_text(e.hi))) / 1000);
        break;
    }
  }
}

// The element count line is printed only in simulate_mode.
void close_array(const char* count_format, size_t n) {
  f_init.print("};\n");
  f_init.print("\n");
  if (simulate_mode) {
    f_init.print(count_format, static_cast<int>(n));
    f_init.print("\n");
  }
}

// Empty lists are handled table by table. _an_tune always gets a one-row placeholder and a zero
// count. Outside simulate_mode, _int_tune and _tmr_tune get a placeholder row of -1 fields and the
// calibration tables are left out entirely. Only the three tune tables feed limits_index.
void write_tune_arrays() {
  // _an_tune
  if (!an_tune.entries.empty()) {
    f_init.print("const struct s_tune_r_blk _an_tune[%d] = { \n", static_cast<int>(an_tune.entries.size()));
    for (size_t i = 0; i < an_tune.entries.size(); ++i) note_limits_index(an_tune.entries[i], static_cast<int>(i) + 1);
    write_entries(an_tune, column::real);
    close_array("const INTEGER num_an_tune = %d;\n", an_tune.entries.size());
  } else {
    f_init.print("const struct s_tune_r_blk _an_tune[1] = {{0,0,0}};\n");
    f_init.print("const INTEGER num_an_tune = 0;\n");
    f_init.print("\n");
  }
  // _an_cal
  if (!an_cal.entries.empty()) {
    f_init.print("const struct s_cal_r_blk _an_cal[%d] = { \n", static_cast<int>(an_cal.entries.size()));
    write_entries(an_cal, column::real);
    close_array("const INTEGER num_an_cal = %d;\n", an_cal.entries.size());
  } else if (simulate_mode) {
    f_init.print("const INTEGER num_an_cal = 0;\n");
    f_init.print("\n");
  }
  // _int_tune
  if (!int_tune.entries.empty()) {
    f_init.print("/* Build in %s, %s, %i */\n", "service/tune_tables.cpp", "init_int_tune_array_mot", 1);
    f_init.print("const struct s_tune_i_blk _int_tune[%d] = { \n", static_cast<int>(int_tune.entries.size()));
    for (size_t i = 0; i < int_tune.entries.size(); ++i)
      note_limits_index(int_tune.entries[i], static_cast<int>(i) + 1);
    write_entries(int_tune, column::integer);
    close_array("const INTEGER num_int_tune = %d;\n", int_tune.entries.size());
  } else if (simulate_mode) {
    f_init.print("const struct s_tune_i_blk _int_tune[1] = {0,0,0};\n");
    f_init.print("const INTEGER num_int_tune = 0;\n");
    f_init.print("\n");
  } else {
    f_init.print("const struct s_tune_i_blk _int_tune[1] = {{(ADDRESS)-1,-1,-1}};\n");
  }
  // _int_cal
  if (!int_cal.entries.empty()) {
    f_init.print("const struct s_tune_i_blk _int_cal[%d] = { \n", static_cast<int>(int_cal.entries.size()));
    write_entries(int_cal, column::integer);
    close_array("const INTEGER num_int_cal = %d;\n", int_cal.entries.size());
  } else if (simulate_mode) {
    f_init.print("const INTEGER num_int_cal = 0;\n");
    f_init.print("\n");
  }
  // _tmr_tune
  if (!tmr_tune.entries.empty()) {
    f_init.print("const struct s_tune_t_blk _tmr_tune[%d] = { \n", static_cast<int>(tmr_tune.entries.size()));
    for (size_t i = 0; i < tmr_tune.entries.size(); ++i)
      note_limits_index(tmr_tune.entries[i], static_cast<int>(i) + 1);
    write_entries(tmr_tune, column::timer);
    close_array("const INTEGER num_tmr_tune = %d;\n", tmr_tune.entries.size());
  } else if (simulate_mode) {
    f_init.print("const INTEGER num_tmr_tune = 0;\n");
    f_init.print("\n");
    f_init.print("const struct s_tune_t_blk _tmr_tune[1] = {0,0,0};\n");
  } else {
    f_init.print("const struct s_tune_t_blk _tmr_tune[1] = {{(ADDRESS)-1,-1,-1}};\n");
  }
}

// A slot beyond the vector, including any slot of a vector that was never filled, reads as 0; a
// negative j converts to a huge size_t and also reads 0.
int slot_value(const std::vector<int>& v, int j) { return static_cast<size_t>(j) < v.size() ? v[static_cast<size_t>(j)] : 0; }

// For each value type this writes mr<suffix>_hmi_index, then mr<suffix>_limits_index for the real,
// int and time types only, then mr<suffix>_init_index, with a header extern for each table.
void write_hmi_index_tables() {
  // Indexed by value type number, so this order must follow the VT_ numbering.
  static const char* const suffix[num_value_types] = {"_r", "_i", "_b", "_t", "_s"};
  for (int t = 0; t < num_value_types; ++t) {
    const char* s = suffix[t];
    // At most xcp_slot_limit rows are written, even when mr_count holds more.
    const int c = mr_count[t] < xcp_slot_limit ? mr_count[t] : xcp_slot_limit;
    f_hdr.print("extern const Uint16 mr%s_hmi_index[];\n", s);
    f_init.print("const Uint16 mr%s_hmi_index[]=\n", s);
    f_init.print("{\n");
    f_init.print("//hmi_data_val+1\n");
    for (int j = 0; j < c; ++j) f_init.print("   %-10d, //%-10d\n", slot_value(mr_hmi_index[t], j), j);
    // C does not accept an empty initializer list for an array of unknown size, so a single 0 row
    // keeps an empty table valid.
    if (c == 0) f_init.print("   0, //-invalid, not used\n");
    f_init.print("};\n");
    if (t == VT_REAL || t == VT_INT || t == VT_TIME) {
      f_hdr.print("extern const Uint16 mr%s_limits_index[];\n", s);
      f_init.print("const Uint16 mr%s_limits_index[]=\n", s);
      f_init.print("{\n");
      f_init.print("//tun_limits_index+1\n");
      for (int j = 0; j < c; ++j) f_init.print("   %-10d, //%-10d\n", slot_value(limits_index[t], j), j);
      if (c == 0) f_init.print("   0, //-invalid, not used\n");
      f_init.print("};\n");
    }
    f_hdr.print("extern const Uint16 mr%s_init_index[];\n", s);
    f_init.print("const Uint16 mr%s_init_index[]=\n", s);
    f_init.print("{\n");
    f_init.print("//associated mr_x index\n");
    int listed = 0;
    for (int j = 0; j < c; ++j)
      if (slot_value(xcp_ee_index[t], j) > 0) f_init.print("   %-10d, //%-10d\n", j, listed++);
    if (listed == 0) f_init.print("   0, //-invalid, not used\n");
    f_init.print("};\n");
  }
}

// Writes the EE copies of the two ID strings into eeSection, the initial control ID taken from
// control_id, the RAM copies, and a header extern for each of them.
void write_identification_strings() {
  f_ee.print("char ee_ConfigID[MAX_NV_ID_LEN+1] __attribute__ ((section (\"eeSection\")))= {DFLT_CONFIG_ID};\n");
  f_ee.print("char ee_ControlID[MAX_NV_ID_LEN+1]  __attribute__ ((section (\"eeSection\")))= {DFLT_CONTROL_ID};\n");
  f_ram.print("char init_ControlID[MAX_NV_ID_LEN+1] ={%s};\n", control_id.c_str());
  f_hdr.print("extern char ee_ConfigID[] __attribute__ ((section (\"eeSection\")));\n");
  f_hdr.print("extern char ee_ControlID[]  __attribute__ ((section (\"eeSection\")));\n");
  f_hdr.print("extern char init_ControlID[];\n");
  f_ram.print("char ram_ConfigID[MAX_NV_ID_LEN+1];\n");
  f_ram.print("char ram_ControlID[MAX_NV_ID_LEN+1];\n");
  f_hdr.print("extern char ram_ConfigID[];\n");
  f_hdr.print("extern char ram_ControlID[];\n");
}

}  // namespace

int get_an_tune_index(std::vector<ust_fld>& f, const std::string& name) { return index_in(an_tune, f, name); }
int get_int_tune_index(std::vector<ust_fld>& f, const std::string& name) { return index_in(int_tune, f, name); }
int get_tmr_tune_index(std::vector<ust_fld>& f, const std::string& name) { return index_in(tmr_tune, f, name); }
int get_an_cal_index(std::vector<ust_fld>& f, const std::string& name) { return index_in(an_cal, f, name); }
int get_int_cal_index(std::vector<ust_fld>& f, const std::string& name) { return index_in(int_cal, f, name); }

void reset_tune_lists() {
  // Clears entries and index together, so indices restart at 0 for the next generation.
  for (tune_list* l : {&an_tune, &int_tune, &tmr_tune, &an_cal, &int_cal}) {
    l->entries.clear();
    l->index.clear();
  }
  // Cleared vectors are sized again on first use by note_limits_index.
  for (auto& v : limits_index) v.clear();
}

void add_samp_tune_list(ust_block* b, char letter, char kind, int index) {
  try {
    // b must stay valid until write_samp_tune_table, which reads its fields.
    samp_tunes.push_back({letter, kind, index, b});
  } catch (const std::bad_alloc&) {
    out_of_memory("add_samp_tune_list");
  }
}

void reset_samp_tune_list() { samp_tunes.clear(); }

// Returns the number of real rows, not counting the '[' and ']' marker rows that bracket them.
int write_samp_tune_table() {
  f_serv.print("const struct s_samp_tune _samp_tunes[] = {\n");
  f_serv.print("  {'[',(ADDRESS)NULL,(ADDRESS)NULL}, /*Dummy First Entry*/\n");
  for (const auto& n : samp_tunes) {
    // The block's EN_ENT_OUT value text supplies the target of the third pointer.
    ust_fld* en = find_field(n.blk->flds, "EN_ENT_OUT");
    const char* e = en ? en->value.c_str() : "";
    if (n.kind == 'A')
      f_serv.print("  {'%c',(ADDRESS)&_an_tune[%d],(ADDRESS)&%s},\n", n.letter, n.index, e);
    else
      f_serv.print("  {'%c',(ADDRESS)&_int_tune[%d],(ADDRESS)&%s},\n", n.letter, n.index, e);
  }
  f_serv.print("  {']',(ADDRESS)NULL,(ADDRESS)NULL}  /*Dummy Last Entry*/\n};\n\n");
  const int rows = static_cast<int>(samp_tunes.size());
  f_ram.print("const int num_samp_tunes = %d;\n", rows);
  return rows;
}

// The order of these steps matters. The Ethernet port function is closed and appended to f_init
// first, and the tune arrays are written before the HMI index tables that read limits_index.
void write_service_tables() {
  // 1.
  f_InitEthPorts.print("   }\n");
  append_file(f_init, f_InitEthPorts);
  // f_InitEthPorts is closed here, so nothing may print to it after this call.
  close_tmpfile(f_InitEthPorts);
  // 2.
  f_hdr.print("extern void init_ll_ram(void);\n");
  f_init.print("void init_ll_ram(void)\n");
  f_init.print("   {}\n");
  // 3.
  const std::string zero = rc_fixed_text(0.0);
  f_ram.print("short _last_serv_index[1];\n \n");
  f_init.print("const struct s_serv_blk _serv_blk[1];\n \n");
  f_init.print("const struct s_serv_hdr _serv_hdr[1];\n \n");
  f_serv.print("const struct hot_ptrs hot_pointers[] = \n   {\n");
  f_serv.print(" {(VLBOOLEAN *)-1,(VLBOOLEAN *)-1,-1,-1,-1,(VLBOOLEAN *)-1,\n");
  f_serv.print("-1,(VLBOOLEAN *)-1,-1,(REAL *)-1,%s,\n-1,(REAL *)-1,", zero.c_str());
  f_serv.print("%s,\n(VLBOOLEAN *)-1,(VLBOOLEAN *)-1,(REAL *)-1,", zero.c_str());
  f_serv.print("\"\",(VLBOOLEAN *)-1}\n");
  f_serv.print("   };\n\n");
  f_serv.print("const struct hot_ptrs_m hot_pointers_m[] = \n   {\n");
  f_serv.print(" {(VLBOOLEAN *)-1,(VLBOOLEAN *)-1,-1,-1,-1,(VLBOOLEAN *)-1,-1,FALSE}\n");
  f_serv.print("   };\n\n");
  // 4-5.
  f_hdr.print("extern void _load_conf_values(void);\n");
  f_serv.print("\n\nvoid _load_conf_values(void)\n{\n");
  f_init.print("const struct s_conf_blk _conf_blk[1];\n \n");
  f_init.print("const struct s_conf_hdr _conf_hdr[1];\n \n");
  f_serv.print("}\n \n");
  f_serv.print("const struct s_hot_serv_blk _hot_serv_blk[1];\n");
  // 6.
  if (pf_zeph && !simulate_mode)
    write_identification_strings();
  else
    gen_service_process(service_task_count);
  // 7-8.
  write_tune_arrays();
  // Written only under pf_xcp, the same condition under which note_limits_index filled
  // limits_index.
  if (pf_xcp) write_hmi_index_tables();
  // 9.
  write_uds_files();
  write_a2l_file();
  write_sid_file();
  embed_sid_zip();
}
