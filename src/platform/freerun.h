// The free-running thread of a ZEPH target: a process beside the rate-group
// tasks that loops every 5 ms, and the platform's pieces of its loop.
#pragma once
#include <string>

#include "core/model.h"

// Writes the thread of the main card: the starter, the loop with the
// pieces of every subsystem in their fixed order, the histograms, the tail.
void write_freerun_thread(ust_block* main_card);

// The card walk's part of an AI_INTRVL block on an analog pin: the limit of
// four, the channel and the block's filter size, kept side by side.
void note_ai_intrvl_channel(ust_block* b, int channel);

// Asks the block password of SPI_RD or SPI_WR for the first block of the
// type, here or in the block generator; once per type and run.
void ask_spi_password_once(ust_block* b);

// The handles of the service requests of the system block, defined once
// the service interface has given them; only when the thread's system-block
// piece has declared them, and once.
void write_dab_handles(int lock_io_handle, int save_val_handle);

void reset_freerun_pieces();

// The platform's pieces (type name, block, context).
void gen_status_zeph_freerun(const std::string& type, ust_block* b, void* arg);
void gen_boot_security_freerun(const std::string& type, ust_block* b, void* arg);
void gen_nv_log_freerun(const std::string& type, ust_block* b, void* arg);
void check_ai_intrvl_count(const std::string& type, ust_block* b, void* arg);
void note_ai_intrvl_filt_size(const std::string& type, ust_block* b, void* arg);
void check_ai_intrvl_interval(const std::string& type, ust_block* b, void* arg);
void gen_spi_rd_freerun(const std::string& type, ust_block* b, void* arg);
void gen_spi_wr_freerun(const std::string& type, ust_block* b, void* arg);
void gen_tcp_p_freerun(const std::string& type, ust_block* b, void* arg);
void gen_rtc_freerun(const std::string& type, ust_block* b, void* arg);
void gen_sntp_freerun(const std::string& type, ust_block* b, void* arg);
void gen_uds_svc_27_freerun(const std::string& type, ust_block* b, void* arg);
void gen_sys_info_freerun(const std::string& type, ust_block* b, void* arg);
