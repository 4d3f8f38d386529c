// The real-time network set-up. Its body comes with the real-time network;
// until then its reset function holds only its head and close.
#include "can/can.h"

void setup_rt_can_network(ust_block*, int, int) {}
