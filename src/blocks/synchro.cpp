#include "blocks/generators.h"

void add_synchro_blocks(fb_table&) {}
