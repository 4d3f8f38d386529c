// Helpers for end-to-end tests: run build/coder in a fresh folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  result run(const std::vector<std::string>& args, const std::string& input = "",
             const std::string& env = "") const {
    write_file(dir_ / ".stdin", input);
    std::string path = real_host_compilers_ ? "" : " PATH=" + quote(fake_host_compilers()) + ":\"$PATH\"";
    std::string cmd = "cd " + quote(dir_.string()) + " && env TMP=" + quote((dir_ / "tmp").string()) +
                      " CODER_TOOL_ROOT=" + quote(fake_tool_root()) + " CODER_BUILD_WAIT_MS=0" + path + " " + env +
                      " " + quote(CODER_EXE);
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " < .stdin > .stdout 2>&1";
    int status = std::system(cmd.c_str());
    result r;
    r.code = (status >> 8) & 0xff;
    r.out = read_file(dir_ / ".stdout");
    generated_all_ = r.code == 0 || ended_at_chassis(r);
    return r;
  }

  // Compiles every generated C file of the folder with the stand-in runtime;
  // returns the compiler's messages, "" when all compile. The files of a
  // simulation build are compiled as its library build does: with the
  // simulator's headers over the runtime's, the .cpp files as C++.
  std::string compile_generated() const {
    std::string msgs;
    const bool sim = fs::exists(dir_ / "tmp_sim.h");
    const std::string inc = (sim ? " -DSIMULATION -I " + quote(SIM_INCLUDE) : std::string()) + " -I " +
                            quote(RUNTIME_INCLUDE) + " ";
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string n = e.path().filename().string();
      const bool cpp = sim && e.path().extension() == ".cpp";
      if (n.rfind("tmp_", 0) != 0 || (e.path().extension() != ".c" && !cpp)) continue;
      std::string cmd = "cd " + quote(dir_.string()) +
                        (cpp ? " && c++ -fsyntax-only" : " && cc -std=gnu99 -fsyntax-only -Werror=implicit-function-declaration") +
                        inc + quote(n) + " > .cc.out 2>&1";
      if (std::system(cmd.c_str()) != 0) msgs += n + ":\n" + read_file(dir_ / ".cc.out");
    }
    return msgs;
  }

  // SIMULATE runs of this folder build with the real gcc and g++.
  void use_real_host_compilers() { real_host_compilers_ = true; }

  // This folder's output is not compiled at the end of the test.
  void skip_compile_check() { compile_check_ = false; }

  // Files left in the scratch folder.
  std::vector<std::string> scratch_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "tmp")) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  fs::path dir_;
  mutable bool generated_all_ = false;
  bool compile_check_ = true;
  bool real_host_compilers_ = false;
};

}  // namespace e2e
