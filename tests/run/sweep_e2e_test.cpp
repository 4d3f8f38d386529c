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
// The read check: a refusal of an emptied value (a value left empty, a
// list with every value empty) is right only where the code reads the
// field. The line the refusal names is given a plain value of its field's
// kind inside its range (7919, 12.375, a text, a link to a boolean output);
// that run must be refused as well, or the value (the link's storage) must
// stand in the generated files more often than in the unedited run's. A
// field the code reads whose value does not stand there as written is named
// in fields_read_but_not_seen, and its plain value must still change the C.
//
// Each kind's sample takes a field (block type and field or list name) of
// the corpus first, then one of its edits, so that the edits spread over
// the fields rather than crowd on the long applications. The read sample
// adds edits that empty a field the value checks may refuse, so that the
// read check sees enough refusals; those are run for it alone.
//
// Settings: CODER_SWEEP_EDITS (edits of each kind, default 300),
// CODER_SWEEP_SIM_EDITS (SIMULATE library builds, default 30),
// CODER_SWEEP_READ_EDITS (edits that empty a field the value checks may
// refuse, the kinds' samples and the read sample together, default 360),
// CODER_SWEEP_SEED (default 1), CODER_SWEEP_ALL=1 (every edit of every kind;
// scripts/sweep.sh runs it and adds up the counts), CODER_SWEEP_ONLY=<texts>
// (only the applications whose path holds one of the comma-separated texts),
// CODER_SWEEP_KINDS=<names> (only those kinds, e.g. "empty value,emptied list"). The sanitizer build
// skips these tests: it judges the coder's memory in the other e2e tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/templates.h"
#include "core/value_checks.h"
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
  std::vector<std::pair<std::string, std::string>> walked;  // every block: its name and type
  std::map<std::string, std::string> rate_groups;           // a block's RATEGRP text
};

// One edit to make: the application, the kind and the edit's place in its list.
struct planned {
  size_t app;
  size_t kind;
  size_t edit;
  bool simulate = false;
  bool read_only = false;  // run for the read check of its refusal alone
};

// The counts of one kind.
struct tally {
  int edits = 0, refused = 0, failed = 0;
};

// The counts of the read check: the refusals of an emptied value checked
// again with a plain value, and how each ended.
struct read_tally {
  int checked = 0, refused = 0, seen = 0, by_table = 0, failed = 0;
};

// Fields the code reads whose plain value does not stand in the generated
// files as written ("*" for every block type), with why. Their plain value
// must still change the generated C, or for those the build reads, stand
// in the build's commands.
enum class read_by { code, build };
struct not_seen {
  read_by by;
  const char* why;
};
const std::map<std::string, not_seen>& fields_read_but_not_seen() {
  static const std::map<std::string, not_seen> table = {
      {"*.RATEGRP", {read_by::code, "places the block's code in the task of its rate group"}},
      {"C_FUNCTION.FILE", {read_by::build, "the source file the build compiles beside the generated files"}},
  };
  return table;
}

