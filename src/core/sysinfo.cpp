#include "core/coder.h"
#include "core/host.h"
#include "core/passes.h"

// Stand-in until the system-information pass is built: only the timestamp.
void process_sys_info(ust_block*, const char* rms_date) {
  if (rms_date)
    run_timestamp = rms_date;
  else
    make_timestamp(host::now_seconds());
}
