#include "blocks/generators.h"

void add_timer_value_blocks(fb_table&) {}
