/* The Windows layer of the simulation library on Linux. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include "Dbghelp.h"
#include "io.h"
#include "share.h"
#include "windows.h"

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  /* A Windows critical section may be entered again by its owner. */
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  /* The attribute object is read only while the mutex is initialised, so destroying it straight
     away leaves the mutex recursive. */
  pthread_mutex_init(&cs->mutex, &a);
  pthread_mutexattr_destroy(&a);
}
void DeleteCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_destroy(&cs->mutex); }
void EnterCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_lock(&cs->mutex); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_unlock(&cs->mutex); }

HANDLE CreateFileMapping(HANDLE file, void* attributes, DWORD protect, DWORD size_high, DWORD size_low,
                         const char* name) {
  (void)file, (void)attributes, (void)protect, (void)size_high, (void)name;
  /* A mapping is a zeroed heap block sized by size_low alone; file, name and size_high are
     ignored, so two mappings with one name are two separate blocks. A size of 0 still asks calloc
     for one byte. */
  return calloc(1, size_low ? size_low : 1);
}
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, size_t bytes) {
  (void)access, (void)offset_high, (void)offset_low, (void)bytes;
  /* The view is the mapping block itself, so offsets are ignored. Unmapping does nothing; the
     memory is released only by CloseHandle on the mapping. */
  return mapping;
}
int UnmapViewOfFile(const void* view) {
  (void)view;
  return 1;
}
/* The only handles of this layer are the mappings. */
int CloseHandle(HANDLE h) {
  free(h);
  return 1;
}

static void this_module(Dl_info* info) {
  memset(info, 0, sizeof *info);
  /* dladdr on a function defined here finds the shared object holding this code, so the module
     handle and file name always describe this library, whatever name or module is passed. */
  dladdr((void*)&this_module, info);
}

HMODULE GetModuleHandle(const char* name) {
  Dl_info info;
  (void)name;
  this_module(&info);
  return info.dli_fbase;
}

DWORD GetModuleFileName(HMODULE module, char* name, DWORD size) {
  Dl_info info;
  DWORD i = 0;
  (void)module;
  this_module(&info);
  if (size == 0) return 0;
  /* At most size-1 characters are copied and the result is always terminated. For example, size 4
     and "/a/b" give "\a\" and a return of 3. A missing file name gives an empty string. */
  if (info.dli_fname)
    for (; info.dli_fname[i] && i + 1 < size; i++) name[i] = info.dli_fname[i] == '/' ? '\\' : info.dli_fname[i];
  name[i] = 0;
  return i;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
  (void)h, (void)milliseconds;
  /* Returns 0 at once without waiting; ReleaseSemaphore below likewise counts nothing. */
  return 0;
}
int ReleaseSemaphore(HANDLE h, long count, long* previous) {
  (void)h, (void)count;
  if (previous) *previous = 0;
  return 1;
}

PIMAGE_NT_HEADERS ImageNtHeader(void* base) {
  /* One static header, whatever base is given, lists a single ".StateD" section of size 0 at
     address 0. Its 8 copied bytes include the terminator. */
  static IMAGE_NT_HEADERS headers;
  (void)base;
  headers.FileHeader.NumberOfSections = 1;
  memcpy(headers.Sections[0].Name, ".StateD", 8);
  headers.Sections[0].Misc.VirtualSize = 0;
  headers.Sections[0].VirtualAddress = 0;
  return &headers;
}

/* A file name with '\' separators as a Linux path. */
static char* linux_path(const char* name) {
  char* p = strdup(name);
  char* c;
  if (!p) return NULL;
  for (c = p; *c; c++)
    if (*c == '\\') *c = '/';
  return p;
}

FILE* _fsopen(const char* name, const char* mode, int share) {
  char m[8];
  size_t n = 0;
  FILE* f;
  char* path = linux_path(name);
  (void)share;
  if (!path) return NULL;
  /* The text and binary letters mean nothing here. */
  for (; *mode && n + 1 < sizeof m; mode++)
    if (*mode != 't' && *mode != 'b') m[n++] = *mode;
  /* m keeps at most 7 letters plus the terminator, so "rb+" becomes "r+". */
  m[n] = 0;
  f = fopen(path, m);
  free(path);
  return f;
}

int _open(const char* name, int flags, ...) {
  int mode = 0, fh;
  char* path;
  /* The third argument is read only with O_CREAT, the only case where open uses it. */
  if (flags & O_CREAT) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, int);
    va_end(ap);
  }
  path = linux_path(name);
  if (!path) return -1;
  fh = open(path, flags, mode);
  free(path);
  return fh;
}
int _read(int fh, void* buffer, unsigned int count) { return (int)read(fh, buffer, count); }
int _write(int fh, const void* buffer, unsigned int count) { return (int)write(fh, buffer, count); }
int _close(int fh) { return close(fh); }
