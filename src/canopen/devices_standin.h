// Stand-in: the ignition controller's network set-up the CANopen network
// set-up calls, until the ignition controller is built.
#pragma once
#include "core/model.h"

// The ignition controller's network set-up: advances the rows it takes.
void gen_co_ignition_net_setup(ust_block* fields, int sdo_channel, char port_letter, ust_block* device, int* rx_rows,
                               int* tx_rows, ust_block* network, int image, int port_index);
