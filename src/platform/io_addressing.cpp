/*
 * Builds the generated init_io routine and, outside simulation, the empty board tables and
 * reset_sio4c. establish_ioaddressing zeroes the board counters, fills the slot map with 255 and
 * resets platform state, then opens init_io and runs walk_platform_blocks between its opening and
 * closing braces. The walk gathers ZEPH blocks from the block tree in order and exits with code 2
 * when there are two or more. For the one found, it sets the ZEPH flags and configures its cards.
 * The console lines and the SIO and Ethernet tables are written only when ZEPH is off.
 */
#include "platform/io_addressing.h"

#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "platform/cards.h"
#include "platform/platform.h"

int sio_board_count = 0, eth_board_count = 0, board_count = 0;
std::array<unsigned char, 16> board_slot_map;

namespace {

// The top-level ZEPH blocks in name order.
void collect_platform_blocks(ust_block* root, std::vector<ust_block*>& found) {
  // A null child ends the recursion; visiting left, node, right keeps the tree's order.
  if (!root) return;
  collect_platform_blocks(root->left, found);
  if (root->type() == "ZEPH") found.push_back(root);
  collect_platform_blocks(root->right, found);
}

}  // namespace

void walk_platform_blocks(ust_block* root) {
  std::vector<ust_block*> platforms;
  collect_platform_blocks(root, platforms);
  // The controller's one-per-program definitions come from its one
  // platform block.
  if (platforms.size() > 1) {
    // The report names the second ZEPH block in tree order against the first.
    con("ERROR: ZEPH block %s: only one ZEPH block is allowed (%s is the first)\n", platforms[1]->name.c_str(),
        platforms[0]->name.c_str());
    coder_exit(2);
  }
  for (ust_block* zeph : platforms) {
    pf_zeph = 1;
    pf_eval5553_class = 1;
    note_optional_platform_blocks();
    configure_platform_cards(zeph);
  }
}

void establish_ioaddressing() {
  // Read before the walk below, so the console lines and table choices follow pf_zeph as it stood
  // on entry.
  const bool zeph = pf_zeph != 0;
  out_file& io = f_io_startup;
  sio_board_count = eth_board_count = board_count = 0;
  board_slot_map.fill(255);
  reset_platform_state();

  f_hdr.print("extern void init_io(void);\n");
  io.print("void init_io(void)\n");
  io.print("   {\n");
  io.print("   int i;\n");
  if (!zeph) {
    io.print("   VURE_devPutc(CONSOLE,0xb); /* clr line 0 */\n");
    io.print("   VURE_devPuts(CONSOLE,\"Initializing IO Modules \");\n");
    io.print("   VURE_devPutc(CONSOLE,0xc); /* clr line 1 */\n");
  }
  io.print("   reset_io_modules();\n");
  walk_platform_blocks(block_tree);
  io.print("   }\n");
  // In simulation the output ends with init_io: no board tables and no reset_sio4c.
  if (simulate_mode) return;

  // The board tables, all empty.
  f_hdr.print("extern const int ETHBoards;\n");
  if (!zeph) {
    f_ram.print("const int ETHBoards = 0;\n");
    f_ram.print("const struct enpbrd enpbrdtab[1];\n");
    f_hdr.print("extern const struct enpbrd enpbrdtab[1];\n");
  }
  f_hdr.print("extern const int board_to_slot[];\n");
  f_ram.print("const int board_to_slot[] = {0};\n");
  f_hdr.print("extern void reset_sio4c(void);\n");
  io.print("\n/*      ****reset_sio4c routine****       */\n");
  io.print("void reset_sio4c(void)\n");
  io.print("   {\n");
  if (!zeph) {
    f_hdr.print("extern const int SIOBoards;\n");
    f_hdr.print("extern const int SIOAddress[];\n\n");
    f_ram.print("const int SIOBoards = 0;\n");
    f_ram.print("const int SIOAddress[1] = {0};\n");
    f_hdr.print("extern struct sio_brd SIODevice[1];\n\n");
    f_ram.print("struct sio_brd SIODevice[1];\n");
  }
  io.print("   }\n\n");
}
