/*
 * Defines the run-wide handles of the scratch pieces and the flag that says whether
 * UpdateSpecialCaseValues was opened. Each handle starts closed.
 */
#include "core/pieces.h"

out_file f_iogather;
out_file f_kill, f_ACur;
out_file f_Co_J_Plus_Rg_5, f_Co_J_Plus_Rg_10, f_Co_J_Plus_Rg_20, f_Co_J_Plus_Rg_40, f_Co_J_Plus_Rg_80,
    f_Co_J_Plus_Rg_160;
out_file f_Co_J_Plus_WS, f_Co_J_Plus_Init, f_Co_J_Plus_Rt_Ntw;
out_file f_Co_J_Plus_iogather_5, f_Co_J_Plus_iogather_10, f_Co_J_Plus_iogather_20, f_Co_J_Plus_iogather_40,
    f_Co_J_Plus_iogather_80, f_Co_J_Plus_iogather_160;
out_file f_Co_J_Plus_RTN_gather_5, f_Co_J_Plus_RTN_gather_10, f_Co_J_Plus_RTN_gather_20, f_Co_J_Plus_RTN_gather_40,
    f_Co_J_Plus_RTN_gather_80, f_Co_J_Plus_RTN_gather_160;
out_file f_Co_J_Plus_RTN_ws_5, f_Co_J_Plus_RTN_ws_10, f_Co_J_Plus_RTN_ws_20, f_Co_J_Plus_RTN_ws_40,
    f_Co_J_Plus_RTN_ws_80, f_Co_J_Plus_RTN_ws_160;
out_file f_Coder_New_App_ee_init, f_XCP_Slave, f_UDS_Slave;

out_file f_io_startup, f_calCurvesSim, f_InitEthPorts, f_special_case, f_init_mods, f_slot_map;
// A reference, not a second file: writes under either name go to the same stream.
out_file& f_sio_control = f_slot_map;
out_file f_reset_io, f_reset_krovu, f_mft, f_key, f_shm_members, f_shm_pointers, f_TCPMods, f_adds, f_blk_bools,
    f_resync, f_UpdateEventEE;

int special_case_fn_open = 0;

// Only the flag is cleared; the piece handles are left as they are.
void reset_pieces() { special_case_fn_open = 0; }
