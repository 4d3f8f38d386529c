// Stand-in: the memory-access block takes the rows the port's PGN tables
// hold for it and writes nothing.
#include "diagnostics/dm_setups_standin.h"

#include "can/can.h"
#include "core/rc.h"

namespace {
bool enabled(ust_block* b) { return can_field_enabled(find_block_field(b, "ENABLE")); }
}  // namespace

void setup_j1939_dma(ust_block* dma, int* tx_rows, int* rx_rows, int, ust_block*, int) {
  if (!enabled(dma)) return;
  ust_fld* sec = find_block_field(dma, "SEC_TYPE");
  const int rows = sec && static_cast<int>(rc_value(sec->value)) == 1 ? 3 : 2;
  dma->net_table_index() = (*rx_rows & 0xFFF) | ((*tx_rows & 0xFFF) << 12);
  *tx_rows += rows;
  *rx_rows += rows;
}
