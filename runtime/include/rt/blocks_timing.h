/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_TIMING_H
#define RT_BLOCKS_TIMING_H

/* A real truncated toward zero to an integer. */
#ifndef REAL_TRUNC
#define REAL_TRUNC(a) ((INTEGER)(a))
#endif

/* The scratch locals of the functions that a large LATCH1 block splits off
   (the same as a task function's). */
#ifndef RT_SCRATCH_TYPES
#define RT_SCRATCH_TYPES
typedef int PSW;
typedef unsigned char uint8;
typedef unsigned int uint32;
#endif

#endif
