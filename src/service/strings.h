// Text helpers shared by the generators.
#pragma once
#include <string>
#include <string_view>

// The text between a first and a last double quote, or the text unchanged.
std::string strip_enclosing_quotes(std::string_view text);
// The first decimal number inside a name (0 when there is none).
int extract_number(std::string_view name);
