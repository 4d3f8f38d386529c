/* The low-level file functions of the simulation library (sim_shim.c); file
   names may use '\' separators. */
#ifndef SIM_IO_H
#define SIM_IO_H

#include <fcntl.h>

#define _O_RDONLY O_RDONLY
#define _O_WRONLY O_WRONLY
#define _O_CREAT O_CREAT
#define _O_TRUNC O_TRUNC
#define _O_BINARY 0
#define _O_SEQUENTIAL 0

#ifdef __cplusplus
extern "C" {
#endif
int _open(const char* name, int flags, ...);
int _read(int fh, void* buffer, unsigned int count);
int _write(int fh, const void* buffer, unsigned int count);
int _close(int fh);
#ifdef __cplusplus
}
#endif

#endif
