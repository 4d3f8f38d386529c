// The application-file reader.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

extern int app_baseline;
extern int app_cur_revision;
extern int sid_namespace_mode;
extern std::vector<std::string> qel_file_names, qel_file_paths;
extern int num_qel_files;
extern std::vector<std::string> userblock_names, userblock_mappings;
extern int num_userblock_names, num_userblock_mappings;

// Reads the application file into the block tree. Sets error to 1 when a
// line names no block type (the caller ends the run); every other problem
// ends the run itself.
void readust(const std::string& path, ust_block** root, const blk_template* templates, int* error);
// Whether the application file opens for reading; when it does not, the
// run ends as readust ends it ("Error in READUST: Unable to open
// Application file <path>", exit code 2).
bool application_file_opens(const std::string& path);
[[noreturn]] void application_file_missing(const std::string& path);

// The steps of the reader, for the passes and tests that need them.
std::string convert_value_text(const std::string& line, const fld_template* tpl, bool* used_default = nullptr);
// Converts a time text in place into milliseconds ("%10ld"), or whole
// seconds in tunable form.
void convert_timer(std::string& text, bool tunable);
int rate_group_of_text(const std::string& text);
void reset_reader_state();
