// Stand-in: the J1939 message set-ups, until the J1939 message blocks are
// built. Their network set-ups have given them their rows; they write
// nothing.
#include "can/can_members.h"

void setup_j1939_curv(ust_block*, int, int, int) {}
void gen_j1939_gas_valve_pgn_rows(ust_block*) {}
