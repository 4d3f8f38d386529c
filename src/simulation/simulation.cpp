#include "simulation/simulation.h"
#include "simulation/modbus_tables_standin.h"

// The simulation build is not built yet: no files, and no library.
void init_sim_files() { declare_modbus_tables_standin(); }
void finish_sim_files() {}
int build_sim_dll(const std::string&) { return 1; }
void write_tmp_init_prologue(out_file&) {}
void assign_sim_block_addresses(ust_block*) {}
void gen_app_name_exports() {}
void gen_asim_in(ust_block*) {}
void gen_asim_out(ust_block*) {}
void gen_bsim_in(ust_block*) {}
void gen_bsim_out(ust_block*) {}
