#include "blocks/generators.h"

void add_tc_mon_blocks(fb_table&) {}
