#include "service/service.h"

#include "control/control_blocks.h"

int quick_serv_flag = 0;
int quick_conf_flag = 0;

void note_quickserv(const std::string&, ust_block*, void*) { quick_serv_flag = 1; }
void note_quickconf(const std::string&, ust_block*, void*) { quick_conf_flag = 1; }

// The service export is not built yet: these write nothing.
void gen_service_port_support(ust_block*) {}
void check_service_ports(ust_block*) {}
void declare_service_globals() {}
bool collect_service_block(const std::string&, ust_block*) { return false; }
void blk_serv(int) { for_each_block_of_type(block_tree, "SECURE", gen_secure, nullptr); }
void init_service() {}
void write_service_tables() {}
