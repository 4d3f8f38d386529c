// The simulation library built with the real gcc and g++, loaded and stepped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/app_builder.h"
#include "e2e.h"

namespace {

using e2e::contains;
using e2e::quote;
using e2e::workdir;
namespace fs = std::filesystem;

std::string sim_app() {
  return app::file(app::block("ASIM_IN", "SHEET1.AIN", {{"RATEGRP", "\"160\""}}) +
                   app::block("ASIM_OUT", "SHEET1.AOUT", {{"RATEGRP", "\"160\""}, {"IN", "SHEET1.AIN.ASIM_IN"}}) +
                   app::block("BSIM_IN", "SHEET1.BIN", {{"RATEGRP", "\"160\""}}) +
                   app::block("BSIM_OUT", "SHEET1.BOUT", {{"RATEGRP", "\"160\""}, {"IN", "SHEET1.BIN.BSIM_IN"}}));
}

std::string built_tool_root() { return std::string("CODER_TOOL_ROOT=") + quote(BUILT_TOOL_ROOT); }

// The full path of a program on the PATH.
std::string on_path(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (size_t b = 0; b <= path.size();) {
    size_t e = path.find(':', b);
    if (e == std::string::npos) e = path.size();
    fs::path p = fs::path(path.substr(b, e - b)) / name;
    if (!path.substr(b, e - b).empty() && fs::exists(p)) return p.string();
    b = e + 1;
  }
  return name;
}

int sh(const std::string& cmd) {
  int status = std::system(cmd.c_str());
  return (status >> 8) & 0xff;
}

// Whether this machine runs 32-bit programs (a kernel may have that off).
bool runs_32bit(const workdir& w) {
  e2e::write_file(w / "m32.c", "int main(void) { return 0; }\n");
  return sh("cd " + quote(w.path().string()) + " && gcc -m32 m32.c -o m32 > /dev/null 2>&1 && ./m32 > /dev/null 2>&1") == 0;
}

// gcc and g++ that build 64-bit with the system folder's x64 libraries: the
// same library, for a machine that cannot load a 32-bit one.
void write_64bit_compilers(const workdir& w) {
  fs::create_directories(w / "cc64");
  for (const char* tool : {"gcc", "g++"}) {
    const fs::path p = w / "cc64" / tool;
    e2e::write_file(p, "#!/bin/sh\nn=$#\nwhile [ $n -gt 0 ]; do\n  a=$1; shift\n  case \"$a\" in\n"
                       "    -m32) a=-m64 ;;\n    */Simulation/101/*.a) a=\"${a%/*}/x64/${a##*/}\" ;;\n  esac\n"
                       "  set -- \"$@\" \"$a\"; n=$((n-1))\ndone\nexec " +
                           quote(on_path(tool)) + " \"$@\"\n");
    fs::permissions(p, fs::perms::owner_all);
  }
}

// The library to load on this machine and the compiler flag of programs
// that load it: the folder's 32-bit build, or, where 32-bit programs do not
// run, the same application built 64-bit in a second folder (with the same
// basename and options).
std::pair<std::string, std::string> loadable_library(const workdir& w, const std::string& app_text,
                                                     const std::string& base = "app",
                                                     const std::vector<std::string>& options = {}) {
  if (runs_32bit(w)) return {(w / ("debug/" + base + ".so")).string(), "-m32"};
  workdir w64;
  write_64bit_compilers(w64);
  w64.use_real_host_compilers();
  w64.write(base + ".CDR", app_text);
  std::vector<std::string> args = {base, "AUTORUN", "SIMULATE"};
  args.insert(args.end(), options.begin(), options.end());
  auto r64 = w64.run(args, "", built_tool_root() + " PATH=" + quote((w64 / "cc64").string()) + ":\"$PATH\"");
  if (r64.code != 0) {
    ADD_FAILURE() << r64.out;
    return {"", ""};
  }
  fs::copy_file(w64 / ("debug/" + base + ".so"), w / "app64.so");
  return {(w / "app64.so").string(), "-m64"};
}

TEST(SimulationLibrary, BuiltLoadedAndStepped) {
  workdir w;
  w.use_real_host_compilers();
  w.write("app.CDR", sim_app());
  auto r = w.run({"app", "AUTORUN", "SIMULATE"}, "", built_tool_root());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "Successful build of application \"app\"\n  " + w.path().string() +
                                  "/debug/app.so:  The primary DLL program\n"));
  const std::string so = w.read("debug/app.so");
  ASSERT_GT(so.size(), 5u);
  EXPECT_EQ(so.substr(0, 4), "\x7f" "ELF");
  EXPECT_EQ(so[4], 1) << "not a 32-bit library";

  const auto [library, bits] = loadable_library(w, sim_app());
  ASSERT_FALSE(library.empty());
  fs::copy_file(fs::path(FIXTURE_DIR).parent_path() / "simulation/sim_loader.c", w / "sim_loader.c");
  ASSERT_EQ(sh("cd " + quote(w.path().string()) + " && gcc " + bits + " sim_loader.c -o sim_loader -ldl > cc.out 2>&1"), 0)
      << w.read("cc.out");
  const int rc = sh("cd " + quote(w.path().string()) + " && ./sim_loader " + quote(library) + " > loader.out 2>&1");
  const std::string out = w.read("loader.out");
  ASSERT_EQ(rc, 0) << out;
  // 2.5 is 0x40200000: its high word at the first register, the low word
  // at the next; the boolean 1.0 is 1.
  EXPECT_EQ(out,
            "zun_init 0\n"
            "retrieve 20000000\n"
            "send 20000000 2.5 1\n"
            "registers 4020 0000 0001\n"
            "undeclared 0\n"
            "save 0\n"
            "write file 0\n"
            "changed C0E0 0000\n"
            "restore 0 time 1.25\n"
            "restored 4020 0000 0001\n"
            "read file 0\n"
            "restore 0\n"
            "from file 4020 0001\n"
            "zun_exit 0\n");
  // The file just written reads back; one a byte short, or of a build with
  // another date text, is refused.
  const std::string snap = w.read("snapshot.bin");
  ASSERT_GT(snap.size(), 1u);
  std::string other_date = snap;
  other_date.back() = other_date.back() == 'x' ? 'y' : 'x';
  for (const auto& [text, want] : {std::pair{snap, 0}, {snap.substr(0, snap.size() - 1), -2}, {other_date, -2}}) {
    e2e::write_file(w / "snap2.bin", text);
    sh("cd " + quote(w.path().string()) + " && ./sim_loader " + quote(library) + " snap2.bin > loader2.out 2>&1");
    EXPECT_EQ(w.read("loader2.out"), "zun_init 0\nread " + std::to_string(want) + "\n") << text.size();
  }
}

