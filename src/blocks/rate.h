// Integrator, rate limiter, ramp and accumulator blocks.
#pragma once
#include "core/model.h"

void gen_integrate(ust_block* b);
void gen_rate_limit(ust_block* b);
void gen_ramp(ust_block* b);
void gen_accum(ust_block* b);
