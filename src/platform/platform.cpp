#include "platform/platform.h"

#include "core/platform.h"
#include "platform/modbus_frame_standin.h"
#include "platform/serial_ports_standin.h"
#include "platform/can_ports_standin.h"

int freerun_thread_request = 0;

void establish_ioaddressing() {
  walk_platform_blocks();
  register_serial_ports_standin();
  if (pf_zeph) configure_main_card_can_ports();
}

void walk_platform_blocks() {
  int found = 0;
  if (find_block_of_type(block_tree, "ZEPH", &found)) {
    pf_zeph = 1;
    pf_eval5553_class = 1;
  }
  note_optional_platform_blocks();
}

bool platform_block_codegen(const std::string&, ust_block*) { return false; }

void init_application_system(int) { modbus_frame_standin(); }

// No cross toolchain is driven yet: nothing is built.
int BuildApp_ZEPH(const std::string&) { return 1; }
