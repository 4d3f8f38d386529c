// Until the platform's card and Ethernet set-up is built: the ports of the
// ZEPH main card. The Ethernet configuration block (pin 10) registers the
// SNTP port and the port of every UDP_P and TCP_P block it lists; the
// serial slots COMM_1 and COMM_2 (pins 12, 13) register their SIO_PORT or
// MOD_PORT block.
#include "platform/serial_ports_standin.h"

#include <cstdio>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/platform.h"
#include "serial/modbus.h"
#include "serial/serial.h"

// Becomes 1 when the first listed TCP_P block adds the TCP Modbus port; otherwise it stays 0.
int tcp_mod_port_count = 0;

namespace {

// Resolves a field that holds a block name to that block in block_tree; null when the field is
// missing or empty.
ust_block* named_block(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f && !f->value.empty() ? find_block(block_tree, f->value) : nullptr;
}

// Address of the field's own value, not a copy; null when the block lacks the field.
const std::string* value_of(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f ? &f->value : nullptr;
}

int add_block_port(int kind, int channel, ust_block* b, const char* status, const char* fault, int service) {
  return add_port(kind, channel, 0, 0, 0, b->cname, value_of(b, status), value_of(b, fault), "NA", nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, service);
}

// S_PORT holds quoted text. An empty quoted pair warns, calls ask_continue and falls back to 1025
// plus the entry's position in its group. Otherwise the number after the opening quote must lie in
// 5001..65535: "\"6000\"" gives 6000, while "\"80\"" or unreadable text ends the run with exit
// code 2.
int udp_port_number(ust_block* u, int entry) {
  ust_fld* s = find_block_field(u, "S_PORT");
  const std::string text = s ? s->value : std::string();
  if (text == "\"\"") {
    con("WARNING:  UDP_P PORT# should be between 5001 and \n");
    con("     65535.  The USE_DEFAULT selection is obsolete \n");
    con("     and will assign PORT# = 1025 + Repeat number.\n");
    ask_continue();
    return 1025 + entry;
  }
  int n = 0;
  if (std::sscanf(text.c_str(), "\"%i", &n) != 1 || n < 5001 || n > 65535) {
    con("\n\n\n\n");
    con("ERROR: UDP_P block in %s.S_PORT not valid.\n", u->name.c_str());
    con("      Port number must be between 5001 and 65535\n");
    con("\n\n\n\n");
    coder_exit(2);
  }
  return n;
}

void register_ethernet_ports(ust_block* eth) {
  // The SNTP entry is registered first, at channel 123, and its index is kept in the configuration
  // block itself.
  eth->net_table_index() = add_block_port(PORT_UDP, 123, eth, "SNTP_P_STATUS", "SNTP_P_FAULT", 1);
  bool tcp_modbus_port = false;
  // Every repeat group is scanned for ETHER_ entries that name a block. k is the entry's position
  // within its group and feeds the fallback UDP port.
  for (ust_fld& group : eth->flds) {
    for (size_t k = 0; k < group.sub.size(); ++k) {
      ust_fld& entry = group.sub[k];
      if (entry.name.rfind("ETHER_", 0) != 0 || entry.value.empty()) continue;
      ust_block* p = find_block(block_tree, entry.value);
      if (!p) continue;
      if (p->type() == "UDP_P") {
        p->net_table_index() =
            add_block_port(PORT_UDP, udp_port_number(p, static_cast<int>(k)), p, "P_STATUS", "FAULT", 1);
      } else if (p->type() == "TCP_P") {
        p->net_table_index() = add_block_port(PORT_TCP, 0, p, "P_STATUS", "FAULT", 1);
        // Only the first TCP_P block adds the TCP Modbus port, so TCPModPort is declared and
        // defined once.
        if (!tcp_modbus_port) {
          tcp_modbus_port = true;
          tcp_mod_port_count = 1;
          const int m = add_block_port(PORT_TCP_MODBUS, 0, p, "P_STATUS", "FAULT", 1);
          f_hdr.print("extern int TCPModPort;\n");
          f_ram.print("int TCPModPort = %d;\n", m);
        }
      }
    }
  }
}

// Other block types in a COMM slot are ignored; a serial port gets net table index 0 and its
// STATUS field is overwritten with 2.
void register_serial_port(ust_block* port, int channel) {
  const std::string type = port->type();
  if (type != "SIO_PORT" && type != "MOD_PORT") return;
  port->net_table_index() = 0;  // the main card's serial board
  add_block_port(PORT_QSM_SCI, channel, port, "P_STATUS", "FAULT", 0);
  if (ust_fld* status = find_block_field(port, "STATUS")) status->value = std::to_string(2);
}

}  // namespace

void register_serial_ports_standin() {
  // Does nothing on other platforms or when no ZEPH block is found. Each of the three slots that
  // holds a ZEPH_MAIN card gets its Ethernet block and both serial slots registered.
  if (!pf_zeph) return;
  int found = 0;
  ust_block* chassis = find_block_of_type(block_tree, "ZEPH", &found);
  if (!chassis) return;
  for (const char* slot : {"SLOT_1", "SLOT_2", "SLOT_3"}) {
    ust_block* card = named_block(chassis, slot);
    if (!card || card->type() != "ZEPH_MAIN") continue;
    if (ust_block* eth = named_block(card, "ZEPH_ETH_CFG"); eth && eth->type() == "ZEPH_ETH_CFG")
      register_ethernet_ports(eth);
    if (ust_block* p = named_block(card, "COMM_1")) register_serial_port(p, 1);
    if (ust_block* p = named_block(card, "COMM_2")) register_serial_port(p, 2);
  }
}
