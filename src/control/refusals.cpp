// Block types that no target of this coder supports: the Ethernet status
// block and the download-security block end the run. The controller
// runtime still calls the Ethernet status monitor's shutdown routine, so
// every application defines it, empty.
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"

namespace {

// No block type of this coder offers the CPU's Ethernet status inputs, so
// the model records no such port for any block.
constexpr int no_status_port = -1;

}  // namespace

void gen_ethnetstat(ust_block* b) {
  const int port = no_status_port;
  if (port < 0 || port > 4) {
    con("\n\n\n\nERROR:  The ETHNETSTAT block -- %s-- \n", b->name.c_str());
    con("        must be connected to one of the CPU's \"ESTATPx\" inputs.\n");
    con("        Connect the ETHNETSTAT to the CPU in the QEL and re-run the Coder.\n");
    coder_exit(2);
  }
  // A connected block would still need a CPU board with Ethernet status
  // inputs, which no target here has.
  con("\n\n\n\n");
  con("Error:  %s -- block has no parent.\n", b->name.c_str());
  con("Note:   ETHNETSTAT type block can only be used with CPU_MC7140 or CPU_D7140 boards.\n");
  con("\n");
  coder_exit(2);
}

void gen_kill_ethernet_monitor() {
  f_hdr.print("extern void KillEthernetStatusMonitorProcess(void);\n");
  f_init.print("\n\n");
  f_init.print("/****************************************************/\n");
  f_init.print("void KillEthernetStatusMonitorProcess(void)\n");
  f_init.print("{\n");
  f_init.print("}\n");
  f_init.print("\n\n");
}

void gen_secure(const std::string&, ust_block* b, void*) {
  con("\n\n\n\n");
  con("Error:  SECURE block -%s- not supported in this platform.\n", b->name.c_str());
  con("\n\n\n\n");
  coder_exit(2);
}
