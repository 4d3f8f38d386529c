// The core passes that the driver runs between reading and closing.
#pragma once
#include "core/model.h"

// Rate groups and execution order.
void build_rglists();
void setup_exec_order();
// System information.
void process_sys_info(ust_block* sys_info, const char* rms_date);
// Storage allocation and declarations.
void init_vlspl_blk_mem();
void clear_move_matrix();
void do_rgexec_output_dcl();
void block_memallocation();
// Code generation.
void block_codegen(int ft);
// Listings and reports.
void dump_blocks();
void memory_report();
// Linker inputs cf and ld.
void write_linker_inputs();
// Driver glue pieces, at their points of the pass.
bool open_glue_group1();
bool open_glue_group2();
void write_direct_declarations();
void glue_after_ioaddressing();
void glue_before_codegen();
void glue_after_codegen();
void glue_after_application_system();
void remove_glue_pieces();
