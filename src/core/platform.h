// Platform selection: the switches that say what the application targets.
#pragma once
#include <string_view>

extern unsigned char pf_zeph;
extern unsigned char pf_eval5553_class;
extern unsigned char pf_xcp;
extern unsigned char pf_uds;
extern unsigned char pf_shmem;

// Called by the reader for every block type it meets.
void select_platform(std::string_view type);
// Sets pf_xcp and pf_uds from the XCP and UDS blocks of the application.
void note_optional_platform_blocks();
// A run on a floating-point platform: simulate_mode or ZEPH.
bool floating_point_platform();
void reset_platform_flags();
