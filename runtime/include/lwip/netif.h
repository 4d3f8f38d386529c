/* Part of the stand-in controller runtime (named as the generated code spells it). */
#include "coder_runtime.h"
