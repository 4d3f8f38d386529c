// The stamped names of a run: the application's basename and the run
// timestamp, naming the run's service files.
#pragma once
#include <string>

// The basename, one blank and the run timestamp text.
std::string app_stamped_name();
// The stamped name with every point and blank turned into an underscore.
std::string app_stamped_ident();
