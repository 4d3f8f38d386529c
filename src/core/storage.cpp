#include "core/passes.h"

// Stand-ins until storage allocation and the declarations are built.
void init_vlspl_blk_mem() {}
void clear_move_matrix() {}
void do_rgexec_output_dcl() {}
void block_memallocation() {}
