// Until the service tables are built: the InitEthPorts function that the
// Ethernet set-up and the UDP_P and TCP_P blocks have filled is closed and
// appended to tmp_init.c.
#include "service/eth_ports_standin.h"

#include "core/files.h"
#include "core/glue.h"

void close_init_eth_ports_standin() {
  f_InitEthPorts.print("   }\n");
  append_file(f_init, f_InitEthPorts);
  close_tmpfile(f_InitEthPorts);
}
