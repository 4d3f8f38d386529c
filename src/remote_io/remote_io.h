// Remote I/O nodes: the rate rules of nodes and real-time networks and the
// channel dispatcher.
#pragma once
#include <string>

#include "core/model.h"

void set_remote_node_rate_rtd(const std::string& type, ust_block* b, void* arg);
void set_remote_node_rate_tc(const std::string& type, ust_block* b, void* arg);
void set_remote_node_rate_bi(const std::string& type, ust_block* b, void* arg);
void set_remote_node_rate_bo(const std::string& type, ust_block* b, void* arg);
void set_remote_node_rate_aio(const std::string& type, ust_block* b, void* arg);
void set_rtcan_ntw_rate(const std::string& type, ust_block* b, void* arg);
bool remote_channel_block_codegen(const std::string& type, ust_block* b);

// A node's flag: 1 when a CANopen network lists it (set by the rate rules).
inline int& on_copen(ust_block* node) { return node->kw[KW_TUNE_MARK]; }
// A node's packed network word of its second real-time network.
inline int& second_net_table_index(ust_block* node) { return node->kw[KW_TUNE_INDEX]; }
// A node's networks (1, or 2 for a node on two redundant networks) and a
// channel's copy of its node's count; 0 is read as 1.
inline int& net_count(ust_block* b) { return b->kw[KW_NET_COUNT]; }
// A channel's pin position on its node, 1-based.
inline int& chan_num(ust_block* channel) { return channel->kw[KW_LATCH_AE_NUM]; }
// A channel's last simulated register.
inline int& channel_sim_addr(ust_block* channel) { return channel->kw[KW_TUNE_INDEX]; }

// The channel generators.
void gen_remote_channel_rtd(ust_block* b);
void gen_remote_channel_tc(ust_block* b);
void gen_remote_channel_ai(ust_block* b);
void gen_remote_channel_ao(ust_block* b);
void gen_remote_channel_bi(ust_block* b);
void gen_remote_channel_bo(ust_block* b);

// Forgets the rate rules' view of the CANopen networks.
void reset_remote_io_state();
