// XCP calibration over CAN: the session tables, the transport set-up of each
// XCP_CAN block, its receive path, the program reset and the boot jump, and
// the seed and key routines the runtime's XCP library calls back.
#pragma once
#include <string>

#include "core/model.h"

// Run-wide counts of the XCP generator.
extern int xcp_can_session_count, xcp_eth_block_count, xcp_tcp_session_count, xcp_security_block_count;
extern int xcp_session_total, xcp_next_session_number;

// The whole XCP frame; called once by the main card's set-up.
void gen_xcp(ust_block* root);
// The timed rate groups that hold blocks: the DAQ event channels.
int count_used_rate_groups();
// The runtime's XCP process, started when the application has sessions.
void gen_scan_xcp_decl();

// Per XCP_CAN block (walker callbacks of gen_xcp).
void gen_xcp_can_config(const std::string& type, ust_block* b, void* arg);
void gen_xcp_transport_row(const std::string& type, ust_block* b, void* arg);
void gen_xcp_can_session_cfg(const std::string& type, ust_block* b, void* arg);
void gen_xcp_can_receive(const std::string& type, ust_block* b, void* arg);
void gen_xcp_can_reset_control(const std::string& type, ust_block* b, void* arg);
void gen_xcp_can_boot_cases(const std::string& type, ust_block* b, void* arg);
// Called by the CAN port tables (port_letter: a pointer to the port's
// letter) and by the CAN start-up.
void gen_xcp_fifo_decls(const std::string& type, ust_block* b, void* port_letter);
void gen_xcp_fifo_init(const std::string& type, ust_block* b, void* arg);
// The block's code in its CAN port's rate group.
void gen_xcp_can(ust_block* b);
// The CAN_PORT that lists the XCP_CAN block; null when none does.
ust_block* xcp_can_port(ust_block* b);

// The security routines of an XCP_SECURITY block (or their stubs).
void gen_xcp_seed_key(const std::string& type, ust_block* b, void* arg);
void gen_xcp_security(ust_block* b);

// The session number given to a block's row (-1 before gen_xcp ran).
int xcp_session_number(const ust_block* b);
void xcp_set_session_number(const ust_block* b, int n);
// Whether gen_xcp wrote the frame (a ZEPH main card, outside simulation).
bool xcp_frame_written();
void reset_xcp_can();
// Forgets the counts and numbers of a previous run (tests).
void reset_xcp();
