// Stand-in: the ignition controller takes its 3 receive and 1 transmit rows
// when enabled and notes itself in the message-id table.
#include "canopen/devices_standin.h"

#include "can/can.h"

void gen_co_ignition_net_setup(ust_block*, int, char, ust_block* device, int* rx_rows, int* tx_rows, ust_block*, int,
                               int) {
  const bool enabled = can_field_enabled(find_block_field(device, "ENABLE"));
  if (can_msg_cursor < can_msg_table_size) add_can_msg_entry(&can_msg_table[can_msg_cursor++], enabled ? 1 : 0, device);
  if (!enabled) return;
  *rx_rows += 3;
  *tx_rows += 1;
}
