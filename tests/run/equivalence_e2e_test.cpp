// Seeded equivalence of value spellings over the complete applications of
// the corpus (tests/run/corpus.h). A value line that holds a constant V is
// edited, and the run of the edit is set against the run of the unedited
// application, coded once per fixture and test process. Each seed picks a
// field (block type and field name) of the corpus first, then one of its
// lines, so that the edits spread over the fields.
//
// * Tunable: "*V" where the field's template takes a tunable. The coder
//   refuses it (a refusal before the build, not a crash), or it writes the
//   program it writes for V with the tunable's storage where V stood. The
//   fault this catches: a setting the coder reads as a number while it
//   writes the program reads, for a tunable, its storage name, and writes
//   0 or the slot number where V stood.
//
//   The program is the generated C (tmp_*.c, tmp_*.h); the service-tool
//   files list the tunable as an entry of its own and are not compared, nor
//   is the service description the program embeds (SidZipBuffer). The
//   tunable's storage is what the .SYM of the "*V" run lists that the .SYM
//   of the V run does not; some blocks do not list their tunables there,
//   and then each storage of the EE init table (_eeinittab) of the "*V" run
//   is tried in turn, the edit passing when one accounts for every
//   difference.
//
//   Both sides are normalised: the run's time and date; the slot of every
//   storage array (mr_r[14] -> mr_r[#]; also mw_, up_, dn_, temp_, _uv and
//   _ee) and the tunable's storage as a marker; the storage counts
//   (_SIZE_EETAB, _NUM_EE*, NUM_mr_*, _NumEE*, init_*_mem, SidZipBufferSize,
//   the slots in the rows of the TCP Modbus accept table). Set aside: the
//   initial-value arrays of tmp_ee.c (_uvREAL[] ..., with the placeholder
//   row of a type that has no tunable), the slot numbers of the per-slot
//   tables of tmp_init.c (mr_*_hmi_index, mr_*_limits_index: the comments
//   that number the rows, as every slot after the new one shifts;
//   mr_*_init_index: its values, which are slots) with their placeholder
//   row, and the real-constant pool (#define RC_...), whose users are
//   compared. The tunable's own rows in these tables are rows the "*V"
//   side adds.
//
//   The listings are diffed by lines (Myers; hunks a few lines apart are
//   one), and each changed hunk by tokens (an LCS of identifiers, numbers,
//   literals and punctuation, blanks aside). In each gap of that alignment
//   the "*V" side may add anything: a tunable enable adds its if (...), a
//   tunable selector its run-time switch, inside which the V side's
//   statement is found. The V side may lose tokens only where the "*V" side
//   has the marker in the same gap, and only constants: numbers, literals
//   (also "(VLBOOLEAN){TRUE}"), TRUE/FALSE, RC_ names, a sign, names V
//   defines as constants ("const int X = 5;"), names the "*V" program no
//   longer has that V only ever gives constants (a curve's point variable;
//   their declarations and assignments are dropped), or the very storage
//   the marker stands for (a dummy row that points at the first slot). A
//   hunk that fails so is tried again with a V-side temporary that holds a
//   constant ("tr1 = RC_0_0;") replaced by the constant where it is used,
//   and then without the V lines that reappear elsewhere with the marker
//   (a start-up assignment the tunable moves into the cycle).
//
//   A tunable that starts FALSE may keep what a constant FALSE lets the
//   coder drop (a switched-off block, its messages and stack): its program
//   passes too when it is the program for TRUE and reads the tunable.
//
// * Respelling: for V a plain decimal number in a numeric field, "+V",
//   "V.0" (V whole), "0V" (a leading zero after the sign) or "Ve0". The
//   coder refuses it, or every file it writes equals the file for V byte
//   for byte, the run's time and date aside (in file names too), with the
//   service description inflated from its gzip streams, whose bytes carry
//   the time stamp. Not compared: the stand-in build tools' products and
//   log, and the console text.
//
// The table test TunableSettingEquivalence takes every setting (direction
// ":") of the template table that takes a tunable, in the first application
// that holds a block of its type: the corpus first, then the applications
// of tests/fixtures/settings/, which hold the blocks the corpus cannot and
// are run (V, "*V" and the program for TRUE alike) with the options and
// answers their coder.run gives (tests/run/corpus.h); a setting no
// application holds fails, naming it. V is the line's constant, else the
// field's default, else a value of its type; a V that reads as zero is
// followed by one that does not (a tunable read as a number reads as 0). A
// line's constant is the application as it stands, which must code. Where
// no constant codes (a field that takes tunables alone), "*V" must code or
// be refused.
//
// Settings: CODER_EQUIV_TUNABLE_EDITS (default 300), CODER_EQUIV_RESPELLINGS
// (default 300), CODER_EQUIV_SEED (the first seed, default 1); respelling
// seeds count from a million above it. CODER_EQUIV_REPLAY=<seed> runs that
// one seed alone, as a tunable edit and as a respelling. The sanitizer build
// skips these tests: it judges the coder's memory in the other e2e tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/templates.h"
#include "corpus.h"
#include "e2e.h"
#include "edit_support.h"
#include "program_compare.h"

