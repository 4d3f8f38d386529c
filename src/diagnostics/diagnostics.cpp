#include "diagnostics/diagnostics.h"

int xcp_event_count = 0;
