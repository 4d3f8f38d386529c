// Stand-in: the DM message and memory-access set-ups the J1939 network
// set-up calls, until diagnostics are built.
#pragma once
#include "core/model.h"

void setup_dm_messages(ust_block* mangr, int* tx_rows, int* rx_rows, int source_address, ust_block* network);
void setup_j1939_dma(ust_block* dma, int* tx_rows, int* rx_rows, int source_address, ust_block* network, int flag);
