// Stand-in: the supervised receive messages of real-time networks and the
// output nodes per rate, until the real-time CAN network is built.
#pragma once
#include <string>

#include "core/model.h"

struct msg_supervision_entry {
  std::string node_name;
  std::string node_cname;
  int period_ms = 0;  // 0: a free entry
  int timeout_ms = 0;
  int message = 0;
  int kind = 0;
  int network_count = 0;
};
constexpr int max_msg_supervision = 127;
extern msg_supervision_entry msg_supervision_table[max_msg_supervision];
extern int msg_supervision_count;
// Output nodes on real-time networks per rate-group index.
extern int output_node_count[16];

// Registers one supervised message of a node (nothing for period 0); a
// full table takes no more entries.
void add_node_msg_supervision(int period_ms, int kind, int message, ust_block* node);
void reset_rt_supervision();
