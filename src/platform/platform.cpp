#include "platform/platform.h"

#include "core/platform.h"

int freerun_thread_request = 0;

bool platform_block_codegen(const std::string&, ust_block*) { return false; }

