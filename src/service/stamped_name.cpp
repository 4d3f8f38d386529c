#include "service/stamped_name.h"

#include "core/coder.h"

std::string app_stamped_name() { return app_basename + " " + run_timestamp; }
