// Stand-in: nothing is written for UDS on a CAN port yet.
#include "diagnostics/can_hooks_standin.h"

void gen_uds_fifo_init(const std::string&, ust_block*, void*) {}
void gen_uds_fifo_decls(ust_block*) {}
void gen_uds_can(ust_block*, ust_block*) {}
