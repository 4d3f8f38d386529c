#include "run/driver.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/declarations.h"
#include "core/declared_names.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/host.h"
#include "core/model.h"
#include "core/passes.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/reader.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "core/templates.h"
#include "core/userblock.h"
#include "core/value_checks.h"
#include "core/util.h"
#include "platform/platform.h"
#include "remote_io/remote_io.h"
#include "run/codegen.h"
#include "run/families.h"
#include "run/glue.h"
#include "sequence/sequence.h"
#include "serial/serial.h"
#include "service/service.h"
#include "simulation/simulation.h"

namespace {

void print_block(const char* lines) { con("%s", lines); }

// A timestamp text becomes part of output file names.
bool safe_file_name_part(const std::string& s) {
  if (s.find('/') != std::string::npos || s.find('\\') != std::string::npos || s.find("..") != std::string::npos)
    return false;
  for (unsigned char c : s)
    if (c < 32 || c == 127) return false;
  return true;
}

ust_block* first_of_type(const char* type) {
  int found = 0;
  return find_block_of_type(block_tree, type, &found);
}

constexpr const char* usage_line = "Usage: coder <basename> [AUTORUN] [RMS_DATE=<text>] [SIMULATE]\n";

// A basename that would make the coder write stray files ("", ".SYM") or
// reach the build tools' command lines as an option is refused before any
// file is created.
void check_basename(const std::string& name) {
  if (!name.empty() && name[0] != '-') return;
  print_block("\n\n\n\n\n\n");
  if (name.empty())
    con("ERROR:  No basename of the application file was given.\n");
  else
    con("ERROR:  The basename \"%s\" may not begin with '-'.\n", name.c_str());
  con("%s", usage_line);
  print_block("\n\n\n\n\n\n");
  coder_exit(2);
}

void run(const std::vector<std::string>& args) {
  // Help: the usage line, nothing read or created.
  if (args.size() == 2 && (args[1] == "-h" || args[1] == "--help")) {
    con("%s", usage_line);
    throw coder_exit_exception(0);
  }

  // 1. Template revision.
  load_template_table();
  if (template_revision != system_revision) {
    con("\n");
    con("\n");
    con("\n");
    con(">>>>>>>>>>>>>>>>>>  Revision Mismatch  <<<<<<<<<<<<<<<<<<\n");
    con("System Revision = %2.2lf\n", system_revision);
    con("Template Version found = %2.2lf\n", template_revision);
    coder_exit(2);
  }

  // 2. Basename.
  if (args.size() < 2) {
    con("\nEnter basename of UST Application file > ");
    std::string line;
    host::read_line(line);
    if (line.size() > max_basename) line.resize(max_basename);
    app_basename = line;
  } else {
    if (args[1].size() > max_basename) {
      print_block("\n\n\n\n\n\n");
      con("ERROR:  Parameter too long!\n");
      print_block("\n\n\n\n\n\n");
      coder_exit(2);
    }
    app_basename = args[1];
  }

  // 3. Options.
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "AUTORUN") {
      autorun_mode = true;
    } else if (a.rfind("RMS_DATE=", 0) == 0) {
      has_rms_date = true;
      rms_date_text = a.substr(9);
    } else if (a == "SIMULATE") {
      simulate_mode = true;
    } else if (a == "KQDHD_LARGE_SCP" || a == "DesKTOp" || a == "VxDebug") {
      // recognised; nothing further
    } else if (a == "VxDbug") {
      print_block("\n\n\n\n\n\n");
      con("ERROR:  Do not use the \"code for VxDebug\" option.  This option is\n");
      con("        for in-house use only.  Please run the coder again using the \n");
      con("        \"code for control\" option.\n");
      print_block("\n\n\n\n\n\n");
      coder_exit(2);
    }
  }

  // 4. Program path and version.
  program_path = args.empty() ? "" : args[0];
  {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%1.2f-%s", system_revision, "0");
    version_text = buf;
  }

  // 5. Basename trimmed and cut at its last point.
  app_basename = rtrim(ltrim(app_basename));
  con("\nApplication file is \"%s\" \n", app_basename.c_str());
  if (size_t dot = app_basename.rfind('.'); dot != std::string::npos) app_basename.resize(dot);
  check_basename(app_basename);

  // The application file must open before any output file is created or
  // truncated: a mistyped basename leaves the last build as it was. The run
  // ends as the reader would end it, with the same text.
  application_path = app_basename + ".CDR";
  if (!application_file_opens(application_path)) {
    con("Reading Application file ....");
    application_file_missing(application_path);
  }

  // 6. Output files.
  if (!open_output_files()) {
    con("Error in Opening Output Files... Aborting\n\n");
    coder_exit(2);
  }

  // 7. Trace file and initialisation.
  f_working.print("This file is for information only.\n");
  f_working.print("It will tell the Development Group where\n");
  f_working.print("the CODER crashed or will tell the Applications\n");
  f_working.print("Group which block was being worked on when a divide\n");
  f_working.print("by zero or what ever was encountered.\n");
  f_working.print("\nCalled initialize()\n");
  initialize();

  // 8. The application file.
  con("Reading Application file ....");
  block_tree = nullptr;
  f_working.print("\nCalled readust()\n");
  int fatal = 0;
  readust(application_path, &block_tree, template_table, &fatal);
  if (fatal) {
    con("\n");
    con("Fatal error during load of UST file %s\n", application_path.c_str());
    coder_exit(2);
  }
  con("\n");
  con("End of UST file %s encountered.\n", application_path.c_str());

  // 9. Shared memory on ZEPH.
  if (pf_zeph) pf_shmem = (first_of_type("SH_MEM_PROD") || first_of_type("SH_MEM_CONS")) ? 1 : 0;

  // 10-11.
  base_tick = 5.0;
  write_output_prologues();

  // 12.
  if (simulate_mode) {
    for (out_file* f : {&f_rt_v, &f_rtx}) {
      f->print("#ifndef SIMULATION\n");
      f->print("   #define SIMULATION\n");
      f->print("#endif\n");
    }
  }

  // 13-16.
  init_port_structure();
  control_name = pf_zeph ? "ZEPH" : simulate_mode ? "MirTos Control" : "Digital Control";
  if (!pf_zeph && !simulate_mode)
    f_rt_v.print("INTEGER tmrSectionStart __attribute__ ((section (\"tmrSection\"))) =0;\n");
  f_ram.print("const char sys_control_name[] = \"%s\";\n", control_name.c_str());

  // 17. Walks before the rate-group lists.
  for_each_block_of_type(block_tree, "QUICKSERV", note_quickserv, nullptr);
  for_each_block_of_type(block_tree, "QUICKCONF", note_quickconf, nullptr);
  for_each_block_of_type(block_tree, "JV_RTD_8C", set_remote_node_rate_rtd, nullptr);
  for_each_block_of_type(block_tree, "JV_TC_8C", set_remote_node_rate_tc, nullptr);
  for_each_block_of_type(block_tree, "JV_BI_16C", set_remote_node_rate_bi, nullptr);
  for_each_block_of_type(block_tree, "JV_BO_16C", set_remote_node_rate_bo, nullptr);
  for_each_block_of_type(block_tree, "JV_AIO_10C", set_remote_node_rate_aio, nullptr);
  for_each_block_of_type(block_tree, "RT_CAN_NTW", set_rtcan_ntw_rate, nullptr);

  // 18. Rate-group lists and execution order.
  f_working.print("\nCalled build_rglists()\n");
  build_rglists();
  check_field_values();
  f_working.print("\nCalled setup_exec_order()\n");
  setup_exec_order();

  // 19. System information.
  f_working.print("\nCalled process_sys_info()\n");
  const char* rms = nullptr;
  if (autorun_mode && has_rms_date) {
    if (!safe_file_name_part(rms_date_text)) {
      con("\n\nERROR:  The RMS_DATE= text \"%s\" may not hold '/', '\\', \"..\" or a control character.\n\n",
          rms_date_text.c_str());
      coder_exit(2);
    }
    rms = rms_date_text.c_str();
  }
  process_sys_info(find_block(block_tree, "_MASTER._SYS_INFO"), rms, init_sim_files);

  // 20. First glue pieces and the UDS header.
  if (!open_glue_group1()) coder_exit(2);
  if (!f_UDS_Header.open("tmp_UDS_Header.h", "w")) {
    con("Error In Open of Can Open f_UDS_Header Tmpfile");
    coder_exit(2);
  }

  // 21-23. Storage.
  f_working.print("\nCalled init_vlspl_blk_mem()\n");
  init_vlspl_blk_mem();
  clear_move_matrix();
  f_working.print("\nCalled do_rgexec_output_dcl()\n");
  do_rgexec_output_dcl();
  int ll_values_blocks = 0;
  for_each_block_of_type(block_tree, "LL_VALUES", count_ll_values, &ll_values_blocks);
  for_each_block_of_type(block_tree, "VLSPL", spl_block_pass, nullptr);
  do_sio_block_dcl(block_tree);
  f_working.print("\nCalled block_memallocation()\n");
  block_memallocation(sio_block_memallocation);

  // 24-25.
  ust_block* iface = first_of_type("INTERFACE");
  gen_service_port_support(iface);
  if (!open_glue_group2()) coder_exit(2);
  write_direct_declarations();

  // 26. I/O addressing.
  f_working.print("\nCalled establish_ioaddressing()\n");
  establish_ioaddressing();
  glue_after_ioaddressing();

  // 27. Code generation.
  glue_before_codegen();
  f_working.print("\nCalled block_codegen()\n");
  f_working.print("\n");
  block_codegen(ft_mode);

  // 28. Finishing and merging the pieces; the service-port check runs inside it.
  glue_after_codegen();

  // 29. Application-system frame.
  f_working.print("\nCalled init_application_system()\n");
  init_application_system(ft_mode);
  glue_after_application_system();

  // 30.
  f_working.print("\nCalled build_devtab_array()\n");
  build_devtab_array();
  dump_rc_defines();
  f_working.print("\nCalled dump_blocks()\n");
  dump_blocks();

  // 31. Linker inputs.
  write_linker_inputs(ser1_table_count() > 0);
  f_hmi_database.close();

  // 32.
  if (!pf_zeph && !simulate_mode)
    f_rt_v.print("INTEGER tmrSectionEnd __attribute__ ((section (\"tmrSection\"))) =0;\n");

  // 33-34. Any piece still there is removed with the output set closed.
  memory_report();
  if (simulate_mode) finish_sim_files();
  f_working.print("\nCalled close_files()\n");
  close_files();
  remove_glue_pieces();
  close_open_files();
  // A bare name of a value that nothing the build sees declares would not
  // compile: refused before the build.
  check_declared_names();

  // 35-36.
  if (size_t dot = application_path.find('.'); dot != std::string::npos) application_path.resize(dot);
  if (!simulate_mode) real_time_network();

  // 37-38.
  con("\n");
  con("%s program is completed.\n", "QEL Coder ");
  if (simulate_mode) {
    con("Compiling into a DLL for Simulate Mode\n");
    coder_exit(build_sim_dll(application_path));
  }
  // A failed build step ends the run with the step's result.
  coder_exit(BuildApp_ZEPH(application_path));
}

}  // namespace

void reset_run() {
  app_basename.clear();
  application_path.clear();
  program_path.clear();
  autorun_mode = simulate_mode = has_rms_date = false;
  rms_date_text.clear();
  control_name.clear();
  run_timestamp.clear();
  base_tick = 5.0;
  ft_mode = 0;
  reset_write_failures();
  reset_model();
  rc_reset();
  reset_reader_state();
  reset_platform_flags();
  reset_rate_groups(), reset_storage(), reset_declarations();
  reset_sys_info();
  reset_declared_names();
  reset_pieces();
  reset_debug_table_access();
  reset_codegen();
  reset_families();
  for (int& w : rg_stack_words) w = 0;
}

int coder_main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  int code = 0;
  try {
    run(args);
  } catch (const coder_exit_exception& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    con("Out of Memory -- Aborting\n");
    code = 255;
  } catch (const std::exception& e) {
    con("\n\nINTERNAL ERROR:  %s\n\n", e.what());
    code = 255;
  }
  // A failure found in closing is reported here when nothing else was; once
  // reported, closing the rest goes on quietly.
  try {
    close_files();
  } catch (const coder_exit_exception& e) {
    if (code == 0) code = e.code;
    close_files();
  }
  remove_all_tmpfiles();
  return code;
}
