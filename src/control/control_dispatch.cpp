#include "blocks/sample_tune.h"
#include "control/control.h"
#include "control/control_blocks.h"
#include "service/service_link.h"

namespace {

struct control_type {
  const char* name;
  void (*gen)(ust_block*);  // null: not coded by this coder yet, left unclaimed
};

// The types in the order they are compared.
const control_type control_types[] = {
    {"CURVE_2D_S", gen_curve_2d_s},
    {"SPLINE_3", gen_spline_3},
    {"LAG", gen_lag},
    {"LAG_2", gen_lag_2},
    {"LEAD", gen_lead},
    {"LEAD_2", gen_lead_2},
    {"LEAD_LAG", gen_lead_lag},
    {"LEADLAG_2", gen_leadlag_2},
    {"PID", gen_pid},
    {"PID_DB", gen_pid_db},
    {"PID_ENGA", gen_pid_enga},
    {"PID_ENGALG", gen_pid_engalg},
    {"PID_SAMPLE", gen_pid_sample},
    {"RTC", gen_rtc},
    {"NV_LOG", gen_nv_log},
    {"SAMP_TUNE", gen_samp_tune},
    {"SAMP_ITUNE", gen_samp_itune},
    {"SAMP_BTUNE", gen_samp_btune},
    {"SAMP_CTUNE", gen_samp_ctune},
    {"QUILLANE", gen_service_link_block},
    {"DIG_FILTER", gen_dig_filter},
    {"ETHNETSTAT", gen_ethnetstat},
};

}  // namespace

// The third dispatcher of the chain: the first type name that matches
// exactly (case-sensitive) claims the block, whatever its generator writes.
bool control_block_codegen(const std::string& type, ust_block* b) {
  for (const auto& t : control_types) {
    if (type != t.name) continue;
    if (!t.gen) return false;
    t.gen(b);
    return true;
  }
  return false;
}
