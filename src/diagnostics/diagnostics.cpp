/*
 * Clears the event manager, event consumer, XCP and UDS state so a fresh run starts anew.
 */
#include "diagnostics/diagnostics.h"

#include "diagnostics/uds.h"
#include "diagnostics/xcp.h"

void reset_diagnostics_state() {
  reset_event_mgr_state();
  reset_event_consumer_state();
  reset_xcp();
  reset_uds();
}
