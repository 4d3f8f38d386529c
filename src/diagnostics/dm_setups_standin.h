// Stand-in: the memory-access set-up the J1939 network set-up calls, until
// J1939 memory access is built.
#pragma once
#include "core/model.h"

void setup_j1939_dma(ust_block* dma, int* tx_rows, int* rx_rows, int source_address, ust_block* network, int flag);
