// tmp_copy.cpp: the exchange of signal values with the simulator and the
// snapshot of the simulated registers.
#pragma once

// Opens the pieces of tmp_copy.cpp and writes its head, RetrieveInputData's
// open head and the heads of the pieces.
void init_sim_copy_files();
// Closes the exchange and snapshot functions, assembles and closes tmp_copy.cpp.
void gen_sim_sync_functions();
