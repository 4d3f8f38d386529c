/*
 * Maps each build tool to the program that command texts name and to either an installed program
 * or the environment setting that names one. It also maps each compiler and link option to the
 * option actually passed, where nullptr drops it. tool_entry finds a tool's row, and tool_path
 * turns that row into a program to run.
 */
#include "platform/build_tools.h"

#include "core/host.h"

const std::vector<tool_program> tool_programs = {
    {build_tool::compiler, "powerpc-eabispe-gcc", "powerpc-linux-gnu-gcc", nullptr},
    {build_tool::objcopy, "powerpc-eabispe-objcopy", "powerpc-linux-gnu-objcopy", nullptr},
    {build_tool::xslt, "7c3d9e12-4ab8-4f06-9d51-b2e8c07f6a43.exe", "xsltproc", nullptr},
    {build_tool::nant, "nant", nullptr, "CODER_NANT"},
    {build_tool::converter, "BrelConvert.exe", nullptr, "CODER_CONVERTER"},
    {build_tool::packager, "KIRNBuilder.exe", nullptr, "CODER_PACKAGER"},
};

// The SPE options went with the SPE back end of GCC; the assembler still
// knows the e500 core.
const std::vector<tool_option> compile_options = {
    {"-Os", "-Os"},
    {"-fsingle-precision-constant", "-fsingle-precision-constant"},
    {"-fno-toplevel-reorder", "-fno-toplevel-reorder"},
    {"-Wall", "-Wall"},
    {"-Wno-unused", "-Wno-unused"},
    {"-Wno-comment", "-Wno-comment"},
    {"-c", "-c"},
    {"-fmessage-length=0", "-fmessage-length=0"},
    {"-misel=yes", "-misel"},
    {"-mspe=yes", nullptr},
    {"-mregnames", "-mregnames"},
    {"-gdwarf-2", "-gdwarf-2"},
    {"-Wa,-mregnames", "-Wa,-mregnames"},
    {"-Wa,-mbooke32", "-Wa,-mbooke32"},
    {"-Wa,-me500", "-Wa,-me500"},
    {"-Wa,--defsym,FLASH_RUN=1", "-Wa,--defsym,FLASH_RUN=1"},
    {"-mstrict-align", "-mstrict-align"},
    {"-mcpu=8540", nullptr},
    {"-mfloat-gprs=single", nullptr},
    {"-mhard-float", "-mhard-float"},
    {"-mno-string", "-mno-string"},
    {"-mabi=spe", nullptr},
    {"-meabi", "-meabi"},
};

const std::vector<tool_option> link_libraries = {
    {"-lc", "-lc"},
    {"-lm", "-lm"},
    {"-lnosys", nullptr},
};

const tool_program& tool_entry(build_tool t) {
  for (const auto& p : tool_programs)
    if (p.tool == t) return p;
  // A value with no row gets the first row, the compiler's.
  return tool_programs.front();
}

std::string tool_path(build_tool t, const std::string& root) {
  const tool_program& p = tool_entry(t);
  // A row without an installed program takes the setting's value, so an unset setting yields "".
  std::string name = p.installed ? p.installed : host::get_env(p.setting);
  if (name.empty()) return "";
  // Only a bare name is looked for in the root's bin folder; a name containing '/' goes straight
  // to the PATH search.
  if (name.find('/') == std::string::npos) {
    std::string own = root + "/bin/" + name;
    // A directory of that name under bin does not count.
    if (host::file_exists(own) && !host::is_directory(own)) return own;
  }
  std::string found = host::search_path(name);
  // For example, "nant" found neither under the root nor on PATH comes back as "nant".
  return found.empty() ? name : found;
}
