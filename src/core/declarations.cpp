/*
 * Writes the storage declarations of block values into the generated header, RAM,
 * runtime-variable, init, symbol and EE files, and writes the move functions that copy values
 * between timed rate groups. init_vlspl_blk_mem runs first: it writes the application name and the
 * MOE date, opens one EE scratch file per value type with the head of its table, and zeroes the
 * counters. block_memallocation then finds the used groups and writes each group's move functions,
 * which hand out up_ and dn_ slots and set move_matrix. It goes on to write init_blk_ram, the mr_,
 * up_, dn_ and mw_ arrays and the closed EE tables, and last rewrites every connected input to its
 * source's storage name. reset_declarations puts the shared state back for a fresh run.
 */
#include "core/declarations.h"

#include <cstring>
#include <ctime>

#include "core/coder.h"
#include "core/files.h"
#include "core/passes.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "core/util.h"

// Opened by init_vlspl_blk_mem; close_ee_table appends each one to f_ee and then closes it.
out_file f_eetmp[5];
// Indexed [j][k], with j the faster (higher-numbered) group. do_blk_mov_dcl sets it, and
// write_move_functions and open_init_blk_ram read it to decide which move functions and sched_move
// flags exist.
unsigned char move_matrix[10][10];
// Each counter is the next free index and is post-incremented for each slot handed out, so once
// all moves are written it equals the array length.
int up_slots[5], dn_slots[5];
int upload_moves[5], download_moves[5];
// Each starts at 1; declare_mw_array takes the count as it stands as the array size.
int mw_count[3] = {1, 1, 1};
int fastest_used_group = 3, slowest_used_group = 9;
int vlspl_move_group = 9;
std::string app_name;
std::string moe_date;
// Indexed by value type; init_vlspl_blk_mem writes the same five letters back into it.
char vt_letter[5] = {'r', 'i', 'b', 't', 'c'};

