/* Shared opening of a stream (sim_shim.c). */
#ifndef SIM_SHARE_H
#define SIM_SHARE_H

#include <stdio.h>

#define _SH_DENYNO 0x40

#ifdef __cplusplus
extern "C" {
#endif
FILE* _fsopen(const char* name, const char* mode, int share);
#ifdef __cplusplus
}
#endif

#endif
