// Stand-in until the J1939 network set-up is built: the tables and pieces
// of the network set-up that the diagnostic messages fill.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

constexpr int dm_can_ports = 26;
constexpr int dm_usage_columns = 17;
// The networks of the application in port order, a null entry after the last.
extern ust_block* can_network_table[101];
// The DM_MANGR block of each CAN port.
extern ust_block* dm_mangr_by_port[dm_can_ports];
// Per port, one flag per DM type met in the manager's list.
extern int dm_port_usage[dm_can_ports][dm_usage_columns];
// The handler-table rows of the network being set up, by transmit and
// receive slot; an empty row is the null row.
extern std::vector<std::string> pgn_handler_rows, pgn_rx_handler_rows;
// The body of the network's reset-initialisation function.
extern out_file j1939_reset_piece;
// Mode 0: raises the port's largest transport transmit and receive sizes.
void note_j1939_tp_buffers(char port, int tx_size, int rx_size, int mode, ust_block* network);
extern int j1939_tp_tx_size[dm_can_ports], j1939_tp_rx_size[dm_can_ports];
void reset_j1939_dm_standin();
