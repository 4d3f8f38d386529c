/*
 * Producer and consumer region generators that take a block and emit no code.
 */
#include "platform/sh_mem_standin.h"

void gen_sh_mem_prod(ust_block*) {}
void gen_sh_mem_cons(ust_block*) {}
