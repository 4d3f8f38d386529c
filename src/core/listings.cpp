#include "core/passes.h"

// Stand-ins until the listings are built.
void dump_blocks() {}
void memory_report() {}
void write_linker_inputs() {}
