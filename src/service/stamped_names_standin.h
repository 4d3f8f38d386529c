// Stand-in until the service files are built: the stamped identifier of a run.
#pragma once
#include <string>

// The stamped name with every point and blank turned into an underscore.
std::string app_stamped_ident();
