// The serial and data family's dispatcher and declaration passes.
#include "serial/serial.h"

#include <map>

#include "control/control.h"
#include "core/files.h"
#include "core/value_checks.h"
#include "serial/modbus.h"

int new_fn_request = 0;
int data_log_declared = 0;

namespace {

using generator = void (*)(ust_block*);

const std::map<std::string, generator, std::less<>>& generators() {
  static const std::map<std::string, generator, std::less<>> t = {
      {"SIO_PORT", gen_sio_port},     {"SIO232PORT", gen_sio232port}, {"MOD_PORT", gen_mod_port},
      {"MOD232PORT", gen_mod232port}, {"UDP_P", gen_udp_p},           {"TCP_P", gen_tcp_p},
      {"MODBUS_M", gen_modbus_m},     {"MODBUS_S", gen_modbus_s},     {"DATA_OUT", gen_data_out},     {"DATA_LOG", gen_data_log},
      {"MESSAGEOUT", gen_messageout}, {"LL_VALUES", gen_ll_values},
  };
  return t;
}

}  // namespace

// An exact, case-sensitive match of the type name claims the block,
// whatever its generator writes; the block's rate group is not looked at.
bool sio_block_codegen(const std::string& type, ust_block* b, int) {
  const auto& t = generators();
  auto it = t.find(type);
  if (it == t.end()) return false;
  it->second(b);
  return true;
}

bool do_sio_type_dcl(const std::string& type, ust_block* b) {
  if (type != "NV_LOG") return false;
  do_nv_log_dcl(b);
  return true;
}

// The family's blocks get their storage from the common storage pass; the
// declaration pass only marks what the NV_LOG blocks move.
void do_sio_block_dcl(ust_block* root) {
  for_each_block_of_type(root, "NV_LOG", [](const std::string& type, ust_block* b, void*) { do_sio_type_dcl(type, b); },
                         nullptr);
}

void do_modbus_array_dcl(int) {
  f_ram.print("int _MODBUS_READ[1];\n");
  f_ram.print("int _MODBUS_WRITE[1];\n");
  f_hdr.print("extern int _MODBUS_READ[];\n");
  f_hdr.print("extern int _MODBUS_WRITE[];\n");
}

void sio_block_memallocation() {}

void require_inputs(ust_block* b, std::initializer_list<const char*> fields) {
  for (const char* name : fields)
    if (ust_fld* f = find_block_field(b, name)) require_input(b, *f);
}

void require_entry_inputs(ust_block* b, const ust_fld& group, int per, int record) {
  for (size_t i = static_cast<size_t>(record); i < group.sub.size(); i += static_cast<size_t>(per))
    require_input(b, group.sub[i]);
}

void reset_serial_state() {
  reset_modbus_state();
  reset_data_log_state();
}
