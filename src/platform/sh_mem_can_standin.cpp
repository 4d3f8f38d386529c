// Stand-in: no shared-memory region code on a CAN port yet.
#include "platform/sh_mem_can_standin.h"

void gen_sh_mem_can_tx(ust_block*, ust_block*) {}
void gen_sh_mem_can_rx(ust_block*, int) {}
