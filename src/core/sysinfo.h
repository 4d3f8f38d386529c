// Settings of the application's system-information block.
#pragma once
#include <string>

extern int blocks_per_task;       // BLK_CNT
extern std::string block_init_value;  // I_VAL as a constant name
extern int ram_opt;               // RAM_OPT level
extern int ram_opt_dummies;       // outputs nobody reads share dummies
extern int ram_opt_temps;         // single-consumer outputs use temporary buffers
extern int flash_opt;             // FLASH_OPT level
extern int rd_sec, wr_sec, browse_sec, ctl_rd_sec, ctl_wr_sec, ctl_ss_sec;
extern std::string control_id;    // CTRL_ID text
