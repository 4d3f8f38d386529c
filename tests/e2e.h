// Helpers for end-to-end tests: run build/coder in a fresh folder.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "test_cache.h"

namespace e2e {

namespace fs = std::filesystem;

// A small service interface definition of the editor, written as
// <basename>.qelsid beside every application file of a test.
inline const char* const qelsid =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ServiceInterfaceDefinition xmlns=\"urn:quillane:sid\" Identifier=\"app\" IdentifierAddress=\"0\" "
    "Specification=\"editor\" ApplicationDescription=\"app\" IsMostSignificantByteFirst=\"true\">\n"
    "  <System>\n"
    "    <Value>@SystemOSVersion</Value>\n"
    "  </System>\n"
    "  <Quillane Handle=\"@HandleFor:SidIdentifier\"/>\n"
    "</ServiceInterfaceDefinition>\n";

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline std::vector<std::string> read_lines(const fs::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& want) {
  for (const auto& l : lines)
    if (l == want) return true;
  return false;
}

// Whether a text holds a piece.
inline bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The sanitizer build judges the coder itself: the C it writes is the C of
// the plain build, which compiles, builds and links it.
#ifdef CODER_SANITIZED
inline constexpr bool builds_output = false;
#else
inline constexpr bool builds_output = true;
#endif

inline std::string quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  return r + "'";
}

struct result {
  int code = -1;
  std::string out;  // standard output and error
};

// A run without a ZEPH block and without SIMULATE generates every file, has
// them compiled, and stops at the link with the chassis message and 2.
constexpr int generic_end = 2;
inline bool ended_at_chassis(const result& r) {
  return r.code == generic_end && contains(r.out, "\n\n\nInvalid chassis in BuildApp_ZEPH.\n");
}

// The stand-in build tools (tests/fixtures/fake_tools/bin): each logs its
// arguments to tools.log in the run's folder and makes its outputs.
inline std::string fake_tool_root() { return std::string(FIXTURE_DIR) + "/fake_tools"; }

// The logging stand-ins of the host compilers gcc and g++, which a SIMULATE
// run finds first on the PATH unless a test asks for the real ones.
inline std::string fake_host_compilers() { return std::string(FIXTURE_DIR) + "/fake_tools/host"; }

// What the cross build of a ZEPH application lacks here: the installed
// PowerPC compiler, or the stub runtime library of the tool root the build
// fills (the coder's default). "" when both are there.
inline const std::string& cross_toolchain_missing() {
  static const std::string missing = [] {
    std::string m;
    if (std::system("command -v powerpc-linux-gnu-gcc > /dev/null 2>&1") != 0) m = "powerpc-linux-gnu-gcc";
    const fs::path lib = fs::path(BUILT_TOOL_ROOT) / "System/101/ZEPHRelease.a";
    if (!fs::exists(lib)) m += (m.empty() ? "" : ", ") + lib.string();
    return m;
  }();
  return missing;
}

// Whether a file is a big-endian 32-bit PowerPC ELF executable.
inline bool is_powerpc_elf(const fs::path& p) {
  const std::string h = read_file(p);
  return h.size() >= 20 && h.compare(0, 4, "\x7f" "ELF") == 0 && h[4] == 1 /* 32-bit */ &&
         h[5] == 2 /* big-endian */ && h[16] == 0 && h[17] == 2 /* executable */ && h[18] == 0 &&
         h[19] == 20 /* PowerPC */;
}

// The application a build made, as its last line names it ("" if none).
inline std::string built_application(const result& r) {
  const std::string head = "Built application \"";
  const size_t at = r.out.rfind(head);
  if (at == std::string::npos) return "";
  const size_t from = at + head.size();
  return r.out.substr(from, r.out.find('"', from) - from);
}

