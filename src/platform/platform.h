// The target platform: I/O addressing, platform blocks, the application
// frame and the cross build; what the run calls of it.
#pragma once
#include <string>

#include "core/model.h"

void establish_ioaddressing();
// Visits the top-level blocks of the tree (not their children) for the
// platform block.
void walk_platform_blocks(ust_block* root);
bool platform_block_codegen(const std::string& type, ust_block* b);
void init_application_system(int ft);
// Compiles, links and packages the generated files; 0, 1 or 2.
int BuildApp_ZEPH(const std::string& base);
// One-shot request for "_RGStartsFreerunThread();" in the next task process.
extern int freerun_thread_request;
// Forgets the family's tables of an earlier run: the cards and channels,
// the free-running pieces, the I/O blocks and the shared-memory regions.
void reset_platform_state();
