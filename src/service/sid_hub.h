// The service interface hub: the HMI points become service handles, entries
// of the SID handle table and rows of HMI_PT.xls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/model.h"

// Handles of the system values SAVE_VAL_DAB and LOCK_IO_DAB.
extern uint32_t save_val_dab_handle, lock_io_dab_handle;

void build_sid();
void note_point_aliases();
void note_qserv_aliases(const std::string& type, ust_block* b, void* arg);
// The value range an HMI_ENUM of count messages stands for, by type code.
void enum_value_range(ust_block* hmi, int type_code, int count, int* low, int* high);
// The rows of the points fed by momentary-button blocks.
void write_momentary_hmi_rows();
// Forgets the state of a previous run (tests).
void reset_sid_hub();
