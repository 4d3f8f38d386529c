// The Ethernet set-up of the ZEPH main card: the controller's address, the
// SNTP port and the ports of the UDP_P and TCP_P blocks that the
// configuration block lists, with the check that no two UDP ports share a
// number.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/pieces.h"
#include "platform/cards.h"
#include "platform/ports.h"
#include "serial/serial.h"

namespace {

const std::string* value_ref(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f ? &f->value : nullptr;
}
const char* text(ust_block* b, const char* field) {
  const std::string* v = value_ref(b, field);
  return v ? v->c_str() : "";
}
// An address byte or switch left empty in the application is 0.
const char* number(ust_block* b, const char* field) {
  const char* t = text(b, field);
  return *t ? t : "0";
}

// The UDP port number of an S_PORT text: a quoted C number from 5001 to
// 65535; an empty text, after the warning, 1025 plus the entry's index.
int udp_port_number(ust_block* udp, int entry) {
  const std::string s_port = text(udp, "S_PORT");
  if (s_port == "\"\"") {
    con("WARNING:  UDP_P PORT# should be between 5001 and \n");
    con("     65535.  The USE_DEFAULT selection is obsolete \n");
    con("     and will assign PORT# = 1025 + Repeat number.\n");
    ask_continue();
    return 1025 + entry;
  }
  int n = 0;
  if (std::sscanf(s_port.c_str(), "\"%i", &n) != 1 || n < 5001 || n > 65535) {
    con("\n\n\n\n");
    con("ERROR: UDP_P block in %s.S_PORT not valid.\n", udp->name.c_str());
    con("      Port number must be between 5001 and 65535\n");
    con("\n\n\n\n");
    coder_exit(2);
  }
  return n;
}

// Calls f(block, entry index) for each ETHER_ entry of the configuration
// block that is not empty; an entry must name a block.
template <typename F>
void for_each_ether_block(ust_block* eth, F&& f) {
  for (ust_fld& group : eth->flds) {
    for (size_t k = 0; k < group.sub.size(); ++k) {
      ust_fld& entry = group.sub[k];
      if (entry.name.rfind("ETHER_", 0) != 0 || entry.value.empty()) continue;
      ust_block* b = find_block(block_tree, entry.value);
      if (!b) {
        con("ERROR:  Block %s: %s names no block (\"%s\").\n", eth->name.c_str(), entry.name.c_str(),
            entry.value.c_str());
        coder_exit(2);
      }
      f(b, static_cast<int>(k));
    }
  }
}

int consumers(ust_block* b, const char* output) {
  ust_fld* f = find_block_field(b, output);
  return f ? f->nconsumers : 0;
}

// Two UDP_P blocks with one S_PORT text end the run; the info listing gets
// the ports whose output has more than one reader.
void check_udp_ports(ust_block* eth) {
  std::vector<std::pair<std::string, std::string>> rows = {{eth->name, "\"123\""}};
  f_info.print("**CPU %s ****  UDP Ports with multiple connections to the UDP_P output:  \n", eth->name.c_str());
  for_each_ether_block(eth, [&](ust_block* b, int) {
    if (b->type() == "UDP_P") {
      const std::string s_port = text(b, "S_PORT");
      for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        if (r->second != s_port) continue;
        con("\n\n\n\n\n");
        con("**CPU %s **** \n", eth->name.c_str());
        con("     -->%s --and-- %s both use Port Number %s\n", b->name.c_str(), r->first.c_str(), s_port.c_str());
        con("     Each UDP_P block must have a unique S_PORT value for UDP to function properly.\n");
        con("     Please fix this issue in the QEL application and run the coder again.\n");
        con("\n\n\n\n\n");
        coder_exit(2);
      }
      rows.emplace_back(b->name, s_port);
      if (int n = consumers(b, "UDP_P"); n > 1)
        f_info.print("  --->%s -- PortNum %s has %d connections to the UDP_P output\n", b->name.c_str(),
                     s_port.c_str(), n);
    } else if (b->type() == "TCP_P") {
      if (int n = consumers(b, "TCP_P"); n > 1)
        f_info.print("  --->%s -- Has %d connections to the TCP_P output\n", b->name.c_str(), n);
    }
  });
}

}  // namespace

