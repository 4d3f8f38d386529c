#include "control/control.h"

// The user-code blocks are not built yet: they write nothing.
void gen_c_function(ust_block*) {}
void gen_matlab(ust_block*) {}
