// Measures the shared-memory regions on 1,000 producer regions carried by
// four CAN ports of 250 entries each: the region code with its description
// file, then the transmit code of every port entry.
//   build-release/bench/sh_mem_bench
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/reader.h"
#include "core/templates.h"
#include "platform/sh_mem.h"
#include "run/driver.h"

namespace {

namespace fs = std::filesystem;
using values = std::map<std::string, std::string>;

// One block as the application file holds it; repeat groups get counts[group]
// instances (1 if not given) and each line its value by record name.
void lines(std::ostringstream& s, const fld_template* first, const values& v, const std::map<std::string, int>& n,
           const std::string& suffix) {
  // A repeat group (kind 1) writes its instance count and then each instance, later ones after
  // their number. Its lines are looked up under the suffix extended by the instance, so BOOL_RPT
  // with 2 gives BOOL_1 and BOOL_2, and a group nested in instance 1 adds its own number after
  // "1". A missing value writes an empty line, and fields without has_line write nothing.
  for (const fld_template* t = first; t; t = t->next) {
    if (t->kind == 1) {
      auto c = n.find(t->name);
      const int k_max = c == n.end() ? 1 : c->second;
      s << k_max << "\n";
      for (int k = 1; k <= k_max; ++k) {
        if (k > 1) s << k << "\n";
        lines(s, t->sub, v, n, suffix + std::to_string(k));
      }
      s << "END_REPEAT\n";
    } else if (t->has_line()) {
      auto it = v.find(t->name + suffix);
      s << (it != v.end() ? it->second : std::string()) << "\n";
    }
  }
}
std::string block(const std::string& type, const std::string& name, const values& v,
                  const std::map<std::string, int>& n = {}) {
  // type must be in template_table. The header ends with the template's record count.
  const blk_template* t = find_template(template_table, type);
  std::ostringstream s;
  s << type << "\n" << name << "\n" << template_record_count(t) << " field count\n";
  lines(s, t->fields, v, n, "");
  return s.str();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  // per_port is 250, and the regions divide evenly among the four ports.
  constexpr int regions = 1000, ports = 4, per_port = regions / ports;
  const fs::path dir = fs::temp_directory_path() / "sh_mem_bench";
  fs::create_directories(dir);
  fs::current_path(dir);
  reset_run();
  load_template_table();
  autorun_mode = true;

  std::string text = "%% QEL 3.11%% 09/22/16 17:01:18\nSID File = From QEL, same namespace\nEND_HDR_INFO\n";
  char name[32];
  for (int p = 0; p < ports; ++p) {
    // Each port names its J1939_NTW block N.J<p> and lists its 250 regions as SH_MEM_1 to
    // SH_MEM_250, so port 1 carries S.R0250 to S.R0499.
    values v = {{"RATEGRP", "\"10\""}, {"CAN_NTW_1", "N.J" + std::to_string(p)}};
    for (int i = 0; i < per_port; ++i) {
      std::snprintf(name, sizeof name, "S.R%04d", p * per_port + i);
      v["SH_MEM_" + std::to_string(i + 1)] = name;
    }
    text += block("CAN_PORT", "N.P" + std::to_string(p), v, {{"RPT_SH_MEM", per_port}});
    text += block("J1939_NTW", "N.J" + std::to_string(p), {{"RATEGRP", "\"10\""}});
  }
  for (int r = 0; r < regions; ++r) {
    std::snprintf(name, sizeof name, "S.R%04d", r);
    // The two BOOL_RPT instances take BOOL_1 TRUE and BOOL_2 FALSE.
    text += block("SH_MEM_PROD", name,
                  {{"RATEGRP", "\"10\""}, {"BOOL_1", "TRUE"}, {"BOOL_2", "FALSE"}, {"ANALOG_1", "1.0"}},
                  {{"BOOL_RPT", 2}});
  }
  std::ofstream("app.CDR") << text;
  int error = 0;
  readust("app.CDR", &block_tree, template_table, &error);
  if (error) {
    std::fprintf(stderr, "sh_mem_bench: the application does not read\n");
    return 1;
  }
  std::vector<ust_block*> port_blocks, producers;
  walk_blocks(block_tree, [&](ust_block* b) {
    if (b->type() == "CAN_PORT") port_blocks.push_back(b);
    if (b->type() == "SH_MEM_PROD") producers.push_back(b);
  });
  // The index comes from the last character of the name, so "N.P3" gives 3. This holds only for
  // single-digit port numbers.
  for (ust_block* p : port_blocks) p->can_port_index() = p->name.back() - '0';

  out_file code;
  code.open("code.c");
  // f_code points at the local code file and is cleared again before code closes.
  f_code = &code;
  f_init.open("tmp_init.c");
  f_ld.open("ld");
  reset_sh_mem();
  auto t0 = std::chrono::steady_clock::now();
  for (ust_block* b : producers) gen_sh_mem_prod(b);
  const double region_s = seconds_since(t0);
  t0 = std::chrono::steady_clock::now();
  // For each port, transmit code is written only for regions whose first transport is that port,
  // so each region is emitted under at most one port.
  for (ust_block* p : port_blocks)
    for (ust_block* b : producers)
      if (count_region_transports(b->cname) > 0 && region_transports(b->cname).front() == p) gen_sh_mem_can_tx(b, p);
  const double tx_s = seconds_since(t0);
  // The description file is sized after both steps, from the working directory.
  std::printf("%d regions over %d ports: regions %.3f s, transport %.3f s, description %ld bytes\n", regions, ports,
              region_s, tx_s, static_cast<long>(fs::file_size("UVKSharedMemoryRegion.xml")));
  f_code = nullptr;
  code.close();
  f_init.close();
  f_ld.close();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