// A fresh folder with a tmp/ folder for the coder's scratch files.
class workdir {
 public:
  workdir() {
    std::string tmpl = (fs::temp_directory_path() / "coder-e2e-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    dir_ = mkdtemp(buf.data());
    fs::create_directories(dir_ / "tmp");
  }
  ~workdir() {
    // Every run that ended well, or at the chassis check after its compiles,
    // leaves C that must compile.
    if (generated_all_ && compile_check_) {
      std::string msgs = compile_generated();
      if (!msgs.empty()) ADD_FAILURE() << "generated C of " << dir_ << " does not compile:\n" << msgs.substr(0, 4000);
    }
    std::error_code ec;
    if (!std::getenv("KEEP_E2E")) fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }

  // Copies tests/fixtures/<name>/* here.
  void add_fixture(const std::string& name) {
    for (const auto& e : fs::directory_iterator(fs::path(FIXTURE_DIR) / name))
      fs::copy_file(e.path(), dir_ / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  // An application file (".CDR") gets the editor's .qelsid beside it unless
  // one is there already; a test of a missing one removes it.
  void write(const std::string& name, const std::string& text) const {
    write_file(dir_ / name, text);
    const fs::path p = dir_ / name;
    if (p.extension() == ".CDR") {
      fs::path sid = p;
      sid.replace_extension(".qelsid");
      if (!fs::exists(sid)) write_file(sid, qelsid);
    }
  }
  std::string read(const std::string& name) const { return read_file(dir_ / name); }
  std::vector<std::string> lines(const std::string& name) const { return read_lines(dir_ / name); }

  // Runs the coder here with the arguments; stdin gets input (closed when empty).
  // The build runs the stand-in tools without waiting; env may override.
  // A run that codes a ZEPH application completely is built once more, in a
  // copy of the folder, by the cross toolchain and must link.
  result run(const std::vector<std::string>& args, const std::string& input = "",
             const std::string& env = "") const {
    const std::vector<fs::path> inputs = entries();
    write_file(dir_ / ".stdin", input);
    std::string path = real_host_compilers_ ? "" : " PATH=" + quote(fake_host_compilers()) + ":\"$PATH\"";
    std::string tools = default_tool_root_ ? " -u CODER_TOOL_ROOT" : " CODER_TOOL_ROOT=" + quote(fake_tool_root());
    std::string cmd = "cd " + quote(dir_.string()) + " && env" + tools + " TMP=" + quote((dir_ / "tmp").string()) +
                      " CODER_BUILD_WAIT_MS=0" + path + " " + env + " " + quote(CODER_EXE);
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " < .stdin > .stdout 2>&1";
    int status = std::system(cmd.c_str());
    result r;
    r.code = (status >> 8) & 0xff;
    r.out = read_file(dir_ / ".stdout");
    generated_all_ = r.code == 0 || ended_at_chassis(r);
    if (builds_output && !default_tool_root_ && !contains(env, "CODER_TOOL_ROOT=") && zeph_built(r))
      check_cross_link(inputs, args, input, env);
    return r;
  }

  // Compiles every generated C file of the folder with the stand-in runtime;
  // returns the compiler's messages, "" when all compile. The files of a
  // simulation build are compiled as its library build does: with the
  // simulator's headers over the runtime's, the .cpp files as C++.
  // A file whose text (times masked) and local headers were compiled before
  // in this test run is not compiled again.
  // c_compiler, when given, is the command that checks a C file of a
  // target build (the cross compiler, say).
  std::string compile_generated(const std::string& c_compiler = "") const {
    if (!builds_output) return "";
    std::string msgs;
    const bool sim = fs::exists(dir_ / "tmp_sim.h");
    const std::string inc = (sim ? " -DSIMULATION -I " + quote(SIM_INCLUDE) : std::string()) + " -I " +
                            quote(RUNTIME_INCLUDE) + " ";
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string n = e.path().filename().string();
      const bool cpp = sim && e.path().extension() == ".cpp";
      if (n.rfind("tmp_", 0) != 0 || (e.path().extension() != ".c" && !cpp)) continue;
      const std::string compiler =
          cpp                              ? " && c++ -fsyntax-only"
          : !sim && !c_compiler.empty()    ? " && " + c_compiler
                                           : " && cc -std=gnu99 -fsyntax-only -Werror=implicit-function-declaration";
      std::string key;
      if (source_key(n, key)) key = test_cache::hasher().add(compiler).add(inc).add(runtime_stamp()).add(key).hex();
      if (!key.empty() && test_cache::has("compile", key)) continue;
      std::string cmd = "cd " + quote(dir_.string()) + compiler + inc + quote(n) + " > .cc.out 2>&1";
      if (std::system(cmd.c_str()) != 0)
        msgs += n + ":\n" + read_file(dir_ / ".cc.out");
      else if (!key.empty())
        test_cache::put("compile", key);
    }
    return msgs;
  }

  // SIMULATE runs of this folder build with the real gcc and g++.
  void use_real_host_compilers() { real_host_compilers_ = true; }

  // Runs of this folder build with the coder's default tool root: the
  // installed cross toolchain and the stub runtime the build made.
  void use_default_tool_root() { default_tool_root_ = true; }

  // This folder's output is not compiled at the end of the test.
  void skip_compile_check() { compile_check_ = false; }

  // The stand-in build went to its end for a ZEPH target, without the
  // transforms that need the vendor's stylesheets: such a run is built once
  // more by the cross toolchain and linked.
  static bool zeph_built(const result& r) {
    return r.code == 0 &&
           contains(r.out, "Building the generated application for VLX PowerPC 55xx with the GNU tools \n") &&
           !contains(r.out, "==> Executing SharedMemoryRegion transform\n") &&
           !contains(r.out, "==> Executing Coder_Service_ISO15765 transform \n");
  }
  // Files left in the scratch folder.
  std::vector<std::string> scratch_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "tmp")) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  // The time stamps of the runtime headers the compile checks use.
  static const std::string& runtime_stamp() {
    static const std::string s = test_cache::stamp(RUNTIME_INCLUDE) + test_cache::stamp(SIM_INCLUDE);
    return s;
  }

