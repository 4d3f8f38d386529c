/* What the generated code of this family uses from the runtime. */
#ifndef RT_CONTROL_MATH_H
#define RT_CONTROL_MATH_H

#include <math.h>

/* Turns TRUE once the slowest rate group has run twice (defined by the
   generated frame); the running average keeps its window at the reset value
   until then. */
extern VLBOOLEAN AllRgExecutedwMMM;

#endif
