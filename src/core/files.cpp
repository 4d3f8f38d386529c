/*
 * Owns the coder's fixed set of output streams and the scratch files behind them.
 * open_output_files opens the named files first. write_output_prologues must come after it: it
 * writes each file's banner and include block, and moves the RAM scratch text under tmp_ram.c's
 * includes. While code is generated, next_block_file moves the code scratch into one block file
 * and starts the next. close_files closes the streams at the end, and scratch files go through
 * close_tmpfile or remove_all_tmpfiles.
 */
#include "core/files.h"

#include <cerrno>
#include <cstdio>

#include "core/coder.h"
#include "core/host.h"
#include "core/model.h"
#include "core/platform.h"
#include "core/rc.h"

// The streams are globals declared extern in files.h, so code outside this file writes to them
// directly; each is opened here by name.
out_file f_hdr, f_i_function, f_ram, f_ram_tmp, f_ee, f_working, f_rt, f_rt_v, f_rtx, f_init, f_blk, f_vlsp,
    f_serv, f_cf, f_ld, f_info, f_infoPP, f_SidText, f_sym, f_hmi_pt, f_hmi_database, f_nv_param, f_UDS_Header,
    f_serv1;
// Slots 1 to max_block_files hold the extra block files; close_files walks only from slot 1, so
// slot 0 is never closed here.
std::array<out_file, max_block_files + 1> f_blkN;
// How many f_blkN slots are in use; close_files closes that many from slot 1, never more than
// max_block_files.
int num_block_files = 0;
// Null until assigned; while it is null, next_block_file appends nothing to the previous file.
out_file* f_code = nullptr;

// Reports a failed open on the console and returns false without exiting, so each caller decides
// whether the run stops.
bool open_output_file(out_file& slot, const std::string& name) {
  if (!slot.open(name, "w")) {
    con("Unable to open output file %s\n", name.c_str());
    return false;
  }
  return true;
}

// Returns false at the first file that cannot be opened, leaving the ones already opened open and
// the later ones closed; each success is announced as Creating followed by the name.
bool open_output_files() {
  struct entry {
    out_file* f;
    const char* name;
  };
  auto open_one = [](out_file& f, const std::string& name) {
    if (!open_output_file(f, name)) return false;
    con("Creating %s\n", name.c_str());
    return true;
  };
  // The short-circuit || stops at the first of these three that fails.
  if (!open_one(f_hdr, "tmp_hdr.h") || !open_one(f_i_function, "i_function.h") || !open_one(f_ram, "tmp_ram.c"))
    return false;
  // The RAM scratch is opened early; write_output_prologues later appends it to tmp_ram.c and
  // removes it.
  if (!open_tmpfile(f_ram_tmp)) {
    con("Unable to open output file %s\n", "f_ram_tmp");
    return false;
  }
  // Opened in table order; a failure at any entry leaves every later entry unopened.
  const entry rest[] = {{&f_ee, "tmp_ee.c"},   {&f_working, "working"}, {&f_rt, "tmp_rt.c"},
                        {&f_rt_v, "tmp_rt_v.c"}, {&f_rtx, "tmp_rtx.c"},   {&f_init, "tmp_init.c"},
                        {&f_blk, "tmp_blk.c"},   {&f_vlsp, "tmp_vlsp.c"}, {&f_serv, "tmp_serv.c"},
                        {&f_cf, "cf"},           {&f_ld, "ld"},           {&f_info, "info"}};
  for (const auto& e : rest)
    if (!open_one(*e.f, e.name)) return false;
  // tmp_init.c carries the service passwords.
  host::restrict_to_owner("tmp_init.c");
  // The column line of infoPP.txt and the title of the symbol file are written as soon as each
  // opens, so they head those files.
  if (!open_one(f_infoPP, "infoPP.txt")) return false;
  f_infoPP.print("   Config Address,      number of values,      size,       BlockName\n");
  if (!open_one(f_SidText, "SidText.txt")) return false;
  // The symbol file is named after the application, e.g. an app_basename of pump gives pump.SYM.
  std::string sym = app_basename + ".SYM";
  if (!open_one(f_sym, sym)) return false;
  f_sym.print("%s:  Symbol Table Information File. TabRok Version# %4.2f\n", sym.c_str(), 1.01);
  if (!open_one(f_hmi_pt, "HMI_PT.xls") || !open_one(f_hmi_database, "tmp_HMI_database.txt")) return false;
  // Unlike the others, tmp_nv_param.c is announced before the open is tried, and the open's result
  // is the function's result.
  con("Creating %s\n", "tmp_nv_param");
  return open_output_file(f_nv_param, "tmp_nv_param.c");
}

