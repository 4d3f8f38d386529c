/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_TIMING_H
#define RT_BLOCKS_TIMING_H

/* A real truncated toward zero to an integer. */
#ifndef REAL_TRUNC
#define REAL_TRUNC(a) ((INTEGER)(a))
#endif

/* The functions a large LATCH1 block splits off declare the scratch locals
   of a task function, with the frame's types (PSW, uint8, uint32). */

#endif
