/*
 * Gives each of the five node models an empty piece of the free-running process: every callback
 * ignores its type, block and argument and writes nothing.
 */
#include "remote_io/node_freerun_standin.h"

void gen_remote_node_freerun_rtd(const std::string&, ust_block*, void*) {}
void gen_remote_node_freerun_tc(const std::string&, ust_block*, void*) {}
void gen_remote_node_freerun_aio(const std::string&, ust_block*, void*) {}
void gen_remote_node_freerun_bi(const std::string&, ust_block*, void*) {}
void gen_remote_node_freerun_bo(const std::string&, ust_block*, void*) {}
