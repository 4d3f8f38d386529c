// The UDS count the service export reads. Until the UDS generator counts
// them, no UDS_CAN block is counted.
#pragma once

// UDS_CAN blocks handled by the UDS generator.
extern int uds_can_count;
