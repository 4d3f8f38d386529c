// The function-block generators, by topic. Each topic adds its types to the
// dispatcher's table.
#pragma once
#include <string>
#include <unordered_map>

#include "core/model.h"

using fb_generator = void (*)(ust_block* b);
using fb_table = std::unordered_map<std::string, fb_generator>;

void add_naming_blocks(fb_table& t);        // names, conversions, switches, compares
void add_mux_blocks(fb_table& t);           // multiplexers, lists, select buses
void add_bitpack_blocks(fb_table& t);       // bit packing, select strings
void add_timer_value_blocks(fb_table& t);   // timer values
void add_timing_blocks(fb_table& t);        // delays, latches, counters
void add_unit_delay_blocks(fb_table& t);    // unit delays, step chains
void add_boolean_control_blocks(fb_table& t);  // forcing, control, monitor, alarms
void add_sample_tune_blocks(fb_table& t);   // service inputs (the SAMP_* types go through control)
void add_analog_blocks(fb_table& t);        // limiters, min/max, deadband ...
void add_rate_blocks(fb_table& t);          // integrators, rate limits, ramps, accumulators
void add_ratio_lim_blocks(fb_table& t);
void add_tc_mon_blocks(fb_table& t);        // thermocouple monitor, artificial load
void add_pid2_blocks(fb_table& t);          // PID_2, PID_OPTI, PID_HYD
void add_synchro_blocks(fb_table& t);       // synchronizer, protective relay
void add_redundancy_blocks(fb_table& t);    // redundancy managers
void add_curve_blocks(fb_table& t);         // data-table curves, CURVES_2/3
void add_latch_ae_blocks(fb_table& t);
void add_egd_blocks(fb_table& t);
