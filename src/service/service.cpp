/*
 * Runs the service-interface export around the rate-group pass. declare_service_globals writes the
 * first-header indices and quick-service switches. It also opens special_case_tune, which blk_serv
 * must later close with restore(ps), since disable(&ps) is already written. blk_serv first handles
 * SECURE and EVENT_STAT blocks. It then picks one of two end passes: a ZEPH target outside
 * simulation, or every other build. Each end pass closes the start-up routine and writes the
 * security table, HMI point walk, HMI tables and SID build, though in a different order. The
 * quick-service flags and blocks are file-wide state; reset_service_state clears them along with
 * the other service modules' state.
 */
#include "service/service.h"

#include "blocks/egd.h"
#include "blocks/sample_tune.h"
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/reader.h"
#include "core/storage.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/uds.h"
#include "diagnostics/xcp.h"
#include "platform/freerun.h"
#include "serial/modbus.h"
#include "service/curve_arrays.h"
#include "service/event_items.h"
#include "service/handles.h"
#include "service/dbug_tables.h"
#include "service/hmi_points.h"
#include "service/service_link.h"
#include "service/service_process.h"
#include "service/sid_hub.h"
#include "service/tune_tables.h"

// Set to 1 by note_quickserv and note_quickconf. The blocks below are recorded by
// collect_service_block, where the last block of each type seen wins.
int quick_serv_flag = 0;
int quick_conf_flag = 0;
ust_block* quick_serv_block = nullptr;
ust_block* quick_conf_block = nullptr;

void note_quickserv(const std::string&, ust_block*, void*) { quick_serv_flag = 1; }
void note_quickconf(const std::string&, ust_block*, void*) { quick_conf_flag = 1; }

// The tune lists are emptied only after the function head is written.
void declare_service_globals() {
  f_ram.print("short _FIRST_DBUG_HDR_INDEX;\n");
  f_ram.print("short _FIRST_SERV_HDR_INDEX;\n");
  f_ram.print("short _FIRST_CONF_HDR_INDEX;\n \n");
  f_ram.print("int using_quick_serv;\n \n");
  f_ram.print("int using_quick_conf;\n \n");
  f_hdr.print("extern int using_quick_serv;\n \n");
  f_hdr.print("extern int using_quick_conf;\n \n");
  // In simulation the function is exported from the service file; otherwise only a header
  // declaration is added.
  if (simulate_mode) {
    f_serv.print("__declspec( dllexport ) void special_case_tune(ADDRESS tune_addr, int serv_num);\n");
    f_serv.print("void special_case_tune(ADDRESS tune_addr, int serv_num)\n");
  } else {
    f_hdr.print("extern void special_case_tune(ADDRESS tune_addr, int serv_num);\n");
    f_serv.print("void special_case_tune(ADDRESS tune_addr, int serv_num)\n");
  }
  f_serv.print("{\n");
  f_serv.print("Uint16 ioflag=0;\n");
  f_serv.print("int ti1,ti2;\n");
  f_serv.print("VLBOOLEAN tb1,tb2;\n");
  f_serv.print("   PSW ps;\n\n");
  f_serv.print("   disable(&ps);\n");
  reset_tune_lists();
}

// True means the block type is claimed. QSERV_HDR is claimed without being recorded.
bool collect_service_block(const std::string& type, ust_block* b) {
  if (type == "A_TUNE" || type == "I_TUNE" || type == "B_TUNE" || type == "S_TUNE" || type == "T_TUNE") return true;
  if (type == "QUICKSERV") {
    quick_serv_block = b;
    return true;
  }
  if (type == "QUICKCONF") {
    quick_conf_block = b;
    return true;
  }
  return type == "QSERV_HDR";
}

// The block argument is not read. On a non-ZEPH target ll_expected is defined with an initialiser
// and LLMemType is also defined. On a ZEPH target outside simulation, the function returns before
// the init line and the one-element placeholder arrays.
void declare_ll_placeholders(ust_block*) {
  if (!pf_zeph) {
    f_ram.print("int ll_expected=FALSE,LLMemType;\n");
    f_hdr.print("extern int LLMemType;\n");
  } else {
    f_ram.print("int ll_expected;\n");
  }
  f_hdr.print("extern int ll_expected;\n");
  if (pf_zeph && !simulate_mode) return;
  f_init.print("ll_expected = FALSE;\n");
  f_hdr.print("extern VLBOOLEAN        ll_b[1];\n");
  f_ram.print("VLBOOLEAN ll_b[1];\n");
  f_hdr.print("extern REAL           ll_r[1];\n");
  f_ram.print("REAL    ll_r[1];\n");
  f_hdr.print("extern INTEGER        ll_i[1];\n");
  f_ram.print("INTEGER ll_i[1];\n");
  f_hdr.print("extern struct timer_rec ll_t[1];\n");
  f_ram.print("struct timer_rec ll_t[1];\n");
  f_hdr.print("extern struct counter_rec ll_c[1];\n");
  f_ram.print("struct counter_rec ll_c[1];\n");
}

