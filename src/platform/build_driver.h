// The cross build of the generated application (BuildApp_ZEPH, declared in
// platform.h) and what its tests reach.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/tool_root.h"

// Sets an environment variable for the build's child processes; false when it
// cannot. Tests replace it to make the CFLAGS step fail.
extern bool (*build_set_env)(const std::string& name, const std::string& value);

// Rows of the double-precision table: the maths functions the link-map scan
// warns about, in row order (copysign stands twice).
extern const std::vector<std::string_view> double_math_functions;
