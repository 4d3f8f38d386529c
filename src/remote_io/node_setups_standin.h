// Stand-in: the remote I/O nodes' network set-ups, until the node
// generators are built.
#pragma once
#include "core/model.h"

using node_net_setup = void (*)(ust_block* node_fields, int sdo_channel, int nmt_channel, char port_letter,
                                ust_block* node, int* rx_rows, int* tx_rows, const char* network_node_id, int image,
                                int port_index, int network_kind, int period_ms);
void gen_remote_node_net_setup_rtd(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void gen_remote_node_net_setup_aio(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void gen_remote_node_net_setup_bi(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void gen_remote_node_net_setup_bo(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void gen_remote_node_net_setup_tc(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
