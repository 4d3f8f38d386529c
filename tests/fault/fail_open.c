/* Makes one file open of a program fail, as a process out of file handles
 * would see it. Built for the tests only and loaded into the coder with
 * LD_PRELOAD; the coder itself knows nothing of it.
 *
 * CODER_TEST_FAIL_OPEN=N: the Nth call that takes a file handle fails with
 * EMFILE (fopen, fopen64, freopen, freopen64, open, open64, openat, openat64,
 * creat, creat64 and the checked forms of open and openat; mkstemp,
 * mkstemp64, mkostemp and mkostemp64; opendir); every other call goes
 * through. Opens made before the library is set up (those of the libraries
 * loaded ahead of it) are not counted, so the count is the same from run to
 * run. The failure is reported on standard error as
 * "fail_open: open N (<path>) fails with EMFILE\n", so a test knows whether
 * its run got that far.
 *
 * CODER_TEST_OPEN_SITES=<file>: no open fails; each counted open appends
 * "N SITE PATH\n" to the file, where SITE names the call path that made it
 * (a hash of its return addresses, each taken relative to its module), so a
 * test can tell the opens of one loop from those of another path.
 *
 * The settings and LD_PRELOAD are taken out of the environment once read:
 * the programs the coder starts are left alone. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <stdint.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int armed = 0;
static long fail_at = 0;
static long opens = 0;
static int sites_fd = -1;
static int in_record = 0;

__attribute__((constructor)) static void set_up(void) {
  const char* n = getenv("CODER_TEST_FAIL_OPEN");
  if (n) fail_at = strtol(n, NULL, 10);
  const char* sites = getenv("CODER_TEST_OPEN_SITES");
  if (sites) {
    /* The unwinder's own library is loaded now, not inside a counted open. */
    void* frames[4];
    (void)backtrace(frames, 4);
    sites_fd = ((int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open"))(sites, O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  unsetenv("CODER_TEST_FAIL_OPEN");
  unsetenv("CODER_TEST_OPEN_SITES");
  unsetenv("LD_PRELOAD");
  armed = 1;
}

/* Writes the line of open number n: its call path and its file. */
static void record(long n, const char* path) {
  in_record = 1;
  void* frames[64];
  int depth = backtrace(frames, 64);
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int i = 0; i < depth; ++i) {
    Dl_info info;
    uintptr_t a = (uintptr_t)frames[i];
    if (dladdr(frames[i], &info) && info.dli_fbase) a -= (uintptr_t)info.dli_fbase;
    for (int k = 0; k < 8; ++k) h = (h ^ ((a >> (8 * k)) & 0xff)) * 0x100000001b3ULL;
  }
  char line[600];
  int len = snprintf(line, sizeof line, "%ld %016llx %s\n", n, (unsigned long long)h, path ? path : "?");
  if (len > 0) {
    if ((size_t)len >= sizeof line) len = sizeof line - 1;
    ssize_t written = write(sites_fd, line, (size_t)len);
    (void)written;
  }
  in_record = 0;
}

/* Counts one open; true when this one is to fail (errno is then set). */
static int fails(const char* path) {
  if (!armed || in_record) return 0;
  ++opens;
  if (sites_fd >= 0) {
    record(opens, path);
    return 0;
  }
  if (opens != fail_at) return 0;
  char line[512];
  int len = snprintf(line, sizeof line, "fail_open: open %ld (%s) fails with EMFILE\n", opens, path ? path : "?");
  if (len > 0) {
    if ((size_t)len >= sizeof line) len = sizeof line - 1;
    ssize_t written = write(2, line, (size_t)len);
    (void)written;
  }
  errno = EMFILE;
  return 1;
}

static void* next(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) {
    static const char msg[] = "fail_open: a function to pass on to is missing\n";
    ssize_t written = write(2, msg, sizeof msg - 1);
    (void)written;
    abort();
  }
  return f;
}

/* The mode argument is there only when the flags create a file. */
static mode_t mode_of(int flags, va_list ap) {
  if (flags & O_CREAT) return (mode_t)va_arg(ap, int);
#ifdef O_TMPFILE
  if ((flags & O_TMPFILE) == O_TMPFILE) return (mode_t)va_arg(ap, int);
#endif
  return 0;
}

#define PASS_ON(type, name, params) \
  static type(*real)params = NULL;  \
  if (!real) real = (type(*)params)next(name)

FILE* fopen(const char* path, const char* mode) {
  PASS_ON(FILE*, "fopen", (const char*, const char*));
  return fails(path) ? NULL : real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  PASS_ON(FILE*, "fopen64", (const char*, const char*));
  return fails(path) ? NULL : real(path, mode);
}

FILE* freopen(const char* path, const char* mode, FILE* stream) {
  PASS_ON(FILE*, "freopen", (const char*, const char*, FILE*));
  return fails(path) ? NULL : real(path, mode, stream);
}

FILE* freopen64(const char* path, const char* mode, FILE* stream) {
  PASS_ON(FILE*, "freopen64", (const char*, const char*, FILE*));
  return fails(path) ? NULL : real(path, mode, stream);
}

int open(const char* path, int flags, ...) {
  PASS_ON(int, "open", (const char*, int, ...));
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return fails(path) ? -1 : real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  PASS_ON(int, "open64", (const char*, int, ...));
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return fails(path) ? -1 : real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  PASS_ON(int, "openat", (int, const char*, int, ...));
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return fails(path) ? -1 : real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  PASS_ON(int, "openat64", (int, const char*, int, ...));
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_of(flags, ap);
  va_end(ap);
  return fails(path) ? -1 : real(dir, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  PASS_ON(int, "creat", (const char*, mode_t));
  return fails(path) ? -1 : real(path, mode);
}

int creat64(const char* path, mode_t mode) {
  PASS_ON(int, "creat64", (const char*, mode_t));
  return fails(path) ? -1 : real(path, mode);
}

/* The checked forms that _FORTIFY_SOURCE builds call. */
int __open_2(const char* path, int flags) {
  PASS_ON(int, "__open_2", (const char*, int));
  return fails(path) ? -1 : real(path, flags);
}

int __open64_2(const char* path, int flags) {
  PASS_ON(int, "__open64_2", (const char*, int));
  return fails(path) ? -1 : real(path, flags);
}

int __openat_2(int dir, const char* path, int flags) {
  PASS_ON(int, "__openat_2", (int, const char*, int));
  return fails(path) ? -1 : real(dir, path, flags);
}

int __openat64_2(int dir, const char* path, int flags) {
  PASS_ON(int, "__openat64_2", (int, const char*, int));
  return fails(path) ? -1 : real(dir, path, flags);
}

int mkstemp(char* templ) {
  PASS_ON(int, "mkstemp", (char*));
  return fails(templ) ? -1 : real(templ);
}

int mkstemp64(char* templ) {
  PASS_ON(int, "mkstemp64", (char*));
  return fails(templ) ? -1 : real(templ);
}

int mkostemp(char* templ, int flags) {
  PASS_ON(int, "mkostemp", (char*, int));
  return fails(templ) ? -1 : real(templ, flags);
}

int mkostemp64(char* templ, int flags) {
  PASS_ON(int, "mkostemp64", (char*, int));
  return fails(templ) ? -1 : real(templ, flags);
}

DIR* opendir(const char* path) {
  PASS_ON(DIR*, "opendir", (const char*));
  return fails(path) ? NULL : real(path);
}
