// The sequence-language compiler.
#pragma once
#include <string>

#include "core/model.h"

void spl_block_pass(const std::string& type, ust_block* b, void* arg);
