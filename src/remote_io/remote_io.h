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
// Forgets the rate rules' view of the CANopen networks.
void reset_remote_io_state();
