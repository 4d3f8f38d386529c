#include "control/control.h"

// No math type is coded yet.
bool math_block_codegen(const std::string&, ust_block*) { return false; }
