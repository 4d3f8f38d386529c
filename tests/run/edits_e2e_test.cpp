// Seeded edits of complete ZEPH applications: one to three value lines are
// replaced by what an author could type. Each run must end before the build
// with a refusal, or write C that compiles (the target) and a simulation
// library that builds (SIMULATE).
//
// Settings: CODER_EDITS (target runs, default 300; 100 under the
// sanitizers), CODER_SIM_EDITS (SIMULATE runs, default 100; 20 under the
// sanitizers), CODER_EDIT_SEED (the first seed, default 1);
// CODER_EDIT_REPLAY=<seed> runs that one seed alone, target and SIMULATE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/templates.h"
#include "corpus.h"
#include "e2e.h"

namespace {

using namespace run_corpus;
using e2e::quote;
using e2e::workdir;

// What an author could type into a value line: numbers as authors spell
// them (leading zeros, hexadecimal, signs, exponents, whole reals, blanks
// around them) and words.
std::string typed_value(std::mt19937_64& rng, const std::string& old) {
  static const char* const values[] = {"",     "0",     "-1",    "99999",    "2147483648",    "2.5",  "TRUE",
                                       "true", "false", "\"text\"", "NOWHERE.X.OUT", "$mp 1", "08",   "0123",
                                       "007",  "0x10",  "+3",    "-0",       "1e3",           "2E-2", "3.0",
                                       "0.0",  " 5",    "5 ",    "yes",      "On",            "1_000", "1,5"};
  const size_t n = sizeof values / sizeof values[0];
  const size_t pick = rng() % (n + 1);
  if (pick == n) return "*" + (old.empty() ? std::string("1") : old);  // a tunable prefix
  return values[pick];
}

struct edit {
  size_t line;
  std::string where, from, to;
};

struct edited_app {
  fixture fx;
  std::string text;
  std::vector<edit> edits;

  std::string describe(unsigned long long seed) const {
    std::string s = "seed " + std::to_string(seed) + ", " + fx.file().string() + ":\n";
    for (const auto& e : edits)
      s += "  line " + std::to_string(e.line + 1) + " " + e.where + ": '" + e.from + "' -> '" + e.to + "'\n";
    return s;
  }
};

edited_app make_edit(const std::vector<fixture>& fixtures, unsigned long long seed) {
  std::mt19937_64 rng(seed);
  edited_app a;
  a.fx = fixtures[rng() % fixtures.size()];
  std::vector<std::string> lines = split_lines(e2e::read_file(a.fx.file()));
  std::vector<value_line> values = line_walker(lines).walk();
  const size_t count = std::min<size_t>(1 + rng() % 3, values.size());
  for (size_t k = 0; k < count; ++k) {
    const value_line& v = values[rng() % values.size()];
    const std::string to = typed_value(rng, lines[v.index]);
    a.edits.push_back({v.index, v.where, lines[v.index], to});
    lines[v.index] = to;
  }
  for (const auto& l : lines) a.text += l + "\n";
  return a;
}

// Runs one edited application; returns what is wrong, "" when all is well.
std::string run_edit(const edited_app& a, bool simulate) {
  workdir w;
  w.skip_compile_check();
  place(w, a.fx, a.text);
  std::vector<std::string> args = {a.fx.base, "AUTORUN"};
  std::string env = password_env;
  if (simulate) {
    args.push_back("SIMULATE");
    // The sanitizer build judges the coder; the plain build builds its library.
    if (e2e::builds_output) {
      w.use_real_host_compilers();
      env += " CODER_TOOL_ROOT=" + quote(BUILT_TOOL_ROOT);
    } else {
      env += " CODER_TOOL_ROOT=" + quote(e2e::fake_tool_root());
    }
  } else {
    // Named here, so the run is not built once more by the cross toolchain.
    env += " CODER_TOOL_ROOT=" + quote(e2e::fake_tool_root());
  }
  const e2e::result r = w.run(args, passwords, env);
  if (r.code != 0) {
    const std::string fault = refusal_fault(r);
    return fault.empty() ? "" : fault + ":\n" + tail(r.out, 3000);
  }
  if (simulate) return "";
  const std::string msgs = w.compile_generated();
  return msgs.empty() ? "" : "the generated C does not compile:\n" + msgs.substr(0, 3000);
}

struct shard_plan {
  unsigned long long first;
  int target, sim;
};

#ifdef CODER_SANITIZED
// Under the sanitizers the runs look for the coder's own faults; the plain
// build checks the full counts.
constexpr const char* default_edits = "100";
constexpr const char* default_sim_edits = "20";
#else
constexpr const char* default_edits = "300";
constexpr const char* default_sim_edits = "100";
#endif

shard_plan plan() {
  return {std::stoull(env_or("CODER_EDIT_SEED", "1")), std::stoi(env_or("CODER_EDITS", default_edits)),
          std::stoi(env_or("CODER_SIM_EDITS", default_sim_edits))};
}

constexpr int shards = 6;

class Edits : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    load_template_table();
    fixtures_ = corpus();
    ASSERT_FALSE(fixtures_.empty());
  }

  void check(unsigned long long seed, bool simulate) {
    const edited_app a = make_edit(fixtures_, seed);
    const std::string fault = run_edit(a, simulate);
    if (!fault.empty()) ADD_FAILURE() << (simulate ? "SIMULATE, " : "target, ") << a.describe(seed) << fault;
  }

  std::vector<fixture> fixtures_;
};

