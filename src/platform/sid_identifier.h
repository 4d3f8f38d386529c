// The address of the service interface identifier in the controller's memory.
#pragma once
#include <cstdint>

// Stores 0x2FFF00 into address and returns it.
uint32_t* get_sid_identifier_address(uint32_t* address);
