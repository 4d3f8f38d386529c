// The service interface export: what the run calls of it.
#pragma once
#include <string>

#include "core/model.h"

extern int quick_serv_flag;
extern int quick_conf_flag;
// The QUICKSERV and QUICKCONF blocks whose headers the quick tables list.
extern ust_block* quick_serv_block;
extern ust_block* quick_conf_block;
void note_quickserv(const std::string& type, ust_block* b, void* arg);
void note_quickconf(const std::string& type, ust_block* b, void* arg);
// Before code generation: the port-use table, the tunable-print switch and
// the terminal routines.
void gen_service_port_support(ust_block* interface_block);
// After code generation; writes nothing.
void check_service_ports(ust_block* interface_block);
// Before the rate groups: the first-header indices, the quick-service
// switches and the head of special_case_tune; empties the tune lists.
void declare_service_globals();
// Claims the tune and quick-service block types of the untimed group.
bool collect_service_block(const std::string& type, ust_block* b);
// After the rate groups: closes the start-up and tune functions and writes
// the security and HMI tables around the service interface hub.
void blk_serv(int ft);
// Writes every debug table; called once after the service end pass.
void init_service();
// The service tables, the tune and calibration arrays and the description
// files; called once after the debug tables.
void write_service_tables();
// The number of tables written into tmp_ser1.c (0 or 1).
int ser1_table_count();
void declare_ll_placeholders(ust_block* root);
// Forgets the service export's state of a previous run.
void reset_service_state();