// The rows of a signal table (after its CONTROL START line) up to its end.
std::vector<std::string> table_rows(const std::string& table) {
  std::vector<std::string> rows;
  size_t at = table.find('\n') + 1;
  for (size_t e; (e = table.find('\n', at)) != std::string::npos; at = e + 1) {
    std::string row = table.substr(at, e - at);
    if (row == "\"END OF VARIABLES\"") break;
    rows.push_back(row);
  }
  return rows;
}
// The position of the row of a block in a table, -1 when it has none.
int row_of(const std::vector<std::string>& rows, const std::string& block) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (contains(rows[i], ",\"" + block + "\",")) return static_cast<int>(i);
  return -1;
}

// A ZEPH temperature channel feeding a simulation output, and a custom CAN
// network whose received value is sent again.
std::string round_trip_app() {
  const app::values rg{{"RATEGRP", "\"160\""}};
  auto with = [&](app::values v) {
    v.insert(rg.begin(), rg.end());
    return v;
  };
  const app::values fixed_id{{"CAN_ID_EN", "TRUE"}, {"CAN_ID", "256"}};
  auto message = [&](const char* enable) {
    app::values v = with(fixed_id);
    v[enable] = "TRUE";
    return v;
  };
  return app::file(
      app::block("ZEPH", "_MASTER.ZEPH", {{"SLOT_1", "_MASTER.MAIN"}}) +
      app::block("ZEPH_MAIN", "_MASTER.MAIN", {{"ZEPH_TEMPERATURE", "SHEET1.TMP"}, {"CAN_01", "CAN.PA"}}) +
      app::block("ZEPH_TEMPERATURE", "SHEET1.TMP", {{"RTD_TC1", "SHEET1.T1"}}) +
      app::block("AI_TEMPERATURE", "SHEET1.T1", with({{"TYPE", "1"}, {"UNITS", "\"C\""}, {"CJ", "0.0"}})) +
      app::block("ASIM_OUT", "SHEET1.AOUT", with({{"IN", "SHEET1.T1.TEMPERATURE"}})) +
      app::block("CAN_PORT", "CAN.PA", with({}), {{{"CAN_NTW_", "CAN.CU"}}}) +
      app::block("CUSTOM_NTW", "CAN.CU", with({{"CAN_NTW_EN", "TRUE"}}), {{{"Tx_", "CAN.CW"}, {"Rcv_", "CAN.CR"}}}) +
      app::block("CAN_WRITE", "CAN.CW", message("CAN_WR_EN"), {{{"DATA_", "CAN.WA"}}}) +
      app::block("CAN_READ", "CAN.CR", message("CAN_RD_EN"), {{{"DATA_", "CAN.RA"}}}) +
      app::block("WRITE_A", "CAN.WA", {{"AIN", "CAN.RA.AOUT"}}) +
      app::block("READ_A", "CAN.RA", {{"DEF_AOUT", "0.0"}}) + app::add_1);
}

