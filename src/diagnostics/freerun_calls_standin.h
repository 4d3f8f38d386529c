// Until XCP is built: the XCP generator that the main card starts. It writes
// nothing. The J1939 diagnostic messages' thread pieces are the real ones.
#pragma once
#include <string>

#include "core/model.h"
#include "diagnostics/diagnostics.h"

void gen_xcp(ust_block* root);
