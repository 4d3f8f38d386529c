#include "diagnostics/diagnostics.h"

