#include "diagnostics/service_counts_standin.h"

int xcp_session_total = 0;
int uds_can_count = 0;
