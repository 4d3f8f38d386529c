#include "blocks/generators.h"

void add_curve_blocks(fb_table&) {}
