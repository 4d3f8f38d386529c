#include "blocks/generators.h"

void add_mux_blocks(fb_table&) {}
