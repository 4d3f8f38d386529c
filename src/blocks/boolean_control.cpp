#include "blocks/generators.h"

void add_boolean_control_blocks(fb_table&) {}
