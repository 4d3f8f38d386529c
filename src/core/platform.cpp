/*
 * Holds the platform switches, sets them from the block types the reader meets and from the blocks
 * of the application, and clears them all for the next run.
 */
#include "core/platform.h"

#include "core/coder.h"
#include "core/model.h"

unsigned char pf_zeph = 0;
unsigned char pf_eval5553_class = 0;
unsigned char pf_xcp = 0;
unsigned char pf_uds = 0;
unsigned char pf_shmem = 0;

// Only ZEPH changes anything, and it also clears ft_mode; other types leave every switch as it is.
void select_platform(std::string_view type) {
  if (type == "ZEPH") {
    pf_zeph = 1;
    pf_eval5553_class = 1;
    ft_mode = 0;
  }
}

void note_optional_platform_blocks() {
  int found = 0;
  if (find_block_of_type(block_tree, "XCP_CAN", &found) || find_block_of_type(block_tree, "XCP_ETH", &found))
    pf_xcp = 1;
  found = 0;
  if (find_block_of_type(block_tree, "UDS_CAN", &found)) pf_uds = 1;
}

bool floating_point_platform() { return simulate_mode || pf_zeph; }

// pf_shmem is cleared here although nothing in this file sets it.
void reset_platform_flags() { pf_zeph = pf_eval5553_class = pf_xcp = pf_uds = pf_shmem = 0; }
