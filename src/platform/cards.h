// The platform's cards and I/O channels.
#pragma once
#include "core/model.h"

// Checks the card set of a ZEPH platform block and assigns the channels of
// the I/O blocks on its pins.
void configure_platform_cards(ust_block* zeph);
