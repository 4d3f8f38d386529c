// The build tools of the cross build: which installed program stands for
// each program of the build's command texts, and which compiler option
// stands for each option of the compiler prefix and the link line.
#pragma once
#include <string>
#include <vector>

enum class build_tool { compiler, objcopy, xslt, nant, converter, packager };

struct tool_program {
  build_tool tool;
  const char* written;    // the program as the command text names it
  const char* installed;  // the program run, or nullptr when a setting names it
  const char* setting;    // the setting that names the program, or nullptr
};
extern const std::vector<tool_program> tool_programs;

// An option of the command text and the option passed for it; passed is
// nullptr when the installed tools have no counterpart (left out).
struct tool_option {
  const char* written;
  const char* passed;
};
// The options of the compiler prefix after its two -I folders, in order.
extern const std::vector<tool_option> compile_options;
// The libraries at the end of the link line, in order.
extern const std::vector<tool_option> link_libraries;

const tool_program& tool_entry(build_tool t);
// The program to run: <root>/bin/<program> when it is there, else the program
// found on PATH, else the bare name (which then fails to start). A tool named
// by a setting gives "" while the setting is unset or empty.
std::string tool_path(build_tool t, const std::string& root);