namespace {

const char* const star_line = "/*****************************************************/\n";

bool has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// The real-constant name of the initial value of the REAL arrays, whether
// the system-information pass keeps it as a name or as a value.
const std::string& init_value_name(const std::string& name) { return name; }
// This overload turns a numeric initial value into its real-constant name through rclookup; the
// type of block_init_value decides which overload is used.
[[maybe_unused]] const std::string& init_value_name(double v) { return rclookup(v); }

// Type names of the storage arrays, and the same padded as the extern lines write them.
const char* const array_type[5] = {"REAL", "INTEGER", "VLBOOLEAN", "struct time_event", "STRNG"};
const char* const extern_type[5] = {"REAL    ", "INTEGER ", "VLBOOLEAN ", "struct time_event ", "STRNG   "};
// The C type given to sizeof in the zero_mem lines, where INTEGER becomes int.
const char* const sizeof_type[5] = {"REAL", "int", "VLBOOLEAN", "struct time_event", "STRNG"};

bool group_has_blocks(int g) { return rate_group_table[g].blocks != nullptr; }

// Writes the _ee array definition and opens the const _uv initializer, which close_ee_table later
// ends with "};". String tables start from {""} and all others from {0}.
void write_ee_heads(int t) {
  const char* T = value_type_cnames[t];
  out_file& f = f_eetmp[t];
  const bool str = t == VT_STRING;
  // pf_zeph outside simulation puts both arrays in named sections and sizes _uv for the EE and CAL
  // rows together.
  if (pf_zeph && !simulate_mode) {
    if (str)
      f.print("%s _ee%s[_NUM_EE%s] __attribute__ ((section (\"eeSection\"))) = {\"\"};\n\n", T, T, T);
    else
      f.print("%s _ee%s[_NUM_EE%s] __attribute__ ((section (\"eeSection\")))= {0};\n\n", T, T, T);
    f.print("const %s _uv%s[_NUM_EE%s+_NUM_CAL%s]  __attribute__ ((section (\"eeUvSection\"))) = {\n", T, T, T, T);
  } else if (simulate_mode) {
    // Simulation adds one spare element to _ee, and to _uv as well when pf_zeph is off.
    if (str)
      f.print("%s _ee%s[_NUM_EE%s+1] = {\"\"};\n\n", T, T, T);
    else
      f.print("%s _ee%s[_NUM_EE%s+1] = {0};\n\n", T, T, T);
    if (pf_zeph)
      f.print("const %s _uv%s[_NUM_EE%s+_NUM_CAL%s] = {\n", T, T, T, T);
    else
      f.print("const %s _uv%s[_NUM_EE%s+1] = {\n", T, T, T);
  } else {
    if (str)
      f.print("%s _ee%s[_NUM_EE%s] = {\"\"};\n\n", T, T, T);
    else
      f.print("%s _ee%s[_NUM_EE%s] = {0};\n\n", T, T, T);
    f.print("const %s _uv%s[_NUM_EE%s] = {\n", T, T, T);
  }
}

// Groups whose move file was never opened have a null slot, so their statement is dropped. Time
// values copy both of their fields, strings go through strcpy, and all other types use a plain
// assignment.
void write_move(out_file* f, int type, const std::string& dst, const std::string& src) {
  if (!f) return;
  if (type == VT_TIME) {
    f->print("  %s.sec = %s.sec;\n", dst.c_str(), src.c_str());
    f->print("  %s.Usec = %s.Usec;\n", dst.c_str(), src.c_str());
  } else if (type == VT_STRING) {
    f->print("  strcpy(%s,%s);\n", dst.c_str(), src.c_str());
  } else {
    f->print("  %s = %s;\n", dst.c_str(), src.c_str());
  }
}

// The size constant of an array: const on ZEPH, else a plain int.
void write_size_constant(const char* name, int size) {
  // The same name is declared in the header and defined with its value in the RAM file.
  if (pf_zeph) {
    f_hdr.print("extern const int %s;\n", name);
    f_ram.print("const int %s=%d;\n", name, size);
  } else {
    f_hdr.print("extern int %s;\n", name);
    f_ram.print("int %s=%d;\n", name, size);
  }
}

// Permanent values of one type: mr_<letter>.
void declare_permanent_array(int t, const std::string& init_name) {
  const char l = vt_letter[t];
  const int n = mr_count[t];
  // An empty type still gets a one-element array so the C declaration stays legal, while the
  // symbol-file count keeps the true n, which is 0.
  const int size = n > 0 ? n : 1;
  if (t == VT_TIME)
    f_hdr.print(n > 0 ? "extern struct time_event %st[%d];\n" : "extern struct time_event    %st[%d];\n", "mr_", size);
  else if (t == VT_STRING)
    f_hdr.print(n > 0 ? "extern STRNG   %sc[%d];\n" : "extern STRNG    %sc[%d];\n", "mr_", size);
  else
    f_hdr.print("extern %s%s%c[];\n", extern_type[t], "mr_", l);
  const std::string size_name = std::string("NUM_mr_") + l;
  write_size_constant(size_name.c_str(), size);
  // Only a nonempty array on pf_zeph outside simulation goes into .mr_section, and the boolean
  // array there is also aligned.
  if (n > 0 && pf_zeph && !simulate_mode)
    f_rt_v.print("%s %s%c[%d] __attribute__ ((section (\".mr_section\")))%s;\n", array_type[t], "mr_", l, n,
                 t == VT_BOOL ? "  __attribute__  ((aligned (0x200))) " : "");
  else
    f_rt_v.print("%s %s%c[%d];\n", array_type[t], "mr_", l, size);
  // Init statements are written only for nonempty arrays: REAL is filled with the initial value by
  // init_REAL_mem, and the other types are zeroed over NUM_mr_ elements.
  if (n > 0) {
    if (t == VT_REAL)
      f_init.print("   init_REAL_mem(%sr, %d, %s);\n", "mr_", n, init_name.c_str());
    else
      f_init.print("   zero_mem((char *)%s%c, sizeof(%s)*NUM_mr_%c);\n", "mr_", l, sizeof_type[t], l);
  }
  // The string count is written once, at the end of declare_storage_arrays.
  if (t != VT_STRING) f_sym.print("   %s%c count = %d\n", "mr_", l, n);
}

// The up_ or dn_ array of one type.
void declare_move_array(const char* prefix, int t, int count, const std::string& init_name) {
  const char l = vt_letter[t];
  const int size = count > 0 ? count : 1;
  f_hdr.print("extern %s%s%c[%d];\n", extern_type[t], prefix, l, size);
  f_hdr.print("#define NUM_%s%c %d\n", prefix, l, size);
  f_rt_v.print("%s %s%c[%d];\n", array_type[t], prefix, l, size);
  // An up_ REAL array gets its true count, which can be 0, while dn_ gets the padded size; for
  // example, 0 up_ slots give an array of 1 element and init_REAL_mem(up_r, 0, ...).
  if (t == VT_REAL)
    f_init.print("   init_REAL_mem(%sr, %d, %s);\n", prefix, std::strcmp(prefix, "up_") == 0 ? count : size,
                 init_name.c_str());
  else
    f_init.print("   zero_mem((char *)%s%c, sizeof(%s)*NUM_%s%c);\n", prefix, l, sizeof_type[t], prefix, l);
}

// The LL value array of one type: mw_b, mw_r or mw_i.
void declare_mw_array(int t, const char* size_name, const std::string& init_name) {
  const char l = vt_letter[t];
  const int size = mw_count[t];
  f_hdr.print("extern %s%s%c[%d];\n", extern_type[t], "mw_", l, size);
  write_size_constant(size_name, size);
  // Uses the same section rule as the permanent arrays, but applies it whatever the count.
  if (pf_zeph && !simulate_mode)
    f_rt_v.print("%s %s%c[%d] __attribute__ ((section (\".mr_section\")));\n", array_type[t], "mw_", l, size);
  else
    f_rt_v.print("%s %s%c[%d];\n", array_type[t], "mw_", l, size);
  if (t == VT_BOOL)
    f_init.print("   zero_mem((char *)%sb,sizeof(VLBOOLEAN)*%d);\n", "mw_", size);
  else if (t == VT_REAL)
    f_init.print("   init_REAL_mem(%sr, %d, %s);\n", "mw_", size, init_name.c_str());
  else
    f_init.print("   zero_mem((char *)%si, sizeof(int)*%d);\n", "mw_", size);
  f_sym.print("   %s%c count = %d\n", "mw_", l, size);
}

// mr_ arrays are declared in the order boolean, REAL, INTEGER, time, string; up_ and dn_ in the
// order REAL, INTEGER, boolean, time, string; then the three mw_ arrays.
void declare_storage_arrays(void (*serial_declarations)()) {
  const std::string& init_name = init_value_name(block_init_value);
  for (int t : {VT_BOOL, VT_REAL, VT_INT, VT_TIME, VT_STRING}) declare_permanent_array(t, init_name);
  for (int t : {VT_REAL, VT_INT, VT_BOOL, VT_TIME, VT_STRING}) declare_move_array("up_", t, up_slots[t], init_name);
  for (int t : {VT_REAL, VT_INT, VT_BOOL, VT_TIME, VT_STRING}) declare_move_array("dn_", t, dn_slots[t], init_name);
  if (simulate_mode) f_rt_v.print("#pragma bss_seg();\n");
  if (serial_declarations) serial_declarations();
  if (simulate_mode) f_rt_v.print("#pragma bss_seg(\".StateData\");\n");
  declare_mw_array(VT_BOOL, "NUM_mw_bool", init_name);
  declare_mw_array(VT_REAL, "NUM_mw_real", init_name);
  declare_mw_array(VT_INT, "NUM_mw_int", init_name);
  f_sym.print("   %sc count = %d\n", "mr_", mr_count[VT_STRING]);
}

// Finishes one type's EE table, appends it to f_ee, writes its counts and extern lines in the same
// three layouts as write_ee_heads, and closes the scratch file.
void close_ee_table(int t) {
  const char* T = value_type_cnames[t];
  out_file& f = f_eetmp[t];
  // A table with no EE or CAL row gets one placeholder row (the 0.0 real constant for REAL), and
  // ee_count becomes 1 so the array has an element.
  if (ee_count[t] == 0 && cal_count[t] == 0) {
    static const char* const none[5] = {nullptr, "0", "FALSE", "0", "\"\""};
    f.print("  %s", t == VT_REAL ? rc_fixed_text(0.0).c_str() : none[t]);
    ee_count[t] = 1;
  }
  f.print("\n};\n");
  f.print("%s\n", star_line);
  append_file(f_ee, f);
  f_hdr.print("#define _NUM_EE%s  %d\n", T, ee_count[t]);
  if (pf_zeph || simulate_mode) {
    f_hdr.print("extern const int _NumEE%s;\n", T);
    // _NumEE counts the EE and CAL rows together, while _NUM_EE counts only EE rows: 3 EE and 2
    // CAL rows give _NUM_EE 3, _NumEE 5 and _NumCAL 2.
    f_ram.print("const int _NumEE%s = %d;\n", T, ee_count[t] + cal_count[t]);
    f_hdr.print("extern const int _NumCAL%s;\n", T);
    f_ram.print("const int _NumCAL%s = %d;\n", T, cal_count[t]);
  }
  f_hdr.print("#define _NUM_CAL%s  %d\n", T, cal_count[t]);
  if (pf_zeph && !simulate_mode) {
    f_hdr.print("extern %s _ee%s[_NUM_EE%s] __attribute__ ((section (\"eeSection\")));\n", T, T, T);
  } else if (simulate_mode) {
    f_hdr.print("extern %s _ee%s[_NUM_EE%s+1];\n", T, T, T);
    f_hdr.print("extern %s _eeCal%s[_NUM_CAL%s+1];\n", T, T, T);
  } else {
    f_hdr.print("extern %s _ee%s[_NUM_EE%s];\n", T, T, T);
  }
  if (pf_zeph)
    f_hdr.print("const extern %s _uv%s[_NUM_EE%s+_NUM_CAL%s];\n\n", T, T, T, T);
  else if (simulate_mode)
    f_hdr.print("const extern %s _uv%s[_NUM_EE%s+1];\n\n", T, T, T);
  else
    f_hdr.print("const extern %s _uv%s[_NUM_EE%s];\n\n", T, T, T);
  close_tmpfile(f);
}

// The move functions of faster group j with every slower group.
void write_move_functions(int j) {
  // Keeps one scratch file per slower group k, from j-1 down to 1, indexed by k; slots holds
  // pointers to the opened ones and null for the rest.
  out_file files[10];
  out_file* slots[10] = {};
  const char* jn = rate_group_table[j].name;
  for (int k = j - 1; k >= 1; --k) {
    // Failing to open a scratch file ends the run with code 2.
    if (!open_tmpfile(files[k])) {
      con("Error creating f_movtmp file in Gen_OutputDeclarations\n");
      con("f_movtmp filename = %s \n", files[k].path().c_str());
      coder_exit(2);
    }
    slots[k] = &files[k];
    const char* kn = rate_group_table[k].name;
    f_hdr.print("extern void %s%s_move_vals();\n", jn, kn);
    files[k].print("\nvoid %s%s_move_vals()\n", jn, kn);
    files[k].print("/* Make up and down value moves between %s and %s rate groups.*/\n", jn, kn);
    files[k].print("{\n");
  }
  // Every block of group j adds its copy statements to these files and marks move_matrix.
  for (rg_node* n = rate_group_table[j].blocks; n; n = n->next) do_blk_mov_dcl(slots, n->blk->flds, j);
  for (int k = j - 1; k >= 1; --k) {
    const char* kn = rate_group_table[k].name;
    files[k].print("}\n\n");
    // Only pairs that received at least one move get their function body in f_blk and a sched_move
    // flag.
    if (move_matrix[j][k]) {
      append_file(f_blk, files[k]);
      f_rt_v.print("VLBOOLEAN sched_move%s%s;\n", jn, kn);
      f_hdr.print("extern VLBOOLEAN sched_move%s%s;\n", jn, kn);
    }
    close_tmpfile(files[k]);
  }
  rate_group_table[j].moves_done = 1;
}

// Writes comment lines listing the download and upload counts of each type that has moves.
void write_move_summary() {
  f_blk.print("\n    /*** DOWNLOAD:");
  for (int t = 0; t < 5; ++t)
    if (download_moves[t] > 0) {
      f_blk.print(" %3d %s", download_moves[t], value_type_cnames[t]);
      // Each type with moves overwrites this value, so it ends as the count of the highest-indexed
      // such type; REAL 4 and INTEGER 2 leave 2 if INTEGER has the higher index.
      rate_group_table[2].n_download = download_moves[t];
    }
  f_blk.print(" ***/\n");
  f_blk.print("\n    /*** UPLOAD:");
  for (int t = 0; t < 5; ++t)
    if (upload_moves[t] > 0) {
      f_blk.print(" %3d %s", upload_moves[t], value_type_cnames[t]);
      rate_group_table[2].n_upload = upload_moves[t];
    }
  f_blk.print(" ***/\n\n\n");
}

// Opens init_blk_ram; block_memallocation writes its closing brace after the storage arrays, whose
// init lines fall inside it.
void open_init_blk_ram() {
  f_hdr.print("extern void init_blk_ram(void);\n");
  f_init.print("void init_blk_ram(void)\n");
  f_init.print("{\n");
  // Clears the sched_move flag of each timed pair with moves, the same flags that
  // write_move_functions declared.
  for (int j = last_timed_group; j >= first_timed_group; --j)
    for (int k = j - 1; k >= first_timed_group; --k)
      if (move_matrix[j][k])
        f_init.print("   sched_move%s%s = FALSE;\n", rate_group_table[j].name, rate_group_table[k].name);
  for (const char* line :
       {"   _SYS_INFO_S_PWD = FALSE;\n", "   _SYS_INFO_C_PWD = FALSE;\n", "   _SYS_INFO_FAULT = FALSE;\n",
        "   _SYS_INFO_ALM_RST = FALSE;\n", "   _SYS_INFO_STOP_PER = TRUE;\n", "   _SYS_INFO_LOCK_PER = TRUE;\n",
        "   _SYS_INFO_A_FAULT = FALSE;\n", "   _SYS_INFO_B_FAULT = FALSE;\n", "   _SYS_INFO_C_FAULT = FALSE;\n",
        "   _SYS_INFO_TS_CLOCK.sec = 0;\n", "   _SYS_INFO_TS_CLOCK.Usec = 0;\n"})
    f_init.put(line);
  // ALARM and UPDATE_EE are reset only outside simulation.
  if (!simulate_mode) {
    f_init.print("   _SYS_INFO_ALARM = FALSE;\n");
    f_init.print("   _SYS_INFO_UPDATE_EE = FALSE;\n");
  }
  // A per-group time-stamp clock is zeroed only for groups that have blocks.
  for (int j = last_timed_group; j >= first_timed_group; --j)
    if (group_has_blocks(j)) {
      f_init.print("   _SYS_INFO_TS_CLOCK_%d.sec = 0;\n", j);
      f_init.print("   _SYS_INFO_TS_CLOCK_%d.Usec = 0;\n", j);
    }
}

}  // namespace

