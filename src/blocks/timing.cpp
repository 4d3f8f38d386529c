#include "blocks/generators.h"

void add_timing_blocks(fb_table&) {}
