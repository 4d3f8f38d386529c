// End-to-end runs: the output set, the prologues of the generated files and
// the removal of every scratch file, whatever way a run ends.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "core/app_builder.h"
#include "e2e.h"

using e2e::contains;
using e2e::workdir;

namespace {

std::vector<std::string> creating_lines(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Creating ", 0) == 0) names.push_back(line.substr(9));
  return names;
}

// The translation date and time the run printed.
std::pair<std::string, std::string> translation(const std::string& out) {
  std::smatch m;
  std::regex re("QEL Programmer Version 1\\.01-0 Translation: (.*)   (.*)\n");
  if (!std::regex_search(out, m, re)) return {"?", "?"};
  return {m[1], m[2]};
}

std::string inc(const char* name) { return std::string("#include \"") + name + "\"\n"; }

std::string banner(const std::string& name, const std::pair<std::string, std::string>& when) {
  return "/***************************************************\n  *** " + name + ": " + when.first + "  " +
         when.second + "\n  ***************************************************/\n\n";
}

const char* const kPrologueEnd = "/****************************************************/\n\n";

std::string header_prologue(bool zeph, bool sim, const std::pair<std::string, std::string>& when) {
  std::string s = banner("tmp_hdr.h", when) + inc("QuTcp.h") + inc("QuSerial.h") + inc("QuApiClassic.h");
  if (zeph) {
    s += inc("CanOpen.h") + inc("J1939APP.h") + inc("J1939Pgn.h") + inc("Custom.h");
    if (!sim) s += inc("FlexCAN.h") + inc("SerialEEProm.h") + inc("BiosSiu.h");
    s += "#define CANPORT_A FLEXCAN_A\n#define CANPORT_B FLEXCAN_B\n#define CANPORT_C FLEXCAN_C\n";
    s += inc("CanSupport.h") + inc("DrvrAnalogIn.h") + inc("J_Plus_CanSupport.h") + inc("J1939DMASupport.h") +
         inc("Mod.h");
    if (!sim) s += inc("Histogram_BufferedNV.h");
    s += inc("DrvrTempIn.h") + inc("UEGO.h") + "#define CANPORT_D FLEXCAN_D\n";
  }
  return s + kPrologueEnd;
}

std::string source_prologue(const std::string& name, bool zeph, bool sim,
                            const std::pair<std::string, std::string>& when) {
  std::string s = banner(name, when);
  if (sim) s += "#ifndef SIMULATION\n   #define SIMULATION\n#endif\n";
  s += inc("vlos.h") + inc("Conf.h") + inc("Sys.h") + "#include <math.h>\n" + inc("hardware.h");
  if (sim)
    for (const char* n : {"TTY.h", "devio.h", "field.h", "Servicesharedmemory.h", "BSP.h", "lli.h", "ntsupp.h",
                          "mp_access.h"})
      s += inc(n);
  if (zeph) {
    if (!sim)
      s += inc("Ethernet.h") + inc("Spi.h") + inc("uego.h") + "#include \"lwip\\netif.h\"\n#define HW_ZEPH\n" +
           inc("Misfire.h");
    else
      s += inc("ScEngineSpeed.h");
    s += inc("SerialPorts.h") + inc("HwApi.h") + inc("DrvrAnalogIn.h") + inc("DrvrAnalogOut.h") +
         inc("DrvrDiscretes.h");
    if (!sim)
      s += inc("eTpuZEPH.h") + "#include <string.h>\n";
    else
      s += inc("Mod.h");
  }
  s += "#include \"serv.h\"\n\n" + inc("SPCODE.h") + inc("rtwTypes.h") + inc("RunOptiPID_types.h");
  if (!zeph) s += inc("VLSPL.H") + inc("s_serv.h") + inc("mod.h");
  return s + inc("tmp_hdr.h") + kPrologueEnd;
}

}  // namespace

