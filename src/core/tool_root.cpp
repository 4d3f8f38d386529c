/*
 * Gives the build-tool folders from CODER_TOOL_ROOT and CODER_SYSTEM_DIR; a variable that comes
 * back empty falls back to the build-time root or a folder under it.
 */
#include "core/tool_root.h"

#include "core/host.h"

#ifndef CODER_DEFAULT_TOOL_ROOT
#define CODER_DEFAULT_TOOL_ROOT "/opt/coder"
#endif

std::string coder_tool_root() {
  std::string root = host::get_env("CODER_TOOL_ROOT", CODER_DEFAULT_TOOL_ROOT);
  return root.empty() ? CODER_DEFAULT_TOOL_ROOT : root;
}

std::string coder_system_folder() {
  std::string sys = host::get_env("CODER_SYSTEM_DIR");
  return sys.empty() ? coder_tool_root() + "/System/101" : sys;
}

std::string simulation_system_folder() { return coder_tool_root() + "/Simulation/101"; }
