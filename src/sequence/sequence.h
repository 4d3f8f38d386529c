// The sequence-language compiler.
#pragma once
#include <string>

#include "core/model.h"

// Block-walker callback over the VLSPL blocks: refuses the platforms that run
// no sequence program, else compiles every source file the block names.
void spl_block_pass(const std::string& type, ust_block* b, void* arg);
// Forgets every table of the compiler (a fresh run).
void spl_reset();
// Writes the DEBUG globals of the sequence program as debug service rows,
// with their extern declarations in tmp_hdr.h.
void declare_spl_globals();
