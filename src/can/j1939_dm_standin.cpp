/*
 * Holds the J1939 network tables in memory as globals with their zero start values.
 * note_j1939_tp_buffers keeps, for each port, the largest transport sizes asked for.
 * reset_j1939_dm_standin puts every table back to its start state, so that one run cannot see
 * another's entries.
 */
#include "can/j1939_dm_standin.h"

#include <algorithm>

// Readers stop at the first null entry, so the 101st slot can stay null behind 100 networks.
ust_block* can_network_table[101] = {};
ust_block* dm_mangr_by_port[dm_can_ports] = {};
int dm_port_usage[dm_can_ports][dm_usage_columns] = {};
std::vector<std::string> pgn_handler_rows, pgn_rx_handler_rows;
out_file j1939_reset_piece;
int j1939_tp_tx_size[dm_can_ports] = {}, j1939_tp_rx_size[dm_can_ports] = {};

void note_j1939_tp_buffers(char port, int tx_size, int rx_size, int mode, ust_block*) {
  // The port letter maps to an index, so 'A' is 0 and 'Z' is 25; any other character is dropped by
  // the range test.
  const int p = port - 'A';
  if (mode != 0 || p < 0 || p >= dm_can_ports) return;
  // Several networks on one port keep the largest size: calls with 64 and then 32 leave 64.
  j1939_tp_tx_size[p] = std::max(j1939_tp_tx_size[p], tx_size);
  j1939_tp_rx_size[p] = std::max(j1939_tp_rx_size[p], rx_size);
}

void reset_j1939_dm_standin() {
  // j1939_reset_piece is not touched here; only the tables and size arrays are cleared.
  std::fill(std::begin(can_network_table), std::end(can_network_table), nullptr);
  std::fill(std::begin(dm_mangr_by_port), std::end(dm_mangr_by_port), nullptr);
  for (auto& row : dm_port_usage) std::fill(std::begin(row), std::end(row), 0);
  pgn_handler_rows.clear();
  pgn_rx_handler_rows.clear();
  std::fill(std::begin(j1939_tp_tx_size), std::end(j1939_tp_tx_size), 0);
  std::fill(std::begin(j1939_tp_rx_size), std::end(j1939_tp_rx_size), 0);
}
