// The files of the simulation library and their scratch pieces.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/outfile.h"

// tmp_sim.cpp, tmp_copy.cpp, tmp_sim.h and the two signal tables.
extern out_file f_sim_cpp, f_copy, f_sim_h, f_itab, f_otab;
// Scratch pieces: the rest of wts_NewMemVars and of tmp_sim.cpp, the delete
// lines, the register read and write switches, the two later branches of
// tmp_sim.h, and the four pieces of tmp_copy.cpp.
extern out_file f_sim1, f_sim2, f_simR, f_simT, f_simH1, f_simH2, f_simC1, f_simC2, f_simC3, f_simC4;
// 16-bit words of snapshot data declared so far.
extern int sim_word_count;

// Opens a scratch piece; ends the run (2) after "Error In Open Tmpfile <name>"
// when it cannot be created.
void open_sim_piece(out_file& piece, const char* name);
void gen_sim_interface_header();
// Appends a piece to its target and removes it.
void append_sim_piece(out_file& target, out_file& piece);
// Forgets the simulation state of a run.
void reset_simulation_state();

// An address as the "%1lX" of the generated text takes it.
inline unsigned long ul(uint32_t a) { return a; }
// Each text as one line of f.
inline void lines(out_file& f, std::initializer_list<const char*> texts) {
  for (const char* t : texts) f.print("%s\n", t);
}
