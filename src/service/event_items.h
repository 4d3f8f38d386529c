// The event statuses of the service interface: an HMI point on an event
// manager's HMI_VAL output, and the DM25 freeze frames of its DM_MANGR blocks.
#pragma once
#include <string>

#include "core/model.h"

void add_event_mgr_items(ust_block* mgr, const std::string& group, int read_level, int write_level,
                         const std::string& category);
void add_dm25_items(ust_block* mgr, const std::string& group, int read_level, int write_level,
                    const std::string& category);
// The DM_MANGR walk of add_dm25_items.
void add_dm25_status(const std::string& type, ust_block* b, void* arg);
// Forgets the counters (a fresh run).
void reset_event_items();
