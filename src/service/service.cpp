#include "service/service.h"

#include "blocks/egd.h"
#include "blocks/sample_tune.h"
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/glue.h"
#include "core/platform.h"
#include "core/reader.h"
#include "platform/freerun.h"
#include "serial/modbus.h"
#include "service/curve_events_standin.h"
#include "service/eth_ports_standin.h"
#include "service/event_rows_standin.h"
#include "service/handles.h"
#include "service/hmi_points.h"
#include "service/sid_hub.h"

int quick_serv_flag = 0;
int quick_conf_flag = 0;
ust_block* quick_serv_block = nullptr;
ust_block* quick_conf_block = nullptr;

void note_quickserv(const std::string&, ust_block*, void*) { quick_serv_flag = 1; }
void note_quickconf(const std::string&, ust_block*, void*) { quick_conf_flag = 1; }

// The service tables are not built yet. Until they are, the routines that
// bracket code generation open and close the functions other families write
// into (the tune function, init_blks, RTinit_blks) and write the security
// and HMI tables around the service interface hub.
void gen_service_port_support(ust_block*) {}
void check_service_ports(ust_block*) {}

void declare_service_globals() {
  f_ram.print("short _FIRST_DBUG_HDR_INDEX;\n");
  f_ram.print("short _FIRST_SERV_HDR_INDEX;\n");
  f_ram.print("short _FIRST_CONF_HDR_INDEX;\n \n");
  f_ram.print("int using_quick_serv;\n \n");
  f_ram.print("int using_quick_conf;\n \n");
  f_hdr.print("extern int using_quick_serv;\n \n");
  f_hdr.print("extern int using_quick_conf;\n \n");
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
}

bool collect_service_block(const std::string&, ust_block*) { return false; }

namespace {

// The EGD totals of the start-up code (not on a ZEPH target outside simulation).
void write_egd_totals() {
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

void blk_serv(int) {
  for_each_block_of_type(block_tree, "SECURE", gen_secure, nullptr);
  standin_event_stat_walk();
  f_serv.print("   restore(ps);\n");
  f_serv.print("}\n \n");
  gen_modbus_setup(block_tree);
  gen_modmstr_setup(block_tree);
  gen_freerun_processes();
  if (!pf_zeph || simulate_mode) write_egd_totals();
  f_init.print("   num_qel_files = %d;\n", num_qel_files);
  f_init.print("} /* close init_blks routine */ \n \n");
  f_rtx.print("   }\n");

  f_init.print("struct SecurityInfo locSecurity[] = \n");
  f_init.print("   {\n");
  for_each_block_of_type(block_tree, "PASSWORD", gen_password_row, nullptr);
  f_init.print("   {-1,-1},\n");
  f_init.print("   };\n");
  f_ram.print("const struct ArrayHMI ArrayValuesHMI%d[] =\n", 0);
  f_ram.print("   {\n");
  if (simulate_mode) {
    if (!open_tmpfile(f_hmi_data_vals_rg)) {
      con("Out of files in blk_serv\n");
      coder_exit(2);
    }
    f_hmi_data_vals_rg.print("\nconst int HmiDataValsRG[] = \n");
    f_hmi_data_vals_rg.print("   {\n");
  }
  f_init.print("const struct HmiData HmiDataVals[] = \n");
  f_init.print("   {\n");
  f_init.print("   //RdSec, WrSec, mr_x[]\n");
  for_each_block_of_type(block_tree, "HMI_PT", add_hmi_val_point, nullptr);
  for_each_block_of_type(block_tree, "HMI_ENUM", add_hmi_point, nullptr);
  build_sid();
  f_ram.print("   {-1,-1,(REAL *)NULL, 0},\n");
  f_ram.print("   };\n");
  write_dab_handles(static_cast<int>(lock_io_dab_handle), static_cast<int>(save_val_dab_handle));
  f_hdr.print("extern const int numHMIblocks;\n");
  f_ram.print("const int numHMIblocks = %d;\n", num_hmi_blocks);
  standin_event_mgr_service_rows();
}

void init_service() {
  write_momentary_hmi_rows();
  f_init.print("   {-1,   -1,   (void *)-1}\n");
  f_init.print("   };\n");
  if (simulate_mode && f_hmi_data_vals_rg.is_open()) {
    f_hmi_data_vals_rg.print("   };//End of HmiDataValsRG\n");
    append_file(f_init, f_hmi_data_vals_rg);
    close_tmpfile(f_hmi_data_vals_rg);
  }
}

void reset_service_state() {
  quick_serv_flag = quick_conf_flag = 0;
  quick_serv_block = quick_conf_block = nullptr;
  reset_service_handles();
  reset_hmi_points();
  reset_sid_hub();
}
void write_service_tables() { close_init_eth_ports_standin(); }
