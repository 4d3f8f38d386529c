// Remote I/O nodes.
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
