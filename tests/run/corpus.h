// The corpus of complete ZEPH applications that the seeded end-to-end tests
// edit (tests/fixtures/edits/*/ and tests/fixtures/zeph_link/), the walker
// that finds their value lines, and how a run of one is set up and judged.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/templates.h"
#include "e2e.h"

namespace run_corpus {

namespace fs = std::filesystem;

// One application of the corpus: its folder and basename.
struct fixture {
  fs::path dir;
  std::string base;

  fs::path file() const { return dir / (base + ".CDR"); }
};

inline void PrintTo(const fixture& f, std::ostream* os) { *os << (f.dir.filename() / f.base).string(); }

// The applications under tests/fixtures/<sub>/, in the order of their paths.
inline std::vector<fixture> fixtures_under(const char* sub) {
  const fs::path root = fs::path(FIXTURE_DIR) / sub;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == ".CDR") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<fixture> v;
  for (const auto& p : files) v.push_back({p.parent_path(), p.stem().string()});
  return v;
}

inline std::vector<fixture> corpus() {
  std::vector<fixture> v;
  for (const char* sub : {"edits", "zeph_link"})
    for (fixture& fx : fixtures_under(sub)) v.push_back(std::move(fx));
  return v;
}

// The file of an application folder that says how the application is run
// (see settings_applications()); not an input of the coder.
inline const char* const run_file = "coder.run";

// Copies the fixture's other files into the folder and writes the
// application text (with the editor's .qelsid when the fixture has none).
inline void place(const e2e::workdir& w, const fixture& fx, const std::string& text) {
  for (const auto& e : fs::directory_iterator(fx.dir))
    if (e.is_regular_file() && e.path().extension() != ".CDR" && e.path().filename() != run_file)
      fs::copy_file(e.path(), w / e.path().filename().string(), fs::copy_options::overwrite_existing);
  w.write(fx.base + ".CDR", text);
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

inline std::string env_or(const char* name, const std::string& dflt) {
  const char* v = std::getenv(name);
  return v && *v ? v : dflt;
}

// The passwords of the in-house blocks, given on the prompt as in the tests.
inline const char* const password_env =
    "CODER_PASSWORD_UDS_CAN=pw CODER_PASSWORD_I_TO_NAN=pw CODER_PASSWORD_SPI_RD=pw CODER_PASSWORD_SPI_WR=pw";

// What the prompts of the in-house blocks read.
inline const char* const passwords = "pw\npw\npw\npw\n";

// How an application is run: the options after its basename and what is
// typed at the coder's prompts. The corpus is coded for the target under
// AUTORUN, with the passwords of the in-house blocks.
struct run_setup {
  std::vector<std::string> options{"AUTORUN"};
  std::string answers = passwords;
};

// An application and how it is run.
struct runnable {
  fixture fx;
  run_setup how;
};

inline void PrintTo(const runnable& a, std::ostream* os) { PrintTo(a.fx, os); }

// A run file's lines: "options: <the options after the basename>", and one
// "answer: <line>" for each line typed at the prompts, in order ('#' starts
// a comment line).
inline run_setup read_run_setup(const fs::path& file) {
  run_setup how{{}, ""};
  for (const std::string& l : e2e::read_lines(file)) {
    if (l.empty() || l[0] == '#') continue;
    const size_t colon = l.find(':');
    const std::string key = l.substr(0, colon);
    std::string value = colon == std::string::npos ? "" : l.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (key == "options") {
      std::istringstream words(value);
      for (std::string w; words >> w;) how.options.push_back(w);
    } else if (key == "answer") {
      how.answers += value + "\n";
    } else {
      ADD_FAILURE() << file << ": not a line of a run file: '" << l << "'";
    }
  }
  return how;
}

// How an application is run: its run file's setup, or the corpus's.
inline run_setup run_setup_of(const fixture& fx) {
  const fs::path file = fx.dir / run_file;
  return fs::exists(file) ? read_run_setup(file) : run_setup{};
}

// Codes an application placed in the folder, run as it says, with the
// stand-in build tools (named here, so the run is not built once more by the
// cross toolchain).
inline e2e::result run_placed(const e2e::workdir& w, const fixture& fx, const run_setup& how) {
  std::vector<std::string> args{fx.base};
  args.insert(args.end(), how.options.begin(), how.options.end());
  return w.run(args, how.answers, std::string(password_env) + " CODER_TOOL_ROOT=" + e2e::quote(e2e::fake_tool_root()));
}

// The applications of tests/fixtures/settings/: blocks the corpus cannot
// hold, as it is coded for the target under AUTORUN (the fieldbus I/O
// blocks, which their master codes in a simulation build alone; a block
// that asks whether to go on). Each folder's run file says how it is run.
inline std::vector<runnable> settings_applications() {
  std::vector<runnable> v;
  for (fixture& fx : fixtures_under("settings")) {
    if (!fs::exists(fx.dir / run_file)) ADD_FAILURE() << fx.file() << " has no " << run_file << " beside it";
    run_setup how = run_setup_of(fx);
    v.push_back({std::move(fx), std::move(how)});
  }
  return v;
}

// Whether a run that did not end with 0 ended as a refusal before the build.
inline std::string refusal_fault(const e2e::result& r) {
  using e2e::contains;
  if (contains(r.out, "Error compiling") || contains(r.out, "Cancelling build") || contains(r.out, "Error with build_dll"))
    return "the build failed after the coder accepted the application";
  if (r.code >= 128 && r.code != 255) return "the coder ended by a signal (exit " + std::to_string(r.code) + ")";
  if (!contains(r.out, "Coder Error Exit Number")) return "no refusal was printed";
  return "";
}

// The last n characters of a run's console text.
inline std::string tail(const std::string& s, size_t n) { return s.substr(s.size() > n ? s.size() - n : 0); }

}  // namespace run_corpus
