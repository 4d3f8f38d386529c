// The curve and event-status items of the HMI points, the event shelves and
// the latched-alarm access routines. Until they are built these entries
// record nothing and write nothing.
#pragma once
#include <string>

#include "core/model.h"

// Rows of the HMI array table ArrayValuesHMI0.
extern int num_hmi_blocks;

// A point shown through the HMI_VAL output of a curve block.
void add_curve_point_items(ust_block* curve, ust_block* hmi, int order, const std::string& item, int read_level,
                           int write_level);
