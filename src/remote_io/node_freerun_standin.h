// Until the remote I/O nodes are built: their pieces of the free-running
// thread. They write nothing.
#pragma once
#include <string>

#include "core/model.h"

void gen_remote_node_freerun_rtd(const std::string& type, ust_block* b, void* arg);
void gen_remote_node_freerun_tc(const std::string& type, ust_block* b, void* arg);
void gen_remote_node_freerun_aio(const std::string& type, ust_block* b, void* arg);
void gen_remote_node_freerun_bi(const std::string& type, ust_block* b, void* arg);
void gen_remote_node_freerun_bo(const std::string& type, ust_block* b, void* arg);
