#include "diagnostics/freerun_calls_standin.h"

void gen_xcp(ust_block*) {}
void gen_dm25_process_call(const std::string&, ust_block*, void*) {}
void gen_dm30_process_call(const std::string&, ust_block*, void*) {}
void gen_dma_process_call(const std::string&, ust_block*, void*) {}
