/*
 * The POSIX side of the host layer: terminal input through termios and ANSI colour output, child
 * processes through posix_spawnp, file and folder helpers, environment access and madvise
 * large-page hints. The only state kept between calls is the heap mark in advise_heap_large_pages.
 */
#include "core/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

extern char** environ;

namespace host {

// std::cout is flushed first so a prompt shows before input is awaited. any records that a
// character arrived, so an empty line returns true, and a CR just before the LF is dropped.
bool read_line(std::string& line) {
  line.clear();
  std::cout.flush();
  int c;
  bool any = false;
  while ((c = std::getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// On a terminal, canonical mode and echo go off with VMIN 1, so getchar returns after a single
// byte, and then the old settings come back. When the settings cannot be read, a whole line is
// read instead.
void wait_key() {
  std::cout.flush();
  if (isatty(STDIN_FILENO)) {
    termios old{};
    if (tcgetattr(STDIN_FILENO, &old) == 0) {
      termios raw = old;
      raw.c_lflag &= ~(ICANON | ECHO);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      (void)std::getchar();
      tcsetattr(STDIN_FILENO, TCSANOW, &old);
      return;
    }
  }
  std::string ignored;
  read_line(ignored);
}

// Echo goes off only when the terminal settings could be read. They are restored afterwards, and a
// newline is printed because the user's Enter was not echoed.
bool read_password(std::string& line) {
  std::cout.flush();
  termios old{};
  bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= ~ECHO;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  bool ok = read_line(line);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cout << "\n";
  }
  return ok;
}

void out(const std::string& text) {
  std::cout << text;
  std::cout.flush();
}

void set_text_colour(int attribute) {
  if (!isatty(STDOUT_FILENO)) return;
  std::cout.flush();
  if (attribute == 15) {
    std::fputs("\033[0m", stdout);
  } else {
    // The console's colour bits are blue, green, red; ANSI counts red, green, blue.
    auto ansi = [](int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); };
    // E.g. attribute 0x1C: foreground 12 (bright red) gives 90 + 1 = 91 and background 1 (blue)
    // gives 40 + 4 = 44, so ESC[91;44m. A background of 0 writes no background code.
    int fg = attribute & 0xF, bg = (attribute >> 4) & 0xF;
    std::printf("\033[%d", (fg & 8 ? 90 : 30) + ansi(fg));
    if (bg != 0) std::printf(";%d", (bg & 8 ? 100 : 40) + ansi(bg));
    std::fputs("m", stdout);
  }
  std::fflush(stdout);
}

// The pointers in args come from argv's strings and end in the null that posix_spawnp needs. Both
// streams are flushed before the spawn, so earlier output appears before the child's.
int run_process(const std::vector<std::string>& argv, bool wait, bool hidden) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (hidden) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::cout.flush();
  std::fflush(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (!wait) return 0;
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other failure returns -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) {
    // The child could not run its program at all (exec failed after fork).
    return WEXITSTATUS(status);
  }
  // E.g. a child killed by signal 9 yields 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Matching names are collected and removed only after closedir, so the folder does not change
// while it is read. Remove failures are ignored.
void delete_files(const std::string& folder, const std::string& pattern) {
  std::string dir = folder.empty() ? "." : folder;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> hits;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (fnmatch(pattern.c_str(), n.c_str(), 0) == 0) hits.push_back(n);
  }
  closedir(d);
  for (const auto& n : hits) {
    // A '/' is added unless folder is empty or already ends in '/' or '\'; an empty folder leaves
    // the bare name, relative to the current folder.
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += n;
    ::remove(path.c_str());
  }
}

// mkstemp fills in the six X's in place and creates the file; its descriptor is closed at once,
// and callers reopen the file by its path.
std::string make_temp_file(const std::string& dir, const std::string& prefix) {
  std::string tmpl = dir;
  if (!tmpl.empty() && tmpl.back() != '/') tmpl += '/';
  tmpl += prefix + "XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return "";
  close(fd);
  return std::string(buf.data());
}

bool remove_file(const std::string& path) { return ::remove(path.c_str()) == 0; }

bool restrict_to_owner(const std::string& path) { return ::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0; }

bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directory(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && is_directory(path));
}

// The buffer doubles from 256 bytes while getcwd reports ERANGE.
std::string current_directory() {
  std::vector<char> buf(256);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

// An empty PATH entry, from a leading, trailing or doubled ':', stands for the current folder. The
// loop runs one step past the last ':' so that a trailing empty entry is tried too, and executable
// folders are skipped.
std::string search_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  std::string path = get_env("PATH", "/usr/bin:/bin");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string cand = end > start ? path.substr(start, end - start) : std::string(".");
    cand.append(1, '/').append(name);
    if (access(cand.c_str(), X_OK) == 0 && !is_directory(cand)) return cand;
    start = end + 1;
  }
  return "";
}

std::string temp_directory() {
  if (has_env("TMP")) return get_env("TMP");
  if (has_env("TMPDIR")) return get_env("TMPDIR");
  return "/tmp";
}

std::string get_env(const std::string& name, const std::string& def) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : def;
}

bool has_env(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

bool set_env(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

void unset_env(const std::string& name) { unsetenv(name.c_str()); }

long long now_seconds() { return static_cast<long long>(std::time(nullptr)); }

// Only whole 2 MB pages inside the block are advised, e.g. a block from 1 MB to 6 MB advises 2 MB
// to 6 MB; a block spanning no whole page advises nothing.
void advise_large_pages(void* start, std::size_t bytes) {
  constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + large - 1) & ~(large - 1);
  const std::uintptr_t last = (begin + bytes) & ~(large - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void advise_heap_large_pages() {
#if defined(__GLIBC__)
  constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
  static std::uintptr_t advised = 0;  // the heap below it has been advised (or was in use)
  const auto brk_now = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // The first call only sets a 64 MB top pad and records the break rounded up to 2 MB. Later calls
  // advise from that mark to the break rounded down and move the mark there, so each range is
  // advised once.
  if (advised == 0) {
    mallopt(M_TOP_PAD, 64 << 20);
    advised = (brk_now + large - 1) & ~(large - 1);
    return;
  }
  const std::uintptr_t end = brk_now & ~(large - 1);
  if (end > advised) {
    madvise(reinterpret_cast<void*>(advised), end - advised, MADV_HUGEPAGE);
    advised = end;
  }
#endif
}

}  // namespace host
