// The end-of-pass mapping of the application's I/O to simulated registers.
#pragma once

#include <string>

#include "core/model.h"

// Maps the simulation I/O blocks to registers and signal-table rows.
void sim_map_io();
// The exported getters and the free-time function of the library.
void gen_sim_exports();

// Numbering of the simulation I/O blocks (block code, then their registers).
void sim_map_blocks(ust_block* b);
void gen_asim_in_registers(ust_block* b);
void gen_asim_out_registers(ust_block* b);
void gen_bsim_in_registers(ust_block* b);
void gen_bsim_out_registers(ust_block* b);
void reset_sim_blocks();

// The field-bus masters of the timed rate groups, from _R1 to _R160, with
// the I/O blocks they list.
void sim_map_fbus_blocks();
bool sim_map_fbus_block(const std::string& type, ust_block* b);
void sim_map_fbus_master(ust_block* m);
void sim_map_fbus_bi(ust_block* b);
void sim_map_fbus_bo(ust_block* b);
void sim_map_fbus_ai(ust_block* b);
void sim_map_fbus_ao(ust_block* b);
void sim_map_fbus_aio(ust_block* b);
void reset_fbus_sim();
