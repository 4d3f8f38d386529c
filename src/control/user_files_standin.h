// Stand-in until the user-code blocks are built: the list of the C_FUNCTION
// blocks' source and object files, one entry per block, as stored upper-cased.
#pragma once
#include <string>
#include <vector>

extern std::vector<std::string> user_c_files;
