#include "platform/cards.h"

#include "platform/can_ports_standin.h"
#include "platform/serial_ports_standin.h"

// The card set-up is not written yet: a ZEPH block only registers the
// main card's serial, Ethernet and CAN ports.
void configure_platform_cards(ust_block*) {
  register_serial_ports_standin();
  configure_main_card_can_ports();
}