namespace {

using namespace run_corpus;
using namespace program_compare;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Other spellings of the same number.
std::vector<std::string> respellings(const std::string& v) {
  const bool negative = v[0] == '-';
  const std::string digits = negative ? v.substr(1) : v;
  std::vector<std::string> r;
  if (!negative) r.push_back("+" + v);
  if (v.find('.') == std::string::npos) r.push_back(v + ".0");
  r.push_back((negative ? "-0" : "0") + digits);
  r.push_back(v + "e0");
  return r;
}

enum class edit_kind { tunable, respelling };

struct site {
  size_t line;
  std::string where;
  std::string field;  // TYPE.FIELD
};

// A fixture's text and the lines each kind of edit may change.
struct fixture_sites {
  fixture fx;
  std::vector<std::string> lines;
  std::vector<site> tunable, respelling;
};

fixture_sites sites_of(const fixture& fx) {
  fixture_sites s{fx, split_lines(e2e::read_file(fx.file())), {}, {}};
  for (const value_line& v : line_walker(s.lines).walk()) {
    const std::string& value = s.lines[v.index];
    if (!holds_constant(value)) continue;
    const site here{v.index, v.where, v.type + "." + v.field->name};
    if (is_tunable_field(v.field)) s.tunable.push_back(here);
    if (numeric_field(v.field) && plain_decimal(value)) s.respelling.push_back(here);
  }
  return s;
}

struct equiv_edit {
  size_t fixture;  // in the corpus
  edit_kind kind;
  site at;
  std::string from, to;