TEST(SimulationLibrary, TemperatureAndCanValuesRoundTrip) {
  workdir w;
  w.use_real_host_compilers();
  w.write("app.CDR", round_trip_app());
  auto r = w.run({"app", "AUTORUN", "SIMULATE"}, "", built_tool_root());
  ASSERT_EQ(r.code, 0) << r.out;
  const auto [library, bits] = loadable_library(w, round_trip_app());
  ASSERT_FALSE(library.empty());
  const auto inputs = table_rows(w.read("tmp_itab.txt")), outputs = table_rows(w.read("tmp_otab.txt"));
  const int temperature = row_of(inputs, "SHEET1.T1"), received = row_of(inputs, "CAN.RA");
  const int shown = row_of(outputs, "SHEET1.AOUT"), sent = row_of(outputs, "CAN.WA");
  ASSERT_TRUE(temperature >= 0 && received >= 0 && shown >= 0 && sent >= 0)
      << w.read("tmp_itab.txt") << w.read("tmp_otab.txt");
  // 21.5 at the temperature's row, -3.25 at the received value's, else 0.
  std::string values;
  for (int i = 0; i < static_cast<int>(inputs.size()); ++i)
    values += std::string(i ? "," : "") + (i == temperature ? "21.5" : i == received ? "-3.25" : "0");
  fs::copy_file(fs::path(FIXTURE_DIR).parent_path() / "simulation/sim_stepper.c", w / "sim_stepper.c");
  ASSERT_EQ(sh("cd " + quote(w.path().string()) + " && gcc " + bits + " sim_stepper.c -o sim_stepper -ldl > cc.out 2>&1"), 0)
      << w.read("cc.out");
  ASSERT_EQ(sh("cd " + quote(w.path().string()) + " && ./sim_stepper " + quote(library) + " " + values + " " +
               std::to_string(outputs.size()) + " _R160_iogather Z_R160_TASK > step.out 2>&1"),
            0)
      << w.read("step.out");
  std::vector<std::string> out;
  std::istringstream s(w.read("step.out"));
  for (std::string word; s >> word;) out.push_back(word);
  ASSERT_EQ(out.size(), outputs.size() + 1) << w.read("step.out");
  EXPECT_EQ(out[1 + shown], "21.5") << w.read("step.out");
  EXPECT_EQ(out[1 + sent], "-3.25") << w.read("step.out");
}