TEST(OutputFiles, CreatedInOrder) {
  workdir w;
  w.write("app.CDR", app::add_app(false));
  auto r = w.run({"app", "AUTORUN", "RMS_DATE=2024-05-06 07.08.09"});
  ASSERT_EQ(r.code, e2e::generic_end) << r.out;
  std::vector<std::string> want = {"tmp_hdr.h",   "i_function.h", "tmp_ram.c",    "tmp_ee.c",
                                   "working",     "tmp_rt.c",     "tmp_rt_v.c",   "tmp_rtx.c",
                                   "tmp_init.c",  "tmp_blk.c",    "tmp_vlsp.c",   "tmp_serv.c",
                                   "cf",          "ld",           "info",         "infoPP.txt",
                                   "SidText.txt", "app.SYM",      "HMI_PT.xls",   "tmp_HMI_database.txt",
                                   "tmp_nv_param", "tmp_ser1.c",  "app.dmp"};
  EXPECT_EQ(creating_lines(r.out), want) << r.out;
  // Printed before its open, and without the extension.
  EXPECT_TRUE(std::filesystem::exists(w / "tmp_nv_param.c"));
  EXPECT_EQ(w.read("i_function.h"), "");
  EXPECT_EQ(w.read("tmp_HMI_database.txt"), "");
  EXPECT_EQ(w.lines("app.SYM").at(0), "app.SYM:  Symbol Table Information File. TabRok Version# 1.01");
  EXPECT_EQ(w.lines("infoPP.txt").at(0), "   Config Address,      number of values,      size,       BlockName");
}

TEST(OutputFiles, ProloguesOnAndOffZephAndInSimulation) {
  const char* sources[] = {"tmp_ram.c", "tmp_serv.c", "tmp_vlsp.c", "tmp_blk.c",  "tmp_init.c",    "tmp_rt.c",
                           "tmp_rt_v.c", "tmp_rtx.c", "tmp_ee.c",   "tmp_ser1.c", "tmp_nv_param.c"};
  for (bool zeph : {false, true}) {
    for (bool sim : {false, true}) {
      SCOPED_TRACE(std::string(zeph ? "ZEPH" : "no ZEPH") + (sim ? ", SIMULATE" : ""));
      workdir w;
      w.write("app.CDR", app::add_app(zeph));
      std::vector<std::string> args = {"app", "AUTORUN"};
      if (sim) args.push_back("SIMULATE");
      auto r = w.run(args);
      ASSERT_TRUE(contains(r.out, "QEL Coder  program is completed.\n")) << r.out;
      auto when = translation(r.out);
      std::string hdr = w.read("tmp_hdr.h");
      EXPECT_TRUE(contains(hdr, header_prologue(zeph, sim, when))) << hdr;
      for (const char* name : sources) {
        std::string text = w.read(name);
        std::string want = source_prologue(name, zeph, sim, when);
        EXPECT_TRUE(contains(text, want)) << name << "\n--- want ---\n" << want << "\n--- got ---\n" << text;
      }
      // tmp_ram.c: its prologue first, the reader's scratch text, then the revision lines.
      std::string ram = w.read("tmp_ram.c");
      EXPECT_EQ(ram.find(source_prologue("tmp_ram.c", zeph, sim, when)), 0u);
      EXPECT_LT(ram.find("char* const qel_definitions[]"), ram.find("const REAL sys_rev = "));
      EXPECT_TRUE(contains(ram, "const char sys_rev_name[] = \"Version 1.01-0\";\n"));
      EXPECT_TRUE(w.scratch_files().empty());
    }
  }
}

// A run ends early wherever the process runs out of file handles; whatever
// the point, no scratch file or glue piece is left. The limit counts from
// the handles the coder inherits, so that the runs are the same whatever the
// shell leaves open, and rises until a run has handles enough to get to the
// build's chassis check.
TEST(OutputFiles, NoScratchFileOutlivesARun) {
  workdir w;
  w.write("app.CDR", app::add_app(false));
  auto run_with_spare = [&](int spare) {
    // ls holds one handle more than the shell passes on: the folder it lists.
    std::string cmd = "cd " + e2e::quote(w.path().string()) +
                      " && inherited=$(($(ls /proc/self/fd | wc -l) - 1)) && ulimit -n $((inherited + " +
                      std::to_string(spare) + ")) && env TMP=" + e2e::quote((w / "tmp").string()) +
                      " CODER_TOOL_ROOT=" + e2e::quote(e2e::fake_tool_root()) + " CODER_BUILD_WAIT_MS=0 " +
                      e2e::quote(CODER_EXE) + " app AUTORUN < /dev/null > .stdout 2>&1";
    int status = std::system(cmd.c_str());
    return std::make_pair((status >> 8) & 0xff, w.read(".stdout"));
  };
  int runs = 0, starved = 0;
  bool completed = false;
  for (int spare = 9; spare <= 300 && !completed; ++spare) {
    ASSERT_TRUE(w.scratch_files().empty()) << spare;
    auto [code, out] = run_with_spare(spare);
    ++runs;
    // A sanitizer build cannot report on itself once every handle is taken.
    if (contains(out, "runtime error:") || contains(out, "Sanitizer")) {
      std::error_code ec;
      for (const auto& name : w.scratch_files()) std::filesystem::remove(w / "tmp" / name, ec);
      ++starved;
      continue;
    }
    EXPECT_TRUE(w.scratch_files().empty()) << spare << " spare handles\n" << out;
    if (code == 1) {
      // Only the shared-memory piece ends a run with 1.
      EXPECT_TRUE(contains(out, "Error In Open TmpFile\n\n\nERROR:  Coder Error Exit Number = 1\n\n")) << out;
    } else {
      EXPECT_EQ(code, 2) << spare << " spare handles\n" << out;
      // The whole run of this generic application ends at the build's chassis check.
      completed = contains(out, "Invalid chassis in BuildApp_ZEPH.");
    }
  }
  EXPECT_TRUE(completed);
#ifndef CODER_SANITIZED
  EXPECT_LT(starved, runs - 1);
#else
  // Out of handles, the sanitizers cannot check the coder's own end (their
  // memory probe needs a handle), so every early end may be theirs; the
  // failed-open test below judges those ends in this build.
  (void)starved;
#endif
}

