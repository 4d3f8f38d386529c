// The comparison of what two runs of the coder wrote, for the seeded
// equivalence tests (tests/run/equivalence_e2e_test.cpp).
//
// Files are compared with the run's time and date masked and the embedded
// service description inflated from its gzip streams (whose bytes carry
// the time stamp).
//
// Programs (the generated C and the .SYM listing) are compared for a
// constant V against a tunable "*V": both sides are normalised (the run's
// time and date; the slot of every storage array, mr_r[14] -> mr_r[#]; the
// tunable's storage as a marker; the storage counts), the tables that list
// the tunables are set aside (the initial-value arrays, the per-slot index
// tables, the real-constant pool), and the listings are diffed by lines
// (Myers) and each changed hunk by tokens. The "*V" side may add code in
// every gap of that alignment; the V side may lose only constants, and only
// where the "*V" side has the tunable's marker in the same gap. The
// tunable's storage is what the .SYM of "*V" adds, else each storage of
// its EE init table in turn.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace program_compare {

// The run's time and date as the coder writes them masked: "2026-12-14",
// "Dec 14, 2026", "Mon Dec 14 11:45:45 2026", hh:mm:ss, hh.mm.ss.
std::string without_stamps(std::string s);
// tmp_ram.c with SidZipBuffer's words shown as the text they inflate to.
std::string with_sid_inflated(const std::string& text);
// The compressed .sid file (a header of 10 bytes and a gzip stream) inflated.
std::string sid_file_inflated(const std::string& bytes);
// A file of a run as two runs' files are compared: stamps masked, the
// service description inflated.
std::string as_compared(const std::string& name, const std::string& text);
// Where the files of two runs differ ("" when they are the same): v holds
// the files as_compared gives, w the second run's files as written.
std::string file_difference(const std::map<std::string, std::string>& v, const std::map<std::string, std::string>& w);

// The program of a run: its C files, stamps masked, and its symbol list.
struct program {
  std::map<std::string, std::string> files;
  std::string sym;
};
// The program among a run's files (by name, as written).
program program_of(const std::map<std::string, std::string>& files);

// Where the program for "*V" differs from the program for V beyond the
// tunable's storage; "" when it does not. With must_read, the program for
// "*V" must also read the tunable.
std::string program_difference(const program& v, const program& t, bool must_read = false);
// FALSE in any letter case.
bool is_false_text(const std::string& v);
// A tunable that starts FALSE keeps what a constant FALSE lets the coder
// drop (a switched-off block with its messages, table rows and stack): when
// its program is not the one for FALSE, it must be the one for TRUE
// (program_for_true, nothing when TRUE is refused) that reads the tunable.
std::string tunable_difference(const program& v, const program& t, const std::string& from,
                               const std::function<std::optional<program>()>& program_for_true);
// Inputs whose constant and whose linked or tunable values make programs of
// their own by design (a CALCULATE alarm latches only when its reset can
// change); a tunable there is judged by task_code_reads_tunable.
bool constant_is_a_program_of_its_own(const std::string& field);
// Whether the task code of the "*V" program (the block files) reads the
// tunable's storage.
bool task_code_reads_tunable(const program& v, const program& t);

}  // namespace program_compare
