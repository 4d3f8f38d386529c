// The device table of the generated program: a parameter variable per
// port, resynced_unit[], ndevs, devtab[] and dev_init_table[].
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "serial/serial.h"

namespace {

// The driver routines of an entry (members 4 to 13).
using driver_set = std::array<const char*, 10>;

// Each set's position decides which devsw member a name fills: drivers() writes the ten names in
// array order as members 4 to 13. Reordering a set therefore shifts every routine into a different
// member.
const driver_set tty_drivers = {"ttyinit", "ttyopen", "ttyclose", "ttyread", "ttywrite",
                                "ttygetc", "ttyputc", "ionull",   "ionull",  "ttycntl"};
// The dummy port's set differs from device 0's set in one place only, the sixth slot, which is
// ionull here and ioerr there.
const driver_set dummy_drivers = {"ionull", "ionull", "ionull", "ioerr", "ionull",
                                  "ionull", "ionull", "ioerr",  "ionull", "ionull"};
const driver_set dev0_drivers = {"ionull", "ionull", "ionull", "ioerr", "ionull",
                                 "ioerr",  "ionull", "ioerr",  "ionull", "ionull"};
const driver_set sci_drivers = {"QsmSciInit", "QsmSciOpen", "QsmSciClose", "QsmSciRead", "QsmSciWrite",
                                "QsmSciGetc", "QsmSciPutc", "ionull",      "ionull",     "QsmSciCntl"};
// UDP and TCP use the eighth and ninth slots for their own receive and send routines. The tty and
// SCI sets leave those two slots as ionull.
const driver_set udp_drivers = {"udpInit", "udpOpen",     "udpClose",  "udpRead", "udpWrite",
                                "udpGetc", "udpPutc",     "udpRecvfrom", "udpSendto", "udpCntl"};
const driver_set tcp_drivers = {"tcpInit", "tcpOpen", "tcpClose", "tcpRead", "tcpWrite",
                                "tcpGetc", "tcpPutc", "tcpRecv",  "tcpSend", "tcpCntl"};

// These are the kinds that both declare_port_parameters and write_port_entry handle. For any other
// kind, write_port_entry reports the error and writes no members for that port.
bool known_kind(int kind) {
  switch (kind) {
    case PORT_TTY_SERVICE:
    case PORT_DUMMY:
    case PORT_QSM_SCI:
    case PORT_UDP:
    case PORT_TCP_MODBUS:
    case PORT_TCP: return true;
    default: return false;
  }
}

// Each member is one indented init-file line ending in a comma. An entry is just these calls
// concatenated in member order.
void member(const std::string& text) { f_init.print("      %s,\n", text.c_str()); }
void member(int n) { f_init.print("      %d,\n", n); }

void drivers(const driver_set& d) {
  for (const char* name : d) member(name);
}

// "<prefix><text>" when the port has the text, else the null form.
std::string ref_or(const std::string* text, const char* prefix, const char* null_form) {
  // A null pointer picks the null form. For example, a status_ref of "st3" with prefix "(int *)&"
  // gives "(int *)&st3".
  return text ? prefix + *text : null_form;
}

// Table A: the port's parameter variable.
void declare_port_parameters(const port_struct& p) {
  // A dummy port declares nothing. An unknown kind only reports the error and declares nothing
  // either.
  const int n = p.number;
  switch (p.kind) {
    case PORT_TTY_SERVICE:
      f_hdr.print("extern struct tty pram%d;\n", n);
      f_ram.print("struct tty pram%d; /* for tty_port */\n", n);
      break;
    case PORT_DUMMY: break;
    case PORT_QSM_SCI:
      f_hdr.print("extern  struct QsmSciSt SciIFpram%d;\n", n);
      f_ram.print("struct QsmSciSt SciIFpram%d;\n", n);
      break;
    case PORT_UDP:
    case PORT_TCP_MODBUS:
    case PORT_TCP:
      f_hdr.print("extern  char * Sockpram%d;\n", n);
      f_ram.print("char *Sockpram%d;\n", n);
      break;
    default: con("Error in build_devtab_array");
  }
}

// Table C: the port's devtab[] entry, members 1 to 19.
void write_port_entry(const port_struct& p) {
  if (!known_kind(p.kind)) {
    con("Error in build_devtab_array");
    return;
  }
  const int n = p.number;
  const std::string num = std::to_string(n);
  // A dummy port writes zeros for kind and service index, so its first three members read n, 0, 0.
  // Every other kind writes n, its kind and its service_index.
  if (p.kind == PORT_DUMMY) {
    member(n);
    member(0);
    member(0);
  } else {
    member(n);
    member(p.kind);
    member(p.service_index);
  }
  switch (p.kind) {
    case PORT_TTY_SERVICE:
      drivers(tty_drivers);
      member("(char *)DUART_BASE");
      // This member is printed directly instead of through member(). The value has the same form,
      // but the line carries trailing spaces before its newline.
      f_init.print("      (char *)&pram%d,   \n", n);
      member(ref_or(p.status_ref, "(int *)&", "(int *)NULL"));
      member(ref_or(p.fault_name, "&", "(VLBOOLEAN *)NULL"));
      member(0);
      member(p.channel);
      break;
    case PORT_DUMMY:
      drivers(dummy_drivers);
      member("(char *)0");
      member("(char *)0");
      member("(int *)0");
      member("(VLBOOLEAN *)&Dev0Invalid");
      member(0);
      member(0);
      break;
    case PORT_QSM_SCI:
      drivers(sci_drivers);
      member("(char *)0");
      member("(char *)&SciIFpram" + num);
      member(ref_or(p.status_ref, "(int *)&", "(int *)NULL"));
      member(ref_or(p.fault_name, "&", "(VLBOOLEAN *)NULL"));
      member(p.board);
      member(p.channel);
      break;
    case PORT_UDP:
      drivers(udp_drivers);
      member("(char *)0x0");
      member("(char *)&Sockpram" + num);
      // Both members are pointers, typed as in the other kinds' rows.
      member("(int *)NULL");
      member(ref_or(p.fault_name, "&", "(VLBOOLEAN *)NULL"));
      member(0);
      member(p.channel);
      break;
    case PORT_TCP_MODBUS:
    case PORT_TCP:
      drivers(tcp_drivers);
      member("(char *)0");
      member("(char *)&Sockpram" + num);
      member(ref_or(p.status_ref, "&", "(int *)NULL"));
      member(ref_or(p.fault_name, "&", "(VLBOOLEAN *)NULL"));
      member(0);
      member(p.channel);
      break;
  }
}

}  // namespace

