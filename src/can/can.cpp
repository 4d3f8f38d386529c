#include "can/can.h"

int can_init_written = 0;

// No network type is coded yet.
bool network_block_codegen(const std::string&, ust_block*) { return false; }
void gen_init_can_protocols_call() {}
