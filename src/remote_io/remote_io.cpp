#include "remote_io/remote_io.h"

// The channel blocks are not built yet: no channel is coded.
bool remote_channel_block_codegen(const std::string&, ust_block*) { return false; }
