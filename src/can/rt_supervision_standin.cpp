// Stand-in: the supervised receive messages of real-time networks, until
// the real-time CAN network is built.
#include "can/rt_supervision_standin.h"

msg_supervision_entry msg_supervision_table[max_msg_supervision];
int msg_supervision_count = 0;
int output_node_count[16] = {};

namespace {
// Time-out base per supervision kind, ms.
int timeout_base(int kind) {
  switch (kind) {
    case 1: return 400;
    case 2: return 1150;
    case 3: return 1000;
    case 4: return 1150;
    case 5: return 1000;
    case 6: return 250;
    case 7: return 250;
    case 8: return 200;
    default: return 0;
  }
}
}  // namespace

void add_node_msg_supervision(int period_ms, int kind, int message, ust_block* node) {
  if (period_ms == 0) return;
  for (msg_supervision_entry& e : msg_supervision_table) {
    if (e.period_ms != 0) continue;
    ++msg_supervision_count;
    e = {node->name.substr(0, 60), node->cname.substr(0, 60), period_ms, timeout_base(kind) + 50, message, kind,
         node->kw[KW_NET_COUNT]};
    return;
  }
}

void reset_rt_supervision() {
  for (msg_supervision_entry& e : msg_supervision_table) e = {};
  msg_supervision_count = 0;
  for (int& n : output_node_count) n = 0;
}
