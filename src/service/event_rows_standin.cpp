/*
 * Runs the event generators: an EVENT_STAT walk, and, only with XCP on ZEPH outside simulation,
 * the EVENT_MGR info records followed by a QelEventHmiTable array filled by a second EVENT_MGR
 * walk.
 */
#include "service/event_rows_standin.h"

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/platform.h"
#include "diagnostics/diagnostics.h"

void standin_event_stat_walk() { for_each_block_of_type(block_tree, "EVENT_STAT", gen_event_stat, nullptr); }

void standin_event_mgr_service_rows() {
  if (!pf_zeph || simulate_mode || !pf_xcp) return;
  for_each_block_of_type(block_tree, "EVENT_MGR", gen_event_mgr_xcp_info, nullptr);
  // The info walk runs before the table so those records come first in f_ram; the table's braces
  // enclose the rows that gen_event_mgr_hmi_row prints.
  f_ram.print("XCP_EventMan_St QelEventHmiTable[]=\n");
  f_ram.print("{\n");
  for_each_block_of_type(block_tree, "EVENT_MGR", gen_event_mgr_hmi_row, nullptr);
  f_ram.print("};\n");
}
