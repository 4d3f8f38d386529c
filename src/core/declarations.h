// Declarations of the block values and the moves between timed rate groups.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"
#include "core/outfile.h"

// The EE scratch files, one per value type: the rows of the _uv tables.
extern out_file f_eetmp[5];
// (faster group, slower group): set when a value moves between the two.
extern unsigned char move_matrix[10][10];
// Per value type: slots of the up_ and dn_ arrays, and move statements written.
extern int up_slots[5], dn_slots[5];
extern int upload_moves[5], download_moves[5];
// The mw_ (LL value) slots of REAL, INTEGER and boolean, by value type 0 to 2.
extern int mw_count[3];
// The fastest and the slowest timed group with blocks (3 and 9 when there is none).
extern int fastest_used_group, slowest_used_group;
extern int vlspl_move_group;
extern std::string app_name;  // the basename from the character after its last backslash
extern std::string moe_date;  // the generation date, as ctime writes it
// The value-type letters r, i, b, t, c.
extern char vt_letter[5];

// Names a field for the sequence-language side: its vlsplnam becomes its value text.
void do_vlspl_dcl(ust_fld* f, bool up);
// The move statements of a block's field records in faster group j, written
// into files[k] (the move function of j and the slower group k).
void do_blk_mov_dcl(out_file* const files[10], std::vector<ust_fld>& flds, int j);
// An output that group k reads and that has no dn_ slot for k yet.
bool needs_move(int k, const ust_fld* out);
// A source of group k that group reader_group reads and that has no up_ slot for it yet.
bool needs_move_from(int reader_group, int k, const ust_fld* src);
// Rewrites the value text of every connected input to its source's storage.
void resolve_input_storage_all(ust_block* tree);
void resolve_block_inputs(std::vector<ust_fld>& flds);
void resolve_input_storage(ust_fld* in);
// The current time and its ctime text without the line end.
long long get_time2();
std::string get_ctime(long long t);
// Forgets the counters and the move matrix (a fresh run).
void reset_declarations();
