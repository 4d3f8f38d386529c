#include "serial/serial.h"

int new_fn_request = 0;
int data_log_declared = 0;

// The serial family is not built yet: no port, no block is coded.
void init_port_structure() {}
void build_devtab_array() {}
bool sio_block_codegen(const std::string&, ust_block*, int) { return false; }
void do_modbus_array_dcl(int) {}
void gen_mod_tab(ust_block*) {}
void sio_block_memallocation() {}
