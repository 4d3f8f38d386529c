// The port list.
#include <deque>
#include <new>

#include "core/coder.h"
#include "core/platform.h"
#include "serial/serial.h"

// The list runs in creation order; its nodes live in port_records.
port_struct* port_list_head = nullptr;
port_struct* port_list_tail = nullptr;

namespace {

// The records of the run's ports; they stay where they are while the list grows.
std::deque<port_struct>& port_records() {
  // A deque keeps existing elements in place on emplace_back, so the next pointers and the head
  // and tail stay valid.
  static std::deque<port_struct> records;
  return records;
}

}  // namespace

// Must run before add_port, which numbers each new port from the tail. It seeds the list with the
// service port.
void init_port_structure() {
  port_list_head = port_list_tail = nullptr;
  try {
    port_records().clear();
    port_struct& p = port_records().emplace_back();
    if (pf_zeph) {
      p.name = "DUMMY_SERVICE";
      p.number = 0;
      p.kind = PORT_DUMMY;
    } else {
      p.name = "SERVICE";
      p.number = 1;
      p.kind = PORT_TTY_SERVICE;
    }
    port_list_head = port_list_tail = &p;
  } catch (const std::bad_alloc&) {
    con("Out of memory in init_port_structure");
    coder_exit(255);
  }
}

int add_port(int kind, int channel, int module, int board, int address, const std::string& name,
             const std::string* status_ref, const std::string* fault_name, const std::string& short_text,
             const char* baud, const char* bits, const char* stop, const char* parity, const char* mode,
             const char* flow, const char* echo, const char* endline, const char* igncr, const char* driver,
             int protocol, int modbus, int modbus_number, int service_index) {
  try {
    port_struct& p = port_records().emplace_back();
    p.kind = kind;
    p.channel = channel;
    p.module = module;
    p.board = board;
    p.address = address;
    p.name = name;
    p.status_ref = status_ref;
    p.fault_name = fault_name;
    p.short_text = short_text;
    p.setting_names = {baud, bits, stop, parity, mode, flow, echo, endline, igncr, driver};
    p.protocol = protocol;
    p.modbus = modbus;
    p.modbus_number = modbus_number;
    p.service_index = service_index;
    // Numbers follow on from the tail: on ZEPH the first added port is 1, elsewhere it is 2.
    p.number = port_list_tail->number + 1;
    port_list_tail->next = &p;
    port_list_tail = &p;
    return p.number;
  } catch (const std::bad_alloc&) {
    con("Out of memory in add_port");
    coder_exit(255);
  }
}

// The first port with the name wins. A number above max_port_number, or a name not found, stops
// the run with status 2.
int get_port_num(const std::string& name) {
  for (const port_struct* p = port_list_head; p; p = p->next) {
    if (p->name != name) continue;
    if (p->number > max_port_number) {
      con("Error:  More than 200 Ports is not allowed.\n");
      coder_exit(2);
    }
    return p->number;
  }
  con("Error in get_port_num.\n");
  coder_exit(2);
}
