// CAN and J1939 networks.
#pragma once
#include <string>

#include "core/model.h"

bool network_block_codegen(const std::string& type, ust_block* b);
void gen_init_can_protocols_call();
extern int can_init_written;
