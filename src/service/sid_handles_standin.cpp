/*
 * Handle makers with unsigned arguments: the same 20-bit packing as in sid_file, and a field
 * handle without the type code.
 */
#include "service/sid_handles_standin.h"

#include "service/handles.h"

uint32_t make_sid_handle(uint32_t index, bool flag, uint32_t level, uint32_t region) {
  return region | 0xC0000000u | (((level << 16) | (flag ? 0x8000u : 0u) | index) & 0xFFFFFu);
}

uint32_t field_symbol_handle(ust_fld* f, int read_level, int write_level) {
  return GetSymbolHandle(f, nullptr, 0, 2, read_level, write_level);
}
