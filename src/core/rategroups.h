// Rate groups: the table, block lists and execution order.
#pragma once
#include <string>

#include "core/model.h"

struct rg_node {
  ust_block* blk;
  rg_node* next;
  rg_node* prev;  // kept beside next so that a block can be moved in constant time
};

struct rate_group {
  const char* name;
  int bit;
  int faster_mask;
  int n_upload;
  int n_download;
  int n_gather;
  int period;  // multiple of the base tick
  unsigned char moves_done;
  rg_node* blocks;
  int spare;
};

constexpr int num_rate_groups = 16;
constexpr int first_timed_group = 3;  // _R160
constexpr int last_timed_group = 9;   // _R1, the fastest
extern rate_group rate_group_table[num_rate_groups];
extern int rg_thread_count;

int rate_group_index(const std::string& text);
int rate_group_index_ms(int ms);
void set_rg_bit(int& mask, int index);
// Empties every list and clears the counters (a fresh run).
void reset_rate_groups();

// Moves source just ahead of reader in their group's list.
void reorder_blocks(ust_block* source, ust_block* reader);
// The list of all blocks by block ID, and its listing in info.
void build_numeric_block_list();
void write_numeric_block_list();
