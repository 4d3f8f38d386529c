// The port blocks: SIO_PORT, SIO232PORT, MOD_PORT, MOD232PORT, UDP_P and
// TCP_P publish their port number and status, apply their settings at
// start-up and, where a setting can be tuned, re-apply it from the tune
// function.
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "serial/serial.h"

namespace {

// Returns null when the block has no such field.
ust_fld* field(ust_block* b, const char* name) { return find_block_field(b, name); }

// A missing field reads as empty text, so the printed code gets an empty operand instead of a null
// pointer.
const char* text_of(ust_block* b, const char* name) {
  ust_fld* f = field(b, name);
  return f ? f->value.c_str() : "";
}

// A device-control call of the sio_control section: a setting read from an
// input of the block, or a constant.
struct control_line {
  const char* control;
  const char* input;  // null: the constant
  int constant;
  // Only the modbus baud and stop lines use the compact spacing.
  bool compact;       // "TCBAUD,%s,0" rather than "TCBAUD, %s, 0"
};

// The settings taken from inputs in the order the calls are emitted. The SIO types add the driver
// and protocol lines after them.
const std::vector<control_line> sio_settings = {
    {"TCBAUD", "BAUD", 0, false},     {"TCBITS", "BITS", 0, false},   {"TCSTOP", "STOP", 0, false},
    {"TCPARITY", "PARITY", 0, false}, {"TCMODE", "MODE", 0, false},   {"TCFLOW", "FLOW", 0, false},
    {"TCECHO", "ECHO", 0, false},     {"TCENDLINE", "ENDLINE", 0, false}, {"TCIGNCR", "IGNCR", 0, false},
};
const control_line driver_input = {"TCDRIVER", "DRIVER", 0, false};
const control_line driver_rs232 = {"TCDRIVER", nullptr, 1, false};
const control_line protocol_line = {"TCPROTOCOL", nullptr, 1, false};

// The modbus types read only baud, stop and parity from inputs; the other settings are fixed
// constants.
const std::vector<control_line> modbus_settings = {
    {"TCBAUD", "BAUD", 0, true}, {"TCSTOP", "STOP", 0, true},  {"TCPARITY", "PARITY", 0, false},
    {"TCMODE", nullptr, 1, false}, {"TCFLOW", nullptr, 1, false}, {"TCECHO", nullptr, 1, false},
    {"TCENDLINE", nullptr, 3, false}, {"TCIGNCR", nullptr, 2, false},
};

// A tuned input whose address, when matched in the tune function, re-applies the given control.
struct tune_hook {
  const char* input;
  const char* control;
};

// What sets one serial port type apart.
struct serial_port_type {
  const char* output;  // the port-number output, named as the type
  std::vector<control_line> lines;
  std::vector<tune_hook> hooks;
};

// Takes v by value, so the shared lists above stay unchanged.
std::vector<control_line> joined(std::vector<control_line> v, std::initializer_list<control_line> tail) {
  v.insert(v.end(), tail);
  return v;
}

const serial_port_type sio_port = {"SIO_PORT", joined(sio_settings, {driver_input, protocol_line}), {}};
const serial_port_type sio232port = {"SIO232PORT", joined(sio_settings, {driver_rs232, protocol_line}), {}};
const serial_port_type mod_port = {
    "MOD_PORT",
    joined(modbus_settings, {driver_input}),
    {{"BAUD", "TCBAUD"}, {"STOP", "TCSTOP"}, {"PARITY", "TCPARITY"}, {"DRIVER", "TCDRIVER"}}};
const serial_port_type mod232port = {"MOD232PORT",
                                     joined(modbus_settings, {driver_rs232}),
                                     {{"BAUD", "TCBAUD"}, {"STOP", "TCSTOP"}, {"PARITY", "TCPARITY"}}};

// Skipped entirely in simulation. Start-up sets the port-number output and P_STATUS, then calls
// sio_control, which runs this port's branch of the emitted section.
void gen_serial_port(ust_block* b, const serial_port_type& t) {
  if (simulate_mode) return;
  const int n = get_port_num(b->cname);
  for (const control_line& l : t.lines)
    if (l.input) require_inputs(b, {l.input});
  // RAW, when present, is rewritten to the port number itself.
  if (ust_fld* raw = field(b, "RAW")) raw->value = std::to_string(n);
  f_init.print("   %s = %d;\n", text_of(b, t.output), n);
  f_init.print("   %s = 1;\n", text_of(b, "P_STATUS"));
  f_init.print("   sio_control(%d);\n", n);

  f_sio_control.print("   if (port == %d)\n", n);
  f_sio_control.print("      {\n");
  for (const control_line& l : t.lines) {
    if (!l.input)
      f_sio_control.print("      VURE_devControl(%d, %s, %d, 0);\n", n, l.control, l.constant);
    else if (l.compact)
      f_sio_control.print("      VURE_devControl(%d, %s,%s,0);\n", n, l.control, text_of(b, l.input));
    else
      f_sio_control.print("      VURE_devControl(%d, %s, %s, 0);\n", n, l.control, text_of(b, l.input));
  }
  f_sio_control.print("      }\n");

  for (const tune_hook& h : t.hooks) {
    ust_fld* f = field(b, h.input);
    // Tuning the input re-issues only that one control; the other settings keep their start-up
    // values.
    const std::string x = f ? addressable(b, *f, "INTEGER") : std::string();
    f_serv.print("   if (tune_addr == (ADDRESS)&%s)\n", x.c_str());
    f_serv.print("      VURE_devControl(%d, %s, %s, 0);\n", n, h.control, x.c_str());
  }
}

const char* const address_inputs[] = {"RMT_IP_1", "RMT_IP_2", "RMT_IP_3", "RMT_IP_4"};

// The four address bytes from the most significant: RMT_IP_1 first on ZEPH,
// RMT_IP_4 first elsewhere.
std::vector<const char*> address_bytes(ust_block* b) {
  std::vector<const char*> v;
  for (int i = 0; i < 4; ++i) v.push_back(text_of(b, address_inputs[pf_zeph ? i : 3 - i]));
  return v;
}

// Packs the four bytes a, b, c, d into one word as (a<<24)+(b<<16)+(c<<8)+d.
void init_eth_address(ust_block* b, int port) {
  auto a = address_bytes(b);
  f_InitEthPorts.print("   PentEthPortIP[%d]=(%s<<24)+(%s<<16)+(%s<<8)+%s;\n", port, a[0], a[1], a[2], a[3]);
}

bool tunable(ust_block* b, const char* name) {
  ust_fld* f = field(b, name);
  // A field counts as tunable when the value 2 bit of its flags is set.
  return f && (f->flags & 2);
}

// An input fed by another block: a source and no initial value kept by the
// storage pass (a constant has no source, a tunable keeps its value).
bool fed(ust_block* b, const char* name) {
  ust_fld* f = field(b, name);
  return f && f->src && !f->init_value();
}

}  // namespace

