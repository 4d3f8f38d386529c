// The ignition controller's pin tables and what stands outside its task
// code: its line in the free-running thread and, in a SIMULATE build, the
// publication of its simulated registers.
#include <cstdint>
#include <string>

#include "can/can.h"
#include "canopen/canopen.h"
#include "canopen/ignition_pins.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "simulation/sim_files.h"
#include "simulation/sim_tables.h"

// Null reads as not wired; otherwise a field counts when it is linked or carries a reference name.
bool ignition_wired(const ust_fld* f) { return f && (f->linked() || f->has_refname()); }

// A controller with no ENABLE field reads as disabled, as does one whose field is neither wired
// nor true text.
bool ignition_enabled(ust_block* b) {
  const ust_fld* en = find_block_field(b, "ENABLE");
  return en && (ignition_wired(en) || is_true_text(en->value));
}

// Entries whose block has no template or another type are dropped without complaint, so the count
// k used for slots covers only COIL_CNFG blocks.
std::vector<ust_block*> ignition_coils(ust_block* b) {
  std::vector<ust_block*> coils;
  for (ust_block* c : can_group_blocks(b, "RPTcoil", "COIL_"))
    if (c->tpl && c->type() == "COIL_CNFG") coils.push_back(c);
  return coils;
}

std::string ignition_status(ust_block* b) { return "((CO_IC4730_Status*)COIC4730_" + block_cname(b) + ".Status_)->"; }

namespace {

// One-letter aliases that keep each table row short.
constexpr pin_form B = pin_form::boolean, I = pin_form::integer, A = pin_form::real, W = pin_form::word;

// Each table's order is address order: every pin takes the next 16-byte slot, so moving or
// inserting a row shifts every later register. PDO 1 holds 19 pins, PDO 2 19 and PDO 3 4, 42 in
// all.
const ignition_pin pdo1[] = {
    {"STALLED", B, nullptr},    {"FIRING", B, nullptr},    {"ENABLED", B, nullptr},
    {"KEY_STATE", B, nullptr},  {"DI1_STATE", B, nullptr}, {"DI2_STATE", B, nullptr},
    {"DI3_STATE", B, nullptr},  {"DO1_STATE", B, nullptr}, {"TEST_MODE", B, nullptr},
    {"ALARM", B, nullptr},      {"SHUTDOWN", B, nullptr},  {"SKIP_FIRE", B, nullptr},
    {"DERATED", B, nullptr},    {"PRFILE_UPD", B, nullptr}, {"MAINT_DUE", B, nullptr},
    {"PEND_SD", B, nullptr},    {"PRFILE_USE", I, "Profile used by Outputs 1 - 16."},
    {"EST_SPEED", A, "Estimated speed"}, {"ELEC_TEMP", A, "Internal Temp."},
};
const ignition_pin pdo2[] = {
    {"OPEN_COIL", A, nullptr}, {"SHORT_COIL", A, nullptr}, {"BOOST_OUT", A, nullptr},
    {"INT_FLT", B, nullptr},   {"CNF_FLT", B, nullptr},    {"CPUTEMP_HI", B, nullptr},
    {"CPUTEMP_SD", B, nullptr}, {"BATT_HI", B, nullptr},   {"BATT_LO", B, nullptr},
    {"RPDO1_TO", B, nullptr},  {"SPAR_DIAG1", B, nullptr}, {"BAD_PATT", B, nullptr},
    {"NO_TRIG", B, nullptr},   {"NO_RESET", B, nullptr},   {"PATT_FLT", B, nullptr},
    {"BOOST_WRN", B, nullptr}, {"SPAR_DIAG2", B, nullptr}, {"SPAR_DIAG3", B, nullptr},
    {"SPAR_DIAG4", B, nullptr},
};
const ignition_pin pdo3[] = {
    {"H_OPENCOIL", I, nullptr}, {"H_SHRTCOIL", I, nullptr}, {"H_BOOSTOUT", I, nullptr}, {"H_STATUS", I, nullptr},
};
// Nine pins, repeated for each COIL_CNFG in coil order.
const ignition_pin coil_reads[] = {
    {"USE_CURR_1", W, nullptr}, {"USE_TIME_1", W, nullptr}, {"USE_CURR_2", W, nullptr},
    {"USE_TIME_2", W, nullptr}, {"USE_CURR_3", W, nullptr}, {"USE_TIME_3", W, nullptr},
    {"RFRSH_CMPT", B, nullptr}, {"APPLY_CMPT", B, nullptr}, {"SDO_STAT", I, nullptr},
};
// The controller's own 22 write pins, which come ahead of every coil's ten.
const ignition_pin controller_writes[] = {
    {"SD", B, nullptr},         {"RST_FLT", B, nullptr},    {"RST_HIST", B, nullptr},
    {"RST_MAINT", B, nullptr},  {"PROFILE_1", B, nullptr},  {"PROFILE_2", B, nullptr},
    {"PROFILE_3", B, nullptr},  {"PROFILE_4", B, nullptr},  {"PROFILE_5", B, nullptr},
    {"PROFILE_6", B, nullptr},  {"PROFILE_7", B, nullptr},  {"PROFILE_8", B, nullptr},
    {"PROFILE_9", B, nullptr},  {"PROFILE_10", B, nullptr}, {"PROFILE_11", B, nullptr},
    {"PROFILE_12", B, nullptr}, {"PROFILE_13", B, nullptr}, {"PROFILE_14", B, nullptr},
    {"PROFILE_15", B, nullptr}, {"PROFILE_16", B, nullptr}, {"EN_TEST_MD", B, nullptr},
    {"SD_OUT_MAP", A, nullptr},
};
const ignition_pin coil_writes[] = {
    {"PRFILE_SEL", B, nullptr}, {"COIL_NUM", A, nullptr}, {"CURRENT_1", W, nullptr}, {"TIME_1", W, nullptr},
    {"CURRENT_2", W, nullptr},  {"TIME_2", W, nullptr},   {"CURRENT_3", W, nullptr}, {"TIME_3", W, nullptr},
    {"APPLY", B, nullptr},      {"REFRESH", B, nullptr},
};

// These checks tie each table's length to the slot formulas, so a row added without changing them
// stops the build instead of misplacing registers.
static_assert(std::size(pdo1) + std::size(pdo2) + std::size(pdo3) == ignition_read_slots(0));
static_assert(std::size(coil_reads) == ignition_read_slots(1) - ignition_read_slots(0));
static_assert(std::size(controller_writes) == ignition_write_slots(0));
static_assert(std::size(coil_writes) == ignition_write_slots(1) - ignition_write_slots(0));

}  // namespace

