#include "blocks/blocks.h"

// No function-block type is coded yet.
bool function_block_codegen(const std::string&, ust_block*, int) { return false; }
