// Stand-in until the service files are built: the stamped names of a run.
#pragma once
#include <string>

// The basename, a blank and the run timestamp.
std::string app_stamped_name();
// The stamped name with every point and blank turned into an underscore.
std::string app_stamped_ident();
