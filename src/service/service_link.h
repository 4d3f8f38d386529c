// The QUILLANE service-link block: the control's identification strings,
// the serial ports and TCP channels on which service tools connect, and the
// initialisation of the link at the end of the start-up routine.
#pragma once
#include "core/model.h"

// Set once the link initialisation has been written.
extern bool service_link_used;

void gen_service_link_block(ust_block* b);
// True when it wrote the initialisation.
bool gen_service_link_init();
// Forgets the ports and the flag (a fresh run).
void reset_service_link();
