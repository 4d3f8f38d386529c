// Stand-in: the gas valve's J1939 rows, until the gas-valve block is built.
// The network set-up has given it its rows; it writes nothing.
#include "can/can_members.h"

void gen_j1939_gas_valve_pgn_rows(ust_block*) {}
