#include "blocks/generators.h"

void add_ratio_lim_blocks(fb_table&) {}
