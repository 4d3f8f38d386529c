// What the CANopen device generators share with the CAN and node
// generators: the platform switches, the I/O-master guard, the simulated
// device registers and the COB-ID lines of the device PDOs.
#include <cstdlib>
#include <string>

#include "can/can.h"
#include "can/can_signals.h"
#include "canopen/canopen.h"
#include "canopen/device_frame.h"
#include "core/coder.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/util.h"
#include "core/value_checks.h"

// The platform switches start at 0, which leaves the I/O-master guard and the enable() lines out.
int pf_vme_master = 0;
int pf_redundant_cpus = 0;
int pf_tmr_chassis = 0;
int pf_cpu_565 = 0;
int pf_task_temps = 0;

// pf_eval5553_class is read again on every call.
bool pf_cpu_5553() { return pf_eval5553_class != 0; }

void require_integer_node_id(ust_block* b) {
  ust_fld* id = find_block_field(b, "NODE_ID");
  // Only a constant NODE_ID is checked; a linked one is an expression that can only be known at
  // run time.
  if (id && is_constant_value(*id) && !integer_text(field_text(*id))) refuse_field_value(b, *id, why_not_integer);
}

void require_node_id(ust_block* b) {
  // A block without a NODE_ID field skips the input check but still goes through the integer
  // check.
  if (ust_fld* id = find_block_field(b, "NODE_ID")) require_input(b, *id);
  require_integer_node_id(b);
}

void require_number_limit(ust_block* tune, ust_fld& limit) {
  const std::string text = rtrim(field_text(limit));
  char* end = nullptr;
  // strtod must use up the whole trimmed text. "12.5" passes, "12abc" leaves end on 'a' and is
  // refused, and empty text is refused without parsing.
  if (!text.empty()) std::strtod(text.c_str(), &end);
  if (text.empty() || !end || *end) refuse_field_value(tune, limit, why_not_number);
}

void require_inputs_without_default(ust_block* b) {
  for_each_record(b->flds, [b](ust_fld& f) {
    // A '<' in the template direction marks an input, and only inputs that have no template
    // default are required.
    if (f.tpl && f.tpl->dir.find('<') != std::string::npos && f.tpl->dflt.empty()) require_input(b, f);
  });
}

// ---------------------------------------------------------------- I/O-master guard

bool iomaster_guard_closes() { return pf_vme_master && (pf_redundant_cpus || pf_tmr_chassis); }

// Writes nothing unless the platform is a VME master. A block of rate group 9 with a remote
// chassis also tests that chassis's status. The redundant-pair form tests VmeMasterController
// against TRUE or FALSE.
void iomaster_guard_open(out_file& f, ust_block* b, guard_side side) {
  if (!pf_vme_master) return;
  const bool master = side == guard_side::master;
  // The backup form exists only on a redundant pair.
  if (!master && !pf_redundant_cpus) return;
  const char* state = master ? "TRUE" : "FALSE";
  const char* tag = master ? "IOMaster" : "IOBackup";
  // Chassis 0 stands for the local chassis, so no remote status test is written for it.
  const int chassis = b->chassis_number();
  if (b->rg == 9 && (pf_redundant_cpus || pf_tmr_chassis) && chassis != 0)
    f.print("   if((VmeMasterController == %s) && (RmtChassisTStat[%d] != FAIL))  { /*%s*/\n", state, chassis, tag);
  else if (pf_redundant_cpus)
    f.print("   if(VmeMasterController == %s)  { /*%s*/\n", state, tag);
  else if (pf_tmr_chassis)
    // Opened whenever its closing will be written, so the braces balance.
    f.print("   {\n");
}

void iomaster_guard_close(out_file& f) {
  // The closing matches every opening written under iomaster_guard_closes; a master without either
  // redundancy switch gets neither.
  if (iomaster_guard_closes()) f.print("   } /*IOMasterClose*/\n");
}

void iomaster_guard_else(out_file& f) {
  // The else part follows the rule iomaster_guard_closes sets, so on a TMR chassis it follows the
  // plain "{" opening.
  if (!iomaster_guard_closes()) return;
  f.print("   } /*IOMasterElse*/\n");
  f.print("   else { /*IOMasterElse*/\n");
}

// ---------------------------------------------------------------- simulated registers

