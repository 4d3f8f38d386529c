// Text helpers shared by the generators.
#pragma once
#include <string>
#include <string_view>

// The text between a first and a last double quote, or the text unchanged.
std::string strip_enclosing_quotes(std::string_view text);
// The first decimal number inside a name (0 when there is none).
int extract_number(std::string_view name);
// An input counts as enabled when it is connected or its text is "TRUE" in any case.
struct ust_fld;
bool input_enabled(const ust_fld* f);
// A block named by a setting's text (enclosing quotes dropped), when it is of the type.
struct ust_block;
ust_block* named_block_of_type(const std::string& text, const char* type);
// How a constant text sits in a 32-bit word of a generated table:
//   fits: an integer (decimal or 0x hexadecimal) from -2147483648 to
//     4294967295 (the bits of a signed or of an unsigned word), or a decimal
//     real whose whole part lies in the signed range;
//   too_large: a number beyond that;
//   not_number: any other text.
enum class word_fit { fits, too_large, not_number };
word_fit number_in_word(std::string_view text);
// The text as XML attribute or element text: '&', '<', '>', '"' and '\''
// written as entities.
std::string xml_escape(std::string_view text);
