/*
 * Generates the code of a QUILLANE service-link block and, afterwards, the link's start-up
 * initialisation. gen_service_link_block runs once per block: it writes copies of the
 * identification strings into the block's storage, and it writes status and level updates for each
 * serial port and TCP channel. Outside simulation, every serial port it handles is also recorded
 * in link_ports. gen_service_link_init must run after all blocks. It reads link_ports and the
 * platform to decide whether to write the link initialisation, including one serial-port set-up
 * call per recorded port. reset_service_link clears that shared state for a fresh run.
 */
#include "service/service_link.h"

#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/sysinfo.h"

// Set only by gen_service_link_init and cleared only by reset_service_link.
bool service_link_used = false;

namespace {

// A serial port taken by a QUILLANE block: its device and its address storage.
struct link_port {
  std::string device;
  std::string address;
};
// Grows across every block of a run; gen_service_link_init reads it for the port count and the
// per-port set-up calls.
std::vector<link_port> link_ports;

const char* const indent = "    ";
// Byte count given to the generated strncpy of the control and configuration IDs.
constexpr int id_length = 40;

// The records of one instance of a repeat group, by member name.
struct instance {
  std::vector<ust_fld*> recs;
  // Returns the first record whose name begins with prefix, so "SER_PORT_" matches "SER_PORT_1".
  // When none matches, it returns one shared empty field, so callers read empty values instead of
  // testing for null.
  ust_fld* get(const std::string& prefix) const {
    for (ust_fld* r : recs)
      if (r->name.rfind(prefix, 0) == 0) return r;
    static ust_fld none;
    return &none;
  }
};

// Takes the last field named group and cuts its sub records into consecutive runs of per. A
// trailing incomplete run is dropped: 11 records with per 5 give 2 instances, and record 11 is
// unused. A missing group gives no instances.
std::vector<instance> instances_of(ust_block* b, const char* group, size_t per) {
  std::vector<instance> v;
  ust_fld* g = nullptr;
  for (auto& f : b->flds)
    if (f.name == group) g = &f;
  if (!g) return v;
  for (size_t i = 0; i + per <= g->sub.size(); i += per) {
    instance in;
    for (size_t k = 0; k < per; ++k) in.recs.push_back(&g->sub[i + k]);
    v.push_back(in);
  }
  return v;
}

// TCP service is available on a ZEPH target and in every simulation build.
bool service_link_platform() { return pf_zeph || simulate_mode; }

// The storage text of the named field, or "" when the block lacks it.
const char* storage(ust_block* b, const char* name) {
  ust_fld* f = find_field(b->flds, name);
  return f ? f->value.c_str() : "";
}

// Handles each five-record instance of RPTserial: an address, a device, a status and a level.
void serial_ports(ust_block* b) {
  const std::vector<instance> ports = instances_of(b, "RPTserial", 5);
  for (size_t i = 0; i < ports.size(); ++i) {
    const instance& p = ports[i];
    ust_fld* port = p.get("SER_PORT_");
    // A skipped instance still advances i, so the QUSerialPorts index is the instance's position
    // in the group, not a count of used ports.
    if (port->value.empty()) continue;
    // A port fed from a UDP or TCP source ends the run with status 2.
    if (port->src && (port->src->name == "UDP_P" || port->src->name == "TCP_P" || port->src->name == "UDP")) {
      con("\n\n\n\n");
      con("Error:  Error in -%s- SER_PORT connection must be Serial.\n", b->name.c_str());
      con("\n\n\n\n");
      coder_exit(2);
    }
    ust_fld* addr = p.get("SER_ADDR_");
    ust_fld* temp = p.get("SER_TEMP_");
    // An empty address that nothing feeds is 0.
    const char* address = !addr->src && addr->value.empty() ? "0" : addr->value.c_str();
    f_init.print("   %s = %s;\n", temp->value.c_str(), address);
    f_ram.print("char buff[16];\n");
    f_hdr.print("extern char buff[16];\n");
    // When ram_ControlID still holds DFLT_CONTROL_ID, the generated code appends the port address
    // in decimal.
    f_init.print("if (strcmp(ram_ControlID, DFLT_CONTROL_ID) == 0)\n");
    f_init.print("   {\n");
    f_init.print("   inttoasc(%s,buff,10);\n", address);
    f_init.print("   strcat(ram_ControlID, buff);\n");
    f_init.print("   }\n");
    // The initialisation takes the port's address: a constant port goes
    // into a variable of the block.
    link_ports.push_back({addressable(b, *port, "INTEGER"), temp->value});
    const int n = static_cast<int>(i);
    const char* sts = p.get("SER_STS_")->value.c_str();
    const char* lev = p.get("SER_LEV_")->value.c_str();
    out_file& c = *f_code;
    // An unused port reads as status and level 0. A port in use copies its change token and
    // security level.
    c.print("%sif (!QUSerialPorts[%d].inUse)\n", indent, n);
    c.print("%s{\n", indent);
    c.print("%s  %s = 0;\n", indent, sts);
    c.print("%s  %s = 0;\n", indent, lev);
    c.print("%s}\n", indent);
    c.print("%selse //(QUSerialPorts[%d].inUse)\n", indent, n);
    c.print("%s{\n", indent);
    c.print("%s  %s = QUSerialPorts[%d].changeToken;\n", indent, sts, n);
    c.print("%s  %s = QUSerialPorts[%d].securityLevel;\n", indent, lev, n);
    c.print("%s}\n", indent);
  }
}

// Handles each four-record instance of RPTtcp, using the same pattern as serial ports plus the
// peer address and the last error.
void tcp_channels(ust_block* b) {
  const std::vector<instance> channels = instances_of(b, "RPTtcp", 4);
  out_file& c = *f_code;
  for (size_t i = 0; i < channels.size(); ++i) {
    const instance& t = channels[i];
    const int n = static_cast<int>(i);
    const char* addr = t.get("IP_ADDR_")->value.c_str();
    const char* sts = t.get("IP_STS_")->value.c_str();
    const char* lev = t.get("IP_LEV_")->value.c_str();
    const char* err = t.get("IP_ERR_")->value.c_str();
    c.print("%sif (!QUTcpPorts[%d].inUse)\n", indent, n);
    c.print("%s{\n", indent);
    // Zeroes all four outputs when the channel is not in use.
    for (const char* f : {addr, sts, lev, err}) c.print("%s  %s = 0;\n", indent, f);
    c.print("%s}\n", indent);
    c.print("%selse //(QUTcpPorts[%d].inUse)\n", indent, n);
    c.print("%s{\n", indent);
    // A simulation build reverses the byte order of the socket address with the MSVC intrinsic; a
    // target build copies it as is.
    if (simulate_mode)
      c.print("%s  %s = %s(QUTcpPorts[%d].socketAddr);\n", indent, addr, "_byteswap_ulong", n);
    else
      c.print("%s  %s = QUTcpPorts[%d].socketAddr;\n", indent, addr, n);
    c.print("%s  %s = QUTcpPorts[%d].changeToken;\n", indent, sts, n);
    c.print("%s  %s = QUTcpPorts[%d].securityLevel;\n", indent, lev, n);
    c.print("%s  %s = QUTcpPorts[%d].lastError;\n", indent, err, n);
    c.print("%s}\n", indent);
  }
}

}  // namespace

