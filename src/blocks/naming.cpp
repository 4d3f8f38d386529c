#include "blocks/generators.h"

void add_naming_blocks(fb_table&) {}
