// The remote I/O node frame: the node models, the parent networks of a
// node, its declarations, node structure, start-up lines and run-time
// sections 1 to 8, and the two places where the supervision (section 9) and
// the closing sections (10, with a model's extra sections) are written.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

enum class node_model_id { rtd, tc, aio, bi, bo };

struct node_ctx;

// What one node model is. The set-up data (pins) are there for all five
// models; the frame data come with each model's node generator.
struct node_model {
  node_model_id id;
  const char* type;                // block type, "JV_RTD_8C"
  std::vector<std::string> pins;   // channel pins in channel-number order
  // ---- frame data; channel_type null: the model's node is not generated yet
  const char* channel_type;        // "JV_RTD"
  int node_type;                   // member 24 of the node structure
  const char* num_chan;            // "JV_RTD_8C_NUM_CHAN"
  const char* config_num_sdo;      // "CO_J_RTD_CHAN_CONFIG_NUM_SDO"
  // The data messages received, in frame order, with the pins each carries
  // (first and last, 1-based); the message number names the fields
  // (NEW_MSG21, MSG2DRATE1, ...) and the slip counters (_2_1, ...).
  struct message {
    int number;
    int first_pin, last_pin;
  };
  std::vector<message> messages;
  // The node's channel tables (section 7 without the slip counters).
  void (*channel_tables)(node_ctx& c);
  // What a model writes after section 9 (section 10 and its own sections).
  void (*closing_sections)(node_ctx& c);
  // The message numbers of the three slots of the real-time message table
  // (0: empty, -1: the output) and of the CANopen one.
  int rt_slots[3];
  int co_slots[3];
};

// How a model's text differs from the RTD node's where the frame writes it.
struct node_style {
  bool output = false;              // a transmit PDO: its period and transmit info
  bool serial_extern_late = false;  // extern Serial_Num_Tmp after the Comm_Rst externs
  bool chan_count_early = false;    // Chan_Count defined right after Sync_Rate
  bool type_by_fail_mode = false;   // node type 3 with FAIL_MODE "HIGH", else 2
  const char* tx_delay = nullptr;   // the transmit timer field (MSG4D_DLY, MSG2D_DLY)
  bool chan_count_lines = false;    // Chan_Count_ and Chan_Cnfg_Sdo_Count_ set at start-up
  int num_chan_place = 0;           // 0: start-up group 2; 1: the same at five blanks;
                                    // 2: after the node initialisation, at three blanks
  bool close_at_5 = false;          // the start-up group's closing lines at five blanks
  bool drate_first = false;         // the communication reset clears MSG1DRATE1 first
  bool cj_timer = false;            // the cold-junction timer
  int copen_gate = 0;               // 0 "if((..", 1 "if((..)) // ", 2 "   if((..)) // "
  bool rt_gate_3 = false;           // the real-time inner gate at three blanks
  bool perm_3 = false;              // the INIT_PERM test at three blanks
  bool aio_init_text = false;       // the trailing blank of the trigger, "Ntw_Init = FALSE"
  bool tc_init = false;             // the node id before Ntw_Init, the reset at nine blanks
  int counters = 0;                 // 0: INIT_FLAG, DIAG, N_T, TEMP; 1: DIAG, N_T, INIT_FLAG, TEMP
  int data_words = 6;               // T_DATA_1 .. T_DATA_n cleared; 0: the output node's words
  bool state_after_sdo = false;     // State = IDLE right after Current_SDO_ = IDLE
};
const node_style& style_of(const node_model& m);

// The model of a node block type, or null.
const node_model* find_node_model(const std::string& type);
const node_model& node_model_of(node_model_id id);

// One node being generated.
struct node_ctx {
  ust_block* node = nullptr;
  const node_model* model = nullptr;
  int kind = 0;                 // 1 CANopen network, 2 real-time network(s)
  bool two_ports = false;
  char p1 = 0, p2 = 0;          // port letters ('A' + port index); p2 0: none
  ust_block* net1 = nullptr;    // the network of port 1
  ust_block* net2 = nullptr;    // the second real-time network, or null
  int s1 = 0, s2 = 0;           // SDO and NMT channel numbers of the ports
  int period[4] = {0, 0, 0, 0}; // by message number: ms on a real-time
                                // network; 1 or 0 (pins connected) on CANopen
  int rg_ms = 0;                // the node's rate-group period in ms
  int out_period = 0;           // the output's period (real-time) or 1 or 0 (CANopen)

