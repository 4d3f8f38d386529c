#include "control/control.h"

// No control type is coded yet.
bool control_block_codegen(const std::string&, ust_block*) { return false; }
