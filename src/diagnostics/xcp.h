// XCP calibration over CAN and TCP: the session tables, the transport set-up
// of each XCP_CAN and XCP_ETH block, their receive paths, the program reset
// and the boot jump, and the seed and key routines the runtime's XCP library
// calls back.
#pragma once
#include <string>

#include "core/model.h"
#include "diagnostics/diagnostics.h"

// Run-wide counts of the XCP generator.
extern int xcp_can_session_count, xcp_eth_block_count, xcp_tcp_session_count, xcp_security_block_count;
extern int xcp_next_session_number;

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

// The DAQ storage of one session: the tables named Xcp<name>_..., under the
// banner "DAQ data structures for <title>", d lists of o ODTs of n entries.
void xcp_write_daq_storage(const std::string& name, const std::string& title, int d, int o, int n);
// One row of Xcp_SessionConfigs; the defaults are those of a CAN session.
struct xcp_session_row {
  std::string transport;  // the name after Xcp of the session's tables
  std::string tx_next;
  const char* get_tx = "XcpCan_GetTxBuf";
  const char* get_rx = "XcpCan_GetRxBuf";
  const char* peek_rx = "XcpCan_PeekRxBuf";
  const char* rx_next = "XcpCan_RxNext";
  const char* cmd_proc_line = "        /* pCmdProc */              XcpCan_CmdProc,\n";
  const char* prepare_resume = "XcpCan_PrepareResume";
  const char* do_resume = "XcpCan_DoResume";
  const char* reset_daq = "XcpCan_ResetDaqList";
  int daq_lists = 0, odt_entries = 0;
  const char* max_dto = "XCP_CAN_MAXDTO";
  const char* max_cto = "XCP_CAN_MAXCTO";
  const char* max_odt_entry_line = "        /* maxOdtEntryLen */        8,\n";
  const char* transport_line = "        /* transportLayerId */      XCP_CAN,\n";
  int max_block_size = 0;
};
void xcp_write_session_row(ust_block* b, int session, const xcp_session_row& row);

// The program-reset test of a block's sessions: RESET_ENABLE with the I/O
// lock set grants the reset and flags the block's restart.
void xcp_write_reset_test(ust_block* b, const char* indent, const char* refused_indent);

// Per XCP_ETH block (walker callbacks of gen_xcp): the TCP sizes and each
// session's storage and transport record, the session rows, the local port
// of the boot jump, the program-reset test, the socket handling of the
// service routine and the TCP/IP start-up.
void gen_xcp_tcp_config(const std::string& type, ust_block* b, void* arg);
void gen_xcp_tcp_session_cfg(const std::string& type, ust_block* b, void* arg);
void gen_xcp_boot_ip_port(const std::string& type, ust_block* b, void* arg);
void gen_xcp_tcp_reset_control(const std::string& type, ust_block* b, void* arg);
void gen_xcp_tcp_receive(const std::string& type, ust_block* b, void* arg);
void gen_xcp_tcp_init(const std::string& type, ust_block* b, void* arg);
// The TCP branch of the boot jump.
void xcp_write_boot_ip_branch();
// The block's code in its rate group.
void gen_xcp_eth(ust_block* b);
// The session number of the XCP_ETH block's instance (-1 before its rows).
int xcp_tcp_session_number(int instance_index);
void reset_xcp_tcp();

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