// Device 0's entry takes the same member order as a port entry. another_follows picks "},{" so the
// next entry opens in the same initializer, or a lone "}" when this entry is the last one.
void build_devtab_dev0(bool another_follows) {
  member(0);
  member(0);
  member(0);
  drivers(dev0_drivers);
  member("(char *)0");
  member("(char *)0");
  member("(int *)0");
  member("(VLBOOLEAN *)&Dev0Invalid");
  member(0);
  member(0);
  f_init.print(another_follows ? "   },{\n" : "   }\n");
}

// The steps run in a fixed order: parameter variables go to the header and RAM files, then
// resynced_unit[], then devtab[] and dev_init_table go to the init file. In simulation the
// function returns after ndevs, so devtab[], dev_init_table and the control-parameter checks are
// not written.
void build_devtab_array() {
  // 1.
  f_init.print("const VLBOOLEAN Dev0Invalid = TRUE;\n");
  f_hdr.print("extern const VLBOOLEAN Dev0Invalid;\n");

  // 2. The parameter variables. The count is that of the devtab[] entries:
  //    every port, and the device-0 entry of a target without ZEPH.
  int devices = pf_zeph ? 0 : 1;
  // devices starts at 1 when device 0 has an entry. For example, three ports without ZEPH give 4.
  for (const port_struct* p = port_list_head; p; p = p->next) {
    declare_port_parameters(*p);
    ++devices;
  }

  // 3.
  const int entries = port_list_tail->number + 1;
  // entries is one more than the number of the last port in the list; a last port numbered 5 gives
  // 6. It sizes resynced_unit[], and off simulation it also sets devtab[] and ndevs. It reads
  // port_list_tail, so the list must not be empty at this point.
  f_ram.print("int resynced_unit[%d];\n\n", entries);

  // 4.
  if (simulate_mode) {
    // In simulation ndevs is the count of listed ports plus device 0, not the last port number
    // plus one.
    f_init.print("\nconst INTEGER ndevs = %d;\n\n", devices);
    return;
  }

  // 5.
  f_init.print("/* Generated in %s, %s Line %i*/\n", "..\\BLK_SIO", "build_devtab_array", 3428);
  f_init.print("\nconst INTEGER ndevs = %d;\n\n", entries);
  // The opening "{" of the first entry is printed here. Each entry writer then only closes its own
  // entry and opens the next one.
  f_init.print("const struct devsw devtab[%d] = {\n   {\n", entries);

  // 6-7.
  if (!pf_zeph) build_devtab_dev0(true);
  for (const port_struct* p = port_list_head; p; p = p->next) {
    write_port_entry(*p);
    // The last port closes with a lone brace, so the initializer ends without an empty entry.
    f_init.print(p->next ? "   },{\n" : "   }\n");
  }

  // 8.
  f_init.print("};\n");
  f_hdr.print("extern const int dev_init_table[];\n");
  f_init.print("const int dev_init_table[] =\n");
  f_init.print("   {\n");
  // The single element is devices minus one. For example, three ports plus device 0 write 3.
  f_init.print("   %d,\n", devices - 1);
  f_init.print("   };\n");

  // 9.
  gen_check_control_prams();
}
