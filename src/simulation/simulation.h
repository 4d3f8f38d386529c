// The simulation build: with SIMULATE the generated program becomes a
// library that the simulator loads and steps.
#pragma once
#include <string>

#include "core/model.h"
#include "core/outfile.h"

void init_sim_files();
void finish_sim_files();
// Builds the simulation library: 0 built, 1 no compiler or too many block
// files, 2 the build failed.
int build_sim_dll(const std::string& base);
void write_tmp_init_prologue(out_file& f);
void assign_sim_block_addresses(ust_block* tree);
void gen_app_name_exports();
void gen_asim_in(ust_block* b);
void gen_asim_out(ust_block* b);
void gen_bsim_in(ust_block* b);
void gen_bsim_out(ust_block* b);
// Forgets the simulation state of a run.
void reset_simulation_state();
