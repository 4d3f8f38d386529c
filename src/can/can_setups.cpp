// The network set-ups called for each registered network. Their bodies come
// with the network blocks; until then a reset function holds only its head
// and close.
#include "can/can.h"

void setup_copen_network(ust_block*, int, int) {}
void setup_rt_can_network(ust_block*, int, int) {}
void setup_j1939_network(ust_block*, int) {}
void setup_custom_network(ust_block*, int, int) {}
