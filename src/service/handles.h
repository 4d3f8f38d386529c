// Service handles: the 32-bit keys through which the service tools reach a
// value, the HmiDataVals rows they index, and the target addresses of values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

// Rows of HmiDataVals written so far; the index of the next row.
extern int hmi_data_val_count;
// Per value type and permanent slot: the HmiDataVals row + 1 of the value
// (0 = none); filled only on targets with XCP.
extern std::vector<int> mr_hmi_index[5];
// The rate group of each HmiDataVals row (simulation builds): opened by the
// service end pass, closed by the debug tables.
extern out_file f_hmi_data_vals_rg;
// Levels of the quick service and quick configure points.
extern int quick_serv_read_level, quick_serv_write_level, quick_conf_read_level, quick_conf_write_level;

// The tunable-value region of the target, as ComputeMr_Address last laid it out.
struct tunable_region_value {
  const char* name;  // "uvREAL_ADDRESS", ..., "uvCurves_SIZE"
  uint32_t value;
};
extern tunable_region_value tunable_region[12];
// The value of a region name; false for any other name.
bool tunable_region_lookup(const std::string& name, uint32_t* value);

// The handle of a field (mode 2), of the output that feeds it (mode 1) or of
// that output seen from its tune block (mode 0); writes the value's
// HmiDataVals row. 0 for a type letter without a handle.
uint32_t GetSymbolHandle(ust_fld* f, int* type_code, int explicit_index, int mode, int read_level, int write_level);
uint32_t ComputeMr_Address(const std::string& storage, int type_code);
uint32_t tune_real_address(ust_block* tune);
uint32_t tune_int_address(ust_block* tune);
uint32_t tune_bool_address(ust_block* tune);
uint32_t tune_string_address(ust_block* tune);
// The tune address of type code 1, 2, 3 or 6; 0 for every other code.
uint32_t tune_address(ust_block* tune, int type_code);
// Adds one service (kind 1), configure (kind 2) or debug point to the SID table.
void HMI_dbugPt(ust_fld* f, int kind, const std::string& header_text, const std::string& prompt);
int debug_read_level(const ust_fld* f);
int debug_write_level(const ust_fld* f);
void split_block_path(const ust_block* b, std::string& category, std::string& group);
bool is_samp_tune_field(const ust_fld* f);
// The field a handle of mode 0 or 1 describes: the output feeding f, or the
// field its reference names; null when there is none.
ust_fld* described_source(ust_fld* f);
// The reference text of a field: its reference name, else block.field.
std::string field_reference(const ust_fld* f);
// A value text cut toward zero to an integer, saturated to the 32-bit range.
int saturated_int(double v);
// Ends the run: a writable value whose tune block is missing.
[[noreturn]] void missing_tune_block(const std::string& block, const std::string& tunable);
// Forgets the handles, rows and levels of a previous run (tests).
void reset_service_handles();
