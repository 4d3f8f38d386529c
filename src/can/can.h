// CAN and J1939 networks.
#pragma once
#include <string>

#include "core/model.h"

bool network_block_codegen(const std::string& type, ust_block* b);
void gen_init_can_protocols_call();
extern int can_init_written;

// Per CAN port, what the network generators note for the task processes.
constexpr int num_can_ports = 26;
// Rate-group index of the port's CANopen network; -1 when it has none.
extern int canopen_port_rg[num_can_ports];
// The port carries a custom CAN network, and the groups it runs in.
extern bool custom_can_used[num_can_ports];
extern bool custom_can_rg[num_can_ports][16];
// J1939 networks on the first four ports.
extern bool j1939_port_used[4];
