// UDS diagnostics over CAN: the ISO 15765 glue of every CAN port that
// references the UDS_CAN block (receive FIFOs, receive hooks, receive and
// transmit functions, the boot-loader version query and jump, the scan_UDS
// process) and the service blocks UDS_SVC_10, UDS_SVC_11, UDS_SVC_27 and
// UDS_SVC_31 with their handlers.
#pragma once
#include <string>

#include "core/model.h"

// CAN ports that reference the UDS_CAN block: one per gen_uds_can call.
extern int uds_can_ref_count;
// RPT_UDS entries over all CAN_PORT blocks that name an existing block;
// counted during the first gen_uds_can call.
extern unsigned char uds_port_ref_total;

// The port part of the UDS_CAN block, from the CAN_PORT generator.
void gen_uds_can(ust_block* uds, ust_block* port);
// Inside the port's receive handler of the CAN tables: the port's FIFO and
// functional frame, its hook call, the hook and the two receive functions.
void gen_uds_fifo_decls(ust_block* port);
// Walk callback over CAN_PORT blocks: the FIFO start-up of the port.
void gen_uds_fifo_init(const std::string& type, ust_block* port, void* arg);
// Walk callbacks over CAN_PORT blocks used by gen_uds_can.
void count_uds_port_refs(const std::string& type, ust_block* port, void* arg);
void gen_uds_channel_cases(const std::string& type, ust_block* port, void* arg);
// The scan_UDS process; called once by the service end pass.
void gen_scan_uds_decl();

// The service blocks, from the network dispatcher.
void gen_uds_svc_10(ust_block* b);
void gen_uds_svc_11(ust_block* b);
void gen_uds_svc_27(ust_block* b);
void gen_uds_svc_31(ust_block* b);
// Walk callback over UDS_SVC_31 blocks: a session timeout stops every
// routine and forgets its result request.
void gen_uds_reset_flags(const std::string& type, ust_block* b, void* arg);

// Forgets the counts of a previous run.
void reset_uds();
void reset_uds_services();
