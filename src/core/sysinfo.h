// Settings of the application's system-information block.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

extern unsigned char ram_opt_allowed;  // RAM optimisation is possible (on ZEPH)
extern int blocks_per_task;            // BLK_CNT
extern std::string block_init_value;   // I_VAL as a real-constant name
extern int ram_opt;                    // RAM_OPT level
extern int ram_opt_dummies;            // outputs nobody reads share dummies
extern int ram_opt_temps;              // single-consumer outputs use temporary buffers
extern int flash_opt;                  // FLASH_OPT level
// The default security levels of the service interface.
extern int default_read_security, default_write_security, browse_security;
extern int control_read_security, control_write_security, control_start_stop_security;
extern std::string control_id;         // CTRL_ID text

// The longest run timestamp an RMS_DATE text may give.
constexpr size_t max_run_timestamp = 27;

// Reads the six security levels from the block's field records.
void read_sys_info_options(std::vector<ust_fld>& flds);
// Restores the settings to their state before any application was read (tests).
void reset_sys_info();
