#include "blocks/blocks.h"
#include "blocks/curves.h"
#include "blocks/egd.h"
#include "blocks/generators.h"
#include "blocks/latch_ae.h"
#include "blocks/naming.h"
#include "blocks/timing.h"
#include "blocks/unit_delays.h"
#include "control/control.h"
#include "diagnostics/diagnostics.h"
#include "simulation/simulation.h"

namespace {

void claim_only(ust_block*) {}

// Types the dispatcher claims with nothing to write: no code here, or a
// generator that writes nothing.
const char* const no_code_types[] = {
    "A_FIRST", "B_FIRST", "INTERFACE", "MASTER", "AO_2_RM", "ACT_RM", "CATEGORY", "ACT_CORR", "DXDT_TRIP",
    "AO_RM_DVR", "TMR_RELAY", "COMMENT", "GAS_FLO_EQ", "RATIO_LIM2", "S_ADD", "PID_3PT", "NX19_FPV",
    "SYNCHRO2", "HMI_BITFIELD",
};

const fb_table& table() {
  static const fb_table t = [] {
    fb_table t;
    for (const char* n : no_code_types) t[n] = claim_only;
    // Hand-overs to the user-code, diagnostics and simulation families.
    t["C_FUNCTION"] = gen_c_function;
    t["MATLAB"] = gen_matlab;
    t["EVENT_MGR"] = gen_event_mgr;
    t["EVENT_STAT"] = gen_event_stat;
    t["MIL"] = gen_mil;
    t["ASIM_IN"] = gen_asim_in;
    t["ASIM_OUT"] = gen_asim_out;
    t["BSIM_IN"] = gen_bsim_in;
    t["BSIM_OUT"] = gen_bsim_out;
    add_naming_blocks(t);
    add_mux_blocks(t);
    add_bitpack_blocks(t);
    add_timer_value_blocks(t);
    add_timing_blocks(t);
    add_unit_delay_blocks(t);
    add_boolean_control_blocks(t);
    add_sample_tune_blocks(t);
    add_analog_blocks(t);
    add_rate_blocks(t);
    add_ratio_lim_blocks(t);
    add_tc_mon_blocks(t);
    add_pid2_blocks(t);
    add_synchro_blocks(t);
    add_redundancy_blocks(t);
    add_curve_blocks(t);
    add_latch_ae_blocks(t);
    add_egd_blocks(t);
    return t;
  }();
  return t;
}

}  // namespace

// The first dispatcher of the chain: an exact, case-sensitive match of the
// type name claims the block, whatever its generator writes.
bool function_block_codegen(const std::string& type, ust_block* b, int) {
  const auto& t = table();
  auto it = t.find(type);
  if (it == t.end()) return false;
  it->second(b);
  return true;
}

bool function_block_claims(const std::string& type) { return table().count(type) != 0; }

void reset_blocks_state() {
  reset_curve_state();
  reset_egd_counts();
  reset_latch_ae_numbers();
  reset_i_to_nan_prompt();
  reset_unit_delay_counters();
  reset_latch1_task_count();
}
