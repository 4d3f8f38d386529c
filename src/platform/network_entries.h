// Platform blocks that the network dispatcher hands over: the shared-memory
// regions and the UDS handler's security level.
#pragma once
#include "core/model.h"

void sh_mem_prod_block(ust_block* b);
void sh_mem_cons_block(ust_block* b);
void gen_uds_can_security_level(ust_block* b);
void reset_network_entries();