// errno is cleared first, so an EEXIST seen after make_temp_file fails belongs to this attempt and
// ends the run with exit 2; any other failure returns false to the caller.
bool open_tmpfile(out_file& piece) {
  // The file is created exclusively under a fresh name, so no other file is ever reused.
  errno = 0;
  std::string path = host::make_temp_file(host::temp_directory(), "cdr");
  if (path.empty()) {
    // Every candidate name was taken; a missing or unwritable folder is the caller's to report.
    if (errno == EEXIST) {
      con("Error in creating tmpfilename in open_tmpfile");
      coder_exit(2);
    }
    return false;
  }
  // From here the piece owns the file: it goes when the piece lets it go or is destroyed.
  return piece.open_scratch(path);
}

// Flushes the piece so all its buffered text is in the file, rewinds, and copies it to target in
// 64 KB chunks; nothing is copied when either side is not open.
void append_file(out_file& target, out_file& piece) {
  FILE* src = piece.fp();
  if (!src || !target.is_open()) return;
  piece.flush();
  std::rewind(src);
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, src)) > 0) target.put(std::string_view(buf, n));
  // A piece that cannot be read back is text lost as much as one not written.
  if (std::ferror(src)) piece.record_failure(errno);
  // Seeking back to the end keeps later prints to the piece after the copied text instead of
  // overwriting it.
  std::fseek(src, 0, SEEK_END);
}

// The stream is closed before its file is removed.
void close_tmpfile(out_file& piece) {
  // A close that fails ends the run; the file then goes with the piece all the same.
  piece.close();
  piece.remove_scratch();
}

// Goes through remove_scratch_files, which covers every scratch file still present, not just one
// piece.
void remove_all_tmpfiles() { remove_scratch_files(); }

namespace {

// E.g. inc(f, "Sys.h") writes the line #include "Sys.h".
void inc(out_file& f, const char* name) { f.print("#include \"%s\"\n", name); }

// The include block at the top of tmp_hdr.h; the lines written depend on simulate_mode and the pf_
// flags, and note_optional_platform_blocks runs before pf_xcp, pf_uds and pf_shmem are tested.
void header_part(out_file& f) {
  inc(f, "QuTcp.h");
  inc(f, "QuSerial.h");
  inc(f, "QuApiClassic.h");
  note_optional_platform_blocks();
  // The XCP, UDS and shared-memory headers are written only for a build that is not simulated.
  if (!simulate_mode) {
    if (pf_xcp) inc(f, "xcpsupport.h");
    if (pf_uds) inc(f, "Coder_Services_ISO15765.h");
    if (pf_shmem) inc(f, "UVK_SharedMemoryRegion.h");
  }
  // The CANPORT_A to CANPORT_C macros come before CanSupport.h is included; CANPORT_D is defined
  // only after the last include.
  if (pf_zeph) {
    inc(f, "CanOpen.h");
    inc(f, "J1939APP.h");
    inc(f, "J1939Pgn.h");
    inc(f, "Custom.h");
    if (!simulate_mode) {
      inc(f, "FlexCAN.h");
      inc(f, "SerialEEProm.h");
      inc(f, "BiosSiu.h");
    }
    f.print("#define CANPORT_A FLEXCAN_A\n");
    f.print("#define CANPORT_B FLEXCAN_B\n");
    f.print("#define CANPORT_C FLEXCAN_C\n");
    inc(f, "CanSupport.h");
    inc(f, "DrvrAnalogIn.h");
    inc(f, "J_Plus_CanSupport.h");
    inc(f, "J1939DMASupport.h");
    inc(f, "Mod.h");
    if (!simulate_mode) inc(f, "Histogram_BufferedNV.h");
    inc(f, "DrvrTempIn.h");
    inc(f, "UEGO.h");
    f.print("#define CANPORT_D FLEXCAN_D\n");
  }
}

// The include block for every generated file other than tmp_hdr.h. Under simulate_mode the guarded
// SIMULATION define comes first, so each header included after it sees the macro.
void source_part(out_file& f) {
  if (simulate_mode) {
    f.print("#ifndef SIMULATION\n");
    f.print("   #define SIMULATION\n");
    f.print("#endif\n");
  }
  inc(f, "vlos.h");
  inc(f, "Conf.h");
  inc(f, "Sys.h");
  f.print("#include <math.h>\n");
  inc(f, "hardware.h");
  if (simulate_mode) {
    // A simulated build adds these eight headers in this order.
    for (const char* n : {"TTY.h", "devio.h", "field.h", "Servicesharedmemory.h", "BSP.h", "lli.h", "ntsupp.h",
                          "mp_access.h"})
      inc(f, n);
  }
  if (pf_zeph) {
    if (!simulate_mode) {
      inc(f, "Ethernet.h");
      inc(f, "Spi.h");
      inc(f, "uego.h");
      // The backslash is doubled in the C++ literal, so the generated line names lwip\netif.h with
      // a single backslash.
      f.print("#include \"lwip\\netif.h\"\n");
      f.print("#define HW_ZEPH\n");
      inc(f, "Misfire.h");
    } else {
      inc(f, "ScEngineSpeed.h");
    }
    inc(f, "SerialPorts.h");
    inc(f, "HwApi.h");
    inc(f, "DrvrAnalogIn.h");
    inc(f, "DrvrAnalogOut.h");
    inc(f, "DrvrDiscretes.h");
    if (!simulate_mode) {
      inc(f, "eTpuZEPH.h");
      f.print("#include <string.h>\n");
    } else {
      inc(f, "Mod.h");
    }
  }
  f.print("#include \"serv.h\"\n\n");
  inc(f, "SPCODE.h");
  inc(f, "rtwTypes.h");
  inc(f, "RunOptiPID_types.h");
  // Only builds without pf_zeph get these three headers.
  if (!pf_zeph) {
    inc(f, "VLSPL.H");
    inc(f, "s_serv.h");
    inc(f, "mod.h");
  }
}

}  // namespace

