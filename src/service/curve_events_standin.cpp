/*
 * Defines the HMI array row count and a curve-point hook that does nothing.
 */
#include "service/curve_events_standin.h"

int num_hmi_blocks = 0;

void add_curve_point_items(ust_block*, ust_block*, int, const std::string&, int, int) {}
