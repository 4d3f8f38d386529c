// The function-block family.
#pragma once
#include <string>

#include "core/model.h"

// First dispatcher of the chain: true when the type is a function block.
bool function_block_codegen(const std::string& type, ust_block* b, int ft);
// True when the type is in the dispatcher's table.
bool function_block_claims(const std::string& type);
