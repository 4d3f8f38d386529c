#include "core/sysinfo.h"

#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/passes.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"

unsigned char ram_opt_allowed = 0;
int blocks_per_task = 50;
std::string block_init_value = "RC_0_0";
int ram_opt = 0;
int ram_opt_dummies = 0;
int ram_opt_temps = 0;
int flash_opt = 0;
int default_read_security = 0, default_write_security = 0, browse_security = 0;
int control_read_security = 0, control_write_security = 0, control_start_stop_security = 0;
std::string control_id;

namespace {

// The value text of a field of the block, or "" when the block has no such field.
const std::string& field_text(ust_block* b, const char* name) {
  static const std::string none;
  ust_fld* f = find_field(b->flds, name);
  return f ? f->value : none;
}

// Truncation toward zero of the text's value.
int int_value(const std::string& text) { return static_cast<int>(rc_value(text)); }

}  // namespace

void reset_sys_info() {
  ram_opt_allowed = 0;
  blocks_per_task = 50;
  block_init_value = "RC_0_0";
  ram_opt = ram_opt_dummies = ram_opt_temps = 0;
  flash_opt = 0;
  default_read_security = default_write_security = browse_security = 0;
  control_read_security = control_write_security = control_start_stop_security = 0;
  control_id.clear();
}

void read_sys_info_options(std::vector<ust_fld>& flds) {
  struct level {
    const char* name;
    int* value;
  };
  const level levels[] = {{"RD_SEC", &default_read_security},   {"WR_SEC", &default_write_security},
                          {"BROWSE_SEC", &browse_security},      {"CTL_RD_SEC", &control_read_security},
                          {"CTL_WR_SEC", &control_write_security}, {"CTL_SS_SEC", &control_start_stop_security}};
  for (const auto& l : levels) {
    *l.value = 0;
    ust_fld* f = find_field(flds, l.name);
    if (f && !f->value.empty()) *l.value = int_value(f->value);
  }
}

void process_sys_info(ust_block* sys_info, const char* rms_date, void (*open_sim_files)()) {
  // 1. The run timestamp: now, or the RMS_DATE text of an automatic run.
  make_timestamp(host::now_seconds());
  if (autorun_mode && rms_date) run_timestamp = std::string(rms_date).substr(0, max_run_timestamp);

  // 2-3.
  ram_opt_allowed = pf_zeph ? 1 : 0;
  if (!sys_info) {
    con("ERROR - Cannot find SYS_INFO Block");
    coder_exit(2);
  }

  // 4-5. Periods of the timed groups in base ticks; no group is bound to a CPU.
  // _R5 (index 8) runs every tick, each slower group at half the rate of the one before.
  for (int g = 8, period = 1; g >= first_timed_group; --g, period *= 2) rate_group_table[g].period = period;
  f_hdr.print("extern int _CPUAffinity[];\n");
  f_ram.print("int _CPUAffinity[%d] = {0,0,0,0,0,0,0,0,0};\n", 10);

  // 6-8.
  if (simulate_mode && open_sim_files) open_sim_files();
  blocks_per_task = int_value(field_text(sys_info, "BLK_CNT"));
  f_ram.print("int FT_UNIT;\n");
  f_hdr.print("extern int FT_UNIT;\n");
  if (!pf_zeph && !simulate_mode) f_hdr.print("extern int _errno;\n");

  // 9-10.
  read_sys_info_options(sys_info->flds);
  f_ram.print("int debug_tunable_enable;\n");
  f_hdr.print("extern int debug_tunable_enable;\n");
  f_ram.print("int ServPort0Sel;\n");
  f_ram.print("int conf_enable;\n");
  f_hdr.print("extern int ServPort0Sel;\n");
  f_hdr.print("extern int conf_enable;\n");

  // 11. The initial value of the REAL storage arrays, as its constant name.
  block_init_value = rclookup(rc_value(field_text(sys_info, "I_VAL")));

  // 12. RAM optimisation.
  int n = int_value(field_text(sys_info, "RAM_OPT"));
  if (n != 0) {
    if (!ram_opt_allowed) {
      con("\n\n\n\n");
      con("ERROR:  RAM Optimizations (\"RAM_OPT\") not allowed for this CPU\n");
      coder_exit(2);
    }
    con("\n\n\n\n");
    con("WARNING:  B_ENABLE must be a constant TRUE on ALL blocks.\n");
    con("          when using RAM optimization.\n\n");
    ask_continue();
    ram_opt = 1;
  }
  if (n == 1 || n == 2) ram_opt_dummies = 1;
  if (n == 2) ram_opt_temps = 1;
  if (ram_opt == 1) {
    con("\n\n\n\n");
    if (ram_opt_dummies == 1) con("EQEL level 1 is enabled\n");
    if (ram_opt_temps == 1) con("EQEL level 2 is enabled\n");
    con("\n\n\n\n");
  }

  // 13-14.
  flash_opt = int_value(field_text(sys_info, "FLASH_OPT"));
  ust_fld* id = find_field(sys_info->flds, "CTRL_ID");
  if (id && id->linked() && (simulate_mode || pf_zeph))
    control_id = "\"\"";
  else
    control_id = id ? id->value : std::string();
}
