// The run's glue: the scratch pieces of core/pieces.h opened, finished and
// merged into their output files at fixed points of the pass.
#pragma once
#include "core/outfile.h"

// Before storage allocation: the pieces the storage passes and the
// generators write into.
bool open_glue_group1();
// After storage allocation: the pieces of the I/O and start-up code.
bool open_glue_group2();
// The remote-node declarations and empty stubs after the second group.
void write_direct_declarations();
void glue_after_ioaddressing();
void glue_before_codegen();
// After code generation every piece the generators have filled is finished
// and merged.
void glue_after_codegen();
void glue_after_application_system();
// Every piece still there is closed and removed.
void remove_glue_pieces();

// The per-rate pieces by rate-group index (8 = _R5 up to 3 = _R160); null for
// any other group.
out_file* co_j_plus_rg_piece(int group);
out_file* co_j_plus_iogather_piece(int group);
