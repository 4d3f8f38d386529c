// The per-cycle code of the CAN message blocks and the byte blocks; their
// set-ups are in can_members.h.
#pragma once
#include "core/model.h"

void gen_can_write(ust_block* b);
void gen_can_read(ust_block* b);
void gen_can_msg(ust_block* b);
void gen_b_pack8(ust_block* b);
void gen_b_unpack8(ust_block* b);
void gen_j1939_msg(ust_block* b);
void gen_j1939_rdmp(ust_block* b);
void gen_j1939_bam(ust_block* b);
void gen_j1939_curv(ust_block* b);
void gen_j1939_gas_valve(ust_block* b);
void gen_fbus_m(ust_block* b);
