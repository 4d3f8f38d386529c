#include "control/user_files_standin.h"

// Nothing fills it yet: no C_FUNCTION block records its file.
std::vector<std::string> user_c_files;
