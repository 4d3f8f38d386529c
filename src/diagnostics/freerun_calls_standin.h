// Until the diagnostics are built: the XCP generator that the main card
// starts, and the J1939 diagnostic messages' pieces of the free-running
// thread. They write nothing.
#pragma once
#include <string>

#include "core/model.h"

void gen_xcp(ust_block* root);
void gen_dm25_process_call(const std::string& type, ust_block* b, void* arg);
void gen_dm30_process_call(const std::string& type, ust_block* b, void* arg);
void gen_dma_process_call(const std::string& type, ust_block* b, void* arg);
