/* The ladder-logic interpreter's storage. The C sources get the controller
   runtime; the library's C++ interface sees the records it declares. */
#ifndef SIM_LLI_H
#define SIM_LLI_H
#ifndef __cplusplus
#include "coder_runtime.h"
#else
#include <windows.h>
struct time_event {
  long sec;
  long Usec;
};
struct timer_rec {
  struct time_event t;
};
struct counter_rec {
  int c;
};
typedef struct PgmInfo {
  int rungs;
  BOOLEAN* run_ptr;
} PgmInfo;
#endif
#endif
