// Stand-in: the shared-memory pieces of a CAN port, until the shared-memory
// regions write them. They write nothing.
#pragma once
#include "core/model.h"

void gen_sh_mem_can_tx(ust_block* producer, ust_block* port);
void gen_sh_mem_can_rx(ust_block* consumer, int port_index);
