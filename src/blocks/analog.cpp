#include "blocks/generators.h"

void add_analog_blocks(fb_table&) {}
