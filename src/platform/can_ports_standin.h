// Stand-in: the CAN part of the main-card set-up, until the platform cards
// are built. Numbers the CAN ports of the ZEPH main card and writes the CAN
// start-up.
#pragma once

void configure_main_card_can_ports();
