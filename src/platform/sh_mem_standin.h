// Until the shared-memory regions are built: their block generators. They
// write nothing.
#pragma once
#include "core/model.h"

void gen_sh_mem_prod(ust_block* b);
void gen_sh_mem_cons(ust_block* b);
