// Stand-in: the CAN part of the main-card set-up.
#include "platform/can_ports_standin.h"

#include "can/can.h"
#include "core/model.h"

// Fields CAN_01 to CAN_04 give ports 0 to 3. Each port and its network take that number as channel
// and port index, with chassis 0.
void configure_main_card_can_ports() {
  int found = 0;
  ust_block* card = find_block_of_type(block_tree, "ZEPH_MAIN", &found);
  if (!card) return;
  static const char* const fields[] = {"CAN_01", "CAN_02", "CAN_03", "CAN_04"};
  for (int i = 0; i < 4; ++i) {
    ust_block* port = can_field_block(card, fields[i]);
    // A field naming no CAN_PORT block leaves its number unused.
    if (!port || port->type() != "CAN_PORT") continue;
    for (ust_block* b : {port, can_port_network(port)}) {
      if (!b) continue;
      b->channel_number() = i;
      b->can_port_index() = i;
      b->chassis_number() = 0;
    }
  }
  gen_init_can_protocols(block_tree);
}
