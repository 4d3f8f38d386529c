// The debug service rows, until the service tables write them: rows of
// _dbug_var[] and _dbug_hdr[] into tmp_serv.c, counted.
#pragma once
#include <string>

// The number of debug service rows written so far.
int get_dbug_var_count();
// One _dbug_var[] row.
void write_dbug_var_entry(char type, char cls, char access, int number, const std::string& address,
                          const std::string& prompt, const char* terminator, const std::string& second);
// One _dbug_hdr[] row covering the rows from first to the last one written.
void write_dbug_hdr_entry(int first, const std::string& name, const char* terminator);
// Forgets the counts (a fresh run).
void reset_dbug_rows();
