// The real-time CAN network: the supervised receive messages of its nodes,
// the time slots they are sent in, and the output nodes per rate.
#pragma once
#include <string>

#include "core/model.h"

struct msg_supervision_entry {
  std::string name;   // the node block's name
  std::string cname;  // and its C name
  int period_ms = 0;  // 0: a free record
  int response_us = 0;  // time the node needs before the message; in a slot, the message's offset
  int message_number = 0;
  int supervision_kind = 0;
  int network_count = 0;  // networks that list the node (1 or 2)
};
constexpr int max_msg_supervision = 127;
extern msg_supervision_entry msg_supervision_table[max_msg_supervision];
extern int msg_supervision_count;
// Slot j holds the message sent in time slot j.
extern msg_supervision_entry rtn_slot_table[max_msg_supervision];
// The time of one message slot in microseconds.
extern int rtn_slot_width;
// Output nodes of the network per rate-group index.
extern int output_node_count[16];

// Registers one supervised receive message of a node of the real-time
// network being set up (nothing for period 0).
void add_node_msg_supervision(int period_ms, int kind, int message, ust_block* node);
// Clears the tables before a network's node walk; width from its baud code.
void reset_rt_supervision(ust_block* network);
// Lays the registered messages out in time slots, writes their offsets
// and the message gap, and prints every violation; true when there was one.
bool layout_rt_message_map(ust_block* network);

void gen_rt_can_ntw(ust_block* b);
void reset_rt_state();
