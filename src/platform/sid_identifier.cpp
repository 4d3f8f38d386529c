/*
 * Fills caller-owned storage with the fixed identifier address and returns that same pointer.
 */
#include "platform/sid_identifier.h"

uint32_t* get_sid_identifier_address(uint32_t* address) {
  *address = 0x2FFF00;
  return address;
}
