// Field values the generated C could not hold are refused before any code is
// written, naming the block, the field and the text:
//   "ERROR:  <block>.<field>: '<text>' <why>", exit 2.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/model.h"

// Why texts of the refusals.
inline constexpr const char* why_no_output = "names no output";
inline constexpr const char* why_not_integer = "is not an integer";
inline constexpr const char* why_not_number = "is not a number";
inline constexpr const char* why_not_boolean = "is not a boolean";
inline constexpr const char* why_not_time = "is not a time";
inline constexpr const char* why_too_large = "does not fit a 32-bit integer";
inline constexpr const char* why_beyond_real = "is beyond the range of a real";
inline constexpr const char* why_empty = "is empty: the input needs a link or a value";
inline constexpr const char* why_negative_count = "is a negative count";

inline constexpr const char* why_not_tunable = "is no tunable ('*') value, the only kind the field takes";
inline constexpr const char* why_undeclared = "names nothing the runtime, the generated program or the user code declares";
inline constexpr const char* why_fixed_when_built =
    "is fixed when the program is built and takes no tunable ('*') value";
inline constexpr const char* why_address_taken =
    "is a constant: the code takes the address of the input, which only a link has";
inline constexpr const char* why_routine_without_id = "is empty: an enabled routine needs its identifier";
inline constexpr const char* why_needs_value = "is empty: the block's code needs a value";
inline constexpr const char* why_fixed_takes_no_link = "is fixed when the program is built and takes no link";

// Ends the run with exit code 2 over a field's value, shown as the author
// wrote it (before storage replaced it); a password is never shown.
[[noreturn]] void refuse_field_value(const ust_block* b, const ust_fld& f, std::string_view why);
// The same over a bare name of a block's field value that nothing declares.
[[noreturn]] void refuse_bare_name(const std::string& block, const std::string& field, bool password,
                                   std::string_view name);
// The same without the text, for a refusal that is about the field itself:
//   "ERROR:  <block>.<field>: <why>", exit 2.
[[noreturn]] void refuse_field(const ust_block* b, const ust_fld& f, std::string_view why);
// A field that holds a password (PASSWORD PWD_VAL, J1939_DMA PASSWD_).
bool is_password_field(const ust_block* b, const ust_fld& f);

// The field's value as read: the text before the storage pass, if it ran.
const std::string& field_text(const ust_fld& f);
// A tunable value ('*', '#' or "$mp " in front, or marked by the storage pass).
bool is_tunable_value(const ust_fld& f);
// A constant: not linked, not tunable, not empty.
bool is_constant_value(const ust_fld& f);
// The whole text as a decimal or 0x hexadecimal integer (sign allowed,
// trailing blanks ignored); nothing when it is none or beyond 64 bits.
std::optional<long long> integer_text(std::string_view text);
// The whole text (trailing blanks ignored) as a number strtod reads.
bool is_number_text(std::string_view s);
// A plain C name: a letter or '_', then letters, digits or '_'.
bool is_identifier(std::string_view s);
// The length of a value's tunable mark: 1 for '*' or '#', 4 for "$mp " in
// any letter case, else 0.
size_t value_mark_length(std::string_view value);
// An integer spelled with a sign, leading zeros or in hexadecimal, as the
// decimal text of its value ("0123" -> "123", "+3" -> "3", "0x10" -> "16");
// nothing for any other text or when it already is that decimal text. C
// reads a leading zero as octal, so no integer goes into C as typed.
std::optional<std::string> canonical_integer_text(std::string_view text);

// What the generated program does with a setting (":") that takes a tunable
// ('*') value (and with the few inputs whose value the coder reads): it reads the tunable's storage while it runs, or the coder
// needs the number when it writes the program (an array size, a row of a
// table, the layout of a message), where a tunable has only its storage
// name to give; there the tunable mark is refused, and so is a link into
// such an input, which would give it its source's storage name.
enum class tunable_setting { read_at_run_time, fixed_when_built };
// The side a setting of a block type takes; nothing when the table does not
// list it (such a setting is treated as fixed).
std::optional<tunable_setting> tunable_setting_of(std::string_view type, std::string_view field);

// What the code does with a field left empty (no link, no value, and no
// template default to fill it): the field is refused (by the value checks,
// or by its block's generator where only it knows whether the code reads
// the field), its generator reads the empty value as a default of its own,
// or its generator writes code that compiles without it.
enum class empty_value { refused, read_as_default, coped_with };
// The side of a field of a block type; nothing when no table lists it and
// the template does not require it.
std::optional<empty_value> empty_value_of(std::string_view type, const fld_template& t);

// An input without a link and without a value is refused.
void require_input(const ust_block* b, const ust_fld& f);
// A constant integer that sizes an array, a loop or a case label must lie in
// the template's range "(lo hi)"; linked and tunable values are not judged.
void require_in_range(const ust_block* b, const ust_fld& f);

// Whether other code reads a curve block's data tables: the HMI points on
// its HMI_VAL output, a J1939_CURV linked to it, the UDS description (which
// names any curve's tables). A curve switched off by a constant enable writes
// its tables only then.
bool curve_tables_read(ust_block* curve);

// After the inputs are linked: a list written with no entries must be one
// its block takes empty ("ERROR:  <block>.<list>: has no entries: the block
// needs at least <n>"); every input that reads a dotted reference
// must read an output, every constant (and a tunable's first value) must be
// of its field's kind, and an input the code reads as written must not be
// left empty unless its block is switched off (and its program does not read
// it all the same).
void check_field_values();
