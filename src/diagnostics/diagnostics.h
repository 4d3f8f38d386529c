// Diagnostics and calibration: J1939 diagnostic messages, the event manager,
// UDS and XCP; what the run and the CAN family call of them.
#pragma once
#include <string>

#include "core/model.h"
#include "core/outfile.h"

// The event manager (event_mgr.cpp).
void gen_event_mgr(ust_block* b);
// Walk callbacks over EVENT_MGR blocks: the block's running number, its
// start-up call (arg: the out_file of Coder_New_App_ee_init) and its call in
// the free-running thread.
void number_event_mgr(const std::string& type, ust_block* b, void* arg);
void gen_event_mgr_init_call(const std::string& type, ust_block* b, void* arg);
void gen_event_mgr_process_call(const std::string& type, ust_block* b, void* arg);

// The consumers of an event manager (event_consumers.cpp): event counts,
// the warning lamp and the service records of every event manager.
void gen_event_stat(ust_block* b);
void gen_event_stat(const std::string& type, ust_block* b, void* arg);
void gen_event_stat_call(const std::string& type, ust_block* b, void* arg);
void gen_mil(ust_block* b);
void gen_mil_flash_call(const std::string& type, ust_block* b, void* arg);
void gen_event_mgr_xcp_info(const std::string& type, ust_block* b, void* arg);
void gen_event_mgr_hmi_row(const std::string& type, ust_block* b, void* arg);

// A field record of a block by name; an internal error when the template
// has no such field.
ust_fld& diag_field(ust_block* b, const char* name);
// The record of a repeat group, whose sub-records hold every instance.
ust_fld& diag_group(ust_block* b, const char* name);
// What the generators of this family share about one event manager.
struct event_mgr_sizes {
  int events = 0;  // E: the RPTin instances
  int memory = 0;  // M: min(MAX_EVENTS, E), the slots of the event memory
};
event_mgr_sizes event_mgr_size(ust_block* em);
// The records of one event: its instance of RPTin, 14 fields each.
constexpr int fields_per_event = 14;
enum { EV_MSG, EV_ID, EV_K_ID, EV_FMI, EV_SPN, EV_IN, EV_PROT, EV_EMISS, EV_DERATE, EV_OVER, EV_PEND, EV_GROUP,
       EV_T_RST, EV_E_RST };
ust_fld& event_field(ust_block* em, int event, int which);
// "\n\n\n\nError:  <type> block -<name>- is not supported in this platform.\n\n\n\n",
// exit 2, unless the application is for ZEPH.
void event_platform_check(const char* type, const ust_block* b);

// The J1939 diagnostic messages (j1939_dm.cpp, j1939_dm_lists.cpp). The DM
// pre-pass of one network's DM_MANGR, given the network's transmit and
// receive slot counters.
void setup_dm_messages(ust_block* mgr, int* tx, int* rx);
// The event records the manager's messages cover: its event manager's memory size.
int dm_event_count(ust_block* mgr);
// The network dispatcher's entry for DM_MANGR and the DM types built here;
// false for any other type.
bool dm_block_codegen(const std::string& type, ust_block* b);
void gen_dm_mangr(ust_block* b);
void gen_dm1_msg(ust_block* b);
void gen_dm2_msg(ust_block* b);
void gen_dm3_msg(ust_block* b);
void gen_dm5_msg(ust_block* b);
void gen_dm6_msg(ust_block* b);
void gen_dm11_msg(ust_block* b);
void gen_dm12_msg(ust_block* b);
void gen_dm19_msg(ust_block* b);
void gen_dm23_msg(ust_block* b);
void gen_dm27_msg(ust_block* b);
void gen_dm28_msg(ust_block* b);
void gen_dm29_msg(ust_block* b);
void gen_dm32_msg(ust_block* b);
void gen_dm7_30_msg(ust_block* b);
void gen_dm24_msg(ust_block* b);
void gen_dm25_msg(ust_block* b);
void gen_j1939_dma(ust_block* b);
// The memory-access pre-pass of a J1939 network: the block's transmit and
// receive slots (the counters advance), its table rows and handler rows.
void setup_j1939_dma(ust_block* dma, int* tx, int* rx, int source_address, ust_block* network, int flag);
// Thread pieces: the EE routines of DM25 and DM7_30 and the DM16 writes of
// memory access.
void gen_dm25_process_call(const std::string& type, ust_block* b, void* arg);
void gen_dm30_process_call(const std::string& type, ust_block* b, void* arg);
void gen_dma_process_call(const std::string& type, ust_block* b, void* arg);

// XCP sessions of the application, over CAN and TCP; the task processes
// trigger one DAQ event each when there are any.
extern int xcp_session_total;

// Forget the run-wide flags and counters (a fresh run).
void reset_event_mgr_state();
void reset_dm25_state();
void reset_event_consumer_state();
// The whole family: the event manager and its consumers, XCP and UDS.
void reset_diagnostics_state();
