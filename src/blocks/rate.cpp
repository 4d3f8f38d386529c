#include "blocks/generators.h"

void add_rate_blocks(fb_table&) {}
