// Stand-in: the UDS pieces the CAN port tables and the CAN start-up
// call, until diagnostics and calibration write them. They write nothing.
#pragma once
#include <string>

#include "core/model.h"

void gen_uds_fifo_init(const std::string& type, ust_block* port, void* arg);
void gen_uds_fifo_decls(ust_block* port);
void gen_uds_can(ust_block* uds, ust_block* port);
