#include "diagnostics/diagnostics.h"

int xcp_event_count = 0;

// The diagnostics family is not built yet: these write nothing.
void gen_event_mgr_init_call(const std::string&, ust_block*, void*) {}
void gen_event_mgr(ust_block*) {}
void gen_event_stat(ust_block*) {}
void gen_mil(ust_block*) {}