// Writes the block's identification strings. It then handles serial ports, except in simulation,
// and TCP channels, only on a service-link platform.
void gen_service_link_block(ust_block* b) {
  out_file& c = *f_code;
  // Both IDs are copied into the block's own storage on every pass of the generated code.
  c.print("%sstrncpy(&%s[0], ram_ControlID, %d);\n", indent, storage(b, "CONTROL_ID"), id_length);
  c.print("%sstrncpy(&%s[0], ram_ConfigID, %d);\n", indent, storage(b, "CONFIG_ID"), id_length);
  f_hdr.print("#include <QuillaneVersion.h>\n");
  f_init.print("  {\n");
  // The identifier is built in a temporary with room for the longest name,
  // a blank, the longest date and the end; APP_ID keeps its last byte for
  // the end.
  f_init.print("    char tempStr[%zu];\n", max_basename + 1 + max_run_timestamp + 1);
  f_init.print("    strcpy(tempStr, uvAppName);\n");
  f_init.print("    strcpy(&tempStr[strlen(tempStr)], \" \");\n");
  f_init.print("    strcpy(&tempStr[strlen(tempStr)], _CdrDate);\n");
  f_init.print("    strncpy(&%s[0], tempStr, STRINGLENGTH-1);\n", storage(b, "APP_ID"));
  f_init.print("  }\n");
  // The product, protocol and system IDs are filled once at start-up, limited to STRINGLENGTH
  // bytes.
  f_init.print("  strncpy(&%s[0], sys_control_name, STRINGLENGTH);\n", storage(b, "PRODUCT_ID"));
  f_init.print("  strncpy(&%s[0], QUILLANE_VERSION, STRINGLENGTH);\n", storage(b, "PROTOCOL_ID"));
  f_init.print("  strncpy(&%s[0], \"%s\", STRINGLENGTH);\n", storage(b, "SYSTEM_ID"), version_text.c_str());
  if (!simulate_mode) serial_ports(b);
  if (service_link_platform()) tcp_channels(b);
}

// Returns false without writing anything or setting the flag when no serial port was recorded and
// the target offers no TCP service.
bool gen_service_link_init() {
  if (link_ports.empty() && !service_link_platform()) return false;
  service_link_used = true;
  if (service_link_platform()) {
    // The change-token handle comes from QUILLANE_LOCK_WRITE_HANDLE when the generated build
    // defines it, and from a fixed constant otherwise.
    f_init.print("#ifdef QUILLANE_LOCK_WRITE_HANDLE\n");
    f_init.print("   ChangeTokenHandle = QUILLANE_LOCK_WRITE_HANDLE;\n");
    f_init.print("#else\n");
    f_init.print("   ChangeTokenHandle = 0x%X;\n", 0x81100002u);
    f_init.print("#endif\n");
    // InitializeQuillane gets the serial-port count and the three control security levels;
    // simulation builds do not call it.
    if (!simulate_mode) {
      f_hdr.print("extern void InitializeQuillane(int, int, int, int, int);\n");
      f_init.print("   InitializeQuillane(%d, %d, %d, %d, %d);\n", service_link_platform() ? 1 : 0,
                   static_cast<int>(link_ports.size()), control_read_security, control_write_security,
                   control_start_stop_security);
    }
    if (!link_ports.empty()) {
      // The set-up routine is declared only on ZEPH targets.
      if (pf_zeph) f_hdr.print("extern uint8 QuillaneInitSerialPort(int*, int*);\n");
      // One set-up call per recorded port, in the order the blocks recorded them, passing the
      // device and address variables by address.
      for (const auto& p : link_ports)
        f_init.print("   QuillaneInitSerialPort(&%s, &%s); /* Device Number and Slave Address */\n", p.device.c_str(),
                     p.address.c_str());
    }
  }
  return true;
}

// Must run between runs, or ports from the previous run would be initialised again.
void reset_service_link() {
  link_ports.clear();
  service_link_used = false;
}
