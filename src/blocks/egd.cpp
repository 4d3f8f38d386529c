#include "blocks/generators.h"

void add_egd_blocks(fb_table&) {}
