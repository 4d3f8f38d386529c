#include "blocks/generators.h"

void add_pid2_blocks(fb_table&) {}