// Any number other than 1 or 2, such as 0 or 4, yields the PDO 3 table.
std::span<const ignition_pin> pdo_pins(int pdo) {
  if (pdo == 1) return pdo1;
  if (pdo == 2) return pdo2;
  return pdo3;
}

// The emitted C clamps n before storing it: a run-time 300 sends 240, 0 sends 1 and 17 passes
// unchanged. With L 'A' and T 2 the table written is TxPdoCommunicationTableA2.
void ignition_sync_skip_clamp(out_file& f, char L, int T, const char* n, const char* in) {
  f.print("%s   if(%s > 240)\n", in, n);
  f.print("%s   { \n", in);
  f.print("%s      TxPdoCommunicationTable%c%d.TransmissionType = 240;\n", in, L, T);
  f.print("%s   } \n", in);
  f.print("%s   else if(%s<1)\n", in, n);
  f.print("%s   { \n", in);
  f.print("%s      TxPdoCommunicationTable%c%d.TransmissionType = 1;\n", in, L, T);
  f.print("%s   } \n", in);
  f.print("%s   else \n", in);
  f.print("%s   { \n", in);
  f.print("%s      TxPdoCommunicationTable%c%d.TransmissionType = %s;\n", in, L, T, n);
  f.print("%s   } \n", in);
}

std::span<const ignition_pin> coil_read_pins() { return coil_reads; }
std::span<const ignition_pin> controller_write_pins() { return controller_writes; }
std::span<const ignition_pin> coil_write_pins() { return coil_writes; }

// ---------------------------------------------------------------- free-running line

void gen_co_ignition_freerun(const std::string&, ust_block* b, void*) {
  // A disabled controller adds no line. With no RPTpdo parent the run ends with exit code 2, and
  // the message depends on whether any of the max_can_networks table slots is still empty.
  if (!ignition_enabled(b)) return;
  if (!lookup_parent_network(b, {"RPTpdo"})) {
    bool empty_row = false;
    for (int i = 0; i < max_can_networks; ++i) empty_row = empty_row || !can_network_table[i];
    if (empty_row) {
      con("\n\n\n\n\n\n\n");
      con("ERROR:%s Not found in Parent.\n", b->name.c_str());
      con("aa Make sure Image is defined in CHASSIS\n");
      con("\n\n\n\n\n\n\n");
    } else {
      con("\n\n\n\n\n\n\n\n");
      con("ERROR:%s Not found in Parent.\n", b->name.c_str());
      con("Make sure Image is defined in CAN_PORT\n");
      con("and CAN_PORT is defined in CHASSIS\n");
      con("\n\n\n\n\n\n\n\n");
    }
    coder_exit(2);
  }
  const char* cn = block_cname(b).c_str();
  // One call per enabled controller, passing its controller object and its coil download and
  // upload buffers, all named from its cname.
  f_vlsp.print("      Process_CO_IC4730Sdo(COIC4730_%s,Coil_Dn_%s,Coil_Up_%s);\n", cn, cn, cn);
}