// The table's row of a field; a reference to a block (a field whose type
// lists block types) lays out the block it names, whose C name may stand
// nowhere.
std::optional<not_seen> read_but_not_seen(const std::string& type, const fld_template& f) {
  const auto& table = fields_read_but_not_seen();
  for (const std::string& key : {type + "." + f.name, "*." + f.name})
    if (const auto it = table.find(key); it != table.end()) return it->second;
  if (f.type_letter() == '%') return not_seen{read_by::code, "lays out the block it names"};
  return std::nullopt;
}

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
      app a{std::move(r), {}, {}, {}, {}, {}};
      a.lines = split_lines(e2e::read_file(a.run.fx.file()));
      for (size_t k = 0; k < kind_count; ++k)
        if (kind_chosen(sweep_kinds[k])) a.edits[k] = sweep_edits(a.lines, sweep_kinds[k]);
      a.blocks = block_names(a.lines);
      line_walker walker(a.lines, true);
      for (const value_line& v : walker.walk())
        if (v.field->name == "RATEGRP") a.rate_groups[v.block] = a.lines[v.index];
      a.walked = walker.blocks();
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
    std::set<std::pair<size_t, size_t>> taken[kind_count];
    for (size_t k = 0; k < kind_count; ++k) {
      take_spread(k, per_kind, [](const sweep_edit&) { return true; }, taken[k], rng);
      for (const auto& [a, e] : taken[k]) v.push_back({a, k, e});
    }
    // The SIMULATE sample: target applications' edits built as a simulation.
    std::vector<planned> sim;
    for (const planned& p : v)
      if (!is_simulation(apps_[p.app].run.how)) sim.push_back({p.app, p.kind, p.edit, true});
    std::shuffle(sim.begin(), sim.end(), rng);
    sim.resize(std::min(sim.size(), sims));
    v.insert(v.end(), sim.begin(), sim.end());
    // The read sample: more edits that empty a value the value checks may
    // refuse, until the sample holds CODER_SWEEP_READ_EDITS of them, run for
    // the read check of their refusals.
    const size_t reads = std::stoul(env_or("CODER_SWEEP_READ_EDITS", "360"));
    size_t held = 0;
    for (size_t k = 0; k < kind_count; ++k)
      if (reads_empty_values(sweep_kinds[k]))
        for (const auto& [a, e] : taken[k]) held += may_be_refused(apps_[a].edits[k][e]);
    for (size_t k = 0; k < kind_count && held < reads; ++k) {
      if (!reads_empty_values(sweep_kinds[k])) continue;
      std::set<std::pair<size_t, size_t>> more = taken[k];
      const size_t before = more.size();
      take_spread(k, before + (reads - held + 1) / 2, may_be_refused, more, rng);
      for (const auto& [a, e] : more)
        if (!taken[k].count({a, e})) v.push_back({a, k, e, false, true});
      held += more.size() - before;
    }
    return v;
  }

  // Adds to `taken` (application, edit) pairs of kind k that `pick` takes,
  // until it holds `count` or every such edit: a field (block type and field
  // or list) first, then one of its edits, so that the sample spreads over
  // the fields rather than crowd on the long applications.
  void take_spread(size_t k, size_t count, const std::function<bool(const sweep_edit&)>& pick,
                   std::set<std::pair<size_t, size_t>>& taken, std::mt19937_64& rng) const {
    std::map<std::string, std::vector<std::pair<size_t, size_t>>> by_field;
    size_t total = taken.size();
    for (size_t a = 0; a < apps_.size(); ++a)
      for (size_t e = 0; e < apps_[a].edits[k].size(); ++e)
        if (!taken.count({a, e}) && pick(apps_[a].edits[k][e])) {
          by_field[apps_[a].edits[k][e].field].push_back({a, e});
          ++total;
        }
    std::vector<std::vector<std::pair<size_t, size_t>>> fields;
    for (auto& [name, at] : by_field) fields.push_back(std::move(at));
    while (taken.size() < std::min(count, total)) {
      const size_t at = rng() % fields.size();
      auto& f = fields[at];
      const size_t one = rng() % f.size();
      taken.insert(f[one]);
      f.erase(f.begin() + static_cast<long>(one));
      if (f.empty()) fields.erase(fields.begin() + static_cast<long>(at));
    }
  }

  // Whether an edit empties a field (or a list with a field) that the value
  // checks may refuse when empty, by the side its block type records.
  static bool may_be_refused(const sweep_edit& e) {
    const size_t dot = e.field.find('.');
    const std::string type = e.field.substr(0, dot), name = e.field.substr(dot + 1);
    const blk_template* t = find_template(template_table, type);
    std::function<bool(const fld_template*, bool)> any = [&](const fld_template* f, bool inside) {
      for (; f; f = f->next) {
        if (f->kind == 1 && any(f->sub, inside || f->name == name)) return true;
        if (f->kind == 0 && f->has_line() && (inside || f->name == name) &&
            empty_value_of(type, *f) == empty_value::refused)
          return true;
      }
      return false;
    };
    return t && any(t->fields, false);
  }

  // CODER_SWEEP_KINDS=<names>: only the kinds whose names (sweep_kind_name,
  // comma-separated) it lists.
  static bool kind_chosen(sweep_kind k) {
    const std::string kinds = env_or("CODER_SWEEP_KINDS", "");
    if (kinds.empty()) return true;
    std::istringstream names(kinds);
    for (std::string n; std::getline(names, n, ',');)
      if (n == sweep_kind_name(k)) return true;
    return false;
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
  // files that equal it are not compiled again; "" when it codes. Its files
  // are kept for the read check.
  const std::string& base(size_t a) {
    unedited& b = base_[a];
    if (b.coded) return b.fault;
    b.coded = true;
    workdir w;
    w.skip_compile_check();
    place(w, apps_[a].run.fx, with_line(apps_[a].lines, apps_[a].lines.size(), ""));
    const std::set<std::string> inputs = entries(w);
    const e2e::result r = run_placed(w, apps_[a].run.fx, apps_[a].run.how);
    if (r.code != 0)
      b.fault = "the unedited application does not code (exit " + std::to_string(r.code) + "):\n" + tail(r.out, 2500);
    else if (const std::string msgs = hand_compile(w); !msgs.empty())
      b.fault = "the unedited application's C does not compile:\n" + msgs.substr(0, 3000);
    else {
      b.files = comparable_files(written_files(w, inputs));
      b.storages = output_storages(b.files);
    }
    return b.fault;
  }

  static std::set<std::string> entries(const workdir& w) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(w.path())) names.insert(e.path().filename().string());
    return names;
  }

  static bool reads_empty_values(sweep_kind k) { return k == sweep_kind::empty_value || k == sweep_kind::emptied_list; }

  // The read check of an edit that emptied values and was refused (out: the
  // refusal). The line the refusal names (the edited line; in an emptied
  // list the entry named, else every line of it) is given a plain value of
  // its field's kind. That run must be refused as well, or the value must
  // stand in its files more often than in the unedited run's; or, for a
  // field the table names, the run's C must differ from the C of the same
  // lines with their original values. "" when so.
  std::string read_check(const planned& p, const std::string& out, read_tally& t) {
    const app& a = apps_[p.app];
    const sweep_edit& e = a.edits[p.kind][p.edit];
    ++t.checked;
    std::vector<std::string> lines = split_lines(with_edit(a.lines, e.edit));
    std::vector<value_line> emptied;
    for (const value_line& v : line_walker(lines, true).walk())
      if (v.index >= e.edit.from && v.index < e.edit.from + e.edit.by.size() && a.lines[v.index] != lines[v.index])
        emptied.push_back(v);
    if (emptied.empty()) return "the read check found no emptied line";
    std::vector<value_line> targets = emptied;
    if (emptied.size() > 1)
      if (const int at = refused_line(out, emptied); at >= 0) targets = {emptied[static_cast<size_t>(at)]};
    const auto& before = base_[p.app].files;
    const auto& stored = base_[p.app].storages;
    const auto has_storage = [&](const std::string& output) { return stored.count(output) != 0; };
    struct given {
      value_line line;
      plain_value value;
    };
    std::vector<given> values;
    std::optional<not_seen> row;
    for (const value_line& v : targets) {
      const auto pv = plain_value_of(v.field, a.lines[v.index], link_order(a, v.block), v.block, has_storage);
      if (!pv) {
        // A reference to the one block of its types has no other value to
        // give: what it lays out stays as in the unedited run.
        if (v.field->type_letter() == '%') {
          ++t.by_table;
          return "";
        }
        return "the read check has no plain value for " + v.where + " (" + v.type + "." + v.field->name + ")";
      }
      lines[v.index] = pv->line;
      values.push_back({v, *pv});
      if (!row) row = read_but_not_seen(v.type, *v.field);
    }
    std::string shown;
    for (const given& g : values) shown += " " + g.line.where + " = '" + g.value.line + "'";
    shown = "the plain value (" + shown.substr(1) + ")";
    coded run = code_lines(a, lines);
    run.files = comparable_files(run.files);
    if (run.r.code != 0) {
      if (const std::string fault = plain_refusal_fault(run.r); !fault.empty())
        return "the read check's " + shown + " ended badly: " + fault + ":\n" + tail(run.r.out, 2500);
      ++t.refused;
      return "";
    }
    const auto storages = output_storages(run.files);
    for (const given& g : values) {
      const plain_value& v = g.value;
      const bool link = v.shown == shown_by::link;
      const auto storage = [&](const std::map<std::string, std::string>& in) {
        const auto it = in.find(v.token);
        return it == in.end() ? std::string() : it->second;
      };
      const size_t now = occurrences(run.files, link ? storage(storages) : v.token, v.shown);
      const size_t was = occurrences(before, link ? storage(stored) : v.token, v.shown);
      if (now > was) {
        ++t.seen;
        return "";
      }
    }
    if (!row)
      return "the emptied value is refused, but " + shown +
             " codes and stands in no generated file more often than in the unedited run's: the code does not read "
             "it\n";
    if (row->by == read_by::build) {
      // The build names its files in capitals.
      const auto upper = [](std::string x) {
        for (char& c : x) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return x;
      };
      for (const given& g : values)
        if (e2e::contains(upper(run.r.out), upper(g.value.token))) {
          ++t.by_table;
          return "";
        }
      return "the table says the build reads the field, but " + shown + " stands in none of its commands\n";
    }
    // The same lines with their original values: the unedited run, unless
    // the edit emptied other lines too.
    coded original;
    if (targets.size() != emptied.size()) {
      for (const value_line& v : targets) lines[v.index] = a.lines[v.index];
      original = code_lines(a, lines);
      original.files = comparable_files(original.files);
    }
    if (!c_files_differ(run.files, targets.size() != emptied.size() ? original.files : before))
      return "the table says the code reads the field, but " + shown +
             " codes the same C as its original value\n";
    ++t.by_table;
    return "";
  }

  // The blocks whose outputs a boolean is linked to, in the order tried:
  // the others of the block's rate group (a link across rate groups is read
  // through a copy), the block itself, then the rest.
  static std::vector<std::pair<std::string, std::string>> link_order(const app& a, const std::string& block) {
    std::vector<std::pair<std::string, std::string>> same, own, rest;
    const auto rg = a.rate_groups.find(block);
    for (const auto& b : a.walked) {
      const auto it = a.rate_groups.find(b.first);
      if (b.first == block)
        own.push_back(b);
      else if (rg != a.rate_groups.end() && it != a.rate_groups.end() && it->second == rg->second)
        same.push_back(b);
      else
        rest.push_back(b);
    }
    same.insert(same.end(), own.begin(), own.end());
    same.insert(same.end(), rest.begin(), rest.end());
    return same;
  }

  // Codes the lines of an application as its run says, in a fresh folder.
  static coded code_lines(const app& a, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return code(a.run.fx, text, a.run.how);
  }

  // A refusal of a plain value: printed before anything was built, and not a
  // crash; it need not name the block (a curve's point count that its data
  // file does not hold, say). "" when it is one.
  static std::string plain_refusal_fault(const e2e::result& r) {
    if (const std::string fault = refusal_fault(r); !fault.empty()) return fault;
    if (e2e::contains(r.out, "Building the generated application")) return "the run was built before it was refused";
    if (r.code == 2 || r.code == 3 || r.code == 4) return "";
    if (r.code == 255 && (e2e::contains(r.out, "A loop in the application program has been detected.") ||
                          e2e::contains(r.out, "Bad Rate Group >")))
      return "";
    return "the coder ended with " + std::to_string(r.code);
  }

  // Runs one edit: "" when it is refused or codes C that compiles; a
  // refusal of emptied values has the read check.
  std::string check(const planned& p, bool& refused, read_tally& reads) {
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
      if (!fault.empty()) return fault + ":\n" + tail(r.out, 2500);
      if (p.simulate || !reads_empty_values(sweep_kinds[p.kind])) return "";
      std::string read_fault = read_check(p, r.out, reads);
      reads.failed += !read_fault.empty();
      return read_fault;
    }
    if (p.simulate) return "";  // the library's build compiled it
    if (p.read_only) return "";  // the kinds' samples compile what codes
    const std::string msgs = hand_compile(w);
    return msgs.empty() ? "" : "the generated C does not compile:\n" + msgs.substr(0, 3000);
  }

  std::string describe(const planned& p) const {
    const app& a = apps_[p.app];
    const sweep_edit& e = a.edits[p.kind][p.edit];
    return std::string(sweep_kind_name(sweep_kinds[p.kind])) + (p.simulate ? ", SIMULATE" : "") +
           (p.read_only ? ", read sample" : "") + ", " +
           a.run.fx.file().string() + ":\n  line " + std::to_string(e.edit.from + 1) + " " + e.where + " (" +
           e.field + "): '" + e.from + "' -> '" + e.to + "'\n";
  }

  std::vector<app> apps_;
  // The unedited run of each application, coded when an edit first needs it.
  struct unedited {
    bool coded = false;
    std::string fault;                            // "" when it codes and compiles
    std::map<std::string, std::string> files;     // its files, comparable
    std::map<std::string, std::string> storages;  // its outputs' storage, by output
  };
  std::vector<unedited> base_;
};

TEST_P(Sweep, EditsAreRefusedOrCodeCThatCompiles) {
  const std::vector<planned> edits = plan();
  const std::vector<int> owner = owners(edits);
  tally counts[kind_count], sim, read_sample;
  read_tally reads;
  for (const planned& p : edits) {
    if (owner[p.app] != GetParam()) continue;
    bool refused = false;
    const std::string fault = check(p, refused, reads);
    tally& t = p.simulate ? sim : p.read_only ? read_sample : counts[p.kind];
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
  std::cout << "[ SWEEP    ] shard " << GetParam() << ", read sample: " << read_sample.edits << " edits, "
            << read_sample.refused << " refused, " << read_sample.failed << " failed\n";
  std::cout << "[ READ     ] shard " << GetParam() << ": " << reads.checked << " refusals of emptied values, "
            << reads.refused << " refused with a plain value too, " << reads.seen << " with the value seen, "
            << reads.by_table << " read as the table says, " << reads.failed << " failed\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, Sweep, ::testing::Range(0, shards));

}  // namespace
