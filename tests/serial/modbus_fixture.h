// Helpers for the Modbus tests: slave and master blocks built from their
// templates, their port numbers fed by port blocks, and a host run of the
// code a generator wrote.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/pieces.h"
#include "core/rc.h"
#include "serial/modbus.h"
#include "serial_fixture.h"

namespace modbus_test {

using sio_test::values;

// A Modbus test: a fresh port list and fresh Modbus counters, with the
// TCPMods rows and the shutdown piece open.
struct app : sio_test::app {
  explicit app(bool zeph) : sio_test::app(zeph) {
    reset_modbus_state();
    const auto dir = std::filesystem::path(f_hdr.path()).parent_path();
    f_TCPMods.open((dir / "TCPMods").string(), "w+");
    f_kill.open((dir / "f_kill").string(), "w+");
  }
  ~app() {
    f_TCPMods.close();
    f_kill.close();
    reset_modbus_state();
  }
  // The block with storage (see sio_test::app::block); its C name reads as
  // its name with '_' for '.' in text() and code().
  ust_block* block(const std::string& name, int first = 600) {
    ust_block* b = sio_test::app::block(name, first);
    if (b) short_names_.push_back(b);
    return b;
  }
  // "TCPMods", "f_kill" or any text of sio_test::app, with short C names.
  std::string text(const std::string& name) {
    if (name != "TCPMods" && name != "f_kill") return shorten(sio_test::app::text(name));
    out_file& f = name == "TCPMods" ? f_TCPMods : f_kill;
    std::fflush(f.fp());
    return shorten(e2e::read_file(f.path()));
  }
  std::string code() { return shorten(g.code()); }

 private:
  std::string shorten(std::string t) const {
    for (const ust_block* b : short_names_) {
      std::string s = b->name;
      for (char& c : s)
        if (c == '.') c = '_';
      for (size_t at = t.find(b->cname); at != std::string::npos; at = t.find(b->cname, at + s.size()))
        t.replace(at, b->cname.size(), s);
    }
    return t;
  }
  std::vector<const ust_block*> short_names_;
};

// The record of a field by name at any depth of repeat groups ("AR_V_2_1":
// slave 2, point 1).
inline ust_fld* find_record(std::vector<ust_fld>& recs, const std::string& name) {
  for (auto& f : recs) {
    if (f.name == name) return &f;
    if (ust_fld* in = find_record(f.sub, name)) return in;
  }
  return nullptr;
}
inline const char* value_of(ust_block* b, const std::string& name) {
  ust_fld* f = find_record(b->flds, name);
  EXPECT_NE(f, nullptr) << name;
  return f ? f->value.c_str() : "";
}

// A MODBUS_S block of group 160 with ports and points per group; v names
// further value lines ("PORT_2", "AW_M_1", ...).
inline std::string slave(const std::string& name, int ports, int bw, int br, int ar, int aw, values v = {}) {
  v.emplace("RATEGRP", "\"160\"");
  v.emplace("RST", "FALSE");
  v.emplace("INIT_MOD", "FALSE");
  for (int p = 1; p <= ports; ++p) {
    const std::string s = std::to_string(p);
    v.emplace("TIME_OUT_" + s, "1.5");
    v.emplace("ASC_RTU_" + s, "2");
    v.emplace("NET_ADDR_" + s, std::to_string(p));
  }
  return gen_test::template_block("MODBUS_S", name, v,
                                  {{"RPTp", ports}, {"RPTbw", bw}, {"RPTbr", br}, {"RPTar", ar}, {"RPTaw", aw}});
}

// Feeds every PORT_ of a slave from distinct port storage mr_i[40], mr_i[41], ...
inline void feed_ports(ust_block* b, gen_test::feeds& f, int ports, int first = 40) {
  for (int p = 1; p <= ports; ++p) f.link(gen_test::rec(b, "PORT_" + std::to_string(p)), "mr_i[" + std::to_string(first + p - 1) + "]");
}

// Compiles the written declarations and start-up code with the block's code
// as one cycle function, and a main of the test's own; runs the program and
// returns its standard output ("" and a test failure when it cannot be built).
inline std::string host_run(sio_test::app& a, const std::string& main_body) {
  std::string c = "#include \"coder_runtime.h\"\n#include <stdio.h>\n";
  for (const auto& n : rc_table()) c += "#define " + n.name + " " + rc_fixed_text(n.value) + "\n";
  c += "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000];\n";
  c += a.text("tmp_hdr.h") + "\n" + a.text("tmp_ram.c") + "\n" + a.text("tmp_rt_v.c") + "\n";
  c += "static void cycle(void) {\n" + a.g.code() + "\n}\n";
  c += "int main(void) {\n" + main_body + "\nreturn 0;\n}\n";
  const std::string dir = std::filesystem::path(f_hdr.path()).parent_path().string();
  e2e::write_file(dir + "/host.c", c);
  const std::string cmd = "cc -std=gnu99 -w -I " + e2e::quote(RUNTIME_INCLUDE) + " -o " + e2e::quote(dir + "/host") +
                          " " + e2e::quote(dir + "/host.c") + " > " + e2e::quote(dir + "/host.out") + " 2>&1 && " +
                          e2e::quote(dir + "/host") + " > " + e2e::quote(dir + "/run.out");
  if (std::system(cmd.c_str()) != 0) {
    ADD_FAILURE() << e2e::read_file(dir + "/host.out") << "\n--- host.c ---\n" << c;
    return "";
  }
  return e2e::read_file(dir + "/run.out");
}

}  // namespace modbus_test

namespace modbus_test {

// A MODBUS_M block of group 160 with the given slaves; per-slave group
// sizes go in n by group and slave ("RPTar2"), values by record name
// ("AR_ADD_1", "AR_V_21" for slave 2, point 1).
inline std::string master(const std::string& name, int slaves, values v = {}, gen_test::counts n = {}) {
  v.emplace("RATEGRP", "\"160\"");
  v.emplace("SCAN_RATE", "0.5");
  v.emplace("ASCII_RTU", "2");
  for (int r = 1; r <= slaves; ++r) v.emplace("S_ADD_" + std::to_string(r), std::to_string(r + 10));
  n.emplace("RPT", slaves);
  return gen_test::template_block("MODBUS_M", name, v, n);
}

}  // namespace modbus_test