// ---------------------------------------------------------------- simulation pins

namespace {

// Casts to the type the %lX conversions expect.
unsigned long ul(uint32_t a) { return static_cast<unsigned long>(a); }

// A pin the controller reads: its registers, its input row and the line
// that stages the simulator's value in them.
void publish_read(uint32_t a, ust_block* owner, const ignition_pin& p) {
  // Integer, real and word pins take a second register at a + 2; a boolean uses a alone. A pin
  // with no text is described by its field name.
  const bool boolean = p.form == pin_form::boolean;
  if (!boolean) dcl_sim_register(a + 2, SIM_READ);
  dcl_sim_register(a, SIM_READ);
  add_sim_table_entry("in1", SIM_READ, a, 0, owner, "", p.text ? p.text : p.field, 0, p.field, boolean);
  // A boolean is staged as one 16-bit copy of in1. Integer and word pins go through CanReadI, and
  // only real pins go through CanReadA.
  if (boolean)
    f_copy.print("   *wx%1lX = (uint16)*%s;\n", ul(a), "in1");
  else
    f_copy.print("   %s(%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", p.form == pin_form::real ? "CanReadA" : "CanReadI",
                 "in1", ul(a + 2), ul(a));
}

// A pin the controller writes: its registers, the line that takes its value
// for the simulator, and its output row.
void publish_write(uint32_t a, ust_block* owner, const ignition_pin& p) {
  // The register layout is the same as publish_read's, but in the write range, and the table entry
  // follows the copy line.
  const bool boolean = p.form == pin_form::boolean;
  if (!boolean) dcl_sim_register(a + 2, SIM_WRITE);
  dcl_sim_register(a, SIM_WRITE);
  if (boolean)
    f_simC1.print("   %s = (float)*wx%1lX;\n", "out1", ul(a));
  else
    f_simC1.print("   %s(&%s, (uint16 *)wx%1lX, (uint16 *)wx%1lX);\n", p.form == pin_form::real ? "CanWriteA" : "CanWriteI",
                  "out1", ul(a + 2), ul(a));
  add_sim_table_entry("out1", SIM_WRITE, a, 0, owner, "", p.text ? p.text : p.field, 0, p.field, boolean);
}

}  // namespace

// The last write pin lands on the block's own sim_addr. With k = 2 there are 60 read and 42 write
// slots, so a starts 1632 below that address in the read range. Each pin first adds 16, and after
// the step into the write range the final write pin ends on sim_addr(b).
void gen_co_ignition_sim(ust_block* b) {
  const std::vector<ust_block*> coils = ignition_coils(b);
  const int k = static_cast<int>(coils.size());
  // The generator left the last write register in the block; its first
  // read register lies 64 + 19k slots before it in the read range.
  uint32_t a = sim_addr(b) - 0x8000000u - 16u * static_cast<uint32_t>(ignition_slots(k));
  if (!ignition_enabled(b)) return;
  // Before each coil pin, the coil's own simulated address moves to the current slot, so a coil
  // ends up holding its last pin's address; it also takes the controller's port and chassis.
  auto follow = [&](ust_block* coil) {
    set_sim_addr(coil, a);
    coil->can_port_index() = b->can_port_index();
    coil->chassis_number() = b->chassis_number();
  };
  for (int pdo = 1; pdo <= 3; ++pdo)
    for (const ignition_pin& p : pdo_pins(pdo)) publish_read(a += 16, b, p);
  for (ust_block* coil : coils)
    for (const ignition_pin& p : coil_read_pins()) {
      a += 16;
      follow(coil);
      publish_read(a, coil, p);
    }
  // The write pins continue the slot count from where the reads stopped, shifted into the write
  // range.
  a += 0x8000000u;
  for (const ignition_pin& p : controller_write_pins()) publish_write(a += 16, b, p);
  for (ust_block* coil : coils)
    for (const ignition_pin& p : coil_write_pins()) {
      a += 16;
      follow(coil);
      publish_write(a, coil, p);
    }
}
