/*
 * Gives gen_xcp an empty body, so starting the XCP generator writes nothing.
 */
#include "diagnostics/freerun_calls_standin.h"

void gen_xcp(ust_block*) {}
