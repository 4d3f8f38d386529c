// What the seeded tests that edit the corpus share (tests/run/corpus.h holds
// the corpus and how each application is run):
//
// * edit sites: the value lines and the repeat groups of an application
//   file, found by walking it as the reader does;
// * line edits: an application text with lines replaced;
// * the sweep edits: for each kind, every edit of one application;
// * coding an application placed in a folder and judging how the run ended;
// * the hand compile: the generated C compiled by the cross compiler over
//   the build's system folder, for runs the cross build does not link.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/templates.h"
#include "corpus.h"
#include "e2e.h"

namespace run_corpus {

// ---------------------------------------------------------------------------
// Edit sites

// A value line of the application file and the field it holds.
struct value_line {
  size_t index;
  std::string where;  // block.field (with the instance suffix in a repeat group)
  std::string type;   // the block's type
  const fld_template* field = nullptr;
  std::string block;  // the block's name
};

// A repeat group of a block: its count line, its END_REPEAT line and the
// value lines of its instances (of nested groups too).
struct group_site {
  size_t count_line = 0, end_line = 0;
  std::string where;  // block.group (with the instance suffix of an enclosing group)
  std::string type;
  const fld_template* group = nullptr;
  std::string block;
  std::vector<size_t> values;
};

// A comment line of the application file ("!<number> ...").
bool is_comment(const std::string& l);

// The expressions, statements and names of the calculation blocks and the
// files and calls of the user-code blocks reach the compiler as written.
bool passes_by_design(const std::string& type, const fld_template* t);

// Walks the file as the reader does and lists the lines that hold field
// values and the repeat groups. Unless every line is asked for, the lines
// that pass to the compiler by design are left out of the value lines.
class line_walker {
 public:
  explicit line_walker(const std::vector<std::string>& lines, bool every_line = false)
      : lines_(lines), every_line_(every_line) {}

  std::vector<value_line> walk();
  const std::vector<group_site>& groups() const { return groups_; }
  // Every block walked: its name and type.
  const std::vector<std::pair<std::string, std::string>>& blocks() const { return blocks_; }

 private:
  void advance();
  void fields(const fld_template* first, const std::string& suffix);

