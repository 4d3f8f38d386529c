// Ignition controller applications: controllers and coil configurations
// on CANopen networks, the CAN start-up run in-process on a 5553-class
// platform, storage slots for their records, and a host program that runs
// the generated code against a small fake runtime.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "canopen/devices_fixture.h"
#include "core/platform.h"

namespace ign_test {

using co_test::block;
using co_test::input_constants;
using co_test::network;
using co_test::port;
using co_test::slot;
using gen_test::count_of;
using gen_test::has;
using gen_test::values;

// A controller of the 10 ms group with its node number and coil entries.
inline std::string controller(const std::string& name, const std::string& node, values v = {},
                              const std::vector<std::string>& coils = {}) {
  v.emplace("NODE_ID", node);
  return block("CO_IC4730", name, input_constants("CO_IC4730", v), {{"RPTcoil", "COIL_", coils}});
}
inline std::string coil(const std::string& name, values v = {}) { return block("COIL_CNFG", name, v); }

struct app : co_test::app {
  app() { pf_eval5553_class = 1; }

  // Gives the block's outputs and internals slots from first on (its
  // string output the name "<slot array>" of a char array the host
  // program declares), and the inputs named in wired slots too, linked as
  // an output would drive them.
  void slot_block(const std::string& name, int first, const std::set<std::string>& wired = {}) {
    ust_block* b = block(name);
    int next = first;
    gen_test::each_record(b, [&](ust_fld& f) {
      if (!f.tpl || f.tpl->kind == 1 || f.tpl->type_letter() == '%') return;
      const bool input = f.tpl->dir.find('<') != std::string::npos;
      if (input && !wired.count(f.name)) return;
      if (!input && f.tpl->dir.find_first_of(">=") == std::string::npos) return;
      const char letter = f.tpl->type_letter();
      if (letter == 'C') {
        f.value = "devnm" + std::to_string(next++);
        strings_.insert(f.value);
        return;
      }
      f.value = std::string(gen_test::slot_array(letter)) + "[" + std::to_string(next++) + "]";
      if (input) f.src = &feed_;
    });
  }
  // Reads the blocks, numbers the ports from 0, slots the named blocks
  // (every input of those in all_wired) and runs the CAN start-up.
  void start(const std::string& blocks, const std::vector<std::string>& ports,
             const std::vector<std::pair<std::string, int>>& slotted, const std::set<std::string>& wired = {}) {
    read(blocks);
    for (size_t i = 0; i < ports.size(); ++i)
      if (!ports[i].empty()) number(ports[i], static_cast<int>(i));
    for (const auto& [name, first] : slotted) slot_block(name, first, wired);
    gen_init_can_protocols(block_tree);
  }
  std::string reset() { return file("tmp_init.c"); }
  // The compile check with the string outputs the slots named.
  std::string check_all() {
    return compile_check("REAL* tptr1; INTEGER* tpti1; uint8 tuc1;" + strings());
  }
  // Declarations of the string outputs' arrays.
  std::string strings() const {
    std::string decls;
    for (const std::string& n : strings_) decls += " char " + n + "[40];";
    return decls;
  }

 private:
  ust_fld feed_;
  std::set<std::string> strings_;
};

}  // namespace ign_test
