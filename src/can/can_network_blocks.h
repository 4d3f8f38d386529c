// The network blocks, the network checks of the free-running process and
// the CAN port status block.
#pragma once
#include <string>

#include "core/model.h"

void gen_copen_ntw(ust_block* b);
void gen_j1939_ntw(ust_block* b);
void gen_custom_ntw(ust_block* b);
void COpenNtwDcl(const std::string& type, ust_block* b, void* arg);
void J1939NtwDcl(const std::string& type, ust_block* b, void* arg);
void CustomNtwDcl(const std::string& type, ust_block* b, void* arg);
void gen_can_p_stat(ust_block* b);
void gen_can_p_stat_port(const std::string& type, ust_block* port, void* stat);
// Simulated status registers handed out so far (register n at 0xE0000000 + 16 n).
extern int sim_status_reg_count;
