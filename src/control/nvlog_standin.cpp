#include "control/nvlog_standin.h"

// No NV_LOG block is coded yet.
int nvlog_count = 0;
