#include "platform/cards.h"

#include "platform/serial_ports_standin.h"

// The card set-up is not written yet: a ZEPH block only registers the
// main card's serial and Ethernet ports.
void configure_platform_cards(ust_block*) { register_serial_ports_standin(); }
