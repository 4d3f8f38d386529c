/*
 * Resolves "_ub" references to the user-block names they stand for, and writes the generated C
 * functions parseCatBlkFld and get_dbug_address, which find a debug variable's address from its
 * full "category.field" name. resolve_userblock_name reads userblock_mappings and userblock_names.
 * When sid_namespace_mode is 2 and names exist, gen_debug_table_access also emits those lists as C
 * tables plus lookup code that turns a name back into its "_ub<k>" form. The written flag lets
 * generation run once until reset_debug_table_access clears it.
 */
#include "core/userblock.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/coder.h"
#include "core/files.h"
#include "core/reader.h"
#include "core/util.h"

namespace {

bool written = false;

// substr clamps at the end, so a text shorter than the prefix compares unequal.
bool begins_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The first blank-delimited word of a text, leading blanks skipped.
std::string first_word(std::string_view s) {
  // Example: "  PUMP .X" gives "PUMP"; an all-blank text gives an empty string.
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  size_t e = b;
  while (e < s.size() && !std::isspace(static_cast<unsigned char>(s[e]))) ++e;
  return std::string(s.substr(b, e - b));
}

[[noreturn]] void invalid_reference(std::string_view reference) {
  // Reports the reference on the console and ends the run through coder_exit(2).
  std::string r(reference);
  con("\n\n\nERROR:  Invalid Userblock name reference:  \"%s\"\n", r.c_str());
  coder_exit(2);
}

// Writes the entries of one table as C string literals, one per line.
void write_table(const std::vector<std::string>& entries) {
  // Every entry but the last gets a trailing comma, so the lines form one initializer list.
  for (size_t i = 0; i < entries.size(); ++i)
    f_init.print("   %s%s\n", c_string_literal(entries[i]).c_str(), i + 1 < entries.size() ? "," : "");
}

}  // namespace

std::string resolve_userblock_name(std::string_view reference) {
  // Only references starting with "_ub" are rewritten; any other text comes back as given.
  if (!begins_with(reference, "_ub")) return std::string(reference);
  if (!userblock_mappings.empty()) {
    // A mapping line matches when its text from its first "_ub" to the end equals the reference,
    // and the line's first word is the answer: "TANK.LEVEL _ub1.OUT" maps "_ub1.OUT" to
    // "TANK.LEVEL".
    for (const std::string& line : userblock_mappings) {
      size_t at = line.find("_ub");
      if (at != std::string::npos && std::string_view(line).substr(at) == reference) return first_word(line);
    }
  }
  // With no mapping match and no names, the reference comes back unchanged.
  if (userblock_names.empty()) return std::string(reference);

  // "_ub<k><rest>": k counts the user-block names from 1; the rest is one word.
  std::string text(reference.substr(3));
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  // strtol gives the 1-based name number, and no digits or an overflowing number is refused. With
  // names TANK and PUMP, "_ub2.SPEED" gives k = 2 and rest ".SPEED", so "PUMP.SPEED".
  long k = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE) invalid_reference(reference);
  std::string rest = first_word(end);
  // A missing rest ("_ub2" alone), or k below 1 or above the name count, is refused.
  if (rest.empty() || k < 1 || k > static_cast<long>(userblock_names.size())) invalid_reference(reference);
  return userblock_names[static_cast<size_t>(k - 1)] + rest;
}

void reset_debug_table_access() { written = false; }