// Writes a banner with the file name and the translation date and time. Only the exact name
// tmp_hdr.h gets header_part; any other name gets source_part followed by an include of tmp_hdr.h.
void write_file_prologue(out_file& f, const std::string& name) {
  f.print("/***************************************************\n");
  f.print("  *** %s: %s  %s\n", name.c_str(), translation_date.c_str(), translation_time.c_str());
  f.print("  ***************************************************/\n");
  f.print("\n");
  if (name == "tmp_hdr.h") {
    header_part(f);
  } else {
    source_part(f);
    f.print("#include \"%s\"\n", "tmp_hdr.h");
  }
  f.print("/****************************************************/\n");
  f.print("\n");
}

// The code scratch goes into previous before next is opened, so the code written so far ends up in
// the earlier file. A failed open returns false after that append has already been done.
bool next_block_file(out_file& previous, out_file& next, const std::string& name) {
  if (f_code) append_file(previous, *f_code);
  if (!open_output_file(next, name)) return false;
  con("Creating %s\n", name.c_str());
  write_file_prologue(next, name);
  return true;
}

// Writes the prologues in the listed order, then appends the RAM scratch under tmp_ram.c's
// includes and removes it. Needs open_output_files first. Failing to open tmp_ser1.c ends the run
// with exit 2.
void write_output_prologues() {
  const std::pair<out_file*, const char*> order[] = {
      {&f_ram, "tmp_ram.c"}, {&f_serv, "tmp_serv.c"}, {&f_vlsp, "tmp_vlsp.c"}, {&f_blk, "tmp_blk.c"},
      {&f_init, "tmp_init.c"}, {&f_rt, "tmp_rt.c"}, {&f_rt_v, "tmp_rt_v.c"}, {&f_rtx, "tmp_rtx.c"},
      {&f_ee, "tmp_ee.c"}, {&f_hdr, "tmp_hdr.h"}};
  for (const auto& [f, name] : order) write_file_prologue(*f, name);
  append_file(f_ram, f_ram_tmp);
  close_tmpfile(f_ram_tmp);
  if (!f_serv1.open("tmp_ser1.c", "w")) {
    con("\n\n\n\n");
    con("Error In Open Outputfile -f_serv1.c-");
    con("\n\n\n\n");
    coder_exit(2);
  }
  con("Creating %s\n", "tmp_ser1.c");
  write_file_prologue(f_serv1, "tmp_ser1.c");
  // tmp_ram.c defines sys_rev and sys_rev_name, and tmp_hdr.h declares them extern. With %4.2f,
  // sys_rev_name reads Version 1.01-0.
  f_ram.print("const REAL sys_rev = %s;\n", rc_fixed_text(1.01).c_str());
  f_ram.print("const char sys_rev_name[] = \"Version %4.2f-%s\";\n", 1.01, "0");
  f_hdr.print("extern const char sys_control_name[];\n");
  f_hdr.print("extern const char sys_rev_name[];\n");
  f_hdr.print("extern const REAL sys_rev;\n");
  // tmp_nv_param.c gets its prologue last, after the externs are written to the header.
  write_file_prologue(f_nv_param, "tmp_nv_param.c");
}

// f_ram_tmp is not closed here; close_tmpfile has already closed it.
void close_files() {
  f_hdr.close();
  f_UDS_Header.close();
  f_i_function.close();
  f_ram.close();
  f_ee.close();
  f_rt.close();
  f_rt_v.close();
  f_rtx.close();
  f_init.close();
  f_blk.close();
  for (int i = 1; i <= num_block_files && i <= max_block_files; ++i) f_blkN[i].close();
  f_vlsp.close();
  f_serv.close();
  f_serv1.close();
  f_working.close();
  f_cf.close();
  f_ld.close();
  f_info.close();
  f_infoPP.close();
  f_sym.close();
  f_hmi_pt.close();
  f_SidText.close();
  // Every stream still open.
  f_hmi_database.close();
  f_nv_param.close();
}
