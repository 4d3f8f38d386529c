// Until the service files are built: the two handle makers of the event
// statuses.
#pragma once
#include <cstdint>

#include "core/model.h"

// region | 0xC0000000 | ((level << 16 | 0x8000 when flag | index) & 0xFFFFF).
uint32_t make_sid_handle(uint32_t index, bool flag, uint32_t level, uint32_t region);
// The handle of the field itself (a row of HmiDataVals).
uint32_t field_symbol_handle(ust_fld* f, int read_level, int write_level);
