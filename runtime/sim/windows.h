/* A small layer of the Windows interface that the simulation library uses,
   for building it on Linux (implemented in sim_shim.c). */
#ifndef SIM_WINDOWS_H
#define SIM_WINDOWS_H

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef __declspec
#define __declspec(x) __attribute__((visibility("default")))
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef unsigned char BYTE;
typedef BYTE* PBYTE;
typedef unsigned char BOOLEAN;
typedef unsigned int DWORD;
typedef void* HANDLE;
typedef void* HMODULE;
typedef struct hostent HOSTENT;
typedef struct {
  pthread_mutex_t mutex;
} CRITICAL_SECTION;

#define INVALID_HANDLE_VALUE ((HANDLE)(long)-1)
#define PAGE_READWRITE 0x04
#define FILE_MAP_WRITE 0x0002
#define INFINITE 0xFFFFFFFFu

#ifdef __cplusplus
extern "C" {
#endif
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
/* A page-file mapping is a block of zeroed memory. */
HANDLE CreateFileMapping(HANDLE file, void* attributes, DWORD protect, DWORD size_high, DWORD size_low,
                         const char* name);
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, size_t bytes);
int UnmapViewOfFile(const void* view);
int CloseHandle(HANDLE h);
/* The library this layer is linked into, whatever the name. */
HMODULE GetModuleHandle(const char* name);
/* Its file name with '\' separators. */
DWORD GetModuleFileName(HMODULE module, char* name, DWORD size);
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
int ReleaseSemaphore(HANDLE h, long count, long* previous);
#ifdef __cplusplus
}
#endif

#endif
