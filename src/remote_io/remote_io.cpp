#include "remote_io/remote_io.h"

// The node models are not built yet: rates stay as read, no channel is coded.
void set_remote_node_rate_rtd(const std::string&, ust_block*, void*) {}
void set_remote_node_rate_tc(const std::string&, ust_block*, void*) {}
void set_remote_node_rate_bi(const std::string&, ust_block*, void*) {}
void set_remote_node_rate_bo(const std::string&, ust_block*, void*) {}
void set_remote_node_rate_aio(const std::string&, ust_block*, void*) {}
void set_rtcan_ntw_rate(const std::string&, ust_block*, void*) {}
bool remote_channel_block_codegen(const std::string&, ust_block*) { return false; }
