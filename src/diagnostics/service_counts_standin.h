// Counts of the diagnostics subsystem that the service export reads. Until
// the XCP and UDS generators count them, no session and no UDS_CAN block is
// counted.
#pragma once

// XCP-over-CAN plus XCP-over-TCP sessions.
extern int xcp_session_total;
// UDS_CAN blocks handled by the UDS generator.
extern int uds_can_count;
