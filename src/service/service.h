// The service interface export.
#pragma once
#include <string>
#include <string_view>

#include "core/model.h"

extern int quick_serv_flag;
extern int quick_conf_flag;
// The QUICKSERV and QUICKCONF blocks whose headers the quick tables list.
extern ust_block* quick_serv_block;
extern ust_block* quick_conf_block;
void note_quickserv(const std::string& type, ust_block* b, void* arg);
void note_quickconf(const std::string& type, ust_block* b, void* arg);
void gen_service_port_support(ust_block* interface_block);
void check_service_ports(ust_block* interface_block);
void declare_service_globals();
bool collect_service_block(const std::string& type, ust_block* b);
void blk_serv(int ft);
void init_service();
void write_service_tables();
// Forgets the service export's state of a previous run (tests).
void reset_service_state();
