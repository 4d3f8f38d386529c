// Until the platform's card and Ethernet set-up is built: registers the
// ports of the ZEPH main card's serial slots and of its Ethernet
// configuration block.
#pragma once

void register_serial_ports_standin();