// Seconds since the epoch, widened to long long.
long long get_time2() { return static_cast<long long>(std::time(nullptr)); }

std::string get_ctime(long long t) {
  std::time_t tt = static_cast<std::time_t>(t);
  char buf[64] = {};
  std::tm tm{};
  localtime_r(&tt, &tm);
  // ctime's form: "Www Mmm dd hh:mm:ss yyyy".
  std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
  return buf;
}

void init_vlspl_blk_mem() {
  // 1.
  slowest_used_group = 9;
  vlspl_move_group = 9;

  // 2. The application name.
  f_ee.print("%s\n", star_line);
  f_hdr.print("extern const char uvAppName[];\n");
  size_t bs = app_basename.rfind('\\');
  // The text after the last backslash, or the whole basename when there is none: C:\APPS\PUMP
  // gives PUMP.
  app_name = bs == std::string::npos ? app_basename : app_basename.substr(bs + 1);
  f_ee.print("const char uvAppName[] = {\"%s\"};\n\n", app_name.c_str());

  // 3-4. The MOE date.
  if (pf_zeph && !simulate_mode)
    f_ee.print("char _eeMOEDATE[28] __attribute__ ((section (\"eeSection\"))) ={0};\n");
  else
    f_ee.print("char _eeMOEDATE[28]={0};\n\n");
  // In simulation the _uvMOEDATE definition goes to the EE file with a fixed size of 28; otherwise
  // it goes to the runtime-variable file with no size.
  out_file& date_file = simulate_mode ? f_ee : f_rt_v;
  date_file.print(simulate_mode ? "const char _uvMOEDATE[28] =\n" : "const char _uvMOEDATE[] =\n");
  date_file.print("   {\n");
  // The 24-character date text fits the 28-byte _eeMOEDATE and is also logged to the symbol file.
  moe_date = get_ctime(get_time2());
  f_sym.print("MOE Date - \"%s\"\n\n", moe_date.c_str());
  date_file.print("   \"%s\"\n", moe_date.c_str());
  date_file.print("   };\n");

  // 5.
  f_ee.print("%s\n", star_line);

  // 6. The EE scratch files and the heads of their tables.
  for (int t = 0; t < 5; ++t) {
    // A scratch file that cannot be opened ends the run with code 2; each type's EE and CAL counts
    // start from 0 here.
    if (!open_tmpfile(f_eetmp[t])) {
      con("Error creating f_eetmp file in block_memallocation\n");
      coder_exit(2);
    }
    ee_count[t] = 0;
    cal_count[t] = 0;
    write_ee_heads(t);
  }

  // 7. Banners.
  for (out_file* f : {&f_hdr, &f_ram}) {
    f->print("%s", star_line);
    f->print("/*** RAM Block-Output Allocation Declarations      ***/\n");
    f->print("%s", star_line);
    f->print("\n");
  }
  f_rt_v.print("/****************************************************/\n");
  f_rt_v.print("/** RT RAM Block-Output Allocation Declarations   ***/\n");
  f_rt_v.print("/****************************************************/\n");
  f_rt_v.print("\n");

  // 8.
  for (int t : {VT_REAL, VT_INT, VT_BOOL, VT_TIME}) {
    mr_count[t] = 0;
    up_slots[t] = 0;
    dn_slots[t] = 0;
  }
  // Restores the mw_ counts to 1 and the value-type letters.
  for (int& c : mw_count) c = 1;
  const char letters[5] = {'r', 'i', 'b', 't', 'c'};
  std::memcpy(vt_letter, letters, sizeof letters);
}

