// The simulation library built with the real gcc and g++, loaded and stepped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

  std::string library = (w / "debug/app.so").string();
  std::string bits = "-m32";
  if (!runs_32bit(w)) {
    // The same sources built as a 64-bit library in a second folder.
    workdir w64;
    write_64bit_compilers(w64);
    w64.use_real_host_compilers();
    w64.write("app.CDR", sim_app());
    auto r64 = w64.run({"app", "AUTORUN", "SIMULATE"}, "",
                       built_tool_root() + " PATH=" + quote((w64 / "cc64").string()) + ":\"$PATH\"");
    ASSERT_EQ(r64.code, 0) << r64.out;
    fs::copy_file(w64 / "debug/app.so", w / "app64.so");
    library = (w / "app64.so").string();
    bits = "-m64";
  }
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

}  // namespace
