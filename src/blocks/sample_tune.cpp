#include "blocks/sample_tune.h"

#include "blocks/generators.h"

void add_sample_tune_blocks(fb_table&) {}

// Not coded yet.
void gen_samp_tune(ust_block*) {}
void gen_samp_itune(ust_block*) {}
void gen_samp_btune(ust_block*) {}
void gen_samp_ctune(ust_block*) {}
void gen_freerun_processes() {}
