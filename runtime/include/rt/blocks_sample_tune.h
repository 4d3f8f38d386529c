/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_SAMPLE_TUNE_H
#define RT_BLOCKS_SAMPLE_TUNE_H

#include <string.h> /* memcpy of the string sample-and-tune */

/* Set by the generated frame once the slowest rate group has run twice;
   until then the sample-and-tune blocks do not clamp their tunables. */
extern VLBOOLEAN AllRgExecutedwMMM;

#endif
