// CheckTTYControlPrams and CheckSIOControlPrams: the run-time functions that
// apply a changed port setting and, on ZEPH, serve the system-information
// requests.
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/rc.h"
#include "serial/serial.h"

namespace {

// The port type of a main-card serial port.
constexpr int main_card_serial = 2;

// The names of one port setting: the block field with the new value, its shadow holding the value
// applied last, and the control code passed to VURE_devControl.
struct setting {
  const char* input;
  const char* shadow;
  const char* control;
};
// The settings of one board section, in chain order; P_FLUSH opens it.
const setting chain_settings[] = {
    {"BAUD", "T_BAUD", "TCBAUD"},       {"BITS", "T_BITS", "TCBITS"},       {"STOP", "T_STOP", "TCSTOP"},
    {"PARITY", "T_PARITY", "TCPARITY"}, {"MODE", "T_MODE", "TCMODE"},       {"FLOW", "T_FLOW", "TCFLOW"},
    {"ECHO", "T_ECHO", "TCECHO"},       {"ENDLINE", "T_ENDLINE", "TCENDLINE"}, {"IGNCR", "T_IGNCR", "TCIGNCR"},
    {"DRIVER", "T_DRIVER", "TCDRIVER"},
};

// The field's value, or empty text when the block has no such field.
const char* text_of(ust_block* b, const char* field) {
  ust_fld* f = find_block_field(b, field);
  return f ? f->value.c_str() : "";
}

// Appends to CheckSIOControlPrams the handling of the _SYS_INFO requests. update_ee runs once per
// request, held by a shadow flag until the request drops, unless UpdateEeOneshot forces it. The
// I/O lock is set once, and RestartControl runs on release, both only with _SYS_INFO_LOCK_PER
// TRUE.
void write_sys_info_requests() {
  f_hdr.print("extern VLBOOLEAN _sysinfoUpdateEEtmp;\n");
  f_ram.print("VLBOOLEAN _sysinfoUpdateEEtmp = 0;\n");
  f_init.print("   if ((_SYS_INFO_UPDATE_EE == TRUE) || (UpdateEeOneshot == TRUE))\n");
  f_init.print("   {\n");
  f_init.print("      if ((_sysinfoUpdateEEtmp == FALSE)|| (UpdateEeOneshot == TRUE))\n");
  f_init.print("      {\n");
  f_init.print("         update_ee();\n");
  f_init.print("         _sysinfoUpdateEEtmp = TRUE;\n");
  f_init.print("      }\n");
  f_init.print("   }\n");
  f_init.print("   else\n");
  f_init.print("   {\n");
  f_init.print("      _sysinfoUpdateEEtmp = FALSE;\n\n");
  f_init.print("   }\n");

  f_hdr.print("extern VLBOOLEAN sysinfoLockIotmp;\n");
  f_ram.print("VLBOOLEAN sysinfoLockIotmp = 0;\n");
  f_init.print("   if (_SYS_INFO_LOCK_IO == TRUE)\n");
  f_init.print("   {\n");
  f_init.print("      if ((sysinfoLockIotmp == FALSE)&&(_SYS_INFO_LOCK_PER== TRUE))\n");
  f_init.print("      {\n");
  f_init.print("         SetIOLock();\n");
  f_init.print("         sysinfoLockIotmp = TRUE;\n");
  f_init.print("      }\n");
  f_init.print("   }\n");
  f_init.print("   else\n");
  f_init.print("   {\n");
  f_init.print("      if ((sysinfoLockIotmp == TRUE)&&(_SYS_INFO_LOCK_PER== TRUE))\n");
  f_init.print("         RestartControl();\n");
  f_init.print("      sysinfoLockIotmp = FALSE;\n");
  f_init.print("   }\n");

  ust_block* sys_info = find_block(block_tree, "_MASTER._SYS_INFO");
  // Without the _MASTER._SYS_INFO block, the coder stops with exit code 2.
  if (!sys_info) {
    con("ERROR:  Block _MASTER._SYS_INFO is missing for CheckSIOControlPrams.\n");
    coder_exit(2);
  }
  f_init.print("   %s = _SYS_INFO_RG_SLIP;\n\n", text_of(sys_info, "RG_SLIP"));
}

}  // namespace

void gen_sio_check_sio_port(const std::string&, ust_block* b, void*) {
  // Only ports whose STATUS is the main-card serial type get code.
  if (static_cast<int>(rc_value(text_of(b, "STATUS"))) != main_card_serial) return;
  const char* raw = text_of(b, "RAW");
  const int board = b->net_table_index();
  const char* flush = text_of(b, "P_FLUSH");
  const char* t_flush = text_of(b, "T_FLUSH");
  // One if/else-if chain per port, guarded by Board equal to the port's net table index. A single
  // call therefore applies at most one changed setting of that port, flush first.
  f_init.print("   if ((%s != %s) && (Board == %d))\n", flush, t_flush, board);
  f_init.print("      {\n");
  // Flushing runs only when the new P_FLUSH is TRUE; the shadow takes the new value either way.
  f_init.print("      if(%s == TRUE)\n", flush);
  f_init.print("         VURE_devControl(%s,TCFLUSH,0,0);\n", raw);
  f_init.print("      %s = %s;\n", t_flush, flush);
  f_init.print("      }\n");
  for (const setting& s : chain_settings) {
    const char* x = text_of(b, s.input);
    const char* t_x = text_of(b, s.shadow);
    f_init.print("   else if ((%s != %s) && (Board == %d))\n", x, t_x, board);
    f_init.print("      {\n");
    // A new baud rate is kept before it is applied; every other setting after.
    const bool baud = std::string(s.input) == "BAUD";
    if (baud) f_init.print("      %s = %s;\n", t_x, x);
    // The input's value is passed as the control value. Once the shadow matches, the next call
    // moves on to the next changed setting.
    f_init.print("      VURE_devControl(%s,%s,%s,0);\n", raw, s.control, x);
    if (!baud) f_init.print("      %s = %s;\n", t_x, x);
    f_init.print("      }\n");
  }
}

// CheckTTYControlPrams has an empty body. CheckSIOControlPrams(Board) collects every SIO_PORT
// block's chain, then, on ZEPH, the system-information code.
void gen_check_control_prams() {
  f_hdr.print("extern void CheckTTYControlPrams(void);\n");
  f_init.print("void CheckTTYControlPrams(void)\n");
  f_init.print("   {\n");
  f_init.print("   }\n");

  f_hdr.print("extern void CheckSIOControlPrams(int);\n");
  f_init.print("void CheckSIOControlPrams(int Board)\n");
  f_init.print("   {\n");
  for_each_block_of_type(block_tree, "SIO_PORT", gen_sio_check_sio_port, nullptr);
  if (pf_zeph) write_sys_info_requests();
  f_init.print("   }\n");
}