TEST_P(Edits, EndInARefusalOrBuild) {
  const int shard = GetParam();
  if (const char* replay = std::getenv("CODER_EDIT_REPLAY"); replay && *replay) {
    if (shard != 0) GTEST_SKIP() << "replaying one seed";
    const unsigned long long seed = std::stoull(replay);
    check(seed, false);
    check(seed, true);
    return;
  }
  const shard_plan p = plan();
  // Target seeds count up from the first; SIMULATE seeds from a million on,
  // so that both see other edits.
  for (int i = shard; i < p.target; i += shards) check(p.first + i, false);
  for (int i = shard; i < p.sim; i += shards) check(p.first + 1000000 + i, true);
}

INSTANTIATE_TEST_SUITE_P(Shards, Edits, ::testing::Range(0, shards));

// Every application of the corpus codes completely, compiles and links for
// the target, and builds its simulation library.
class Corpus : public ::testing::TestWithParam<fixture> {};

TEST_P(Corpus, CodesAndBuilds) {
  const fixture& fx = GetParam();
#ifdef CODER_SANITIZED
  const bool modes[] = {false};
#else
  const bool modes[] = {false, true};
#endif
  for (const bool simulate : modes) {
    workdir w;
    place(w, fx, e2e::read_file(fx.file()));
    std::vector<std::string> args = {fx.base, "AUTORUN"};
    std::string env = password_env;
    if (simulate) {
      args.push_back("SIMULATE");
      w.use_real_host_compilers();
      env += " CODER_TOOL_ROOT=" + quote(BUILT_TOOL_ROOT);
    }
#ifdef CODER_SANITIZED
    else {
      env += " CODER_TOOL_ROOT=" + quote(e2e::fake_tool_root());  // compiled, not linked
    }
#endif
    const e2e::result r = w.run(args, passwords, env);
    EXPECT_EQ(r.code, 0) << (simulate ? "SIMULATE:\n" : "target:\n") << tail(r.out, 4000);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Corpus, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<fixture>& i) {
                           std::string n = i.param.dir.filename().string() + "_" + i.param.base;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// Every application of tests/fixtures/settings/ codes completely as its run
// file says, and its C compiles (the workdir compiles it when the test ends).
class SettingsApplication : public ::testing::TestWithParam<runnable> {};

TEST_P(SettingsApplication, CodesAsItsRunFileSays) {
  const runnable& a = GetParam();
  workdir w;
  place(w, a.fx, e2e::read_file(a.fx.file()));
  const e2e::result r = run_placed(w, a.fx, a.how);
  EXPECT_EQ(r.code, 0) << tail(r.out, 4000);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsApplication, ::testing::ValuesIn(settings_applications()),
                         [](const ::testing::TestParamInfo<runnable>& i) {
                           std::string n = i.param.fx.dir.filename().string() + "_" + i.param.fx.base;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The walker finds the value lines of a block, inside repeat groups too, and
// nothing of the header, type, name, count and END_REPEAT lines.
TEST(EditsWalker, ListsTheValueLines) {
  load_template_table();
  const std::string text =
      "%% QEL 3.11%% 09/22/16 17:01:18\nEND_HDR_INFO\n!1 sheet\nADD\nSHEET1.ADD_1\n4 field count; Block ID = 17\n"
      "\"10\"\nTRUE\n2\n2.0\n2\n1.5\nEND_REPEAT\n";
  const auto v = line_walker(split_lines(text)).walk();
  std::vector<std::string> got;
  for (const auto& x : v) got.push_back(std::to_string(x.index) + " " + x.where);
  EXPECT_EQ(got, (std::vector<std::string>{"6 SHEET1.ADD_1.RATEGRP", "7 SHEET1.ADD_1.B_ENABLE", "9 SHEET1.ADD_1.IN_1",
                                           "11 SHEET1.ADD_1.IN_2"}));
}

}  // namespace
