// Serial ports, Modbus and data logging.
#pragma once
#include <array>
#include <initializer_list>
#include <string>

#include "core/model.h"

// ---------------------------------------------------------------------
// The port list: every communication device of the target, numbered by
// its entry in the generated devtab[].

// Port kinds.
enum {
  PORT_TTY_SERVICE = 0,  // the CPU's serial service port ("SERVICE")
  PORT_DUMMY = 14,       // the placeholder "DUMMY_SERVICE" of the ZEPH target
  PORT_QSM_SCI = 15,     // a serial port of the main card
  PORT_UDP = 106,        // a UDP socket (the SNTP port and every UDP_P block)
  PORT_TCP_MODBUS = 107, // the one TCP Modbus socket, with the first TCP_P block
  PORT_TCP = 108         // a TCP socket per TCP_P block
};

// The highest port number a port block may ask for.
constexpr int max_port_number = 200;

struct port_struct {
  int number = 0;
  int kind = 0;
  int channel = 0;
  int module = 0;
  int board = 0;
  int address = 0;
  std::string short_text;
  std::string name;
  // The value text of the port block's status output, read when the device
  // table is written; null for the ports of init_port_structure.
  const std::string* status_ref = nullptr;
  // The port block's fault output; null when the port has none.
  const std::string* fault_name = nullptr;
  port_struct* next = nullptr;
  // Baud, bits, stop, parity, mode, flow, echo, end-of-line, ignore-CR and
  // driver setting names; null when not given.
  std::array<const char*, 10> setting_names{};
  int protocol = 0;
  int modbus = 0;
  int modbus_number = 0;
  int service_index = 0;
};

extern port_struct* port_list_head;
extern port_struct* port_list_tail;

// Starts a fresh list with the service port of the target.
void init_port_structure();
// Appends a port behind the tail; its number is the tail's number plus 1.
int add_port(int kind, int channel, int module, int board, int address, const std::string& name,
             const std::string* status_ref, const std::string* fault_name, const std::string& short_text,
             const char* baud, const char* bits, const char* stop, const char* parity, const char* mode,
             const char* flow, const char* echo, const char* endline, const char* igncr, const char* driver,
             int protocol, int modbus, int modbus_number, int service_index);
// The number of the first port of that name (exact); ends the run when there
// is none or the number is above max_port_number.
int get_port_num(const std::string& name);

// ---------------------------------------------------------------------
// The device table and the control-parameter check functions.
void build_devtab_array();
void build_devtab_dev0(bool another_follows);
void gen_check_control_prams();
void gen_sio_check_sio_port(const std::string& type, ust_block* b, void* arg);

// ---------------------------------------------------------------------
// Inputs the generated code reads as expressions: an empty one, neither
// linked nor given a value, ends the run.
void require_inputs(ust_block* b, std::initializer_list<const char*> fields);
// The same for one record of every entry of a repeat group of per records
// an entry.
void require_entry_inputs(ust_block* b, const ust_fld& group, int per, int record);

// ---------------------------------------------------------------------
// The family's dispatcher and declaration passes.
bool sio_block_codegen(const std::string& type, ust_block* b, int ft);
void do_sio_block_dcl(ust_block* root);
// The declarations of one block of the family; true for a type it handles.
bool do_sio_type_dcl(const std::string& type, ust_block* b);
void do_modbus_array_dcl(int ft);
void gen_mod_tab(ust_block* tree);
void sio_block_memallocation();

// The port blocks.
void gen_sio_port(ust_block* b);
void gen_sio232port(ust_block* b);
void gen_mod_port(ust_block* b);
void gen_mod232port(ust_block* b);
void gen_udp_p(ust_block* b);
void gen_tcp_p(ust_block* b);

// The data-output blocks; LL_VALUES writes nothing. count_ll_values is the
// driver's walk callback (arg: an int counter) that refuses a second one.
void gen_data_out(ust_block* b);
void gen_messageout(ust_block* b);
void gen_ll_values(ust_block* b);
void count_ll_values(const std::string& type, ust_block* b, void* arg);
// The RAM data logger and its print process.
void gen_data_log(ust_block* b);
// The DATA_LOG blocks coded in the run; the last one's instance number.
extern int data_log_count;
// Clears the data-log counts of a run.
void reset_data_log_state();

// Set by the Modbus generators so that the next block starts a new task function.
extern int new_fn_request;
// Set when a data-log block declares using_data_log itself.
extern int data_log_declared;
// Forgets the family's state of a previous run: Modbus and data logging.
void reset_serial_state();
