// Stand-in: the CAN register counter and the byte-array signal packer,
// until the CAN message blocks are built.
#pragma once
#include <string>

#include "core/model.h"

// Simulated CAN and device registers handed out so far in a SIMULATE build.
extern int can_sim_address_counter;

// Packs a producer (WRITE_B, WR_BYTE, WRITE_A, WRITE_I) into the byte array
// at *byte_index / *bit_offset, least significant bits first, through the
// integer temporary; advances the cursor. Other types write nothing.
void pack_can_signal_bytes(ust_block* signal, const std::string& type, const std::string& temp,
                           const std::string& array, char port_letter, int* byte_index, int* bit_offset);
