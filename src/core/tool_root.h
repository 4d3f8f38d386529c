// The folders of the build tools: the tool root (CODER_TOOL_ROOT, else the
// one the build fills) and the system folders under it.
#pragma once
#include <string>

std::string coder_tool_root();
// The system folder of the cross build: CODER_SYSTEM_DIR, else
// <tool root>/System/101.
std::string coder_system_folder();
// The system folder of a SIMULATE build: <tool root>/Simulation/101.
std::string simulation_system_folder();
