// The core passes that the run calls between reading and closing.
#pragma once
#include "core/model.h"

// Rate groups and execution order.
void build_rglists();
void setup_exec_order();
// System information; in a SIMULATE run open_sim_files is called where the
// simulation files belong among the declarations.
void process_sys_info(ust_block* sys_info, const char* rms_date, void (*open_sim_files)() = nullptr);
// Storage allocation and declarations; serial_declarations writes the
// declarations of the serial blocks between the move arrays and the mw_
// arrays.
void init_vlspl_blk_mem();
void clear_move_matrix();
void do_rgexec_output_dcl();
void block_memallocation(void (*serial_declarations)() = nullptr);
// Listings and reports.
void dump_blocks();
void memory_report();
// Linker inputs cf and ld; with_ser1 adds the object of tmp_ser1.c.
void write_linker_inputs(bool with_ser1);
