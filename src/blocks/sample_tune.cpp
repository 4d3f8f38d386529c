#include "blocks/generators.h"

void add_sample_tune_blocks(fb_table&) {}