  std::string describe(const fixture_sites& f, unsigned long long seed) const {
    return "seed " + std::to_string(seed) + (kind == edit_kind::tunable ? ", tunable, " : ", respelling, ") +
           f.fx.file().string() + ":\n  line " + std::to_string(at.line + 1) + " " + at.where + " (" + at.field +
           "): '" + from + "' -> '" + to + "'\n";
  }
};

// The unedited fixture's output, coded on first use.
struct base_output {
  bool made = false;
  std::string fault;  // why the unedited fixture does not code
  std::map<std::string, std::string> compared;  // its files as the respellings compare them
  program prog;
};

// The sanitizer build judges the coder, not the output it writes.
constexpr bool sanitized = !e2e::builds_output;

constexpr int shards = 6;

class Equivalence : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (sanitized) GTEST_SKIP() << "the sanitizer build judges the coder's memory in the other e2e tests";
    load_template_table();
    for (const fixture& fx : corpus()) sites_.push_back(sites_of(fx));
    std::map<std::string, std::vector<std::pair<size_t, size_t>>> tunable, respelling;
    for (size_t f = 0; f < sites_.size(); ++f) {
      for (size_t k = 0; k < sites_[f].tunable.size(); ++k) tunable[sites_[f].tunable[k].field].push_back({f, k});
      for (size_t k = 0; k < sites_[f].respelling.size(); ++k)
        respelling[sites_[f].respelling[k].field].push_back({f, k});
    }
    for (auto& [field, at] : tunable) by_field_[0].push_back(std::move(at));
    for (auto& [field, at] : respelling) by_field_[1].push_back(std::move(at));
    ASSERT_FALSE(by_field_[0].empty());
    ASSERT_FALSE(by_field_[1].empty());
    bases_.resize(sites_.size());
  }

  // A field first, then one of its lines, so that the edits spread over the
  // fields rather than crowd on the long repeat groups.
  equiv_edit make_edit(edit_kind kind, unsigned long long seed) const {
    std::mt19937_64 rng(seed);
    const auto& fields = by_field_[kind == edit_kind::tunable ? 0 : 1];
    const auto& lines = fields[rng() % fields.size()];
    const auto [f, k] = lines[rng() % lines.size()];
    const site& s = (kind == edit_kind::tunable ? sites_[f].tunable : sites_[f].respelling)[k];
    const std::string& from = sites_[f].lines[s.line];
    std::string to = "*" + from;
    if (kind == edit_kind::respelling) {
      const std::vector<std::string> r = respellings(from);
      to = r[rng() % r.size()];
    }
    return {f, kind, s, from, to};
  }

  base_output& base(size_t f) {
    base_output& b = bases_[f];
    if (b.made) return b;
    b.made = true;
    const coded c = code(sites_[f].fx, with_line(sites_[f].lines, sites_[f].lines.size(), ""));
    if (c.r.code != 0) {
      b.fault = "the unedited application does not code (exit " + std::to_string(c.r.code) + "):\n" + tail(c.r.out, 2500);
      return b;
    }
    for (const auto& [name, text] : c.files) b.compared[without_stamps(name)] = as_compared(name, text);
    b.prog = program_of(c.files);
    return b;
  }

  // Runs one edit: "" when it is refused or codes as the constant does.
  std::string check(const equiv_edit& e, bool& refused) {
    base_output& b = base(e.fixture);
    if (!b.fault.empty()) return b.fault;
    const coded c = code(sites_[e.fixture].fx, with_line(sites_[e.fixture].lines, e.at.line, e.to));
    refused = c.r.code != 0;
    if (refused) return fault_of_failed_run(c.r);
    if (e.kind == edit_kind::respelling) return file_difference(b.compared, c.files);
    if (constant_is_a_program_of_its_own(e.at.field))
      return task_code_reads_tunable(b.prog, program_of(c.files)) ? "" : "the block's code never reads the tunable\n";
    return tunable_difference(b.prog, program_of(c.files), e.from, [&]() -> std::optional<program> {
      const coded on = code(sites_[e.fixture].fx, with_line(sites_[e.fixture].lines, e.at.line, "TRUE"));
      if (on.r.code != 0) return std::nullopt;
      return program_of(on.files);
    });
  }

  void run(const equiv_edit& e, unsigned long long seed, int (&counts)[2]) {
    bool refused = false;
    const std::string fault = check(e, refused);
    ++counts[0];
    counts[1] += refused;
    if (!fault.empty()) ADD_FAILURE() << e.describe(sites_[e.fixture], seed) << fault;
  }

  // The shard of each fixture by its work: an edit, and the fixture's
  // unedited run as one more.
  std::vector<int> owners(const std::vector<std::pair<unsigned long long, equiv_edit>>& edits) const {
    std::vector<int> work(sites_.size(), 0);
    for (const auto& [seed, e] : edits) work[e.fixture] += work[e.fixture] == 0 ? 2 : 1;
    return shard_owners(work, shards);
  }

  std::vector<fixture_sites> sites_;
  // For each kind of edit, each field's lines: (fixture, site).
  std::vector<std::vector<std::pair<size_t, size_t>>> by_field_[2];
  std::vector<base_output> bases_;
};

