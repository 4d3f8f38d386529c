/*
 * Codes one block by offering it to each family's generator in a fixed chain, and clears every
 * family's state between runs. dispatch_block reads the block's type once and passes it, with the
 * block and the ft value, to each dispatcher in array order. The first dispatcher that returns
 * true ends the search, so a type claimed by an earlier family never reaches a later one.
 * reset_families clears each family's run state, plus the state behind spl_reset, so another run
 * can start in-process.
 */
#include "run/families.h"

#include <string>

#include "blocks/blocks.h"
#include "can/can.h"
#include "canopen/canopen.h"
#include "control/control.h"
#include "core/platform.h"
#include "diagnostics/diagnostics.h"
#include "platform/platform.h"
#include "remote_io/remote_io.h"
#include "sequence/sequence.h"
#include "serial/serial.h"
#include "service/service.h"
#include "simulation/simulation.h"

namespace {

using dispatcher = bool (*)(const std::string& type, ust_block* b, int ft);

// The chain, in the order the families are asked; the first that claims a
// block writes its code. The platform's I/O blocks exist only on ZEPH.
const dispatcher dispatchers[] = {
    [](const std::string& t, ust_block* b, int ft) { return function_block_codegen(t, b, ft); },
    [](const std::string& t, ust_block* b, int) { return math_block_codegen(t, b); },
    [](const std::string& t, ust_block* b, int) { return control_block_codegen(t, b); },
    [](const std::string& t, ust_block* b, int) { return network_block_codegen(t, b); },
    [](const std::string& t, ust_block* b, int ft) { return sio_block_codegen(t, b, ft); },
    [](const std::string& t, ust_block* b, int) { return pf_zeph && platform_block_codegen(t, b); },
    [](const std::string& t, ust_block* b, int) { return remote_channel_block_codegen(t, b); },
};

}  // namespace

// Returns false when none of the seven dispatchers claims the block's type.
bool dispatch_block(ust_block* b, int ft) {
  // The type is read once and shared by every dispatcher, instead of being fetched again for each
  // family.
  const std::string type = b->type();
  for (dispatcher d : dispatchers)
    if (d(type, b, ft)) return true;
  return false;
}

void reset_families() {
  reset_blocks_state();
  reset_serial_state();
  reset_control_state();
  reset_diagnostics_state();
  reset_service_state();
  reset_can_state();
  reset_platform_state();
  reset_simulation_state();
  reset_canopen_state();
  reset_remote_io_state();
  spl_reset();
}