// A service-link block in an application whose name has 30 characters: at
// start-up its identifier is the name, a blank and the date, cut to the 39
// characters that leave the string its end.
TEST(SimulationLibrary, TheServiceLinkIdentifierOfALongNameKeepsItsEnd) {
  const std::string base = "pumping_station_north_field_07", date = "2024-05-06 07.08.09";
  ASSERT_EQ(base.size(), 30u);
  const std::string app_text =
      app::file(app::block("QUILLANE", "SHEET1.LINK", {{"RATEGRP", "\"160\""}}) + app::add_1);
  const std::vector<std::string> options = {"RMS_DATE=" + date};
  workdir w;
  w.use_real_host_compilers();
  w.write(base + ".CDR", app_text);
  auto r = w.run({base, "AUTORUN", "SIMULATE", options[0]}, "", built_tool_root());
  ASSERT_EQ(r.code, 0) << r.out;
  // The slot of APP_ID: an array and an index.
  const std::string init = w.read("tmp_init.c");
  const std::string head = "    strncpy(&", tail = "[0], tempStr, STRINGLENGTH-1);\n";
  const size_t end = init.find(tail), at = init.rfind(head, end);
  ASSERT_TRUE(end != std::string::npos && at != std::string::npos) << init;
  const std::string slot = init.substr(at + head.size(), end - at - head.size());
  const size_t bracket = slot.find('[');
  ASSERT_TRUE(bracket != std::string::npos && slot.back() == ']') << slot;

  const auto [library, bits] = loadable_library(w, app_text, base, options);
  ASSERT_FALSE(library.empty());
  e2e::write_file(w / "app_id.c",
                  "#include <dlfcn.h>\n#include <stdio.h>\n#include <string.h>\n"
                  "int main(int argc, char** argv) {\n"
                  "  double t = 0.0;\n"
                  "  void* h = dlopen(argv[1], RTLD_NOW);\n"
                  "  if (!h) { printf(\"dlopen: %s\\n\", dlerror()); return 1; }\n"
                  "  int (*zun_init)(unsigned char, int, double*) = (int (*)(unsigned char, int, double*))dlsym(h, "
                  "\"zun_init\");\n"
                  "  char (*slots)[40] = (char (*)[40])dlsym(h, \"" +
                      slot.substr(0, bracket) +
                      "\");\n"
                      "  if (!zun_init || !slots) return 1;\n"
                      "  printf(\"zun_init %d\\n\", zun_init(1, 0, &t));\n"
                      "  printf(\"%zu [%.40s]\\n\", strnlen(slots" +
                      slot.substr(bracket) + ", 40), slots" + slot.substr(bracket) +
                      ");\n"
                      "  return 0;\n"
                      "}\n");
  ASSERT_EQ(sh("cd " + quote(w.path().string()) + " && gcc " + bits + " app_id.c -o app_id -ldl > cc.out 2>&1"), 0)
      << w.read("cc.out");
  const int rc = sh("cd " + quote(w.path().string()) + " && ./app_id " + quote(library) + " > app_id.out 2>&1");
  EXPECT_EQ(rc, 0) << w.read("app_id.out");
  EXPECT_EQ(w.read("app_id.out"), "zun_init 0\n39 [" + (base + " " + date).substr(0, 39) + "]\n");
}

}  // namespace

// A C_FUNCTION file is compiled into the library under its lower-case name,
// as the cross build compiles it: the block's FILE text is upper-cased when
// it is coded, and neither SCALE.C (no such file here) nor a C++ compile of
// it would do. A file that is not there ends the build.
TEST(SimulationLibrary, UserCFileBuiltUnderItsLowerCaseName) {
  const std::string app_text =
      app::file(app::block("C_FUNCTION", "SHEET1.CF",
                           {{"RATEGRP", "\"160\""}, {"B_ENABLE", "TRUE"}, {"FILE", "\"Scale.c\""}, {"FUNCT", "\"scale\""}},
                           {{{"A_IN_", "1.5"}}}) +
                app::add_1);
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "scale.c beside the application" : "no user file");
    workdir w;
    w.use_real_host_compilers();
    w.write("app.CDR", app_text);
    // A C file that is no C++: the implicit conversion from void *.
    if (present)
      w.write("scale.c",
              "#include \"vlos.h\"\n#include <stdlib.h>\n"
              "void scale(double a, REAL *ao, int *io, VLBOOLEAN *bo) {\n"
              "  int *spare = malloc(sizeof *spare);\n  free(spare);\n"
              "  *ao = (REAL)(2.0 * a); *io = 1; *bo = 1;\n}\n");
    auto r = w.run({"app", "AUTORUN", "SIMULATE"}, "", built_tool_root());
    if (present) {
      EXPECT_EQ(r.code, 0) << r.out;
      EXPECT_TRUE(fs::exists(w / "debug/scale.o")) << r.out;
      EXPECT_TRUE(contains(r.out, "Successful build of application \"app\"\n")) << r.out;
    } else {
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(contains(r.out, "scale.c: No such file or directory")) << r.out;
      EXPECT_TRUE(contains(r.out, "Error with build_dll\n")) << r.out;
    }
  }
}
