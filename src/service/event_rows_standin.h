// Stand-in until the service end pass is built: its calls into the event
// generators.
#pragma once

// The EVENT_STAT walk at the start of the end pass.
void standin_event_stat_walk();
// With XCP on ZEPH outside simulation: the event managers' info records and
// the QelEventHmiTable.
void standin_event_mgr_service_rows();
