#include "core/coder.h"
#include "core/host.h"
#include "core/passes.h"
#include "core/sysinfo.h"

// Stand-in until the system-information pass is built: only the timestamp.
void process_sys_info(ust_block*, const char* rms_date) {
  if (rms_date)
    run_timestamp = rms_date;
  else
    make_timestamp(host::now_seconds());
}

int blocks_per_task = 50;
std::string block_init_value = "RC_0_0";
int ram_opt = 0;
int ram_opt_dummies = 0;
int ram_opt_temps = 0;
int flash_opt = 0;
int rd_sec = 0, wr_sec = 0, browse_sec = 0, ctl_rd_sec = 0, ctl_wr_sec = 0, ctl_ss_sec = 0;
std::string control_id;
