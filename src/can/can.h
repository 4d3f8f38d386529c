// CAN and J1939 networks: ports, the network table, the CAN start-up, the
// per-port tables and the network block dispatcher.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

constexpr int num_can_ports = 26;
constexpr int max_can_networks = 100;

// ---------------------------------------------------------------- dispatcher
bool network_block_codegen(const std::string& type, ust_block* b);

// ---------------------------------------------------------------- start-up
// Writes init_can_protocols() with the per-port tables, the image arrays and
// every network's reset function; run once by the main-card set-up.
void gen_init_can_protocols(ust_block* root);
void gen_can_image_arrays();
void gen_can_port_image_init(const std::string& type, ust_block* port, void* arg);
// The start-up routine's call of init_can_protocols() and the FIFO walks.
void gen_init_can_protocols_call();
// 1 once any network image array was written.
extern int can_init_written;
extern int co_image_count, j1939_image_count, custom_image_count;

// ---------------------------------------------------------------- ports and networks
// The networks in registration order, a null entry after the last.
extern ust_block* can_network_table[max_can_networks + 1];
extern int can_network_count;
struct can_network_count_set {
  int highest_port;
  int copen_count;   // enabled CANopen networks and every real-time network
  int j1939_count;   // enabled J1939 networks
  int custom_count;  // enabled custom networks
};
extern can_network_count_set can_network_counts;
// Per port: rate-group index of its CANopen or real-time network, its
// enabled J1939 network, rate-group index of its enabled custom network
// (0: none), and the groups a custom network's messages run in.
extern int co_network_rate_group[num_can_ports];
extern int j1939_port_used[num_can_ports];
extern int custom_network_rate_group[num_can_ports];
extern int custom_rg_usage[num_can_ports][10];
extern int rt_can_network_present;
extern int can_used;

// The network pieces of the three reset kinds: open while one network's
// set-up writes the body of its reset function.
extern out_file copen_reset_piece, j1939_reset_piece, custom_reset_piece;
// The port-level pieces that collect them, appended to tmp_init.c at the end
// of the start-up.
extern out_file copen_port_piece, j1939_port_piece, custom_port_piece;

// Linked, or a constant TRUE in any letter case.
bool can_field_enabled(const ust_fld* f);
// A node id is held to limit: a tunable NODE_ID whose tune block (the block
// its reference text names) has a HI_LIM above it ends the run with exit 2,
// after the note when one is given, and one that is not a number ends it
// too; an input wired from another block is only warned about; a constant
// that is not an integer ends the run, its value is not checked.
void check_can_node_id(ust_block* b, int limit, const char* note = nullptr);
bool can_network_enabled(ust_block* network);
// An enable as the generated tests read it: the storage of a linked one, a
// constant as it is judged, "TRUE" or "FALSE" ("true" is no C).
const char* can_enable_text(const ust_fld* f);
inline char can_port_letter(int port) { return static_cast<char>('A' + port); }
// The blocks a repeat group's entries name, in entry order; entries naming
// no block are skipped.
std::vector<ust_block*> can_group_blocks(ust_block* b, const char* group, const char* entry);
// The block a block-name field names, or null.
ust_block* can_field_block(ust_block* b, const char* field);
// The port's network: the block its network entry names, or null.
ust_block* can_port_network(ust_block* port);

void mark_can_used(const std::string& type, ust_block* port, void* arg);
void count_port_networks(const std::string& type, ust_block* port, void* arg);
// Gives the constant CAN_NTW_EN of each network of the port the text it is
// judged by; every writer that copies it then writes TRUE or FALSE.
void settle_network_enables(const std::string& type, ust_block* port, void* arg);
void gen_port_network_reset(const std::string& type, ust_block* port, void* arg);
void setup_port_networks(ust_block* port, int port_index, int image_index);

// The set-ups of each network kind, writing into tmp_init.c and the
// network piece of their kind.
void setup_copen_network(ust_block* network, int port_index, int image_index);
void setup_rt_can_network(ust_block* network, int port_index, int image_index);
void setup_j1939_network(ust_block* network, int port_index);
void setup_custom_network(ust_block* network, int port_index, int image_index);

// The network that lists member in one of the named repeat groups, first
// in table order; ends the run when there is none.
ust_block* find_parent_network(ust_block* member, std::initializer_list<const char*> groups);
// The same without the refusal: null when no network lists the member.
ust_block* lookup_parent_network(ust_block* member, std::initializer_list<const char*> groups);
// Every network that lists member in one of the named repeat groups, in
// table order.
std::vector<ust_block*> listing_networks(ust_block* member, std::initializer_list<const char*> groups);

// ---------------------------------------------------------------- per-port tables
enum { CO_DEV_KVQ = 0, CO_DEV_ZMR, CO_DEV_WXJ, CO_DEV_MORVIX, CO_DEV_TYPES };
enum { JV_RTD = 0, JV_BI, JV_BO, JV_TC, JV_AIO, JV_TYPES };
extern int co_device_count[num_can_ports][CO_DEV_TYPES];
extern int co_devices_left[num_can_ports][CO_DEV_TYPES];
extern int port_node_count[num_can_ports];
extern int port_device_total[num_can_ports];
extern int ic4730_total;
extern int jv_node_totals[JV_TYPES];
void count_network_messages(int* tx, int* rx, int* gen_rx, int* fifo, ust_block* network);
void gen_can_port_tables(const std::string& type, ust_block* port, void* arg);

// ---------------------------------------------------------------- CAN_PORT
void gen_can_port(ust_block* port);
struct can_msg_entry {
  int value = 0;
  int state = 0;  // 1: value non-zero, 2: value 0, 0: cleared
  int port = 0;
  std::string name;
};
constexpr int can_msg_table_size = 381;
extern can_msg_entry can_msg_table[can_msg_table_size];
extern int can_msg_cursor;
void clear_can_msg_table(can_msg_entry* table);
void add_can_msg_entry(can_msg_entry* entry, int value, ust_block* b);

// Constants the generated C cannot take as they stand are refused, naming
// the block, the field and the text (linked and tunable values pass):
// a real where the C uses the value as a whole number (a shift, a bit mask);
void require_integer_constant(ust_block* b, const char* field);
// a number outside the template's range where it sizes an array or a loop.
void require_field_in_range(ust_block* b, const char* field);

// Prints the message between two runs of seven newlines and ends the run
// with code 2.
[[noreturn, gnu::format(printf, 1, 2)]] void can_refuse(const char* fmt, ...);

// Forgets every table of a run.
void reset_can_state();
