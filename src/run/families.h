// The families as the run sees them: the dispatcher chain that codes a
// block, and the reset of every family's run state.
#pragma once
#include "core/model.h"

// Offers a block to the families' dispatchers in their order; true when one
// claims it.
bool dispatch_block(ust_block* b, int ft);
// Forgets every family's state of a previous run.
void reset_families();