// The Nth file open of a run fails (the test library fail_open, loaded into
// the coder alone, as if the process had run out of handles there): wherever
// the run ends, it ends by its own error path, never by a signal, leaves no
// scratch file and, in the sanitizer build, makes no report (a frame's piece
// used after the frame has returned among them). A first run lists every
// open with the call path that made it; the opens a loop repeats from one
// call path fail at its first and at its last turn, every other open fails
// on its own.
TEST(OutputFiles, AFailedOpenAnywhereEndsTheRunCleanly) {
  workdir w;
  w.write("app.CDR", app::add_app(false));
  const std::string preload = "LD_PRELOAD=" + e2e::quote(FAIL_OPEN_LIB) +
                              " ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0:detect_stack_use_after_return=1";
  const std::string sites_file = (w / ".sites").string();
  const auto listed = w.run({"app", "AUTORUN"}, "", preload + " CODER_TEST_OPEN_SITES=" + e2e::quote(sites_file));
  ASSERT_TRUE(e2e::ended_at_chassis(listed)) << listed.out;
  // open number -> call path, in order.
  std::vector<std::pair<long, std::string>> opens;
  {
    std::istringstream in(w.read(".sites"));
    long n = 0;
    std::string site;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      if (fields >> n >> site) opens.emplace_back(n, site);
    }
  }
  // The output set alone takes more than twenty opens.
  ASSERT_GT(opens.size(), 25u);
  for (size_t i = 0; i < opens.size(); ++i) ASSERT_EQ(opens[i].first, static_cast<long>(i + 1)) << "opens counted out of turn";
  std::map<std::string, std::pair<long, long>> turns;  // call path -> first and last open
  for (const auto& [n, site] : opens) {
    auto [it, fresh] = turns.emplace(site, std::make_pair(n, n));
    if (!fresh) it->second.second = n;
  }
  std::set<long> failing;
  for (const auto& [site, t] : turns) failing.insert({t.first, t.second});

  std::vector<long> bad;
  for (long n : failing) {
    auto r = w.run({"app", "AUTORUN"}, "", preload + " CODER_TEST_FAIL_OPEN=" + std::to_string(n));
    const auto left = w.scratch_files();
    const bool injected = contains(r.out, "fail_open: open " + std::to_string(n) + " (");
    const bool clean = injected && r.code < 128 && !contains(r.out, "Sanitizer") &&
                       !contains(r.out, "runtime error:") && left.empty();
    if (!clean) {
      bad.push_back(n);
      if (bad.size() <= 3)
        ADD_FAILURE() << "open " << n << ": exit " << r.code << ", " << left.size() << " scratch files left"
                      << (injected ? "" : ", the open was not reached") << "\n"
                      << r.out;
      std::error_code ec;
      for (const auto& name : left) std::filesystem::remove(w / "tmp" / name, ec);
    }
  }
  EXPECT_TRUE(bad.empty()) << bad.size() << " of " << failing.size() << " runs did not end cleanly, the first at open "
                           << bad.front();
}

TEST(OutputFiles, MissingScratchFolderEndsTheRun) {
  workdir w;
  w.write("app.CDR", app::add_app(false));
  auto r = w.run({"app", "AUTORUN"}, "", "TMP=" + e2e::quote((w / "no-such-folder").string()));
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(contains(r.out, "Error in Opening Output Files... Aborting\n\n")) << r.out;
}