  const char* cn() const { return node->cname.c_str(); }
  // The value text of a field of the node.
  const char* f(const std::string& field) const { return fv(node, field); }
  // A message field of port p ("MSG", 2, "_O_", 1, "_T" -> MSG2_O_1_T).
  const char* mf(const char* head, int m, const char* mid, int p, const char* tail = "") const;
  bool real_time() const { return kind == 2; }
};

// The channel block on pin k (1-based), or null.
ust_block* node_channel(ust_block* node, const node_model& nm, int k);
// A channel's period in ms: its group's period in ticks times the base.
int channel_period_ms(const ust_block* channel);
// The shortest period of the channels on pins first..last, 0 when none.
int shortest_channel_period(ust_block* node, const node_model& nm, int first, int last);

// The networks that list a node (COPEN_NTW by PDO_, RT_CAN_NTW by
// RT_DEV_), in table order.
std::vector<ust_block*> node_listing_networks(ust_block* node);
// The parent lookup of the frame: kind, ports, networks and channel numbers;
// ends the run on the frame's network errors.
node_ctx node_parents(ust_block* node, const node_model& nm);
// The "ERROR 3" / "ERROR 4" refusal of the network pieces: no listing.
[[noreturn]] void node_not_in_parent(ust_block* node);

// The whole frame of a node: calls the two hooks below.
void gen_remote_node(ust_block* node, const node_model& nm);
// The node generators.
void gen_remote_node_rtd(ust_block* node);
void gen_remote_node_tc(ust_block* node);
void gen_remote_node_aio(ust_block* node);
void gen_remote_node_bi(ust_block* node);
void gen_remote_node_bo(ust_block* node);

// The node's scratch file while its supervision is written (else null).
extern out_file* node_scratch_file;

// ---------------------------------------------------------------- network pieces
// The ports of a node for the pieces that the networks write: the listing
// networks in table order (only real-time ones with rt_only), the first's
// port letter and the last's when there are two or more (0: none).
struct node_ports {
  std::vector<ust_block*> nets;
  char first = 0, second = 0;
};
node_ports find_node_ports(ust_block* node, bool rt_only = false);
// The network of the section written into f for the given port: a CANopen
// listing met first, else the real-time network on that port. Null when a
// CANopen listing comes first and f is the node's scratch file (nothing is
// written); "ERROR 3" / "ERROR 4" when none lists the node.
ust_block* section_network(ust_block* node, const node_ports& ports, const out_file& f, char port);

// The SDO section of a node for the network on the given port.
void gen_remote_node_rtcan_sdo_rtd(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_sdo_aio(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_sdo_bi(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_sdo_bo(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_sdo_tc(ust_block* node, out_file& f, char port);
// The NMT section of a node for the network on the given port.
void gen_remote_node_rtcan_nmt_rtd(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_nmt_aio(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_nmt_bi(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_nmt_bo(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_nmt_tc(ust_block* node, out_file& f, char port);
// The output PDO of an output node on the given port, with the watchdog.
void gen_remote_node_rtcan_tx_aio(ust_block* node, out_file& f, char port);
void gen_remote_node_rtcan_tx_bo(ust_block* node, out_file& f, char port);
// The pieces of the free-running process (for-each callbacks; arg: the
// process file).
void gen_remote_node_freerun_rtd(const std::string& type, ust_block* node, void* arg);
void gen_remote_node_freerun_tc(const std::string& type, ust_block* node, void* arg);
void gen_remote_node_freerun_aio(const std::string& type, ust_block* node, void* arg);
void gen_remote_node_freerun_bi(const std::string& type, ust_block* node, void* arg);
void gen_remote_node_freerun_bo(const std::string& type, ust_block* node, void* arg);

// ---------------------------------------------------------------- hooks
// Section 9, the supervision, into the node's scratch file (appended to
// f_code by the frame right after).
void gen_node_supervision(node_ctx& c, out_file& scratch);
// Section 10 and whatever a model writes after section 9, into f_code.
void gen_node_closing_sections(node_ctx& c);
// The models' own parts: channel tables, closing sections, periods.
void tc_channel_tables(node_ctx& c);
void aio_channel_tables(node_ctx& c);
void bi_channel_tables(node_ctx& c);
void bo_channel_tables(node_ctx& c);
void aio_closing_sections(node_ctx& c);
void bo_closing_sections(node_ctx& c);
// The channel variable table: per connected pin its value_field, SDO status
// and fault, else a null row.
void channel_vars_table(node_ctx& c, const char* value_field);
// The output and read-back periods of the output models.
void output_node_periods(node_ctx& c);