void gen_sio_port(ust_block* b) { gen_serial_port(b, sio_port); }
void gen_sio232port(ust_block* b) { gen_serial_port(b, sio232port); }
void gen_mod_port(ust_block* b) { gen_serial_port(b, mod_port); }
void gen_mod232port(ust_block* b) { gen_serial_port(b, mod232port); }

// The table index m comes from the block, not from its port number n. When any address byte or
// RMT_PORT is tunable, the tune function rebuilds the address and port number and updates the
// device.
void gen_udp_p(ust_block* b) {
  if (simulate_mode) return;
  const int n = get_port_num(b->cname);
  require_inputs(b, {"RMT_IP_1", "RMT_IP_2", "RMT_IP_3", "RMT_IP_4", "RMT_PORT"});
  f_init.print("   %s = %d;\n", text_of(b, "UDP_P"), n);
  f_init.print("   %s = 1;\n", text_of(b, "P_STATUS"));
  const int m = b->net_table_index();
  const char* port = text_of(b, "RMT_PORT");

  bool any_tunable = tunable(b, "RMT_PORT");
  for (const char* in : address_inputs) any_tunable = any_tunable || tunable(b, in);
  if (any_tunable) {
    // A constant among them is compared through a variable of the block.
    auto at = [&](const char* name) {
      ust_fld* f = field(b, name);
      return f ? addressable(b, *f, "INTEGER") : std::string();
    };
    f_serv.print("   if ((tune_addr==(ADDRESS)&%s)||\n", at("RMT_IP_1").c_str());
    f_serv.print("       (tune_addr==(ADDRESS)&%s)||\n", at("RMT_IP_2").c_str());
    f_serv.print("       (tune_addr==(ADDRESS)&%s)||\n", at("RMT_IP_3").c_str());
    // The port's own term is added only when RMT_PORT itself is tunable; it is compared by its
    // text rather than through addressable.
    if (tunable(b, "RMT_PORT")) {
      f_serv.print("       (tune_addr==(ADDRESS)&%s)||\n", at("RMT_IP_4").c_str());
      f_serv.print("       (tune_addr==(ADDRESS)&%s) )\n", port);
    } else {
      f_serv.print("       (tune_addr==(ADDRESS)&%s) )\n", at("RMT_IP_4").c_str());
    }
    auto a = address_bytes(b);
    f_serv.print("      {\n");
    f_serv.print("      PentEthPortIP[%d]=(%s<<24)+(%s<<16)+(%s<<8)+%s;\n", m, a[0], a[1], a[2], a[3]);
    f_serv.print("      PentEthPortNum[%d]=%s;\n", m, port);
    if (pf_zeph)
      f_serv.print("      udpUpdate(&devtab[%d]);\n", m);
    else
      f_serv.print("      xudpupdate_WSock(&devtab[%d]);\n", m);
    f_serv.print("      }\n");
  }

  // Start-up always writes the address and port, whether or not any input is tunable.
  init_eth_address(b, m);
  f_InitEthPorts.print("   PentEthPortNum[%d]=%s;\n", m, port);
}

void gen_tcp_p(ust_block* b) {
  // This warning runs off ZEPH even in simulation, and the run goes on only if ask_continue
  // returns.
  if (!pf_zeph) {
    bool any_fed = false;
    for (const char* in : address_inputs) any_fed = any_fed || fed(b, in);
    if (any_fed) {
      con("\n\n\n\n");
      con("Warning:  TCP_P -%s- constant or tunable RMT_IP_x inputs are \n", b->name.c_str());
      con("only supported on this platform. If these inputs are fed by a NAME block\n");
      con("the TCP_P block will not initialize reliably.\n");
      con("\n\n\n\n");
      ask_continue();
    }
  }
  if (simulate_mode) return;
  const int n = get_port_num(b->cname);
  require_inputs(b, {"RMT_IP_1", "RMT_IP_2", "RMT_IP_3", "RMT_IP_4"});
  f_init.print("   %s = %d;\n", text_of(b, "TCP_P"), n);
  // Unlike UDP_P, no remote port number is set.
  init_eth_address(b, b->net_table_index());
}