void clear_move_matrix() { std::memset(move_matrix, 0, sizeof move_matrix); }

// Ignores the up flag.
void do_vlspl_dcl(ust_fld* f, bool /*up*/) { f->set_vlsplnam(f->value); }

// Group 0 never gets a move. A slot of -1 means no dn_ slot for k yet, and the refmask bit says
// that k reads the output, so a second reader in the same group does not get a second slot.
bool needs_move(int k, const ust_fld* out) {
  return k != 0 && out->slot[k] == -1 && (out->refmask & rate_group_table[k].bit) != 0;
}

// Also requires the source's block to belong to group k and to have no up_ slot for the reader
// group yet.
bool needs_move_from(int reader_group, int k, const ust_fld* src) {
  return k != 0 && src->blk && src->blk->rg == k && src->slot[reader_group] == -1 &&
         (src->refmask & rate_group_table[reader_group].bit) != 0;
}

// Fields without a source or a template are skipped; the direction text of the template decides
// between output and input handling.
void do_blk_mov_dcl(out_file* const files[10], std::vector<ust_fld>& flds, int j) {
  for_each_record(flds, [&](ust_fld& f) {
    if (!f.src || !f.tpl) return;
    const std::string& dir = f.tpl->dir;
    std::string dst;
    if (has(dir, '>')) {
      // An output read by slower groups: one dn_ slot per reading group.
      const int t = field_valuetype(&f);
      // For each slower group that reads the output: with dn_slots[REAL] at 7 and readers in
      // groups 4 and 3, slot[4] becomes 7, slot[3] becomes 8, dn_slots ends at 9 and two downloads
      // are counted.
      for (int k = j - 1; k >= first_timed_group; --k) {
        if (!needs_move(k, &f)) continue;
        move_matrix[j][k] = 1;
        f.slot[k] = dn_slots[t]++;
        format_storage_name(dst, "dn_", &f, k);
        write_move(files[k], t, dst, f.value);
        ++download_moves[t];
      }
    } else if (has(dir, '<')) {
      // Inputs whose initial value is VLSPL or EXTERN, compared case-insensitively, get no move.
      if (f.init_value() && (iequals(*f.init_value(), "VLSPL") || iequals(*f.init_value(), "EXTERN"))) return;
      // An input reading a slower group: the source gets an up_ slot for this group.
      ust_fld* src = f.src;
      if (!src->blk) return;
      const int from = src->blk->rg;
      // Only a source in a group numbered below j gets an up_ move; same-group and faster sources
      // are left alone.
      if (from < 0 || from >= j || !needs_move_from(j, from, src)) return;
      const int t = field_valuetype(src);
      move_matrix[j][from] = 1;
      // The slot is stored on the source at index j, and the copy goes into the move function of j
      // with the source's group.
      src->slot[j] = up_slots[t]++;
      format_storage_name(dst, "up_", src, j);
      write_move(files[from], t, dst, src->value);
      ++upload_moves[t];
    }
  });
}

