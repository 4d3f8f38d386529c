// What the Modbus slave and master generators share.
#include <map>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/platform.h"
#include "core/rc.h"
#include "serial/modbus.h"

int modbus_port_instances = 0;
int modbus_slave_setup_count = 0;
int modbus_master_setup_count = 0;
int modbus_looper_count = 0;

namespace modbus_kit {

// Scans the block's top-level fields by exact name. On a miss it returns one shared static record
// whose sub-records are cleared on each miss, so every caller sees an empty group. A reference to
// it should not be kept across calls.
ust_fld& group_record(ust_block* b, const char* name) {
  for (ust_fld& f : b->flds)
    if (f.name == name) return f;
  static ust_fld none;
  none.sub.clear();
  return none;
}

// Only a constant of exactly 1.0 counts as unused. For example, 1.0 gives false, while 0.5 or any
// linked field gives true.
bool multiplier_in_use(const ust_fld& m) { return linked(m) || rc_value(m.value) != 1.0; }

int port_kind(const ust_fld& port) {
  if (!port.src || !port.src->blk) return 0;
  const std::string& t = port.src->blk->type();
  return t == "MOD232PORT" || t == "MOD_PORT" ? 4 : 0;
}

// A linked field returns its source text and declares nothing. Otherwise each call writes a RAM
// definition, a header extern and a start-up assignment, so it must be called once per name.
std::string setting_variable(ust_block* b, const ust_fld& f, const char* base, const std::string& suffix,
                             const char* decl_type) {
  if (linked(f)) return f.value;
  std::string name = b->cname + base + suffix;
  f_ram.print("   %s %s;\n", decl_type, name.c_str());
  f_hdr.print("   extern %s %s;\n", decl_type, name.c_str());
  f_init.print("   %s = %s;\n", name.c_str(), f.value.c_str());
  return name;
}

void unsupported_delay(const char* field, const char* type, const std::string& block_name) {
  con("\n\n\n\n");
  con("WARNING %s on %s block -%s- is not supported in this platform.\n", field, type, block_name.c_str());
  if (autorun_mode) coder_exit(4);
  con("Press any key to continue...\n");
  host::wait_key();
}

void check_instance_limit(const ust_block* b, const char* type, const char* who) {
  const int limit = pf_zeph ? 20 : 200;
  // Master and slave port instances are counted together with looper slots. For example, with
  // ZEPH, 18 instances and 3 loopers make 21, which stops the run with code 2.
  if (modbus_port_instances + modbus_looper_count <= limit) return;
  con("\n\n\n\n\n\nError in %s block %s - ", type, b->name.c_str());
  con("Modbus %s exceeded %d port instances\n", who, limit);
  coder_exit(2);
}

}  // namespace modbus_kit
