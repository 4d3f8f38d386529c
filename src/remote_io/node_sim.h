// The simulation side of the remote I/O nodes: the registers, signal-table
// rows and copy lines of every node's status pins and of every channel's
// value.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

// One status pin of a node: its field, the simulator's default and
// description, whether the simulator shows it as a boolean, and whether it is
// a real held in two registers (the message rates).
struct node_status_pin {
  std::string field;
  std::string def;
  std::string text;
  bool boolean = false;
  bool real = false;
};

// The status pins of a node with k receive messages (1, 2 or 3), in register
// order: the node's simulation body reads them in this order and the pins are
// published in it, from the node's last status register back.
const std::vector<node_status_pin>& node_status_pins(int k);

// Maps one node for the simulation: its connected channels, then its status
// pins. A node is mapped once per run; a further call writes nothing.
void gen_remote_node_sim_rtd(ust_block* node);
void gen_remote_node_sim_tc(ust_block* node);
void gen_remote_node_sim_aio(ust_block* node);
void gen_remote_node_sim_bi(ust_block* node);
void gen_remote_node_sim_bo(ust_block* node);

// One channel of a node, by its 0-based pin index.
void gen_remote_channel_sim_rtd(int index, ust_block* channel);
void gen_remote_channel_sim_tc(int index, ust_block* channel);
void gen_remote_channel_sim_ai(int index, ust_block* channel);
void gen_remote_channel_sim_ao(int index, ust_block* channel);
void gen_remote_channel_sim_bi(int index, ust_block* channel);
void gen_remote_channel_sim_bo(int index, ust_block* channel);

// The status pins of a node with one, two or three receive messages.
void gen_node_status_sim_1msg(ust_block* node);
void gen_node_status_sim_2msg(ust_block* node);
void gen_node_status_sim_3msg(ust_block* node);

// Forgets which nodes were mapped.
void reset_node_sim_state();
