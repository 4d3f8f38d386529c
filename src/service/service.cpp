#include "service/service.h"

#include "blocks/sample_tune.h"
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/reader.h"

int quick_serv_flag = 0;
int quick_conf_flag = 0;

void note_quickserv(const std::string&, ust_block*, void*) { quick_serv_flag = 1; }
void note_quickconf(const std::string&, ust_block*, void*) { quick_conf_flag = 1; }

// The service export is not built yet. Until it is, the two routines that
// bracket code generation only open and close the functions other families
// write into (the tune function, init_blks, RTinit_blks), so that the
// generated program stays whole.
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

void blk_serv(int) {
  for_each_block_of_type(block_tree, "SECURE", gen_secure, nullptr);
  f_serv.print("   restore(ps);\n");
  f_serv.print("}\n \n");
  gen_freerun_processes();
  f_init.print("   num_qel_files = %d;\n", num_qel_files);
  f_init.print("} /* close init_blks routine */ \n \n");
  f_rtx.print("   }\n");
}

void init_service() {}
void write_service_tables() {}
