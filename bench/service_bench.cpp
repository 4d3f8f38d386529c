// Measures the service interface hub on 100,000 HMI points (ordered and
// unordered), 200,000 lookups in the SID handle table, the service tables
// of 50,000 tunables each used twice, and the completion and embedding of a
// service interface definition of 100,000 placeholders.
//   build-release/bench/service_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "core/coder.h"
#include "core/files.h"
#include "core/model.h"
#include "core/pieces.h"
#include "core/reader.h"
#include "core/sysinfo.h"
#include "core/templates.h"
#include "run/driver.h"
#include "service/hmi_points.h"
#include "service/service.h"
#include "service/sid_file.h"
#include "service/sid_hub.h"
#include "service/sid_table.h"
#include "service/sid_zip.h"

namespace {

namespace fs = std::filesystem;

// A name of a letter and a number ("B12"), built by appending.
std::string numbered(char letter, int i) {
  // numbered('G', 7) is "G7" and numbered('G', 70) is "G70", with no padding.
  std::string s(1, letter);
  s += std::to_string(i);
  return s;
}

// Elapsed time on the steady clock, which does not jump with wall-clock changes, as a double count
// of seconds.
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// An application of n real name blocks and one HMI point on each.
double hub_run(int n, bool ordered) {
  reset_run();
  load_template_table();
  autorun_mode = true;
  std::string text =
      "%% QEL 3.11%% 09/22/16 17:01:18\nSID File = From QEL, same namespace\nEND_HDR_INFO\n"
      "SYS_INFO\n_MASTER._SYS_INFO\n48 field count\n\"P\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n0\n0\n50\n0.0\n";
  char name[32];
  for (int i = 0; i < n; ++i) {
    // (i * 7919) % n visits each index below n exactly once when n shares no factor with 7919, as
    // is true for 100000, so names are added in scrambled order: i = 1 gives "S.A007919". 99999 *
    // 7919 still fits in an int.
    std::snprintf(name, sizeof name, "S.A%06d", (i * 7919) % n);
    text += std::string("A_NAME\n") + name + "\n3 field count\n\"10\"\n1.0\n";
    // name + 3 drops "S.A", so the point of "S.A007919" is "H.P007919". The line after its VAR
    // reference holds the scrambled index plus one when ordered (7920 for i = 1), else 0.
    text += std::string("HMI_PT\nH.P") + (name + 3) + "\n8 field count\n\n\n" + name + ".A_NAME\n" +
            (ordered ? std::to_string((i * 7919) % n + 1) : "0") + "\n\n\n\n\n";
  }
  std::ofstream("app.CDR") << text;
  std::ofstream("app.qelsid") << "<x/>\n";
  app_basename = "app";
  int error = 0;
  readust("app.CDR", &block_tree, template_table, &error);
  int slot = 0;
  // slot wraps at 50000, so the 100000 names share storage texts in pairs: the 1st and the 50001st
  // names read both get "mr_r[0]".
  walk_blocks(block_tree, [&](ust_block* b) {
    if (b->type() == "A_NAME") b->flds[1].value = "mr_r[" + std::to_string(slot++ % 50000) + "]";
  });
  // Must follow the pass above. It resolves each point's VAR reference to the A_NAME field it
  // names and copies that field's "mr_r[k]" text into VAR. Every point is expected to have a VAR
  // field whose reference resolves.
  walk_blocks(block_tree, [&](ust_block* b) {
    if (b->type() != "HMI_PT") return;
    ust_fld* var = find_block_field(b, "VAR");
    var->src = find_field_ref(var->value, nullptr);
    var->value = var->src->value;
  });
  // Opened before t0, so file creation is not measured.
  f_init.open("tmp_init.c");
  f_hmi_pt.open("HMI_PT.xls");
  f_hdr.open("tmp_hdr.h");
  const auto t0 = std::chrono::steady_clock::now();
  for_each_block_of_type(block_tree, "HMI_PT", add_hmi_val_point, nullptr);
  // With BENCH_STEPS set to any value, the steps are timed apart and note_point_aliases is also
  // called; both it and the printing count in s.
  if (std::getenv("BENCH_STEPS")) {
    std::printf("  points listed  %.3f\n", seconds_since(t0));
    note_point_aliases();
    std::printf("  aliases noted  %.3f\n", seconds_since(t0));
  }
  build_sid();
  const double s = seconds_since(t0);
  f_init.close();
  f_hmi_pt.close();
  f_hdr.close();
  SidFreeHandles();
  return s;
}

double lookups(int n) {
  SidOpen("app", 0x2FFF00, 1, n);
  for (int i = 0; i < n; ++i) SidAddHandle(numbered('B', i), i % 3 ? "OUT" : "", i, 0, 0, 1);
  const auto t0 = std::chrono::steady_clock::now();
  int hits = 0;
  // Lookups run in reverse order of insertion. ".OUT" is added only where a suffix was given, so i
  // = 4 looks up "B4.OUT" and i = 3 looks up "B3". A line is printed only when the summed results
  // differ from n.
  for (int i = n - 1; i >= 0; --i) {
    uint32_t h, v, c, x;
    hits += SidFindHandle(numbered('B', i) + (i % 3 ? ".OUT" : ""), &h, &v, &c, &x);
  }
  const double s = seconds_since(t0);
  SidFreeHandles();
  if (hits != n) std::printf("lookups: %d of %d found\n", hits, n);
  return s;
}

// The service tables of n real tunables, each value text used by two
// tunable inputs (2n name blocks, each with its tune block).
double tune_tables_run(int n) {
  reset_run();
  load_template_table();
  autorun_mode = true;
  std::string text =
      "%% QEL 3.11%% 09/22/16 17:01:18\nSID File = From QEL, same namespace\nEND_HDR_INFO\n"
      "SYS_INFO\n_MASTER._SYS_INFO\n48 field count\n\"P\"\nFALSE\n\nFALSE\nFALSE\nFALSE\nFALSE\n1\n2\n3\n4\n5\n6\n0\n1\n50\n0.0\n";
  char name[32];
  // Names are in plain order this time, and each A_NAME is followed by an A_TUNE block named after
  // its IN field.
  for (int i = 0; i < 2 * n; ++i) {
    std::snprintf(name, sizeof name, "S.A%06d", i);
    text += std::string("A_NAME\n") + name + "\n3 field count\n\"10\"\n*1.0\n";
    text += std::string("A_TUNE\n") + name + ".IN\n2 field count\n0.0\n10.0\n";
  }
  std::ofstream("app.CDR") << text;
  app_basename = "app";
  int error = 0;
  readust("app.CDR", &block_tree, template_table, &error);
  flash_opt = 1;
  int k = 0;
  // Sets the flag bit of value 2 on IN, keeps the read "*1.0" as its initial value and gives it
  // storage. k++ / 2 pairs the names: 0 and 1 get "mr_r[0]", and 2 and 3 get "mr_r[1]".
  walk_blocks(block_tree, [&](ust_block* b) {
    if (b->type() != "A_NAME") return;
    ust_fld* in = find_block_field(b, "IN");
    in->flags |= 2;
    in->set_init_value(in->value);
    in->value = "mr_r[" + std::to_string(k++ / 2) + "]";
  });
  // One list drives both the open loop and the close loop, and both run outside the measured span.
  const std::pair<out_file*, const char*> outputs[] = {{&f_serv, "tmp_serv.c"}, {&f_serv1, "tmp_ser1.c"},
                                                       {&f_init, "tmp_init.c"}, {&f_hdr, "tmp_hdr.h"},
                                                       {&f_ram, "tmp_ram.c"},   {&f_ee, "tmp_ee.c"},
                                                       {&f_info, "info"}};
  for (const auto& [f, file] : outputs) f->open(file);
  open_tmpfile(f_InitEthPorts);
  const auto t0 = std::chrono::steady_clock::now();
  declare_service_globals();
  init_service();
  write_service_tables();
  const double s = seconds_since(t0);
  for (const auto& [f, file] : outputs) f->close();
  return s;
}

// A .qelsid of n handle placeholders over n table entries, completed into
// the .sid file and embedded compressed.
double sid_file_run(int n) {
  reset_run();
  autorun_mode = true;
  app_basename = "app";
  run_timestamp = "2026-01-01 00.00.00";
  // Handles go straight into the table without reading an application. G2 with suffix "PT" gets
  // 0x82f00002 and 0x20008, so the second values are four apart.
  SidOpen("app", 0x2FFF00, 1, n);
  std::string text = "<?xml version=\"1.0\"?>\n<ServiceInterfaceDefinition xmlns=\"urn:q\" Identifier=\"app\">\n";
  for (int i = 0; i < n; ++i) {
    SidAddHandle(numbered('G', i), "PT", 0x82f00000u + i, 0x20000u + 4u * i, 0, 1);
    // Placeholders name the handles in scrambled order, each exactly once: entry 1 is
    // "@HandleFor:G7919.PT".
    text += "  <Quillane Handle=\"@HandleFor:";
    text += numbered('G', (i * 7919) % n);
    text += ".PT\" Unit=\"rpm\"/>\n";
  }
  text += "</ServiceInterfaceDefinition>\n";
  std::ofstream("app.qelsid") << text;
  f_hdr.open("tmp_hdr.h");
  f_ram.open("tmp_ram.c");
  const auto t0 = std::chrono::steady_clock::now();
  write_sid_file();
  embed_sid_zip();
  const double s = seconds_since(t0);
  f_hdr.close();
  f_ram.close();
  return s;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / "coder-service-bench";
  fs::create_directories(dir);
  fs::current_path(dir);
  try {
    // Each run is called inside its own printf, so the runs go in the listed order. The limits are
    // only printed, not checked.
    std::printf("%-40s %8.3f s (limit 0.5)\n", "build_sid, 100000 points, unordered", hub_run(100000, false));
    std::printf("%-40s %8.3f s (limit 0.5)\n", "build_sid, 100000 points, ordered", hub_run(100000, true));
    std::printf("%-40s %8.3f s (limit 0.5)\n", "SidFindHandle, 200000 entries", lookups(200000));
    std::printf("%-40s %8.3f s (limit 1.0)\n", "service tables, 50000 tunables used twice", tune_tables_run(50000));
    std::printf("%-40s %8.3f s (limit 1.0)\n", ".sid of 100000 placeholders, embedded", sid_file_run(100000));
  } catch (const coder_exit_exception& e) {
    std::printf("the run ended with %d\n", e.code);
    return 1;
  }
  // Leaves the directory before removing it.
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
