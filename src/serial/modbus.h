// The Modbus slave (MODBUS_S) and master (MODBUS_M) blocks: what the two
// share and what the other passes call.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

// Running number of the Modbus port instances of slaves and masters.
extern int modbus_port_instances;
// Running index of the simulation's ModbusSetup rows (one per slave port).
extern int modbus_slave_setup_count;
// Running index of the simulation's ModMstrSetup and ModMstrData rows.
extern int modbus_master_setup_count;
// ModbusLooper slots handed out by the masters' port supervision (ZEPH).
extern int modbus_looper_count;
// The TCP Modbus port registered by the platform's Ethernet set-up; the
// scan_tcp process is written once while it is above 0.
extern int tcp_mod_port_count;

void gen_modbus_s(ust_block* b);
void gen_modbus_setup(ust_block* node);
void gen_modbus_setup_rows(ust_block* b);
void gen_modbus_s_port_row(ust_block* b, const ust_fld& port, const ust_fld& net_temp, int p);
void gen_scan_tcp_process(ust_block* b);

void gen_mod_tab_rows(ust_block* b);
void gen_modbus_m(ust_block* b);
void gen_modmstr_setup(ust_block* node);
void gen_modmstr_setup_rows(ust_block* b);

// Forgets the counters and looper bases of a previous run (tests).
void reset_modbus_state();

namespace modbus_kit {

// Visits the node, its right subtree, its child subtree and its left
// subtree, calling f for every block of the type.
template <typename F>
void walk_rcl(ust_block* node, const char* type, F&& f);

// A record of the block outside its repeat groups (a repeat group itself)
// by name; an empty one when missing.
ust_fld& group_record(ust_block* b, const char* name);
// A field with a source: linked to another block or tunable.
inline bool linked(const ust_fld& f) { return f.src != nullptr; }
// A multiplier is in use when it can vary or its constant is not exactly 1.0.
bool multiplier_in_use(const ust_fld& m);
// 4 when the port number comes from a MOD_PORT or MOD232PORT block, else 0.
int port_kind(const ust_fld& port);
// The variable of a setting: its storage when linked; else the variable
// <cn><base><suffix>, declared with decl_type and set at start-up to the
// constant.
std::string setting_variable(ust_block* b, const ust_fld& f, const char* base, const std::string& suffix,
                             const char* decl_type);
// The warning of a linked transmit delay off ZEPH; under AUTORUN the run
// ends with 4, else a key press goes on.
// field is "RXTX_DLY_n" or "RXTX_DLY", type the block type.
void unsupported_delay(const char* field, const char* type, const std::string& block_name);
// The simulation's limit of port instances: 20 with ZEPH, else 200. type
// is the block type, who "Slave" or "Master".
void check_instance_limit(const ust_block* b, const char* type, const char* who);

}  // namespace modbus_kit

// ----------------------------------------------------------------------
template <typename F>
void modbus_kit::walk_rcl(ust_block* node, const char* type, F&& f) {
  std::vector<ust_block*> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    ust_block* b = stack.back();
    stack.pop_back();
    if (b->tpl && b->type() == type) f(b);
    if (b->left) stack.push_back(b->left);
    if (b->child) stack.push_back(b->child);
    if (b->right) stack.push_back(b->right);
  }
}
