/*
 * Registers a controller port through add_port, passing kind, number, name, status, fault and
 * service index and fixing every other argument to zero, null or "NA".
 */
#include "platform/ports.h"

#include "serial/serial.h"

int register_port(int kind, int number, const std::string& name, const std::string* status,
                  const std::string* fault, int service_index) {
  return add_port(kind, number, 0, 0, 0, name, status, fault, "NA", nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, service_index);
}
