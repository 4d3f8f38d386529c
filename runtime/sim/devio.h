/* The device switch table. The C sources get the controller runtime; the
   library's C++ interface sees the entry as the runtime lays it out. */
#ifndef SIM_DEVIO_H
#define SIM_DEVIO_H
#ifndef __cplusplus
#include "coder_runtime.h"
#else
typedef int (*dev_routine)();
struct devsw {
  int dvnum;
  int dvtype;
  int dvcpu;
  dev_routine dvinit, dvopen, dvclose, dvread, dvwrite, dvgetc, dvputc, dvrecvfrom, dvsendto, dvcntl;
  char* dvaddress;
  char* dvram;
  int* dvstatus;
  unsigned int* dvfault;
  int dvboard;
  int dvchannel;
};
#endif
#endif