namespace {

// The EGD totals of the start-up code (not on a ZEPH target outside simulation).
void write_egd_totals() {
  // Example: 3 consumers give CreateConsumerMaster(3), an array of 3 and TotalNumEGDConsumers = 4.
  // The kill file checks _EGDConsumerID[3]. In simulation the creation is guarded by firstTimeInit
  // and the array is zero-initialised. With no consumers, only simulation writes a one-element
  // array and a total of 0.
  const int c = egd_consumer_count;
  if (c > 0) {
    if (simulate_mode) f_init.print("   if (firstTimeInit==1)\n");
    f_hdr.print("extern void CreateConsumerMaster(int);\n");
    f_init.print("   CreateConsumerMaster(%d);\n", c);
    f_kill.print("   if (_EGDConsumerID[%d] != 0)\n", c);
    f_kill.print("      VLOS_KillProcess(_EGDConsumerID[%d]);\n", c);
    f_hdr.print("extern struct EGDConsumerMaster EGDConsumerMasterPtr[];\n");
    if (simulate_mode)
      f_ram.print("struct EGDConsumerMaster EGDConsumerMasterPtr[%d]={0};\n", c);
    else
      f_ram.print("struct EGDConsumerMaster EGDConsumerMasterPtr[%d];\n", c);
    f_hdr.print("extern int TotalNumEGDConsumers;\n");
    f_ram.print("int TotalNumEGDConsumers;\n");
    f_init.print("   TotalNumEGDConsumers = %d;\n", c + 1);
  } else if (simulate_mode) {
    f_ram.print("struct EGDConsumerMaster EGDConsumerMasterPtr[1];\n");
    f_hdr.print("extern int TotalNumEGDConsumers;\n");
    f_ram.print("int TotalNumEGDConsumers;\n");
    f_init.print("   TotalNumEGDConsumers = 0;\n");
  }
  if (simulate_mode) f_ram.print("int* m_pEgdConPorts = NULL;\n");
  // Producers follow the same pattern, but the total equals the count. Simulation also gets a
  // zeroed port-pointer array, with at least one element.
  const int p = egd_producer_count;
  if (p > 0) {
    f_hdr.print("extern int TotalNumEGDProducers;\n");
    f_ram.print("int TotalNumEGDProducers;\n");
    f_init.print("   TotalNumEGDProducers = %d;\n", p);
    if (simulate_mode) f_ram.print("int* m_pEgdProdPorts[%d] = {0};\n", p);
  } else if (simulate_mode) {
    f_hdr.print("extern int TotalNumEGDProducers;\n");
    f_ram.print("int TotalNumEGDProducers;\n");
    f_init.print("   TotalNumEGDProducers = 0;\n");
    f_ram.print("int* m_pEgdProdPorts[1] = {0};\n");
  }
}

}  // namespace

