#include "service/curve_events_standin.h"

int num_hmi_blocks = 0;

void add_curve_point_items(ust_block*, ust_block*, int, const std::string&, int, int) {}
void add_event_mgr_items(ust_block*, const std::string&, int, int, const std::string&) {}
void add_dm25_items(ust_block*, const std::string&, int, int, const std::string&) {}