  // The text of a file of the folder (times masked) with the texts of the
  // headers it includes from the folder, in order; false when an include
  // names its file through a macro, so that what it reads cannot be known.
  bool source_key(const std::string& name, std::string& key, int depth = 0) const {
    if (depth > 20) return false;
    const std::string text = test_cache::without_times(read_file(dir_ / name));
    key += name + "\n" + text;
    for (size_t at = text.find("#include"); at != std::string::npos; at = text.find("#include", at + 8)) {
      size_t q = at + 8;
      while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
      if (q >= text.size()) return false;
      if (text[q] == '<') continue;
      if (text[q] != '"') return false;
      const size_t end = text.find('"', q + 1);
      if (end == std::string::npos) return false;
      const std::string inc = text.substr(q + 1, end - q - 1);
      std::error_code ec;
      if (inc.find_first_of("/\\") == std::string::npos && fs::is_regular_file(dir_ / inc, ec) &&
          !source_key(inc, key, depth + 1))
        return false;
    }
    return true;
  }

  // What the folder holds besides the scratch folder and the run's own files.
  std::vector<fs::path> entries() const {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (n != "tmp" && n[0] != '.') v.push_back(e.path());
    }
    return v;
  }



  // Runs the coder again on the folder's inputs, with the cross toolchain;
  // settings that name stand-in programs are left out.
  void check_cross_link(const std::vector<fs::path>& inputs, const std::vector<std::string>& args,
                        const std::string& input, const std::string& env) const {
    if (const std::string& missing = cross_toolchain_missing(); !missing.empty()) {
      static bool said = false;
      if (!said) std::cout << "[   NOTE   ] no cross toolchain (" << missing << "): ZEPH runs are not linked\n";
      said = true;
      return;
    }
    // An application already built from the same files, arguments, input
    // and settings in this test run is not built again.
    test_cache::hasher h;
    h.add(test_cache::stamp(CODER_EXE)).add(test_cache::stamp(fs::path(BUILT_TOOL_ROOT) / "System"));
    for (const auto& a : args) h.add(a);
    h.add(input);
    std::vector<fs::path> files;
    for (const auto& p : inputs) {
      std::error_code ec;
      if (fs::is_directory(p, ec)) {
        for (const auto& e : fs::recursive_directory_iterator(p))
          if (e.is_regular_file()) files.push_back(e.path());
      } else {
        files.push_back(p);
      }
    }
    std::sort(files.begin(), files.end());
    for (const auto& p : files) h.add(fs::relative(p, dir_).string()).add(read_file(p));
    std::string kept;
    std::istringstream words(env);
    for (std::string w; words >> w;)
      if (w.rfind("CODER_NANT=", 0) != 0 && w.rfind("CODER_CONVERTER=", 0) != 0 && w.rfind("CODER_PACKAGER=", 0) != 0)
        kept += " " + w;
    h.add(kept);
    const std::string key = h.hex();
    if (test_cache::has("link", key)) return;
    workdir again;
    again.use_default_tool_root();
    again.skip_compile_check();
    for (const auto& p : inputs)
      fs::copy(p, again.dir_ / p.filename(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const result r = again.run(args, input, kept);
    const std::string app = built_application(r);
    if (r.code != 0 || app.empty() || !is_powerpc_elf(again.dir_ / (app + ".elf")))
      ADD_FAILURE() << "the ZEPH application of " << dir_ << " does not build with the cross toolchain (exit "
                    << r.code << "):\n"
                    << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
    else
      test_cache::put("link", key);
  }

  fs::path dir_;
  mutable bool generated_all_ = false;
  bool compile_check_ = true;
  bool real_host_compilers_ = false;
  bool default_tool_root_ = false;
};

}  // namespace e2e
