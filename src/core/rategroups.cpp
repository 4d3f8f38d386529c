#include "core/passes.h"

// Stand-ins until the rate-group lists are built.
void build_rglists() {}
void setup_exec_order() {}
