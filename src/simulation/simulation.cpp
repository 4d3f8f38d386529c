#include "simulation/simulation.h"

// The exported application name and configuration identity come with the
// simulated I/O mapping.
void gen_app_name_exports() {}
