/*
 * Keeps the run-wide settings of one coder run and the services around them: console output, the
 * ways a run ends, the continue prompt, and thin wrappers that hand process launching and file
 * deletion to host. Both ways out, coder_exit and a refused ask_continue, throw
 * coder_exit_exception carrying the exit code, so no caller resumes after either one.
 */
#include "core/coder.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "core/host.h"
#include "core/outfile.h"
#include "core/util.h"

std::string app_basename;
std::string application_path;
std::string program_path;
std::string version_text;
bool autorun_mode = false;
bool simulate_mode = false;
bool has_rms_date = false;
std::string rms_date_text;
std::string control_name;
double base_tick = 5.0;
int ft_mode = 0;
std::string translation_date, translation_time;
std::string run_timestamp;
bool spl_compiled = false;

void con(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  // Flushed at once so the text shows before a wait for input or a thrown exit.
  std::fflush(stdout);
}

void coder_exit(int code) {
  // Only a nonzero code prints the error banner; zero goes straight on to the completion text.
  if (code != 0) con("\n\n\nERROR:  Coder Error Exit Number = %d\n\n", code);
  // Output that could not be written is never reported as a completed run.
  if (write_failure_reported()) throw coder_exit_exception(code);
  // Interactive runs wait for one input line before leaving; autorun runs, with nobody to answer,
  // only print the completion text.
  if (!autorun_mode) {
    con("\n\nCoder Completed, Push \"ENTER\" to continue...");
    std::string ignored;
    host::read_line(ignored);
  } else {
    con("\n\nCoder Completed.\n\n");
  }
  throw coder_exit_exception(code);
}

void ask_continue() {
  con("\nType Y to continue coding application program,\n");
  con("       press any other key to terminate Coder.\n\n");
  // In autorun mode nobody can answer, so the run ends through coder_exit with code 4 before any
  // input is read.
  if (autorun_mode) coder_exit(4);
  std::string answer;
  host::read_line(answer);
  // Only a reply starting with Y or y goes on; an empty line ends the run like any other reply.
  if (!answer.empty() && (answer[0] == 'Y' || answer[0] == 'y')) {
    con("Coder Continuing .........\n");
    return;
  }
  // A refusal ends the run at once, without the completion text.
  throw coder_exit_exception(3);
}

void initialize() {
  get_translation_time(translation_date, translation_time);
  con("\n");
  con("QEL Programmer Version %s Translation: %s   %s\n", version_text.c_str(), translation_date.c_str(),
      translation_time.c_str());
  con("\n");
  spl_compiled = false;
  noop_hook_initialize();
}

void make_timestamp(long long t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[64];
  // Local time, written with dots rather than colons between hour, minute and second.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H.%M.%S", &tm);
  run_timestamp = buf;
}

int run_process(const std::vector<std::string>& argv, bool wait) { return host::run_process(argv, wait, false); }

int run_process_hidden(const std::vector<std::string>& argv, bool wait) { return host::run_process(argv, wait, true); }

void delete_files(const std::string& folder, const std::string& pattern) { host::delete_files(folder, pattern); }

void noop_hook_codegen_b() {}
bool noop_hook_false() { return false; }
bool noop_hook_block_supported() { return false; }
bool noop_hook_block_check() { return false; }
void real_time_network() {}
void noop_hook_initialize() {}
