// I/O addressing: the generated init_io routine, the board tables and the
// walk over the application's platform blocks.
#pragma once
#include <array>

#include "core/model.h"

// Boards the generators have placed; no ZEPH or platform-less application
// places any, so the board tables are always written empty.
extern int sio_board_count, eth_board_count, board_count;
extern std::array<unsigned char, 16> board_slot_map;
