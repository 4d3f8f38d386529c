#include "can/can.h"

int can_init_written = 0;
int canopen_port_rg[num_can_ports] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
bool custom_can_used[num_can_ports] = {};
bool custom_can_rg[num_can_ports][16] = {};
bool j1939_port_used[4] = {};

// No network type is coded yet.
bool network_block_codegen(const std::string&, ust_block*) { return false; }
void gen_init_can_protocols_call() {}