void configure_ethernet_ports(ust_block* eth) {
  f_init.print("void Ethernet5553Init()\n");
  f_init.print("{\n");
  f_init.print("   EthernetInit(%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s);\n", number(eth, "IP_ADDR1"),
               number(eth, "IP_ADDR2"), number(eth, "IP_ADDR3"), number(eth, "IP_ADDR4"), number(eth, "SUBNET1"),
               number(eth, "SUBNET2"), number(eth, "SUBNET3"), number(eth, "SUBNET4"), number(eth, "GW_ADDR1"),
               number(eth, "GW_ADDR2"), number(eth, "GW_ADDR3"), number(eth, "GW_ADDR4"), number(eth, "USE_DHCP"));
  f_init.print("   %s = 1;\n", text(eth, "SNTP_P_STATUS"));
  f_init.print("}\n");

  // The SNTP port.
  const int sntp = register_port(port_kind_udp, 123, eth->cname, value_ref(eth, "SNTP_P_STATUS"),
                                 value_ref(eth, "SNTP_P_FAULT"), 1);
  eth->net_table_index() = sntp;
  int max_port = sntp;
  (void)get_port_num(eth->cname);
  f_InitEthPorts.print("   PentEthPortIP[%d]=(%s<<24)+(%s<<16)+(%s<<8)+%s;\n", sntp, number(eth, "SNTP_IP1"),
                       number(eth, "SNTP_IP2"), number(eth, "SNTP_IP3"), number(eth, "SNTP_IP4"));
  f_InitEthPorts.print("   PentEthPortNum[%d]=123;\n", sntp);

  // The ports of the listed blocks.
  for_each_ether_block(eth, [&](ust_block* b, int k) {
    const std::string& type = b->type();
    int port = 0;
    if (type == "UDP_P") {
      port = register_port(port_kind_udp, udp_port_number(b, k), b->cname, value_ref(b, "P_STATUS"),
                           value_ref(b, "FAULT"), 1);
    } else if (type == "TCP_P") {
      port = register_port(port_kind_tcp, 0, b->cname, value_ref(b, "P_STATUS"), value_ref(b, "FAULT"), 1);
      if (tcp_mod_port_count == 0) {
        const int modbus =
            register_port(port_kind_tcp_modbus, 0, b->cname, value_ref(b, "P_STATUS"), value_ref(b, "FAULT"), 1);
        ++tcp_mod_port_count;
        f_hdr.print("extern int TCPModPort;\n");
        f_ram.print("int TCPModPort = %d;\n", modbus);
        if (modbus > max_port) max_port = modbus;
      }
    } else {
      con("\n\n\n\n");
      con("ERROR: Etherent port type %s.S_PORT unknown.\n", b->name.c_str());
      con("      Valid port types are UDP_P and TCP_P\n");
      con("\n\n\n\n");
      coder_exit(2);
    }
    b->net_table_index() = port;
    if (port > max_port) max_port = port;
  });

  if (tcp_mod_port_count == 0) {
    f_hdr.print("extern int TCPModPort;\n");
    f_ram.print("int TCPModPort = 0;\n");
  }
  f_hdr.print("extern int TCPModPortB;\n");
  f_ram.print("int TCPModPortB = 0;\n");
  f_hdr.print("extern int TCPModPortC;\n");
  f_ram.print("int TCPModPortC = 0;\n");
  f_ram.print("uint32 PentEthPortIP[%d];\n", max_port + 1);
  f_ram.print("int PentEthPortNum[%d];\n", max_port + 1);
  f_hdr.print("extern uint32 PentEthPortIP[];\n");
  f_hdr.print("extern int PentEthPortNum[];\n");

  check_udp_ports(eth);
}
