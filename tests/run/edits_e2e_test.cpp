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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/templates.h"
#include "corpus.h"
#include "edit_support.h"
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

// A test's name: the application's folder and basename.
std::string fixture_test_name(const ::testing::TestParamInfo<fixture>& i) {
  std::string n = i.param.dir.filename().string() + "_" + i.param.base;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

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
    // A target run the cross toolchain does not build here (it stops at the
    // vendor's transforms) has its C compiled by the cross compiler by hand.
    if (!simulate && r.code == 0 && !workdir::zeph_built(r)) {
      EXPECT_EQ(hand_compile(w), "") << "target";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Corpus, ::testing::ValuesIn(corpus()), fixture_test_name);

// Every application of tests/fixtures/settings/ codes completely as its run
// file says; one coded for the simulation build builds its library.
class SettingsApplication : public ::testing::TestWithParam<fixture> {};

TEST_P(SettingsApplication, CodesAsItsRunFileSays) {
  const fixture& fx = GetParam();
  const run_setup how = run_setup_of(fx);
  workdir w;
  place(w, fx, e2e::read_file(fx.file()));
#ifdef CODER_SANITIZED
  const e2e::result r = run_placed(w, fx, how);
#else
  std::vector<std::string> args{fx.base};
  args.insert(args.end(), how.options.begin(), how.options.end());
  std::string env = password_env;
  if (std::find(args.begin(), args.end(), "SIMULATE") != args.end()) {
    w.use_real_host_compilers();
    env += " CODER_TOOL_ROOT=" + quote(BUILT_TOOL_ROOT);
  }
  const e2e::result r = w.run(args, how.answers, env);
#endif
  EXPECT_EQ(r.code, 0) << tail(r.out, 4000);
  EXPECT_TRUE(e2e::contains(r.out, "Coder Completed")) << tail(r.out, 4000);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SettingsApplication, ::testing::ValuesIn(fixtures_under("settings")),
                         fixture_test_name);

// Every block type of the template table is in a complete application of
// the corpus (the settings applications too), so that the sweeps and the
// seeded edits reach it; but for the types no application can code.
TEST(Corpus, HoldsEveryBlockType) {
  // Types the coder refuses on every platform (ETHNETSTAT, SECURE, and
  // RT_CAN_NTW, whose generator always ends the run), refuses on the ZEPH
  // platform and no other family takes (MANCAL_AI, MANCAL_AO), or reports as
  // an unrecognized block and writes nothing for (AN_OUT).
  const std::set<std::string> coded_nowhere = {"AN_OUT",    "ETHNETSTAT", "MANCAL_AI",
                                               "MANCAL_AO", "RT_CAN_NTW", "SECURE"};
  load_template_table();
  std::set<std::string> held;
  std::vector<fixture> apps = corpus();
  for (fixture& fx : fixtures_under("settings")) apps.push_back(std::move(fx));
  for (const fixture& fx : apps) {
    const std::vector<std::string> lines = split_lines(e2e::read_file(fx.file()));
    line_walker w(lines);
    w.walk();
    for (const auto& [name, type] : w.blocks()) held.insert(type);
  }
  std::string missing;
  for (const blk_template* t = template_table; t; t = t->next)
    if (!held.count(t->name) && !coded_nowhere.count(t->name)) missing += " " + t->name;
  EXPECT_EQ(missing, "") << "block types in no application of the corpus";
}

}  // namespace
