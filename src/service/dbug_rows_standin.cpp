/*
 * Writes _dbug_var[] and _dbug_hdr[] rows straight into the service file and counts the variable
 * rows; a header row spans from its first row to the last variable row written.
 */
#include "service/dbug_rows_standin.h"

#include "core/coder.h"
#include "core/files.h"
#include "core/nt_cpu_standin.h"

namespace {

int var_count = 0;
int hdr_count = 0;

// A prompt cut to the service tool's length, with a warning.
std::string cut_prompt(const std::string& prompt) {
  // Prompts are cut to 38 characters on the NT CPU or in simulation, else to 27; the warning shows
  // the cut text.
  const size_t limit = (pf_nt_cpu || simulate_mode) ? 38 : 27;
  if (prompt.size() <= limit) return prompt;
  std::string cut = prompt.substr(0, limit);
  con("WARNING! Service prompt string too long.\n");
  con("%s\n", cut.c_str());
  return cut;
}

}  // namespace

int get_dbug_var_count() { return var_count; }

void write_dbug_var_entry(char type, char cls, char access, int number, const std::string& address,
                          const std::string& prompt, const char* terminator, const std::string& second) {
  const std::string p = cut_prompt(prompt);
  f_serv.print(" {");
  f_serv.print("'%c',", type);
  // The NT CPU layout adds the class column and drops the number and second text.
  if (pf_nt_cpu) f_serv.print("'%c',", cls);
  f_serv.print("'%c',", access);
  if (pf_nt_cpu) {
    f_serv.print("(int )&%s,", address.c_str());
    f_serv.print(" \"%s\"}%s\n", p.c_str(), terminator);
  } else {
    f_serv.print("%d,", number);
    f_serv.print("(ADDRESS)&%s,", address.c_str());
    f_serv.print(" \"%s\", \"%s\"}%s\n", p.c_str(), second.c_str(), terminator);
  }
  ++var_count;
}

void write_dbug_hdr_entry(int first, const std::string& name, const char* terminator) {
  const std::string n = cut_prompt(name);
  // A header starting at 0 ends at _LAST_DBUG_HDR_INDEX instead of a row index.
  if (first == 0)
    f_serv.print(" {%d, _LAST_DBUG_HDR_INDEX, \"%s\"}%s\n", first, n.c_str(), terminator);
  else
    f_serv.print(" {%d,%d, \"%s\"}%s\n", first, var_count - 1, n.c_str(), terminator);
  ++hdr_count;
}

void reset_dbug_rows() { var_count = hdr_count = 0; }