  const std::vector<std::string>& lines_;
  bool every_line_;
  size_t at_ = 0;
  std::string block_, type_;
  std::vector<value_line> out_;
  std::vector<group_site> groups_;
  std::vector<std::pair<std::string, std::string>> blocks_;
};

// A constant on a value line: not empty, no mark, no link to another
// block's output, not VLSPL or EXTERN.
bool holds_constant(const std::string& v);
// -?digits or -?digits.digits
bool plain_decimal(const std::string& v);
// A field of a number type (real, integer, unsigned, rate, time).
bool numeric_field(const fld_template* f);
// The template range "(lo hi)" of a field; false when it gives none.
bool template_range(const fld_template* f, long long& lo, long long& hi);

// ---------------------------------------------------------------------------
// Line edits

// The text of the lines with line `at` replaced by value.
std::string with_line(const std::vector<std::string>& lines, size_t at, const std::string& value);

// An edit of lines [from, to) of an application file, replaced by `by`.
struct line_edit {
  size_t from = 0, to = 0;
  std::vector<std::string> by;
};
std::string with_edit(const std::vector<std::string>& lines, const line_edit& e);

// The application text with the first value line of TYPE.FIELD set to
// value; where (when given) gets the block.field the line holds.
std::string with_value(const std::string& text, const std::string& field, const std::string& value,
                       std::string* where = nullptr);
// The application text with a block added before its first one.
std::string with_block(const std::string& text, const std::string& block);

// ---------------------------------------------------------------------------
// The sweep edits: one edit a run, of every kind the editor makes every day.

enum class sweep_kind {
  false_input,   // a boolean input set to the constant FALSE
  empty_value,   // one value line left empty (in repeat groups too)
  empty_list,    // a repeat group written with no entries
  emptied_list,  // a repeat group kept, with every value line of it empty
  out_of_range,  // an integer with a template range set past an end of it
};
inline constexpr sweep_kind sweep_kinds[] = {sweep_kind::false_input, sweep_kind::empty_value, sweep_kind::empty_list,
                                             sweep_kind::emptied_list, sweep_kind::out_of_range};
const char* sweep_kind_name(sweep_kind k);

struct sweep_edit {
  sweep_kind kind;
  std::string where;  // block.field or block.group
  std::string field;  // TYPE.FIELD or TYPE.GROUP: what the sampling spreads over
  std::string block;  // the block's name
  line_edit edit;
  std::string from, to;  // shown: the first line before and after
};

// Every edit of a kind of one application file:
//   false_input: every boolean input ('<', B) that is not FALSE already;
//   empty_value: every value line that is not empty already;
//   empty_list: every repeat group that has entries, written as a count of
//     0 with one placeholder instance of empty values (a nested group in it
//     likewise) before its END_REPEAT;
//   emptied_list: every repeat group with a value line that is not empty,
//     every value line of it emptied;
//   out_of_range: every integer field (I, U) with a template range "(lo
//     hi)": lo - 1 and hi + 1, and where lo is 1 or more, -1 and
//     -2147483648 too.
std::vector<sweep_edit> sweep_edits(const std::vector<std::string>& lines, sweep_kind kind);

// ---------------------------------------------------------------------------
// Coding and judging a placed application

// What a run wrote: the coder's files by name. The inputs, the stand-in
// build tools' products and log and the test's own files are left out.
struct coded {
  e2e::result r;
  std::map<std::string, std::string> files;
};

// Places the application text in the folder and codes it as the
// application's run file says (the corpus's way when it has none).
e2e::result run_as_it_says(const e2e::workdir& w, const fixture& fx, const std::string& text);

// A product of the stand-in build tools or their log.
bool is_build_product(const std::string& name);

// Codes the application text in a fresh folder, run as `how` says, with the
// stand-in build tools; the output is not compiled.
coded code(const fixture& fx, const std::string& text, const run_setup& how = {});

// A run that did not end with 0: "" for a refusal before the build, else
// what is wrong with it and the end of its console text.
std::string fault_of_failed_run(const e2e::result& r);

// A refusal the sweeps take from a run that did not end with 0: exit 2 with
// a line that names the edited block (or another of `blocks`, such as the
// block that reads it), or a refusal of the coder's that names no block,
// before anything was built; or a refusal of the coder's own: 4, a prompt reached under AUTORUN; 3, the user declined
// or the sequences did not compile; 255 for an algebraic loop or a rate
// group it does not know. "" when it is one, else what is wrong.
std::string sweep_refusal_fault(const e2e::result& r, const std::string& block,
                                const std::vector<std::string>& blocks = {});
// The names of the blocks of an application file.
std::vector<std::string> block_names(const std::vector<std::string>& lines);

// The shard of each application, given each one's work (its edits, its
// unedited run): the applications with the most work first, each to the
// shard with the least work so far.
std::vector<int> shard_owners(const std::vector<int>& work, int shards);

// ---------------------------------------------------------------------------
// The read check: a value whose emptying is refused must be one the code
// reads. The same line given a plain value of the field's kind is refused
// as well, or the value (a link's storage) stands in the generated files more
// often than in the unedited run's.

// A plain value of a field's kind, inside its range and unlike its original
// text: the line to write and the token that shows it in the generated
// files. A boolean's value is a link to an output; the output's storage,
// which the symbol file names, shows it. An enumeration's value shows as
// itself, a reference to a block as the block's C name.
enum class shown_by {
  number,  // the token, not as a piece of a longer number
  text,    // the token, anywhere
  link,    // the storage of the output the token names, as a whole word
};
struct plain_value {
  std::string line;
  std::string token;
  shown_by shown = shown_by::number;
};
// The application's blocks (name and type), in the order a link takes its
// output from them: a boolean links the first boolean output for which
// `has_storage` says the symbol file gives a storage. A reference names
// another block of its types than the block `block`. Nothing where no value
// of the kind is left to give.
std::optional<plain_value> plain_value_of(const fld_template* f, const std::string& original,
                                          const std::vector<std::pair<std::string, std::string>>& blocks,
                                          const std::string& block,
                                          const std::function<bool(const std::string&)>& has_storage);

// The generated files as the read check compares them: their times and
// dates left out, and the definitions of the real constants too, which name
// every real of the application file whether the code reads it or not; the
// compressed service definition, whose bytes follow the time stamp, too.
std::map<std::string, std::string> comparable_files(const std::map<std::string, std::string>& files);

// How often a token stands in the (comparable) files: a text anywhere, a
// number not as a piece of a longer number, a storage name as a whole word.
size_t occurrences(const std::map<std::string, std::string>& files, const std::string& token, shown_by how);

// Whether the generated C files (.c, .h, .cpp) of two runs, comparable
// files, differ.
bool c_files_differ(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b);

// The storage of each output that the symbol file (<basename>.SYM) names,
// or else a service table row ("&<storage>},//<output>(").
std::map<std::string, std::string> output_storages(const std::map<std::string, std::string>& files);

// The value line a refusal names, of those given (block.field with its
// instance, as the walker names them): its index in `values`, or -1.
int refused_line(const std::string& out, const std::vector<value_line>& values);

// The files a run wrote in the folder: the coder's, by name (not the inputs
// listed, the stand-in tools' products or the test's own files).
std::map<std::string, std::string> written_files(const e2e::workdir& w, const std::set<std::string>& inputs);

// ---------------------------------------------------------------------------
// The hand compile

// The cross compiler's command for a syntax check over the build's system
// folder (cc when the cross compiler is not installed).
const std::string& cross_compiler();

// Compiles every generated C file of the folder with the cross compiler (a
// simulation build's files with the host compilers, as its library build
// does); "" when all compile, else the compiler's messages. A file compiled
// before in this test run, with the same text and local headers, is not
// compiled again, so a run that differs from another in a few files
// compiles those alone.
std::string hand_compile(const e2e::workdir& w);

}  // namespace run_corpus
