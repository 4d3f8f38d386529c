// CANopen device blocks: the valve controllers, the valve positioner, the
// servo controller, the gas valve, the generic SDO client and the ignition
// controller, with the
// COB-ID lines the network set-up writes for them and the I/O-master guard
// every CAN, device and node section shares.
#pragma once
#include <string>

#include "core/model.h"
#include "core/outfile.h"

// ---------------------------------------------------------------- generators
void gen_co_valve_ctrl(ust_block* b);        // CO_KVQ
void gen_co_valve_positioner(ust_block* b);  // CO_ZMR
void gen_co_servo_ctrl(ust_block* b);        // CO_WXJ
void gen_co_gas_valve(ust_block* b);         // CO_MORVIX
void gen_co_sdo(ust_block* b);               // CO_SDO
void gen_co_ignition_ctrl(ust_block* b);     // CO_IC4730

// ---------------------------------------------------------------- ignition controller
// The coil configurations of a controller (its COIL_CNFG blocks, written
// after the task code; in a SIMULATE build their simulated writes).
void gen_co_ignition_coil_cnfg(ust_block* b, ust_block* fields, char port_letter, ust_block* network);
// The network side of one controller: its reset lines in the network's
// reset piece, its node number registered, its rows taken (rx_rows += 3,
// tx_rows += 1) and its COB-ID defines. sdo_channel counts from 1; image is
// not used.
void gen_co_ignition_net_setup(ust_block* fields, int sdo_channel, char port_letter, ust_block* device, int* rx_rows,
                               int* tx_rows, ust_block* network, int image, int port_index);
// The COB-ID defines of the controller's four PDOs and their table lines.
void gen_co_ignition_pdo_ids(ust_block* device, ust_block* network);
// The controller's line in the free-running thread (a block-walk callback).
void gen_co_ignition_freerun(const std::string& type, ust_block* b, void* arg);
// SIMULATE: the controller's and its coils' simulated registers, signal
// rows and copy lines.
void gen_co_ignition_sim(ust_block* b);

// ---------------------------------------------------------------- COB-ID lines
// The COB-ID lines of a device's n-th PDO into the network's reset piece:
// read_ids for the PDOs the device transmits, write_ids for those it
// receives. mode 1 is the only mode; image is not used.
using id_writer = void (*)(ust_block* device, int n, int mode, int image, int row);
void gen_co_valve_ctrl_read_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_valve_ctrl_write_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_valve_positioner_read_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_valve_positioner_write_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_servo_ctrl_read_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_servo_ctrl_write_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_gas_valve_read_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_gas_valve_write_ids(ust_block* device, int n, int mode, int image, int row);

// ---------------------------------------------------------------- platform switches
// Switches of controller families this coder has no platform block for;
// they stay 0 in a run (tests set them to check their branches).
extern int pf_vme_master;     // a CPU of the VME controller family
extern int pf_redundant_cpus; // a redundant pair of such CPUs
extern int pf_tmr_chassis;    // the triple-modular-redundant chassis
extern int pf_cpu_565;        // adds "enable();" at the head of device processes
extern int pf_task_temps;     // the generic SDO block uses the task temporary ti1
// The 5553 evaluation class (pf_eval5553_class).
bool pf_cpu_5553();

// ---------------------------------------------------------------- I/O-master guard
// Every receive-buffer access and every send of a device or node section is
// wrapped so that on redundant platforms only the I/O master touches the
// network. The opening depends on the block's rate group and remote chassis.
enum class guard_side { master, backup };
void iomaster_guard_open(out_file& f, ust_block* b, guard_side side = guard_side::master);
// True when the guard has a closing (and so an else part).
bool iomaster_guard_closes();
void iomaster_guard_close(out_file& f);
// "} /*IOMasterElse*/" and "else { /*IOMasterElse*/" where the guard closes.
void iomaster_guard_else(out_file& f);

// ---------------------------------------------------------------- node numbers
// The generated code masks, adds and compares a node number as an integer:
// a constant NODE_ID that is not an integer ends the run; require_node_id
// ends it for an empty one too.
void require_integer_node_id(ust_block* b);
void require_node_id(ust_block* b);
// The high limit a tunable node number is held to must be a number.
void require_number_limit(ust_block* tune, ust_fld& limit);
// The inputs without a template default reach the code as expressions: an
// empty one ends the run.
void require_inputs_without_default(ust_block* b);

// ---------------------------------------------------------------- simulated registers
// The simulated register words of a device: reads at 0xF0000000 + 16k,
// writes at 0xF8000000 + 16k, k the shared CAN register counter; the block's
// last register is kept in its simulation address word.
inline int& device_sim_addr(ust_block* b) { return b->kw[KW_TUNE_MARK]; }
unsigned long take_sim_read_register(ust_block* b);
unsigned long take_sim_write_register(ust_block* b);

// Forgets the per-port process state, the listing counts and the switches.
void reset_canopen_state();
