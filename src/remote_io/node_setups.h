// The network set-ups of the five remote I/O node models.
#pragma once
#include "core/model.h"

// (node fields, SDO channel, NMT channel, port letter, node, receive-row
// counter, transmit-row counter, the network's own node-id text, two
// arguments not read, network kind 1 CANopen / 2 real-time, network period
// in ms). Advances the row counters by the rows the node takes.
void gen_remote_node_net_setup_rtd(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void gen_remote_node_net_setup_tc(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void gen_remote_node_net_setup_aio(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void gen_remote_node_net_setup_bi(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
void gen_remote_node_net_setup_bo(ust_block*, int, int, char, ust_block*, int*, int*, const char*, int, int, int, int);
// Counts an output node on a real-time network at the rate of its outputs
// (5 to 160 ms; any other period is ignored).
void count_output_node_rate(int period_ms);