// Each shard takes the edits of the fixtures it holds, so that it codes
// each of those once unedited.
TEST_P(Equivalence, TunableOrRespelledConstantCodesAsTheConstant) {
  int tunable[2] = {0, 0}, respelled[2] = {0, 0};  // edits made, refused
  if (const char* replay = std::getenv("CODER_EQUIV_REPLAY"); replay && *replay) {
    if (GetParam() != 0) GTEST_SKIP() << "replaying one seed";
    const unsigned long long seed = std::stoull(replay);
    run(make_edit(edit_kind::tunable, seed), seed, tunable);
    run(make_edit(edit_kind::respelling, seed), seed, respelled);
    return;
  }
  const unsigned long long first = std::stoull(env_or("CODER_EQUIV_SEED", "1"));
  const int tunables = std::stoi(env_or("CODER_EQUIV_TUNABLE_EDITS", "300"));
  const int respellings = std::stoi(env_or("CODER_EQUIV_RESPELLINGS", "300"));
  std::vector<std::pair<unsigned long long, equiv_edit>> edits;
  for (int i = 0; i < tunables; ++i) edits.emplace_back(first + i, make_edit(edit_kind::tunable, first + i));
  for (int i = 0; i < respellings; ++i) {
    const unsigned long long seed = first + 1000000 + i;
    edits.emplace_back(seed, make_edit(edit_kind::respelling, seed));
  }
  const std::vector<int> owner = owners(edits);
  for (const auto& [seed, e] : edits)
    if (owner[e.fixture] == GetParam()) run(e, seed, e.kind == edit_kind::tunable ? tunable : respelled);
  std::cout << "[ EQUIV    ] shard " << GetParam() << ": " << tunable[0] << " tunable edits (" << tunable[1]
            << " refused), " << respelled[0] << " respellings (" << respelled[1] << " refused)\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, Equivalence, ::testing::Range(0, shards));

// ---------------------------------------------------------------------------
// Every tunable setting of the template table

struct setting {
  std::string type, field;
};

void PrintTo(const setting& s, std::ostream* os) { *os << s.type << "." << s.field; }

void settings_of(const std::string& type, const fld_template* first, std::vector<setting>& out) {
  for (const fld_template* f = first; f; f = f->next) {
    if (f->kind == 1)
      settings_of(type, f->sub, out);
    else if (f->dir == ":" && is_tunable_field(f))
      out.push_back({type, f->name});
  }
}

std::vector<setting> tunable_settings() {
  load_template_table();
  std::vector<setting> v;
  for (const blk_template* b = template_table; b; b = b->next) settings_of(b->name, b->fields, v);
  return v;
}

// Whether a constant reads as zero (or false, or empty): a setting read as
// a number gives 0 for a tunable, which such a V would not show.
bool reads_as_zero(const std::string& v) {
  if (is_false_text(v) || v == "\"\"") return true;
  if (v.empty() || !(is_digit(v[0]) || v[0] == '-' || v[0] == '.')) return false;
  char* end = nullptr;
  return std::strtod(v.c_str(), &end) == 0.0 && *end == '\0';
}

// A value of the field's type that does not read as zero, within its range.
std::string nonzero_value(const fld_template* f) {
  const char c = f->type_letter();
  if (c == 'B') return "TRUE";
  if (c == 'C') return "\"x\"";
  double lo = -1e300, hi = 1e300;
  if (std::sscanf(f->range.c_str(), " (%lf %lf)", &lo, &hi) != 2) lo = -1e300, hi = 1e300;
  const std::vector<std::string> tries =
      c == 'I' ? std::vector<std::string>{"5", "3", "2", "1"} : std::vector<std::string>{"2.5", "1.5", "0.5"};
  for (const std::string& t : tries)
    if (std::atof(t.c_str()) >= lo && std::atof(t.c_str()) <= hi) return t;
  return tries.back();
}

// The values V to try, in turn, until one codes: the line's constant, else
// the field's default, else one of its type.
std::vector<std::string> values_for(const fld_template* f, const std::string& line) {
  if (holds_constant(line)) return {line};
  std::vector<std::string> v;
  if (!f->dflt.empty()) v.push_back(f->dflt);
  switch (f->type_letter()) {
    case 'B': v.push_back("TRUE"); break;
    case 'C': v.push_back("\"x\""); break;
    case 'I': v.push_back("1"); break;
    default: v.push_back("1.0");
  }
  return v;
}

// The applications the table looks in, in turn: the corpus, run as the
// seeded edits run it, then those of tests/fixtures/settings/.
std::vector<runnable> table_applications() {
  std::vector<runnable> v;
  for (fixture& fx : corpus()) v.push_back({std::move(fx), {}});
  for (runnable& a : settings_applications()) v.push_back(std::move(a));
  return v;
}

class TunableSettingEquivalence : public ::testing::TestWithParam<setting> {};

TEST_P(TunableSettingEquivalence, IsRefusedOrReadAtRunTime) {
  if (sanitized) GTEST_SKIP() << "the sanitizer build judges the coder's memory in the other e2e tests";
  const setting& s = GetParam();
  std::optional<fixture_sites> app;
  run_setup how;
  const value_line* at = nullptr;
  std::vector<value_line> lines;
  for (const runnable& a : table_applications()) {
    fixture_sites f{a.fx, split_lines(e2e::read_file(a.fx.file())), {}, {}};
    lines = line_walker(f.lines).walk();
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const value_line& v) { return v.type == s.type && v.field->name == s.field; });
    if (it != lines.end()) {
      app = std::move(f);
      how = a.how;
      at = &*it;
      break;
    }
  }
  if (!app)
    FAIL() << "no application of the corpus or of tests/fixtures/settings/ holds a " << s.type << " block: " << s.type
           << "." << s.field << " is not checked";
  const std::string& line = app->lines[at->index];
  const std::string where = app->fx.file().string() + " line " + std::to_string(at->index + 1) + " " + at->where;
  // The application with V on the line, run as the application says.
  const auto code_with = [&](const std::string& v) { return code(app->fx, with_line(app->lines, at->index, v), how); };
  // The first value that codes, and one that does not read as zero after
  // it when it does.
  std::vector<std::pair<std::string, coded>> plain;
  std::string refusal;
  for (const std::string& v : values_for(at->field, line)) {
    coded c = code_with(v);
    if (c.r.code == 0) {
      plain.emplace_back(v, std::move(c));
      break;
    }
    if (const std::string fault = fault_of_failed_run(c.r); !fault.empty())
      ADD_FAILURE() << where << ": '" << v << "':\n" << fault;
    else if (holds_constant(line))
      ADD_FAILURE() << where << ": the application as it stands is refused:\n" << tail(c.r.out, 600);
    refusal = tail(c.r.out, 600);
  }
  if (!plain.empty() && reads_as_zero(plain[0].first)) {
    const std::string v = nonzero_value(at->field);
    coded c = code_with(v);
    if (c.r.code == 0) plain.emplace_back(v, std::move(c));
  }
  if (plain.empty()) {
    // A field that takes tunables alone: the tunable must code or be refused.
    const std::string v = values_for(at->field, line).front();
    const coded tuned = code_with("*" + v);
    if (tuned.r.code != 0)
      if (const std::string fault = fault_of_failed_run(tuned.r); !fault.empty())
        ADD_FAILURE() << where << ": '*" << v << "' (no constant codes here:\n" << refusal << "):\n" << fault;
    return;
  }
  for (const auto& [v, c] : plain) {
    const coded tuned = code_with("*" + v);
    auto program_for_true = [&]() -> std::optional<program> {
      for (const auto& [w, d] : plain)
        if (w == "TRUE") return program_of(d.files);
      const coded on = code_with("TRUE");
      if (on.r.code != 0) return std::nullopt;
      return program_of(on.files);
    };
    const std::string fault = tuned.r.code != 0 ? fault_of_failed_run(tuned.r)
                                                : tunable_difference(program_of(c.files), program_of(tuned.files), v, program_for_true);
    if (!fault.empty()) ADD_FAILURE() << where << ": '" << v << "' -> '*" << v << "'\n" << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, TunableSettingEquivalence, ::testing::ValuesIn(tunable_settings()),
                         [](const ::testing::TestParamInfo<setting>& i) { return i.param.type + "_" + i.param.field; });

}  // namespace
