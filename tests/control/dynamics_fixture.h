// Small applications of dynamics and control blocks for the generator tests.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/control_blocks.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/sysinfo.h"
#include "gen_fixture.h"

namespace dynfx {

using gen_test::count_of;

// A block of the application file: type, name, record count, value lines.
inline std::string block(const std::string& type, const std::string& name, int records,
                         const std::vector<std::string>& lines) {
  std::string s = type + "\n" + name + "\n" + std::to_string(records) + " field count\n";
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Gives every output, internal and stored-setting record of a block (repeat
// groups included) a slot of the array of its type, as the storage pass
// would: mr_r, mr_i or mr_b from index first on.
inline void give_storage(ust_block* b, int first = 100) {
  gen_test::give_slots(b, first, [](const ust_fld& f) {
    return f.tpl->dir.find_first_of(">=") != std::string::npos && !f.src;
  });
}

// A tunable as the storage pass leaves it: its own storage and the flag.
inline void make_tunable(ust_fld& f, const std::string& storage) {
  f.value = storage;
  f.flags |= 2;
}

// Links inputs to fresh producer records (of no block) holding a storage text.
using producers = gen_test::feeds;

// Clears the switches a test may set, before and after it.
struct run_switches {
  run_switches() { clear(); }
  ~run_switches() { clear(); }
  static void clear() {
    pf_zeph = 0;
    simulate_mode = false;
    ram_opt_dummies = 0;
    init_blk_call = 0;
  }
};

// Reads an application into the model and empties the output files of what
// the reader wrote, so that they hold only what a generator writes.
inline void read(gen_fixture& g, const std::string& app) {
  g.read(app);
  g.clear();
}

// Reads an application as read() does and gives the named block its
// storage from first on.
inline ust_block* read_block(gen_fixture& g, const std::string& app, const std::string& name, int first = 100) {
  read(g, app);
  ust_block* b = g.block(name);
  if (b) give_storage(b, first);
  return b;
}

// The three targets a generator tells apart; set after reading, which
// selects the platform afresh.
enum target { generic, simulation, zeph };
inline void set_target(target t) {
  simulate_mode = t == simulation;
  pf_zeph = t == zeph ? 1 : 0;
}

// Every file a generator may write, the code scratch first.
inline std::string all_files(gen_fixture& g) {
  std::string s = g.code();
  for (const char* f : {"tmp_hdr.h", "tmp_ram.c", "tmp_rt_v.c", "tmp_rtx.c", "tmp_init.c", "tmp_serv.c", "tmp_ee.c",
                        "tmp_vlsp.c"})
    s += g.file(f);
  return s;
}

// Select buses and a boolean unit delay to feed in-control inputs from.
inline std::string bus_blocks() {
  return block("LSS_BUS", "LSS1", 8, {"\"10\"", "TRUE", "", "", "2", "1.0", "2", "2.0", "END_REPEAT"}) +
         block("HSS_BUS", "HSS1", 8, {"\"10\"", "TRUE", "", "", "2", "1.0", "2", "2.0", "END_REPEAT"}) +
         block("ZMINUS1_B", "DLY1", 3, {"\"10\"", "FALSE"}) + block("ZMINUS1_B", "DLY2", 3, {"\"10\"", "FALSE"}) +
         block("NOT", "NOT1", 3, {"\"10\"", "TRUE"});
}

// The in-control output of the first input of a bus block.
inline ust_fld& bus_select(ust_block* bus) { return fld(bus, 7).sub.at(0); }

// Links an in-control input to the block the case names: the select output
// of a bus ("LSS1", "HSS1"), a unit delay fed by the high select bus
// ("DLYH"), the second unit delay ("DLY2") or the NOT block ("NOT1"); any
// other name leaves it alone.
inline void link_in_control(gen_fixture& g, ust_fld& in_ctrl, const std::string& src) {
  if (src == "LSS1" || src == "HSS1") {
    gen_fixture::link(in_ctrl, bus_select(g.block(src)), "mr_b[20]");
  } else if (src == "DLYH") {
    gen_fixture::link(in_ctrl, fld(g.block("DLY1"), 1), "mr_b[20]");
    gen_fixture::link(fld(g.block("DLY1"), 2), bus_select(g.block("HSS1")), "mr_b[21]");
  } else if (src == "DLY2") {
    gen_fixture::link(in_ctrl, fld(g.block("DLY2"), 1), "mr_b[20]");
  } else if (src == "NOT1") {
    gen_fixture::link(in_ctrl, fld(g.block("NOT1"), 2), "mr_b[20]");
  }
}

// Compiles the per-cycle code written so far into a host program with a
// host implementation of the runtime's real arithmetic (double precision),
// runs it for a number of cycles, each cycle running `setup` first, and
// returns the value of `probe` after each cycle. The start-up text runs
// once before the first cycle.
inline std::vector<double> host_run(gen_fixture& g, const std::string& setup, const std::string& probe,
                                    int cycles) {
  std::string c =
      "#include <stdio.h>\n#include <math.h>\n"
      "typedef double REAL;\ntypedef int INTEGER;\ntypedef unsigned char VLBOOLEAN;\n"
      "#define TRUE 1\n#define FALSE 0\n"
      "#define REAL_ADD(a, b) ((a) + (b))\n#define REAL_SUB(a, b) ((a) - (b))\n"
      "#define REAL_MUL(a, b) ((a) * (b))\n#define REAL_DIV(a, b) ((a) / (b))\n#define REAL_NEG(a) (-(a))\n"
      "#define REAL_GTR(a, b) ((a) > (b))\n#define REAL_GEQ(a, b) ((a) >= (b))\n"
      "#define REAL_LES(a, b) ((a) < (b))\n#define REAL_LEQ(a, b) ((a) <= (b))\n"
      "#define REAL_NEQ(a, b) ((a) != (b))\n#define REAL_FLOAT(i) ((REAL)(i))\n"
      "#define _finite(x) isfinite(x)\n";
  for (const auto& n : rc_table()) {
    char line[200];
    std::snprintf(line, sizeof line, "#define %s (%.17g)\n", n.name.c_str(), n.value);
    c += line;
  }
  c += "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000];\n"
       "int main(void) {\n  REAL tr1, tr2, tr3, tr4, tr5;\n  VLBOOLEAN tb1;\n  int k;\n";
  c += g.file("tmp_init.c");
  c += "  for (k = 0; k < " + std::to_string(cycles) + "; ++k) {\n" + setup + "\n";
  c += g.code();
  c += "    printf(\"%.12g\\n\", (double)(" + probe + "));\n  }\n  return 0;\n}\n";

  e2e::workdir w;
  w.write("run.c", c);
  const std::string cmd = "cd " + e2e::quote(w.path().string()) +
                          " && cc -std=c99 -Wall -Werror -Wno-unused-variable -Wno-unused-but-set-variable -o run run.c -lm > cc.out 2>&1 && "
                          "./run > run.out";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << w.read("cc.out") << "\n" << c;
  std::vector<double> y;
  if (status != 0) return y;
  std::istringstream in(w.read("run.out"));
  for (double v; in >> v;) y.push_back(v);
  EXPECT_EQ(y.size(), static_cast<size_t>(cycles));
  return y;
}

}  // namespace dynfx
