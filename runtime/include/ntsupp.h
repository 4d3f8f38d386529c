/* Part of the stand-in controller runtime. */
#include "coder_runtime.h"
