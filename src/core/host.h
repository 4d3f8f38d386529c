// The host layer: console, processes, files and environment.
// Nothing else in the coder includes platform headers.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace host {

// Console --------------------------------------------------------------
// Reads one line from standard input without its line end (LF or CRLF).
// Returns false at end of input with nothing read.
bool read_line(std::string& line);
// Waits for one key press (a whole line when the input is not a terminal).
void wait_key();
// Reads one line with the terminal's echo turned off (when it is a terminal).
bool read_password(std::string& line);
// Writes text to standard output and flushes it.
void out(const std::string& text);
// Sets the text colour of standard output from a console attribute (low
// nibble the foreground, high nibble the background; 1 blue, 2 green, 4 red,
// 8 bright). 15, bright white on black, is the console's normal colour.
// Written as an ANSI sequence only when standard output is a terminal.
void set_text_colour(int attribute);

// Processes ------------------------------------------------------------
// Starts argv[0] (searched on PATH) with the argument vector; no shell is
// involved. With wait, returns the program's exit code (128 + signal when it
// was killed); without, returns 0 at once. Returns -1 when it cannot start.
// hidden: the child gets no terminal input of its own (stdin from /dev/null).
int run_process(const std::vector<std::string>& argv, bool wait, bool hidden);

// Files ----------------------------------------------------------------
// Deletes every file of folder whose name matches the shell-style pattern.
// folder may be empty (the current folder) or end with a separator.
void delete_files(const std::string& folder, const std::string& pattern);
// Creates a new, empty file with a unique name in dir, exclusively; returns
// its path, or "" when none can be made.
std::string make_temp_file(const std::string& dir, const std::string& prefix);
bool remove_file(const std::string& path);
// Leaves the file readable and writable by its owner only.
bool restrict_to_owner(const std::string& path);
bool file_exists(const std::string& path);
bool is_directory(const std::string& path);
bool make_directory(const std::string& path);
// The current folder, whatever its length; "." when it cannot be read.
std::string current_directory();
// Searches the folders of PATH for an executable name; "" when none.
std::string search_path(const std::string& name);
// The folder temporary files go to: TMP when set, else the system's.
std::string temp_directory();

// Environment ----------------------------------------------------------
// The variable's value, or def when it is not set.
std::string get_env(const std::string& name, const std::string& def = "");
bool has_env(const std::string& name);
// False when the variable cannot be set.
bool set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

// Time -----------------------------------------------------------------
long long now_seconds();

// Memory ---------------------------------------------------------------
// Asks for large pages behind a large block not yet written, so that its
// first touch takes a few faults rather than one per small page; a hint
// only, nothing changes when the system declines.
void advise_large_pages(void* start, std::size_t bytes);
// The same hint for the heap grown since the last call. The first call makes
// the heap grow in steps of 64 MB, so that most of each step is advised before
// it is first written: a large application's many small records and strings
// then take a fault per 2 MB rather than per 4 KB. Cheap enough to call often
// (no system call unless the heap has grown).
void advise_heap_large_pages();

}  // namespace host
