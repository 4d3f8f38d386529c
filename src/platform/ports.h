// The controller's own ports, as the card set-up registers them in the
// port list.
#pragma once
#include <string>

enum {
  port_kind_cpu_serial = 15,
  port_kind_udp = 106,
  port_kind_tcp_modbus = 107,
  port_kind_tcp = 108,
};

// Registers a port with its first port number, name, status and fault
// texts, no settings, and the service index; returns its port number.
int register_port(int kind, int number, const std::string& name, const std::string* status,
                  const std::string* fault, int service_index);
