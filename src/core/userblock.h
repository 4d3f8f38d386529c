// User-block references and the debug-table access of the simulation build.
#pragma once
#include <string>
#include <string_view>

// The full name meant by a "_ub<k>" reference (through the application's
// user-block tables), or the reference itself. An invalid numbered reference
// ends the run with code 2.
std::string resolve_userblock_name(std::string_view reference);
// Writes parseCatBlkFld and get_dbug_address into tmp_blk.c, with the
// user-block tables they use; once per run.
void gen_debug_table_access();
// Allows gen_debug_table_access to write again (a fresh run).
void reset_debug_table_access();
