#include "blocks/generators.h"

void add_latch_ae_blocks(fb_table&) {}
