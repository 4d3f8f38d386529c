#include "blocks/generators.h"

void add_unit_delay_blocks(fb_table&) {}
