// Until the application-system frame is built: the ModbusLooper array of
// the masters' port supervision on ZEPH, and the end of the TCPMods table
// of the slaves' TCP port map, appended to tmp_rt_v.c.
#include "platform/modbus_frame_standin.h"

#include "core/coder.h"
#include "core/files.h"
#include "core/glue.h"
#include "core/platform.h"
#include "serial/modbus.h"

void modbus_frame_standin() {
  if (pf_zeph) {
    f_rt_v.print("int  ModbusLooper[%d];\n", modbus_looper_count + 1);
    f_hdr.print("extern int  ModbusLooper[];\n");
  }
  if (pf_zeph || simulate_mode) {
    f_TCPMods.print("{-1,-1,-1}// dummy record to mark the end\n");
    f_TCPMods.print("};\n");
    append_file(f_rt_v, f_TCPMods);
  }
}