namespace {
unsigned long take_register(ust_block* b, unsigned long base) {
  // Reads and writes share one counter, so they never share a slot. The block keeps only its
  // latest register, cast to int.
  const unsigned long a = base + 16UL * static_cast<unsigned long>(can_sim_address_counter++);
  device_sim_addr(b) = static_cast<int>(a);
  return a;
}
}  // namespace

unsigned long take_sim_read_register(ust_block* b) { return take_register(b, 0xF0000000UL); }
unsigned long take_sim_write_register(ust_block* b) { return take_register(b, 0xF8000000UL); }

// ---------------------------------------------------------------- COB-ID lines

namespace {

// One side of a device type's PDOs: how many, the first MSGnIDOUT output
// they fill, and the refusal of a PDO number beyond them.
struct pdo_side {
  // How many PDOs the side has; n beyond this ends the run with exit code 2.
  int count;
  // The MSGnIDOUT number filled by PDO 1; PDO n fills first_output + n - 1.
  int first_output;
};

void write_ids(ust_block* device, int n, int row, bool device_transmits, pdo_side side) {
  if (n < 1 || n > side.count) {
    con(device_transmits ? "\n\n\nERROR:  More than %d receive message for %s\n"
                         : "\n\n\nERROR:  More than %d transmit messages for %s\n",
        side.count, device->name.c_str());
    coder_exit(2);
  }
  out_file& r = copen_reset_piece;
  // Every COB-ID line adds one to the gather count of the device's rate group.
  ++rate_group_table[device->rg].n_gather;
  const char* node = device_text(device, "NODE_ID");
  // PDOs 1 to 4 use one base and 5 onward use a second one, with the number restarting at 1. For a
  // transmitted PDO 6, ti1 = (2<<8) + 0x00E0 + node.
  const int base = device_transmits ? (n <= 4 ? 0x0080 : 0x00E0) : (n <= 4 ? 0x0100 : 0x0160);
  r.print("        ti1 = (%d<<8) + 0x%04X + %s;\n", n <= 4 ? n : n - 4, base, node);
  const int out = side.first_output + n - 1;
  const std::string field = "MSG" + std::to_string(out) + "IDOUT";
  r.print("        %s = ti1; // %s\n", device_text(device, field.c_str()), field.c_str());
  // Rx rows pair with PDOs the device transmits, because the application receives them; Tx rows
  // pair with the rest.
  r.print("      %sPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", device_transmits ? "Rx" : "Tx",
          can_port_letter(device->can_port_index()), row);
}

}  // namespace

// The valve controller transmits 6 PDOs into MSG1 to MSG6IDOUT and receives 3 into MSG7 to
// MSG9IDOUT; each pair below numbers its outputs the same way.
void gen_co_valve_ctrl_read_ids(ust_block* d, int n, int, int, int row) { write_ids(d, n, row, true, {6, 1}); }
void gen_co_valve_ctrl_write_ids(ust_block* d, int n, int, int, int row) { write_ids(d, n, row, false, {3, 7}); }
void gen_co_valve_positioner_read_ids(ust_block* d, int n, int, int, int row) { write_ids(d, n, row, true, {8, 1}); }
void gen_co_valve_positioner_write_ids(ust_block* d, int n, int, int, int row) {
  write_ids(d, n, row, false, {8, 9});
}
void gen_co_servo_ctrl_read_ids(ust_block* d, int n, int, int, int row) { write_ids(d, n, row, true, {8, 1}); }
void gen_co_servo_ctrl_write_ids(ust_block* d, int n, int, int, int row) { write_ids(d, n, row, false, {5, 9}); }
void gen_co_gas_valve_read_ids(ust_block* d, int n, int, int, int row) { write_ids(d, n, row, true, {3, 1}); }
void gen_co_gas_valve_write_ids(ust_block* d, int n, int, int, int row) { write_ids(d, n, row, false, {1, 4}); }

void reset_canopen_state() {
  // Sets every switch back to 0 and the shared register counter back to 0, then clears the
  // per-port processes and the listing counts.
  pf_vme_master = pf_redundant_cpus = pf_tmr_chassis = pf_cpu_565 = pf_task_temps = 0;
  can_sim_address_counter = 0;
  reset_device_frame();
}
