// What the network set-ups share with the member set-ups: the message
// set-ups, the node-id registry, the COB-ID and baud-rate lines, and the
// J1939 handler rows and transport sizes.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

// The message set-ups: (block, position or PDO number, network kind 0 J1939,
// 1 CANopen, 2 custom, list flag or image).
void setup_can_write(ust_block* b, int position, int kind, int flag);
void setup_can_read(ust_block* b, int position, int kind, int flag);
void setup_can_msg(ust_block* b, int kind, int flag);
void setup_j1939_bam(ust_block* b, int position, int kind, int flag);
void setup_j1939_curv(ust_block* b, int position, int kind, int flag);
void setup_j1939_rdmp(ust_block* b, int position, int kind, int flag);
void setup_j1939_msg(ust_block* b, int position, int kind, int flag);
void gen_j1939_gas_valve_pgn_rows(ust_block* b);

// Node ids registered per key (the CAN port); a second registration of an
// id under the same key returns 1 with the first block's name.
struct node_id_entry {
  int node_id = 0;
  int key = 0;
  std::string name;
};
constexpr int max_node_ids = 127;
extern node_id_entry node_id_registry[max_node_ids];
extern int node_id_count;
int register_node_id(int node_id, int key, const std::string& block_name, std::string& earlier_name);

// The three lines that aim client SDO channel s of port l at a node id.
void write_sdo_channel_cob_ids(out_file& f, int channel, char l, const std::string& node_id);
// A member's first receive and transmit rows and its SDO channel, packed.
int pack_member_rows(int rx, int tx, int sdo);
// The network set-up of a remote I/O node model, or null for another type.
using node_net_setup = void (*)(ust_block* node_fields, int sdo_channel, int nmt_channel, char port_letter,
                                ust_block* node, int* rx_rows, int* tx_rows, const char* network_node_id, int image,
                                int port_index, int network_kind, int period_ms);
node_net_setup remote_node_net_setup(const std::string& type);
// The image lines of a CANopen or real-time network: its start-up lines and
// the head of its reset body.
void copen_image_setup(ust_block* network, int port_index, int image, int period, bool real_time);
// The port's COB-ID reference table, its sort and its size.
void write_id_table(out_file& f, char l, int sdo, int rx, int tx, int image);
// Baud lines of an image (the text before ".BaudRate"): one line for a
// constant code, a run-time chain for a linked one; note follows the 250
// line of a constant 1.
void write_baud_lines(out_file& f, const ust_fld* baud, const std::string& image, const char* note = "");

// J1939: handler rows by table row, the port's transport sizes (by the port
// letter's code: receive, transmit), the DM flags and managers by port.
extern std::vector<std::string> pgn_handler_rows, pgn_rx_handler_rows;
extern int j1939_tp_sizes[256][2];
extern int dm_port_usage[26][17];
extern ust_block* dm_mangr_by_port[26];
extern ust_block* cur_j1939_ntw;
void set_handler_row(std::vector<std::string>& rows, int row, const std::string& text);
void note_j1939_tp_buffers(char l, int tx, int rx, int mode, ust_block* network);
void reset_j1939_state();
