// Small text routines, the password prompts and identifier tests.
#pragma once
#include <string>
#include <string_view>

std::string ltrim(std::string_view s);  // drops leading characters of code 1..32
std::string rtrim(std::string_view s);  // drops trailing characters of code 1..32
std::string strip_quotes(std::string_view s);  // every double quote removed
std::string unquote(std::string_view s);       // one leading and one trailing quote dropped
int literal_length(std::string_view literal);  // length of a quoted C literal in the program
std::string dots_to_underscores(std::string_view name);
std::string path_up(std::string_view path, int n);  // cuts n times at the last backslash
bool iequals(std::string_view a, std::string_view b);  // equal but for letter case
std::string lower_case(std::string_view s);
bool is_ident_char(int c);
bool is_ident_start(int c);
// "Mon dd, yyyy" and "hh:mm:ss" of the current local time.
void get_translation_time(std::string& date, std::string& time);
// Encloses text in double quotes as a C string literal, escaping ", ' and \.
std::string c_string_literal(std::string_view text);

// The password of an in-house block type: the environment variable
// CODER_PASSWORD_<TYPE> when set, else the type's built-in default.
std::string block_password(std::string_view type);
// Asks for a block type's password; a wrong one ends the run with 1057.
int ask_block_password(std::string_view type, std::string_view block_name, std::string_view password);
// Asks for a password after prompt; returns 1 on a match, 0 otherwise.
int ask_password(std::string_view prompt, std::string_view password);
