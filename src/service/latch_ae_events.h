// Event descriptions of LATCH_AE blocks, shared by the block's generator
// (its description table) and the service interface export (its event table).
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

// Records per event in a LATCH_AE block's repeat group: IN_, TM_IN_, SEL_,
// COM_1_, COM_2_, SEV_, ALM_NO_, EV_TM_, IN_ALRM_, IN_T_.
constexpr int latch_ae_event_fields = 10;
// The longest event description.
constexpr int latch_ae_description_max = 80;

// The description of event k (from 0): "COM_1<sep>COM_2", or the one comment
// given, or else a name for the event's input. A description over 80
// characters ends the run (exit 2).
std::string latch_ae_event_text(const std::vector<ust_fld>& rpt, int k, const std::vector<ust_fld>& flds,
                                const ust_block* b);
// The severity text of event k: its SEV_, else the block's BASE_SEV, else "500".
std::string latch_ae_event_severity(const std::vector<ust_fld>& rpt, int k, const std::vector<ust_fld>& flds);
// A command event's row: "<block>,<text>,,1".
std::string latch_ae_block_line(const ust_block* b, const std::string& text);
// The block offers its events to the service tools (AE_ENABLE connected or TRUE).
bool latch_ae_events_enabled(ust_block* b);
// The block's event-status entries in the SID handle table.
void write_latch_ae_sid_events(ust_block* b);
// GetLatchAESize and GetNextLatchAEInfo over every LATCH_AE block.
void gen_latch_ae_access();
// The description row of event k (from 0): "<block>.SEL_<k+1>,<description>,,<severity>".
std::string latch_ae_event_line(const std::vector<ust_fld>& rpt, int k, const std::vector<ust_fld>& flds,
                                const ust_block* b);
