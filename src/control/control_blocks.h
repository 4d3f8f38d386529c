// Generators of the dynamics and control blocks, and the helpers they share.
#pragma once
#include <string>

#include "core/model.h"

// First-order filters.
void gen_lag(ust_block* b);
void gen_lag_2(ust_block* b);
void gen_lead(ust_block* b);
void gen_lead_2(ust_block* b);
void gen_lead_lag(ust_block* b);
void gen_leadlag_2(ust_block* b);
// Second-order (biquad) filter.
void gen_dig_filter(ust_block* b);
// Controllers: runtime-record PIDs, inline engine PIDs, the sampled PID.
void gen_pid(ust_block* b);
void gen_pid_db(ust_block* b);
void gen_pid_enga(ust_block* b);
void gen_pid_engalg(ust_block* b);
void gen_pid_sample(ust_block* b);
// Curves: the cubic spline and the biased multi-slope curve set.
void gen_spline_3(ust_block* b);
void gen_curve_2d_s(ust_block* b);
// The non-volatile logger and the real-time clock.
void gen_nv_log(ust_block* b);
void gen_rtc(ust_block* b);
// Block types no target of this coder supports.
[[noreturn]] void gen_ethnetstat(ust_block* b);
// The empty shutdown routine of the Ethernet status monitor; once per run.
void gen_kill_ethernet_monitor();
// Walk callback for the "SECURE" type: refuses the first block it meets.
void gen_secure(const std::string& type, ust_block* b, void* arg);

// A tunable field: the service interface may change it while the controller runs.
inline bool is_tunable(const ust_fld& f) { return (f.flags & 2) != 0; }
// A field read from storage rather than a constant: linked to an output, or a
// tunable with storage of its own.
inline bool has_storage(const ust_fld& f) { return f.src != nullptr || is_tunable(f); }
