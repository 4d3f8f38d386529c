#include "blocks/generators.h"

void add_redundancy_blocks(fb_table&) {}