// Rewrites a connected input's value text to the name it reads. Non-inputs, unconnected inputs and
// those with no block are skipped, and groups outside 0 to 9 are left untouched.
void resolve_input_storage(ust_fld* in) {
  if (!in->tpl || !has(in->tpl->dir, '<') || !in->src || !in->blk || !in->src->blk) return;
  ust_fld* src = in->src;
  const int r = in->blk->rg, s = src->blk->rg;
  if (r < 0 || r >= 10 || s < 0 || s >= 10) return;
  // A source whose value text contains temp is read from temp_ storage; every other source from
  // mr_.
  const char* prefix = src->value.find("temp") != std::string::npos ? "temp_" : "mr_";
  in->slot[r] = src->slot[s];
  // Reads directly when both are in the same group or either group is 0, 1 or 2.
  const bool direct = r == s || r <= 2 || s <= 2;
  std::string expr;
  // Otherwise, if the source has a slot for the reader's group, the reader uses dn_ when its group
  // number is lower than the source's and up_ when it is higher; for example, reader 3 and source
  // 5 give the dn_ name for group 3.
  if (!direct && src->slot[r] >= 0)
    format_storage_name(expr, r < s ? "dn_" : "up_", src, r);
  else if (src->slot[s] >= 0)
    format_storage_name(expr, prefix, src, s);
  else
    expr = src->value;  // a dummy, or a field that got no storage: read by its own text
  in->value = expr;
}

