#include "platform/platform.h"

#include "core/platform.h"

int freerun_thread_request = 0;

bool platform_block_codegen(const std::string&, ust_block*) { return false; }

// No cross toolchain is driven yet: nothing is built.
int BuildApp_ZEPH(const std::string&) { return 1; }
