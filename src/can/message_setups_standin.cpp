// Stand-in: the message set-ups, until the CAN and J1939 message blocks are
// built. Their network set-ups have given them their rows; they write
// nothing.
#include "can/can_members.h"

void setup_can_write(ust_block*, int, int, int) {}
void setup_can_read(ust_block*, int, int, int) {}
void setup_can_msg(ust_block*, int, int) {}
void setup_j1939_bam(ust_block*, int, int, int) {}
void setup_j1939_curv(ust_block*, int, int, int) {}
void setup_j1939_rdmp(ust_block*, int, int, int) {}
void setup_j1939_msg(ust_block*, int, int, int) {}
void gen_j1939_gas_valve_pgn_rows(ust_block*) {}
