// The scratch pieces of the output: files that the run opens with a function
// head, that the generators of every family append to while they run, and
// that the run finishes and merges into an output file at fixed points of
// the pass. Every piece is removed by the end of the run.
#pragma once
#include "core/outfile.h"

// The current rate group's gather function, opened by the code-generation
// frame for each timed group and written by the I/O generators.
extern out_file f_iogather;

// Opened before storage allocation, in this order.
extern out_file f_kill;  // shutdown code; merged by the application-system frame
extern out_file f_ACur;  // rows of AdaptCurPer, one per curve with a non-volatile copy
// Remote-node receive code per rate group, merged into the group's task process.
extern out_file f_Co_J_Plus_Rg_5, f_Co_J_Plus_Rg_10, f_Co_J_Plus_Rg_20, f_Co_J_Plus_Rg_40, f_Co_J_Plus_Rg_80,
    f_Co_J_Plus_Rg_160;
extern out_file f_Co_J_Plus_WS;      // merged into tmp_rt.c by the application-system frame
extern out_file f_Co_J_Plus_Init;    // never merged
extern out_file f_Co_J_Plus_Rt_Ntw;  // body of AllRtCanNtwGoPreOperational
// Real-time CAN input gather code per rate group, merged into the group's gather function.
extern out_file f_Co_J_Plus_iogather_5, f_Co_J_Plus_iogather_10, f_Co_J_Plus_iogather_20, f_Co_J_Plus_iogather_40,
    f_Co_J_Plus_iogather_80, f_Co_J_Plus_iogather_160;
// Never merged; closed and removed by the application-system frame.
extern out_file f_Co_J_Plus_RTN_gather_5, f_Co_J_Plus_RTN_gather_10, f_Co_J_Plus_RTN_gather_20,
    f_Co_J_Plus_RTN_gather_40, f_Co_J_Plus_RTN_gather_80, f_Co_J_Plus_RTN_gather_160;
extern out_file f_Co_J_Plus_RTN_ws_5, f_Co_J_Plus_RTN_ws_10, f_Co_J_Plus_RTN_ws_20, f_Co_J_Plus_RTN_ws_40,
    f_Co_J_Plus_RTN_ws_80, f_Co_J_Plus_RTN_ws_160;
extern out_file f_Coder_New_App_ee_init;  // body of Coder_New_App_ee_init
extern out_file f_XCP_Slave, f_UDS_Slave;  // merged into tmp_vlsp.c

// Opened after storage allocation, in this order.
extern out_file f_io_startup;    // I/O start-up code, merged into tmp_init.c
extern out_file f_calCurvesSim;  // body of init_calCurves (simulation runs only)
extern out_file f_InitEthPorts;  // body of InitEthPorts, finished by the service tables
extern out_file f_special_case;  // UpdateSpecialCaseValues, written by the CAN buffer loading
extern out_file f_init_mods;     // init_mods tables; after I/O addressing the act_corr_tabs table
extern out_file f_slot_map;      // body of ConvertToSlot; after I/O addressing the sio_control body
extern out_file& f_sio_control;  // the same handle as f_slot_map
extern out_file f_reset_io, f_reset_krovu, f_mft, f_key;
extern out_file f_shm_members, f_shm_pointers;  // merged by the application-system frame
extern out_file f_TCPMods;                      // TCPMods rows, merged by the application-system frame
extern out_file f_adds, f_blk_bools, f_resync;
extern out_file f_UpdateEventEE;  // guarded updates of the non-volatile event copies

// Set by the CAN buffer loading code once it has opened UpdateSpecialCaseValues
// in f_special_case; the run then closes the function.
extern int special_case_fn_open;

// Forgets the state of a previous run.
void reset_pieces();
