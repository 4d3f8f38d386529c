// The fixed set of output files, scratch files and the file prologues.
#pragma once
#include <array>
#include <string>

#include "core/outfile.h"

extern out_file f_hdr, f_i_function, f_ram, f_ram_tmp, f_ee, f_working, f_rt, f_rt_v, f_rtx, f_init, f_blk,
    f_vlsp, f_serv, f_cf, f_ld, f_info, f_infoPP, f_SidText, f_sym, f_hmi_pt, f_hmi_database, f_nv_param,
    f_UDS_Header, f_serv1;
// tmp_blk1.c to tmp_blk19.c; index 0 is unused.
constexpr int max_block_files = 19;
extern std::array<out_file, max_block_files + 1> f_blkN;
extern int num_block_files;
// The current rate group's code scratch file.
extern out_file* f_code;

bool open_output_files();
bool open_output_file(out_file& slot, const std::string& name);
// Creates a scratch file for update in the temporary folder. The piece owns
// it: the file is removed when the piece is closed with close_tmpfile,
// opened again or destroyed, or by remove_all_tmpfiles.
bool open_tmpfile(out_file& piece);
// Copies all of piece to the target's current position; piece stays open at its end.
void append_file(out_file& target, out_file& piece);
// Closes the piece and removes its file.
void close_tmpfile(out_file& piece);
// Closes and removes every scratch file of the run that is still there.
void remove_all_tmpfiles();
void write_file_prologue(out_file& f, const std::string& name);
// Appends the code scratch to the previous block file and opens the next one
// with its prologue; false when it cannot be opened.
bool next_block_file(out_file& previous, out_file& next, const std::string& name);
void write_output_prologues();
void close_files();
