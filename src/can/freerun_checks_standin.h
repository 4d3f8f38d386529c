// Until the network checks are built: the networks' pieces of the
// free-running thread. They write nothing.
#pragma once
#include <string>

#include "core/model.h"

void gen_copen_ntw_check(const std::string& type, ust_block* b, void* arg);
void gen_j1939_ntw_check(const std::string& type, ust_block* b, void* arg);
void gen_custom_ntw_check(const std::string& type, ust_block* b, void* arg);