namespace {

void close_special_case_tune() {
  f_serv.print("   restore(ps);\n");
  f_serv.print("}\n \n");
}

// Ends init_blks in the start-up file and closes an open block in f_rtx. Code written to f_init
// after this falls outside that routine.
void close_init_blks() {
  f_init.print("} /* close init_blks routine */ \n \n");
  f_rtx.print("   }\n");
}

// The rows written between this call and close_hmi_array_table fall inside ArrayValuesHMI0.
void open_hmi_array_table() {
  f_ram.print("const struct ArrayHMI ArrayValuesHMI%d[] =\n", 0);
  f_ram.print("   {\n");
}

// PASSWORD rows end with a {-1,-1} terminator row.
void write_security_table() {
  f_init.print("struct SecurityInfo locSecurity[] = \n");
  f_init.print("   {\n");
  for_each_block_of_type(block_tree, "PASSWORD", gen_password_row, nullptr);
  f_init.print("   {-1,-1},\n");
  f_init.print("   };\n");
}

void open_hmi_data_table() {
  f_init.print("const struct HmiData HmiDataVals[] = \n");
  f_init.print("   {\n");
  f_init.print("   //RdSec, WrSec, mr_x[]\n");
}

// HMI_PT blocks are walked before HMI_ENUM blocks.
void walk_hmi_points() {
  for_each_block_of_type(block_tree, "HMI_PT", add_hmi_val_point, nullptr);
  for_each_block_of_type(block_tree, "HMI_ENUM", add_hmi_point, nullptr);
}

void close_hmi_array_table() {
  f_ram.print("   {-1,-1,(REAL *)NULL, 0},\n");
  f_ram.print("   };\n");
  f_hdr.print("extern const int numHMIblocks;\n");
  // The value is num_hmi_blocks as it stands after the point walk and build_sid.
  f_ram.print("const int numHMIblocks = %d;\n", num_hmi_blocks);
}

// Simulation only. ttytask is created once, behind firstTimeTTY, with a 4096 stack, and the kill
// file stops it. firstTimeInit is cleared here as well.
void write_terminal_task() {
  f_ram.print("VLOS_PROCESSID TTYTaskPid=0;\n");
  f_hdr.print("extern VLOS_PROCESSID TTYTaskPid;\n");
  f_init.print("   if (firstTimeTTY == 1)\n");
  f_init.print("    VLOS_ResumeProcess(TTYTaskPid=VLOS_CreateProcess((VLOS_PROCESS)ttytask,4096,prio_COMMUNICATIONS,");
  f_init.print("\"ttytask\",0));\n");
  f_hdr.print("extern VLOS_PROCESS ttytask(void *pParam);\n");
  f_init.print("   firstTimeTTY =0;\n");
  f_kill.print("   if (TTYTaskPid != 0)\n");
  f_kill.print("      VLOS_KillProcess(TTYTaskPid);\n");
  f_init.print("   firstTimeInit =0;\n");
}

// A ZEPH target outside simulation.
void zeph_end_pass() {
  close_special_case_tune();
  gen_service_link_init();
  gen_modbus_setup(block_tree);
  gen_modmstr_setup(block_tree);
  declare_ll_placeholders(block_tree);
  gen_freerun_processes();
  // The XCP declarations need both pf_xcp and a session. The event table below checks only the
  // session count.
  if (pf_xcp && xcp_session_total > 0) gen_scan_xcp_decl();
  if (pf_uds) gen_scan_uds_decl();
  f_init.print("   num_qel_files = %d;\n", num_qel_files);
  close_init_blks();
  open_hmi_array_table();
  walk_hmi_points();
  write_security_table();
  open_hmi_data_table();
  build_sid();
  close_hmi_array_table();
  write_dab_handles(static_cast<int>(lock_io_dab_handle), static_cast<int>(save_val_dab_handle));
  if (xcp_session_total > 0) {
    for_each_block_of_type(block_tree, "EVENT_MGR", gen_event_mgr_xcp_info, nullptr);
    f_ram.print("XCP_EventMan_St QelEventHmiTable[]=\n");
    f_ram.print("{\n");
    for_each_block_of_type(block_tree, "EVENT_MGR", gen_event_mgr_hmi_row, nullptr);
    f_ram.print("};\n");
  }
}

// Every other target, and simulation builds.
void generic_end_pass() {
  // Here the security table is written before the array table opens. The HMI data table opens
  // before the point walk.
  close_special_case_tune();
  f_hdr.print("extern const int TunePortZeroPtr;\n");
  f_ram.print("const int TunePortZeroPtr = 0;\n");
  f_init.print("   _FIRST_SERV_HDR_INDEX = -1;\n");
  f_init.print("   _FIRST_CONF_HDR_INDEX = -1;\n");
  f_init.print("   _load_conf_values();\n");
  gen_modbus_setup(block_tree);
  gen_modmstr_setup(block_tree);
  declare_ll_placeholders(block_tree);
  gen_freerun_processes();
  f_hdr.print("extern int _UseKeyPad;\n");
  f_ram.print("int _UseKeyPad;\n");
  f_serv.print("const int keypad[1];\n");
  f_init.print("_UseKeyPad = FALSE;\n");
  f_ram.print("int num_of_act_corrs;\n");
  f_hdr.print("extern int num_of_act_corrs;\n");
  f_init.print("num_of_act_corrs = %d;\n", 0);
  f_hdr.print("#define const_num_of_act_corrs  %d\n", 0);
  write_egd_totals();
  f_init.print("   num_qel_files = %d;\n", num_qel_files);
  gen_service_link_init();
  if (simulate_mode) write_terminal_task();
  close_init_blks();
  write_security_table();
  open_hmi_array_table();
  if (simulate_mode) {
    // A missing temporary file for HmiDataValsRG ends the run with exit code 2.
    if (!open_tmpfile(f_hmi_data_vals_rg)) {
      con("Out of files in blk_serv\n");
      coder_exit(2);
    }
    f_hmi_data_vals_rg.print("\nconst int HmiDataValsRG[] = \n");
    f_hmi_data_vals_rg.print("   {\n");
  }
  open_hmi_data_table();
  walk_hmi_points();
  build_sid();
  close_hmi_array_table();
  write_dab_handles(static_cast<int>(lock_io_dab_handle), static_cast<int>(save_val_dab_handle));
}

}  // namespace

// ft_mode is not read: the Modbus master set-up takes no fault-tolerant form.
void blk_serv(int) {
  for_each_block_of_type(block_tree, "SECURE", gen_secure, nullptr);
  for_each_block_of_type(block_tree, "EVENT_STAT", gen_event_stat, nullptr);
  if (pf_zeph && !simulate_mode)
    zeph_end_pass();
  else
    generic_end_pass();
}

// Must run before a further export in the same process; otherwise the quick blocks and lists of
// the previous run would leak into it.
void reset_service_state() {
  quick_serv_flag = quick_conf_flag = 0;
  quick_serv_block = quick_conf_block = nullptr;
  reset_service_handles();
  reset_hmi_points();
  reset_sid_hub();
  reset_dbug_tables();
  reset_tune_lists();
  reset_samp_tune_list();
  reset_service_process();
  reset_service_link();
  reset_event_items();
  reset_curve_arrays();
}
