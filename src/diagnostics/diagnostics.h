// Diagnostics and calibration.
#pragma once
#include <string>

#include "core/model.h"
#include "core/outfile.h"

void gen_event_mgr_init_call(const std::string& type, ust_block* b, void* arg);
void gen_event_mgr(ust_block* b);
void gen_event_stat(ust_block* b);
void gen_mil(ust_block* b);
extern int xcp_event_count;
