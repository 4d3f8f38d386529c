// Sweeps of the editor's everyday edits over the corpus (tests/run/corpus.h:
// the complete applications of tests/fixtures/edits/, zeph_link/ and
// settings/, each run as its run file says), one edit a run, of five kinds
// (edit_support.h, sweep_edits):
//   a boolean input set to the constant FALSE; one value line left empty;
//   a repeat group written with no entries; a repeat group with every value
//   line of it empty; an integer with a template range set past its ends.
//
// Each edited run must be refused (exit 2 with an error line that names the
// block, before anything is built, or a refusal of the coder's own: a
// prompt under AUTORUN, a loop), or end as the unedited run does, with C
// that the cross compiler accepts. Only the generated files that differ
// from the unedited run's are compiled again: the compile cache keys on
// their text. A seeded sample of the target edits is also run with
// SIMULATE and its simulation library built.
//
// Each kind's sample takes a field (block type and field or list name) of
// the corpus first, then one of its edits, so that the edits spread over
// the fields rather than crowd on the long applications.
//
// Settings: CODER_SWEEP_EDITS (edits of each kind, default 300),
// CODER_SWEEP_SIM_EDITS (SIMULATE library builds, default 30),
// CODER_SWEEP_SEED (default 1), CODER_SWEEP_ALL=1 (every edit of every kind;
// scripts/sweep.sh runs it and adds up the counts), CODER_SWEEP_ONLY=<texts>
// (only the applications whose path holds one of the comma-separated texts). The sanitizer build
// skips these tests: it judges the coder's memory in the other e2e tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/templates.h"
#include "corpus.h"
#include "e2e.h"
#include "edit_support.h"

