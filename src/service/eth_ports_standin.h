// Until the service tables are built: closes the InitEthPorts function.
#pragma once

void close_init_eth_ports_standin();
