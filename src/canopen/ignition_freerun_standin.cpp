/*
 * The ignition controller's free-running piece: a function that emits nothing.
 */
#include "canopen/ignition_freerun_standin.h"

void gen_co_ignition_freerun(const std::string&, ust_block*, void*) {}
