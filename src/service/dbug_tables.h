// The debug service tables: the variable table _dbug_var (continued in
// tmp_ser1.c when long), the header table _dbug_hdr, the quick service and
// quick configure header tables, the service size definitions and the
// "Debug Service Information" listing.
#pragma once
#include <string>

#include "core/outfile.h"
#include "service/service.h"

// The number of _dbug_var rows written so far.
int get_dbug_var_count();
// One ordinary _dbug_var row. An empty value writes a null address; class
// 'F' writes the value itself as the address, any other class its address.
void write_dbug_var_entry(char type, char cls, char flag, int level, const std::string& value,
                          const std::string& prompt, const char* separator, const std::string& group);
// One _dbug_hdr row covering the rows from first to the last one written
// (first 0: a dummy row); it goes to the header scratch file.
void write_dbug_hdr_entry(int first, const std::string& prompt, const char* separator);
// The prompt as the service tool takes it: a prompt longer than the limit
// plus 2 characters is reported and cut (a quoted one keeps its closing quote).
std::string cut_service_prompt(const std::string& prompt);
// The scratch file that collects the header tables until they are appended
// to tmp_serv.c; open_dbug_hdr_scratch creates it (false when it cannot).
bool open_dbug_hdr_scratch();
out_file& dbug_hdr_scratch();
// Forgets the tables' counters (a fresh run).
void reset_dbug_tables();
