// Run-wide state of one coder run and the run-control services.
#pragma once
#include <exception>
#include <string>
#include <vector>

// Thrown by coder_exit and carried to main, which ends the process with code.
struct coder_exit_exception : std::exception {
  int code;
  explicit coder_exit_exception(int c) : code(c) {}
  const char* what() const noexcept override { return "coder exit"; }
};

extern std::string app_basename;      // the application's basename (libc owns the name "basename")
// The longest basename the driver takes.
constexpr size_t max_basename = 259;
extern std::string application_path;  // app_basename + ".CDR"
extern std::string program_path;      // the coder's own path
extern std::string version_text;      // "1.01-0"
extern bool autorun_mode;
extern bool simulate_mode;
extern bool has_rms_date;
extern std::string rms_date_text;
extern std::string control_name;
extern double base_tick;
extern int ft_mode;
extern std::string translation_date, translation_time;
extern std::string run_timestamp;
extern bool spl_compiled;

// Console output (standard output), printf-style.
[[gnu::format(printf, 1, 2)]] void con(const char* fmt, ...);

[[noreturn]] void coder_exit(int code);
void ask_continue();
void initialize();
void make_timestamp(long long t);
int run_process(const std::vector<std::string>& argv, bool wait);
int run_process_hidden(const std::vector<std::string>& argv, bool wait);
void delete_files(const std::string& folder, const std::string& pattern);

// Empty hooks that keep the call points of platform work this coder does not do.
void noop_hook_codegen_b();
bool noop_hook_false();
bool noop_hook_block_supported();
bool noop_hook_block_check();
void real_time_network();
void noop_hook_initialize();