// Fields whose template kind is 1 hold sub-fields, which are resolved in their place.
void resolve_block_inputs(std::vector<ust_fld>& flds) {
  for (ust_fld& f : flds) {
    if (f.tpl && f.tpl->kind == 1)
      resolve_block_inputs(f.sub);
    else
      resolve_input_storage(&f);
  }
}

void resolve_input_storage_all(ust_block* tree) {
  walk_blocks(tree, [](ust_block* b) { resolve_block_inputs(b->flds); });
}

// Order matters: move functions must run before the summary (counters), before init_blk_ram
// (move_matrix) and before the arrays (slot counts), and input resolution comes last because it
// reads the slots handed out.
void block_memallocation(void (*serial_declarations)()) {
  // 1.
  if (simulate_mode) f_rt_v.print("#pragma bss_seg(\".StateData\");\n");
  f_rt_v.print("VLBOOLEAN vlspl_resched;\n");
  f_hdr.print("extern VLBOOLEAN vlspl_resched;\n");
  f_rt_v.print("VLBOOLEAN ll_resched;\n");
  f_hdr.print("extern VLBOOLEAN ll_resched;\n");

  // 2.
  for (int t = 0; t < 5; ++t) upload_moves[t] = download_moves[t] = 0;
  // The slowest used group is the lowest-numbered group with blocks and the fastest the highest;
  // with no blocks they keep 9 and 3.
  slowest_used_group = 9;
  fastest_used_group = 3;
  for (int g = first_timed_group; g <= last_timed_group; ++g)
    if (group_has_blocks(g)) {
      slowest_used_group = g;
      break;
    }
  for (int g = last_timed_group; g >= first_timed_group; --g)
    if (group_has_blocks(g)) {
      fastest_used_group = g;
      break;
    }

  // 3. The move functions.
  for (int j = last_timed_group; j >= first_timed_group; --j)
    if (group_has_blocks(j)) write_move_functions(j);

  // 4.
  f_hdr.print("\n");
  write_move_summary();

  // 5.
  if (!simulate_mode) f_hdr.print("extern VLOS_SEMAPHORE app_inited;\n\n");
  f_hdr.print("#define _SIZE_EETAB  %d\n", ee_rows_total + 2);
  f_hdr.print("#define _SIZE_CALTAB  %d\n", cal_rows_total + 2);
  f_hdr.print("\n");
  if (!pf_zeph) f_hdr.print("extern  const struct  _meminititem _eeinittab[_SIZE_EETAB];\n\n");
  if (pf_zeph && !simulate_mode)
    f_hdr.print("extern  char _eeMOEDATE[] __attribute__ ((section (\"eeSection\")));\n");
  else
    f_hdr.print("extern  char _eeMOEDATE[];\n");
  f_hdr.print("extern  const char _uvMOEDATE[];\n\n");

  // 6. The end of _eeinittab.
  f_init.print(" {-1, (char *)NULL, (char *)NULL, (char *)NULL}\n");
  // The -1 row with NULL pointers ends the _eeinittab initializer.
  f_init.print("};\n");
  f_init.print("%s\n", star_line);
  f_init.print("\n\n");

  // 7-8. init_blk_ram and the storage arrays.
  open_init_blk_ram();
  // The symbol file brackets the array counts with these marker lines.
  f_sym.print("$ Moe value array sizes:\n");
  declare_storage_arrays(serial_declarations);
  f_sym.print("# End of MOE value array sizes.\n\n");
  f_init.print("   }\n\n");

  // 9. The EE tables, then every connected input's storage.
  for (int t = 0; t < 5; ++t) close_ee_table(t);
  if (simulate_mode) f_rt_v.print("#pragma bss_seg();\n");
  f_hdr.print("%s\n", star_line);
  // Runs over the whole block tree, not only the timed groups.
  resolve_input_storage_all(block_tree);
}

// Closes any open EE scratch files and resets the move counters, the used-group bounds and the
// name texts.
void reset_declarations() {
  for (out_file& f : f_eetmp) close_tmpfile(f);
  clear_move_matrix();
  for (int t = 0; t < 5; ++t) up_slots[t] = dn_slots[t] = upload_moves[t] = download_moves[t] = 0;
  for (int& c : mw_count) c = 1;
  fastest_used_group = 3;
  slowest_used_group = 9;
  vlspl_move_group = 9;
  app_name.clear();
  moe_date.clear();
}
