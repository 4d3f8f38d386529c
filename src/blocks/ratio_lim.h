// The ratio limiter.
#pragma once
#include "core/model.h"

void gen_ratio_lim(ust_block* b);
