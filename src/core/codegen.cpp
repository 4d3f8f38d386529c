#include "blocks/blocks.h"
#include "can/can.h"
#include "control/control.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/passes.h"
#include "core/platform.h"
#include "platform/platform.h"
#include "remote_io/remote_io.h"
#include "serial/serial.h"

// Offers a block to the family dispatchers in their order; true when one claims it.
bool dispatch_block(ust_block* b, int ft) {
  const std::string type = b->type();
  if (function_block_codegen(type, b, ft)) return true;
  if (math_block_codegen(type, b)) return true;
  if (control_block_codegen(type, b)) return true;
  if (network_block_codegen(type, b)) return true;
  if (sio_block_codegen(type, b, ft)) return true;
  if (pf_zeph && platform_block_codegen(type, b)) return true;
  if (remote_channel_block_codegen(type, b)) return true;
  return false;
}

// Stand-in until the code-generation frame is built: every block is offered
// to the dispatchers in tree order, and an unclaimed one is reported.
void block_codegen(int ft) {
  walk_blocks(block_tree, [ft](ust_block* b) {
    if (!b->tpl || b->tpl->category == "TUNE" || b->type() == "SYS_INFO") return;
    f_working.print("%s\n", b->name.c_str());
    if (!dispatch_block(b, ft)) con("Error -- Unrecognized Block: %s  Type: %s\n", b->name.c_str(), b->type().c_str());
  });
}
