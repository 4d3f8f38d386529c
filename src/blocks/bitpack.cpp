#include "blocks/generators.h"

void add_bitpack_blocks(fb_table&) {}
