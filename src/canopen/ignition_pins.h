// What the ignition controller's generator, network set-up, free-running
// line and simulation pins share: the enable and wiring tests, the coil
// configurations of a controller and the tables of its simulated pins.
//
// The simulated registers are taken by the generator and published by the
// simulation pins from the same tables in the same order, so the two agree
// address for address: the three received PDOs' pins, the pins each coil
// reads back, then the pins the controller sends and those of each coil.
#pragma once
#include <span>
#include <vector>

#include "core/model.h"

class out_file;

// A field is wired when an output or a tunable drives it.
bool ignition_wired(const ust_fld* f);
// The controller's ENABLE is wired or the constant TRUE.
bool ignition_enabled(ust_block* b);
// The COIL_CNFG blocks the controller's COIL_ entries name, in entry order.
std::vector<ust_block*> ignition_coils(ust_block* b);
// "((CO_IC4730_Status*)COIC4730_<cname>.Status_)->"
std::string ignition_status(ust_block* b);
// The wired SYNC_SKIP value, held to 1..240, into the transmission type of
// the controller's transmit PDO T on port letter L, written indent + three
// spaces deep.
void ignition_sync_skip_clamp(out_file& f, char L, int T, const char* value, const char* indent);

// How a pin's value moves: a boolean in one 16-bit register at the slot
// address; an integer or real in two, at the address + 2 and the address;
// a word is an integer pin the generated code moves as 16 bits at the
// address + 2.
enum class pin_form { boolean, integer, real, word };
struct ignition_pin {
  const char* field;
  pin_form form;
  const char* text;  // the signal's description; null: the field name
};

// Read by the controller: the pins of received PDOs 1, 2 and 3, and of each
// coil's read-back.
std::span<const ignition_pin> pdo_pins(int pdo);
std::span<const ignition_pin> coil_read_pins();
// Written by the controller: its own pins and each coil's.
std::span<const ignition_pin> controller_write_pins();
std::span<const ignition_pin> coil_write_pins();

// Register slots of a controller with k coil configurations.
constexpr int ignition_read_slots(int k) { return 42 + 9 * k; }
constexpr int ignition_write_slots(int k) { return 22 + 10 * k; }
constexpr int ignition_slots(int k) { return ignition_read_slots(k) + ignition_write_slots(k); }