void gen_debug_table_access() {
  if (written) return;
  // Set before anything is printed, so a second call in the same run writes nothing.
  written = true;

  f_blk.print("int parseCatBlkFld(char* szFullName, char* szCat, char* szBlkFld)\n");
  f_blk.print("{\n");
  f_blk.print("   int i,j;\n");
  f_blk.print("   int nameLength;\n\n");

  // The callers' buffers hold 64 and 128 characters: every copy below stops
  // one short of that and a name that does not fit is not found.
  if (sid_namespace_mode == 2 && !userblock_names.empty()) {
    // The header declares the tables with their entry counts; the init file defines them with
    // those counts and their string entries.
    f_hdr.print("extern int numUserBlockNames;\n");
    f_hdr.print("extern char* UserBlockNames[%d];\n\n", static_cast<int>(userblock_names.size()));
    f_hdr.print("extern int numUserBlockOutputMappings;\n");
    f_hdr.print("extern char* UserBlockOutputMappings[%d];\n\n", static_cast<int>(userblock_mappings.size()));

    f_init.print("int numUserBlockNames = %d;\n", static_cast<int>(userblock_names.size()));
    f_init.print("char* UserBlockNames[] =\n");
    f_init.print("{\n");
    write_table(userblock_names);
    f_init.print("};\n\n");
    f_init.print("int numUserBlockOutputMappings = %d;\n", static_cast<int>(userblock_mappings.size()));
    f_init.print("char* UserBlockOutputMappings[] =\n");
    f_init.print("{\n");
    write_table(userblock_mappings);
    f_init.print("};\n\n");

    // The generated code first looks for a mapping entry made of the full name and one blank,
    // followed by the category and field split at the first point.
    f_blk.print("   //first check if a Userblock output field name mapping is required...\n");
    f_blk.print("   nameLength = strlen(szFullName);\n");
    f_blk.print("   for (i = 0; i < numUserBlockOutputMappings; i++)\n");
    f_blk.print("      {\n");
    f_blk.print("      char* pMap = UserBlockOutputMappings[i];\n");
    f_blk.print("      if ((strncmp(pMap, szFullName, nameLength) == 0) && (pMap[nameLength] == ' '))\n");
    f_blk.print("         {\n");
    f_blk.print("         pMap += nameLength + 1;\n");
    f_blk.print("         szBlkFld[0] = 0;\n");
    f_blk.print("         for (j = 0; (pMap[j] != 0) && (pMap[j] != '.'); j++)\n");
    f_blk.print("            {\n");
    // Stopping at 63 leaves room for the terminator in the 64-character category buffer.
    f_blk.print("            if (j >= 63)\n");
    f_blk.print("               {\n");
    f_blk.print("               szCat[0] = 0;\n");
    f_blk.print("               return FALSE;\n");
    f_blk.print("               }\n");
    f_blk.print("            szCat[j] = pMap[j];\n");
    f_blk.print("            }\n");
    f_blk.print("         szCat[j] = 0;\n");
    f_blk.print("         if (pMap[j] == '.')\n");
    f_blk.print("            {\n");
    f_blk.print("            pMap += j + 1;\n");
    f_blk.print("            for (j = 0; pMap[j] != 0; j++)\n");
    f_blk.print("               {\n");
    f_blk.print("               if (j >= 127)\n");
    f_blk.print("                  {\n");
    f_blk.print("                  szBlkFld[0] = 0;\n");
    f_blk.print("                  return FALSE;\n");
    f_blk.print("                  }\n");
    f_blk.print("               szBlkFld[j] = pMap[j];\n");
    f_blk.print("               }\n");
    f_blk.print("            szBlkFld[j] = 0;\n");
    f_blk.print("            }\n");
    f_blk.print("         return TRUE;\n");
    f_blk.print("         }\n");
    f_blk.print("      }\n\n");

    // A full name that starts with a user-block name and a point gets category "_ub<i+1>", the
    // same 1-based numbering that resolve_userblock_name reads, and the rest as its field.
    f_blk.print("   //now check if a Userblock member block name mapping is required...\n");
    f_blk.print("   for (i = 0; i < numUserBlockNames; i++)\n");
    f_blk.print("      {\n");
    f_blk.print("      nameLength = strlen(UserBlockNames[i]);\n");
    f_blk.print("      if ((strncmp(szFullName, UserBlockNames[i], nameLength) == 0) && (szFullName[nameLength] == '.'))\n");
    f_blk.print("         {\n");
    // A rest of 128 or more characters would not fit the 128-byte field buffer with its
    // terminator.
    f_blk.print("         if (strlen(&szFullName[nameLength + 1]) >= 128)\n");
    f_blk.print("            return FALSE;\n");
    // The doubled percent sign survives printing as %d, so the generated call formats "_ub"
    // followed by the index.
    f_blk.print("         VURE_sprintf(szCat, \"%s%%d\", i+1);\n", "_ub");
    f_blk.print("         for (j = 0; szFullName[nameLength + 1 + j] != 0; j++)\n");
    f_blk.print("            szBlkFld[j] = szFullName[nameLength + 1 + j];\n");
    f_blk.print("         szBlkFld[j] = 0;\n");
    f_blk.print("         return TRUE;\n");
    f_blk.print("         }\n");
    f_blk.print("      }\n\n");
  }

  // The general split at the first point.
  f_blk.print("   szCat[0] = 0;\n");
  f_blk.print("   szBlkFld[0] = 0;\n");
  f_blk.print("   for (i = 0; (szFullName[i] != 0) && (szFullName[i] != '.'); i++)\n");
  f_blk.print("      {\n");
  f_blk.print("      if (i >= 63)\n");
  f_blk.print("         {\n");
  f_blk.print("         szCat[0] = 0;\n");
  f_blk.print("         return FALSE;\n");
  f_blk.print("         }\n");
  f_blk.print("      szCat[i] = szFullName[i];\n");
  f_blk.print("      }\n");
  f_blk.print("   szCat[i] = 0;\n");
  f_blk.print("   if (szFullName[i] == '.')\n");
  f_blk.print("      {\n");
  f_blk.print("      i++;\n");
  f_blk.print("      for (j = 0; szFullName[i + j] != 0; j++)\n");
  f_blk.print("         {\n");
  f_blk.print("         if (j >= 127)\n");
  f_blk.print("            {\n");
  f_blk.print("            szBlkFld[0] = 0;\n");
  f_blk.print("            return FALSE;\n");
  f_blk.print("            }\n");
  f_blk.print("         szBlkFld[j] = szFullName[i + j];\n");
  f_blk.print("         }\n");
  f_blk.print("      szBlkFld[j] = 0;\n");
  f_blk.print("      }\n");
  f_blk.print("   if ((szCat[0] == 0) || (szBlkFld[0] == 0))\n");
  f_blk.print("      return FALSE;\n");
  f_blk.print("   return TRUE;\n");
  f_blk.print("}\n\n");

  // The generated lookup finds the header whose prompt equals the category, skipping entry 0, then
  // searches only that header's variable range; with no header match iLastVar stays -1 and nothing
  // is found.
  f_blk.print("int get_dbug_address(char* szFullName, char* pvar_type, BOOL write, INTEGER** paddress, char** prg_name)\n");
  f_blk.print("{\n");
  f_blk.print("   int iIndex;\n");
  f_blk.print("   int iFirstVar;\n");
  f_blk.print("   int iLastVar;\n");
  f_blk.print("   char szCat[64];\n");
  f_blk.print("   char szBlkFld[128];\n");
  f_blk.print("   int i;\n\n");
  f_blk.print("   if (parseCatBlkFld(szFullName, szCat, szBlkFld) != TRUE)\n");
  f_blk.print("      return NOT_FOUND;\n\n");
  f_blk.print("   iFirstVar = 0;\n");
  f_blk.print("   iLastVar = -1;\n");
  f_blk.print("   for (iIndex = 1; iIndex < _SIZE_DBUG_HDRS; iIndex++)\n");
  f_blk.print("      {\n");
  f_blk.print("      if (strcmp(_dbug_hdr[iIndex].prompt_str, szCat) == 0)\n");
  f_blk.print("         {\n");
  f_blk.print("         iFirstVar = _dbug_hdr[iIndex].first_var_index;\n");
  f_blk.print("         iLastVar = _dbug_hdr[iIndex].last_var_index;\n");
  f_blk.print("         break;\n");
  f_blk.print("         }\n");
  f_blk.print("      }\n\n");
  // Each variable in range whose prompt equals the field part is checked in turn; one that is
  // neither monitored nor tuned is passed over.
  f_blk.print("   for (i = iFirstVar; i <= iLastVar; i++)\n");
  f_blk.print("      {\n");
  f_blk.print("      if (strcmp(_dbug_var[i].prompt_str, szBlkFld) != 0)\n");
  f_blk.print("         continue;\n");
  // A zero type from the caller accepts the variable's type and reports it back; any other type
  // must match exactly.
  f_blk.print("      if (*pvar_type == 0)\n");
  f_blk.print("         *pvar_type = _dbug_var[i].var_type;\n");
  f_blk.print("      if (_dbug_var[i].var_type != *pvar_type)\n");
  f_blk.print("         return WRONG_TYPE;\n");
  // A write needs MP_ALLOWED_BIT in the variable's access code.
  f_blk.print("      if (write && ((_dbug_var[i].mpAccessCode & MP_ALLOWED_BIT) == 0))\n");
  f_blk.print("         return NOT_WRITABLE;\n");
  f_blk.print("      if (_dbug_var[i].serv_code == mon_serv)\n");
  f_blk.print("         {\n");
  f_blk.print("         *paddress = (INTEGER*)_dbug_var[i].value_ptr;\n");
  f_blk.print("         *prg_name = _dbug_var[i].rg_name;\n");
  f_blk.print("         return FOUND;\n");
  f_blk.print("         }\n");
  // For tunables, bool and char point straight at the value, while int, real and timer take the
  // RamOffset of their tune block struct; any other type gives WRONG_TYPE.
  f_blk.print("      if (_dbug_var[i].serv_code == tune_serv)\n");
  f_blk.print("         {\n");
  f_blk.print("         switch (_dbug_var[i].var_type)\n");
  f_blk.print("            {\n");
  f_blk.print("            case b_bool:\n");
  f_blk.print("            case b_char:\n");
  f_blk.print("               *paddress = (INTEGER*)_dbug_var[i].value_ptr;\n");
  f_blk.print("               break;\n");
  f_blk.print("            case b_int:\n");
  f_blk.print("               *paddress = (INTEGER*)((struct s_tune_i_blk*)_dbug_var[i].value_ptr)->RamOffset;\n");
  f_blk.print("               break;\n");
  f_blk.print("            case b_real:\n");
  f_blk.print("               *paddress = (INTEGER*)((struct s_tune_r_blk*)_dbug_var[i].value_ptr)->RamOffset;\n");
  f_blk.print("               break;\n");
  f_blk.print("            case b_tmr:\n");
  f_blk.print("               *paddress = (INTEGER*)((struct s_tune_t_blk*)_dbug_var[i].value_ptr)->RamOffset;\n");
  f_blk.print("               break;\n");
  f_blk.print("            default:\n");
  f_blk.print("               return WRONG_TYPE;\n");
  f_blk.print("            }\n");
  f_blk.print("         *prg_name = _dbug_var[i].rg_name;\n");
  f_blk.print("         return FOUND;\n");
  f_blk.print("         }\n");
  f_blk.print("      }\n");
  f_blk.print("   return NOT_FOUND;\n");
  f_blk.print("}\n");
  f_blk.print("/****************************************************/\n");
}
