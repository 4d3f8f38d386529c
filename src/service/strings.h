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
// The text as XML attribute or element text: '&', '<', '>', '"' and '\''
// written as entities.
std::string xml_escape(std::string_view text);
