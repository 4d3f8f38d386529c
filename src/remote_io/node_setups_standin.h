// Stand-in: what a run does for each node model's network set-up until the
// node's own code is generated (the set-ups name the node's records, which
// the node generators declare).
#pragma once
#include "core/model.h"

using node_net_setup = void (*)(ust_block* node_fields, int sdo_channel, int nmt_channel, char port_letter,
                                ust_block* node, int* rx_rows, int* tx_rows, const char* network_node_id, int image,
                                int port_index, int network_kind, int period_ms);
void node_net_setup_standin_aio(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void node_net_setup_standin_bi(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void node_net_setup_standin_bo(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void node_net_setup_standin_tc(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
