// The access functions through which the service tools walk the event lists
// of event managers and their DM25 freeze frames.
#pragma once
#include <string>

// EventMgrSize, ResetEventShelfIndex, GetNextEventInfo, NumberOfShelves,
// ResetDataShelfIndex and GetNextDataInfo, into tmp_vlsp.c.
void gen_event_shelf_access();
// The help text of an HMI point: no help file is configured, so never found (0).
int lookup_help_text(const std::string& sub_file, std::string& text);
