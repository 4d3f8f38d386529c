// Serial ports, Modbus and data logging.
#pragma once
#include <string>

#include "core/model.h"

void init_port_structure();
void build_devtab_array();
bool sio_block_codegen(const std::string& type, ust_block* b, int ft);
void do_modbus_array_dcl(int ft);
void gen_mod_tab(ust_block* tree);
void sio_block_memallocation();
// Set by the Modbus generators so that the next block starts a new task function.
extern int new_fn_request;
// Set when a data-log block declares using_data_log itself.
extern int data_log_declared;
