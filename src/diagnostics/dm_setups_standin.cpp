// Stand-in: the enabled DM messages and memory-access block take the rows
// the port's PGN tables hold for them and write nothing.
#include "diagnostics/dm_setups_standin.h"

#include <string>

#include "can/can.h"
#include "core/rc.h"

namespace {
bool enabled(ust_block* b) { return can_field_enabled(find_block_field(b, "ENABLE")); }

const char* const dm_types[] = {"DM1_MSG",  "DM2_MSG",  "DM3_MSG",  "DM5_MSG",  "DM6_MSG",  "DM7_30_MSG",
                                "DM11_MSG", "DM12_MSG", "DM19_MSG", "DM23_MSG", "DM24_MSG", "DM25_MSG",
                                "DM27_MSG", "DM28_MSG", "DM29_MSG", "DM32_MSG"};
bool is_dm(const std::string& t) {
  for (const char* d : dm_types)
    if (t == d) return true;
  return false;
}
}  // namespace

void setup_dm_messages(ust_block* mangr, int* tx_rows, int* rx_rows, int, ust_block*) {
  if (!enabled(mangr)) return;
  for (ust_block* m : can_group_blocks(mangr, "RPTmsg", "DM_MSG_")) {
    if (!is_dm(m->type()) || !enabled(m)) continue;
    m->can_port_index() = mangr->can_port_index();
    m->chassis_number() = mangr->chassis_number();
    int word = (*tx_rows & 0xFFF) << 12;
    ++*tx_rows;
    if (m->type() == "DM7_30_MSG") word |= (*rx_rows)++ & 0xFFF;
    m->net_table_index() = word;
  }
}

void setup_j1939_dma(ust_block* dma, int* tx_rows, int* rx_rows, int, ust_block*, int) {
  if (!enabled(dma)) return;
  ust_fld* sec = find_block_field(dma, "SEC_TYPE");
  const int rows = sec && static_cast<int>(rc_value(sec->value)) == 1 ? 3 : 2;
  dma->net_table_index() = (*rx_rows & 0xFFF) | ((*tx_rows & 0xFFF) << 12);
  *tx_rows += rows;
  *rx_rows += rows;
}
