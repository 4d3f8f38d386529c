/*
 * Defines uds_can_count, the UDS_CAN block counter, and starts it at zero.
 */
#include "diagnostics/service_counts_standin.h"

int uds_can_count = 0;
