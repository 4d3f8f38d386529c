// The synchronizer and the protective relay.
#pragma once
#include "core/model.h"

void gen_synchro(ust_block* b);
void gen_protectrly(ust_block* b);
