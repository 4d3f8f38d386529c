// The service interface export.
#pragma once
#include <string>
#include <string_view>

#include "core/model.h"
#include "service/dbug_tables.h"
#include "service/service_process.h"
#include "service/tune_tables.h"

extern int quick_serv_flag;
extern int quick_conf_flag;
// The QUICKSERV and QUICKCONF blocks whose headers the quick tables list.
extern ust_block* quick_serv_block;
extern ust_block* quick_conf_block;
void note_quickserv(const std::string& type, ust_block* b, void* arg);
void note_quickconf(const std::string& type, ust_block* b, void* arg);
// Before the rate groups: the first-header indices, the quick-service
// switches and the head of special_case_tune; empties the tune lists.
void declare_service_globals();
// Claims the tune and quick-service block types of the untimed group.
bool collect_service_block(const std::string& type, ust_block* b);
// After the rate groups: closes the start-up and tune functions and writes
// the security and HMI tables around the service interface hub.
void blk_serv(int ft);
void declare_ll_placeholders(ust_block* root);
// Forgets the service export's state of a previous run (tests).
void reset_service_state();
