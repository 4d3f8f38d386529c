// Runs generated CAN code on the host: the message blocks' per-cycle code
// compiled with the stand-in runtime's headers, the storage arrays and the
// tables and sends a test defines itself.
#pragma once
#include <cstdlib>
#include <string>

#include "can/can_fixture.h"
#include "core/rc.h"
#include "e2e.h"
#include "gen_fixture.h"

namespace can_host {

// Gives every output and internal record of every block a slot of its
// storage array, numbered per array from 1, as the storage passes would.
inline void give_all_slots() {
  int next[128] = {};
  walk_blocks(block_tree, [&](ust_block* b) {
    gen_test::each_record(b, [&](ust_fld& f) {
      if (!f.tpl || f.tpl->kind == 1 || !gen_test::owns_storage(f)) return;
      const char* a = gen_test::slot_array(f.tpl->type_letter());
      f.value = std::string(a) + "[" + std::to_string(++next[static_cast<unsigned char>(a[3])]) + "]";
    });
  });
}

// A CAN application whose outputs have storage and whose inputs a test
// links to slots from 4000 on, as the storage passes and producers would.
struct wired_app : can_test::app {
  gen_test::feeds feeds;
  int next_input = 4000;
  // Reads the blocks, gives the outputs storage, numbers the ports from 0
  // and runs the start-up.
  void setup(const std::string& blocks, const std::vector<std::string>& ports = {"S.PA"}) {
    read(blocks);
    give_all_slots();
    for (size_t i = 0; i < ports.size(); ++i) number(ports[i], static_cast<int>(i));
    gen_init_can_protocols(block_tree);
  }
  std::string out(const std::string& blk, const std::string& field) { return gen_test::rec(block(blk), field).value; }
  // Links an input of a block to a fresh slot of its array; the slot text.
  std::string input(const std::string& blk, const std::string& field) {
    ust_fld& f = gen_test::rec(block(blk), field);
    const std::string s = std::string(gen_test::slot_array(f.tpl->type_letter())) + "[" + std::to_string(next_input++) + "]";
    feeds.link(f, s);
    return s;
  }
  std::string vlsp() { return file("tmp_vlsp.c"); }
};

// The locals every generated task function declares.
constexpr const char* task_locals =
    "  int ps; INTEGER ti1, ti2, ti3, ti4, ti5, ti6, ti7; unsigned short tus1, tus2, tus3; REAL tr1;\n"
    "  INTEGER* tpti1; REAL* tptr1; uint32* tptui1;\n";

// Compiles decls (file scope, after the runtime headers, the constants and
// the storage arrays mr_r, mr_i and mr_b of 5000, with the inputs at 4000
// and up) and main's body, runs the program and returns what it printed.
inline std::string run(const std::string& decls, const std::string& main_body, const std::string& cc_flags = "") {
  std::string c;
  for (const char* h : {"vlos.h", "Conf.h", "Sys.h", "hardware.h", "serv.h", "SPCODE.h", "rtwTypes.h",
                        "RunOptiPID_types.h", "VLSPL.H", "s_serv.h", "mod.h"})
    c += std::string("#include \"") + h + "\"\n";
  c += "#include <stdio.h>\n#include <string.h>\n";
  for (const auto& n : rc_table()) c += "#define " + n.name + " " + rc_fixed_text(n.value) + "\n";
  c += "REAL mr_r[5000]; INTEGER mr_i[5000]; VLBOOLEAN mr_b[5000];\n"
       "void disable(int* ps) { (void)ps; }\nvoid restore(int ps) { (void)ps; }\n";
  c += decls + "\nint main(void) {\n" + main_body + "\n  return 0;\n}\n";
  e2e::workdir w;
  w.write("run.c", c);
  const std::string cmd = "cd " + e2e::quote(w.path().string()) + " && cc -std=gnu99 -w -I " + e2e::quote(RUNTIME_INCLUDE) +
                          " " + cc_flags + " -o run run.c > cc.out 2>&1 && ./run > run.out";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << w.read("cc.out") << "\n" << c;
  return status == 0 ? w.read("run.out") : "";
}

}  // namespace can_host