namespace {

using namespace run_corpus;
using e2e::workdir;

// The sanitizer build judges the coder, not the output it writes.
constexpr bool sanitized = !e2e::builds_output;

constexpr int shards = 6;
constexpr size_t kind_count = sizeof sweep_kinds / sizeof sweep_kinds[0];

// An application of the corpus with its text and every edit of each kind.
struct app {
  runnable run;
  std::vector<std::string> lines;
  std::vector<sweep_edit> edits[kind_count];
  std::vector<std::string> blocks;
};

// One edit to make: the application, the kind and the edit's place in its list.
struct planned {
  size_t app;
  size_t kind;
  size_t edit;
  bool simulate = false;
};

// The counts of one kind.
struct tally {
  int edits = 0, refused = 0, failed = 0;
};

class Sweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (sanitized) GTEST_SKIP() << "the sanitizer build judges the coder's memory in the other e2e tests";
    load_template_table();
    std::vector<std::string> only;
    std::istringstream texts(env_or("CODER_SWEEP_ONLY", ""));
    for (std::string t; std::getline(texts, t, ',');)
      if (!t.empty()) only.push_back(t);
    std::vector<runnable> all;
    for (fixture& fx : corpus()) all.push_back({std::move(fx), {}});
    for (runnable& r : settings_applications()) all.push_back(std::move(r));
    for (runnable& r : all) {
      const std::string path = r.fx.file().string();
      if (!only.empty() && std::none_of(only.begin(), only.end(),
                                        [&](const std::string& t) { return path.find(t) != std::string::npos; }))
        continue;
      app a{std::move(r), {}, {}, {}};
      a.lines = split_lines(e2e::read_file(a.run.fx.file()));
      for (size_t k = 0; k < kind_count; ++k) a.edits[k] = sweep_edits(a.lines, sweep_kinds[k]);
      a.blocks = block_names(a.lines);
      apps_.push_back(std::move(a));
    }
    ASSERT_FALSE(apps_.empty());
    base_.resize(apps_.size());
  }

  // Every edit, or each kind's seeded sample and the SIMULATE sample.
  std::vector<planned> plan() const {
    std::vector<planned> v;
    if (std::getenv("CODER_SWEEP_ALL")) {
      for (size_t a = 0; a < apps_.size(); ++a)
        for (size_t k = 0; k < kind_count; ++k)
          for (size_t e = 0; e < apps_[a].edits[k].size(); ++e) v.push_back({a, k, e});
      return v;
    }
    const size_t per_kind = std::stoul(env_or("CODER_SWEEP_EDITS", "300"));
    const size_t sims = std::stoul(env_or("CODER_SWEEP_SIM_EDITS", "30"));
    std::mt19937_64 rng(std::stoull(env_or("CODER_SWEEP_SEED", "1")));
    for (size_t k = 0; k < kind_count; ++k) {
      // Each field's edits: (application, edit).
      std::map<std::string, std::vector<std::pair<size_t, size_t>>> by_field;
      size_t total = 0;
      for (size_t a = 0; a < apps_.size(); ++a)
        for (size_t e = 0; e < apps_[a].edits[k].size(); ++e, ++total)
          by_field[apps_[a].edits[k][e].field].push_back({a, e});
      std::vector<std::vector<std::pair<size_t, size_t>>> fields;
      for (auto& [name, at] : by_field) fields.push_back(std::move(at));
      std::set<std::pair<size_t, size_t>> taken;
      while (taken.size() < std::min(per_kind, total)) {
        const size_t at = rng() % fields.size();
        auto& f = fields[at];
        const size_t pick = rng() % f.size();
        taken.insert(f[pick]);
        f.erase(f.begin() + static_cast<long>(pick));
        if (f.empty()) fields.erase(fields.begin() + static_cast<long>(at));
      }
      for (const auto& [a, e] : taken) v.push_back({a, k, e});
    }
    // The SIMULATE sample: target applications' edits built as a simulation.
    std::vector<planned> sim;
    for (const planned& p : v)
      if (!is_simulation(apps_[p.app].run.how)) sim.push_back({p.app, p.kind, p.edit, true});
    std::shuffle(sim.begin(), sim.end(), rng);
    sim.resize(std::min(sim.size(), sims));
    v.insert(v.end(), sim.begin(), sim.end());
    return v;
  }

  static bool is_simulation(const run_setup& how) {
    return std::find(how.options.begin(), how.options.end(), "SIMULATE") != how.options.end();
  }

  // The shard of each application by its work: an edit, a SIMULATE build
  // as four, and the unedited run as one more.
  std::vector<int> owners(const std::vector<planned>& edits) const {
    std::vector<int> work(apps_.size(), 0);
    for (const planned& p : edits) work[p.app] += (work[p.app] == 0 ? 2 : 1) + (p.simulate ? 4 : 0);
    return shard_owners(work, shards);
  }

  // The unedited run, coded once and its C compiled, so that an edit's
  // files that equal it are not compiled again; "" when it codes.
  const std::string& base(size_t a) {
    auto& b = base_[a];
    if (b.first) return b.second;
    b.first = true;
    workdir w;
    w.skip_compile_check();
    place(w, apps_[a].run.fx, with_line(apps_[a].lines, apps_[a].lines.size(), ""));
    const e2e::result r = run_placed(w, apps_[a].run.fx, apps_[a].run.how);
    if (r.code != 0)
      b.second = "the unedited application does not code (exit " + std::to_string(r.code) + "):\n" + tail(r.out, 2500);
    else if (const std::string msgs = hand_compile(w); !msgs.empty())
      b.second = "the unedited application's C does not compile:\n" + msgs.substr(0, 3000);
    return b.second;
  }

  // Runs one edit: "" when it is refused or codes C that compiles.
  std::string check(const planned& p, bool& refused) {
    const app& a = apps_[p.app];
    const sweep_edit& e = a.edits[p.kind][p.edit];
    if (const std::string& fault = base(p.app); !fault.empty()) return fault;
    workdir w;
    w.skip_compile_check();
    place(w, a.run.fx, with_edit(a.lines, e.edit));
    run_setup how = a.run.how;
    e2e::result r;
    if (p.simulate) {
      how.options.push_back("SIMULATE");
      w.use_real_host_compilers();
      std::vector<std::string> args{a.run.fx.base};
      args.insert(args.end(), how.options.begin(), how.options.end());
      r = w.run(args, how.answers, std::string(password_env) + " CODER_TOOL_ROOT=" + e2e::quote(BUILT_TOOL_ROOT));
    } else {
      r = run_placed(w, a.run.fx, how);
    }
    refused = r.code != 0;
    if (refused) {
      const std::string fault = sweep_refusal_fault(r, e.block, a.blocks);
      return fault.empty() ? "" : fault + ":\n" + tail(r.out, 2500);
    }
    if (p.simulate) return "";  // the library's build compiled it
    const std::string msgs = hand_compile(w);
    return msgs.empty() ? "" : "the generated C does not compile:\n" + msgs.substr(0, 3000);
  }

  std::string describe(const planned& p) const {
    const app& a = apps_[p.app];
    const sweep_edit& e = a.edits[p.kind][p.edit];
    return std::string(sweep_kind_name(sweep_kinds[p.kind])) + (p.simulate ? ", SIMULATE" : "") + ", " +
           a.run.fx.file().string() + ":\n  line " + std::to_string(e.edit.from + 1) + " " + e.where + " (" +
           e.field + "): '" + e.from + "' -> '" + e.to + "'\n";
  }

  std::vector<app> apps_;
  std::vector<std::pair<bool, std::string>> base_;
};

TEST_P(Sweep, EditsAreRefusedOrCodeCThatCompiles) {
  const std::vector<planned> edits = plan();
  const std::vector<int> owner = owners(edits);
  tally counts[kind_count], sim;
  for (const planned& p : edits) {
    if (owner[p.app] != GetParam()) continue;
    bool refused = false;
    const std::string fault = check(p, refused);
    tally& t = p.simulate ? sim : counts[p.kind];
    ++t.edits;
    t.refused += refused;
    if (!fault.empty()) {
      ++t.failed;
      ADD_FAILURE() << describe(p) << fault;
    }
  }
  for (size_t k = 0; k < kind_count; ++k)
    std::cout << "[ SWEEP    ] shard " << GetParam() << ", " << sweep_kind_name(sweep_kinds[k]) << ": "
              << counts[k].edits << " edits, " << counts[k].refused << " refused, " << counts[k].failed << " failed\n";
  std::cout << "[ SWEEP    ] shard " << GetParam() << ", SIMULATE: " << sim.edits << " edits, " << sim.refused
            << " refused, " << sim.failed << " failed\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, Sweep, ::testing::Range(0, shards));

}  // namespace
