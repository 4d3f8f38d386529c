# Writes a C++ source that holds the project's runtime headers as texts
# (runtime/include as "include/...", runtime/sim as "sim/..."): the coder
# reads the names they declare when the build's system folder has none.
set(body "// Generated from runtime/include and runtime/sim; do not edit.\n#include <string_view>\n#include <vector>\n\nnamespace coder_runtime_headers {\nconst std::vector<std::pair<std::string_view, std::string_view>>& sources() {\n  static const std::vector<std::pair<std::string_view, std::string_view>> s = {\n")
foreach(part include sim)
  file(GLOB_RECURSE FILES RELATIVE ${DIR}/${part} ${DIR}/${part}/*.h ${DIR}/${part}/*.H)
  list(SORT FILES)
  foreach(rel IN LISTS FILES)
    file(READ ${DIR}/${part}/${rel} text)
    string(FIND "${text}" ")__hdr__\"" bad)
    if(NOT bad EQUAL -1)
      message(FATAL_ERROR "${rel} holds the raw-string terminator")
    endif()
    string(APPEND body "    {\"${part}/${rel}\", R\"__hdr__(${text})__hdr__\"},\n")
  endforeach()
endforeach()
string(APPEND body "  };\n  return s;\n}\n}  // namespace coder_runtime_headers\n")
file(WRITE ${OUT}.tmp "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
