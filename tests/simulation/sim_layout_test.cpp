// The service tables as the simulation library declares them for the
// simulator (the structures of tmp_sim.cpp) and as the runtime declares them
// for the generated C that fills them: each structure has the same size and
// each member the same offset and size, in 32 and in 64 bits. The check only
// compiles, so a machine that cannot run 32-bit programs makes it too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_builder.h"
#include "e2e.h"

namespace {

using e2e::quote;
using e2e::workdir;

struct structure {
  std::string name;
  std::vector<std::string> members;
};

// The structures of a text written as "struct NAME", "   {", one line per
// member ("   TYPE NAME;"), "   };"; end is set past the last one.
std::vector<structure> structures_of(const std::string& text, size_t& end) {
  std::vector<structure> found;
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::vector<size_t> ends;
  size_t at = 0;
  for (std::string l; std::getline(in, l);) {
    lines.push_back(l);
    at += l.size() + 1;
    ends.push_back(at);
  }
  end = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("struct ", 0) != 0 || lines[i].find(';') != std::string::npos || lines[i + 1] != "   {")
      continue;
    structure s{lines[i].substr(7), {}};
    size_t j = i + 2;
    for (; j < lines.size() && lines[j] != "   };"; ++j) {
      std::string m = lines[j].substr(0, lines[j].find(';'));
      const size_t b = m.find_last_of(" *");
      s.members.push_back(m.substr(b + 1));
    }
    found.push_back(s);
    if (j < lines.size()) end = ends[j];
    i = j;
  }
  return found;
}

// Definitions whose sizes record the layout: L_S the size of structure S,
// O_S__M the offset of its member M plus one, Z_S__M the member's size.
std::string layout_records(const std::vector<structure>& all) {
  std::string r = "#include <stddef.h>\n";
  for (const structure& s : all) {
    const std::string t = "struct " + s.name;
    r += "char L_" + s.name + "[sizeof(" + t + ")];\n";
    for (const std::string& m : s.members) {
      r += "char O_" + s.name + "__" + m + "[offsetof(" + t + ", " + m + ") + 1];\n";
      r += "char Z_" + s.name + "__" + m + "[sizeof(((" + t + " *)0)->" + m + ")];\n";
    }
  }
  return r;
}

int sh(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return (status >> 8) & 0xff;
}

// The sizes of the symbols an object defines, by name.
std::map<std::string, unsigned long> recorded(const workdir& w, const std::string& object) {
  std::map<std::string, unsigned long> sizes;
  if (sh("cd " + quote(w.path().string()) + " && nm -S --defined-only " + object + " > nm.out 2>&1") != 0) {
    ADD_FAILURE() << w.read("nm.out");
    return sizes;
  }
  std::istringstream in(w.read("nm.out"));
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::string addr, size, kind, name;
    if (f >> addr >> size >> kind >> name) sizes[name] = std::stoul(size, nullptr, 16);
  }
  return sizes;
}

TEST(SimulationLayout, TheRuntimesServiceTablesHaveTheLayoutTheSimulatorReads) {
  workdir w;
  w.skip_compile_check();
  e2e::write_file(w / "m32.c", "int m32;\n");
  if (sh("cd " + quote(w.path().string()) + " && gcc -m32 -c m32.c -o m32.o > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "gcc -m32 does not compile here (no multilib)";

  // The structures exactly as a simulation run declares them.
  w.write("app.CDR", app::add_app(false));
  auto r = w.run({"app", "AUTORUN", "SIMULATE"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string sim_cpp = w.read("tmp_sim.cpp");
  size_t end = 0;
  const std::vector<structure> all = structures_of(sim_cpp, end);
  std::set<std::string> names;
  for (const structure& s : all) names.insert(s.name);
  EXPECT_EQ(names, (std::set<std::string>{"s_dbug_hdr", "s_dbug_var", "s_tune_r_blk", "s_tune_i_blk", "s_quick_hdr",
                                          "s_conf_blk", "SecurityInfo", "HmiData", "_meminititem", "ArrayHMI",
                                          "s_samp_tune"}));
  ASSERT_GT(end, 0u);

  // The library's C++ unit: tmp_sim.cpp up to its last structure. The
  // runtime's unit: the headers the generated C files include, as the
  // library build compiles them.
  const std::string records = layout_records(all);
  e2e::write_file(w / "sim_side.cpp", sim_cpp.substr(0, end) + records);
  e2e::write_file(w / "runtime_side.c", "#include \"serv.h\"\n" + records);
  const std::string inc = " -w -fno-common -DWIN32 -DSIMULATION -I " + quote(SIM_INCLUDE) + " -c ";
  for (const char* bits : {"32", "64"}) {
    SCOPED_TRACE(std::string("-m") + bits);
    const std::string m = std::string(" -m") + bits;
    ASSERT_EQ(sh("cd " + quote(w.path().string()) + " && g++" + m + inc + "sim_side.cpp -o sim_side.o > cc.out 2>&1"),
              0)
        << w.read("cc.out");
    ASSERT_EQ(sh("cd " + quote(w.path().string()) + " && gcc" + m + " -std=gnu99" + inc +
                 "runtime_side.c -o runtime_side.o > cc.out 2>&1"),
              0)
        << w.read("cc.out");
    const std::map<std::string, unsigned long> sim = recorded(w, "sim_side.o"), rt = recorded(w, "runtime_side.o");
    // A row of HmiDataVals gives the address of its value, which only in 32
    // bits fits the simulator's INTEGER: in 64 bits the runtime's row keeps
    // the whole address and is longer.
    const std::set<std::string> only_32 = {"L_HmiData", "O_HmiData__mr_value", "Z_HmiData__mr_value"};
    size_t compared = 0;
    for (const auto& [name, simulator] : sim) {
      if (name.size() < 2 || name[1] != '_' || std::string("LOZ").find(name[0]) == std::string::npos) continue;
      ++compared;
      if (std::string(bits) == "64" && only_32.count(name)) continue;
      ASSERT_TRUE(rt.count(name)) << name;
      const unsigned long runtime = rt.at(name);
      // Offsets are recorded plus one.
      EXPECT_EQ(runtime, simulator) << name << (name[0] == 'O' ? " (offset + 1)" : "");
    }
    size_t members = 0;
    for (const structure& s : all) members += s.members.size();
    EXPECT_EQ(compared, all.size() + 2 * members);
  }
}

}  // namespace
