/* What the generated code of this family uses from the runtime. */
#ifndef RT_CONTROL_MATH_H
#define RT_CONTROL_MATH_H

#include <math.h>

/* TRUE once every rate group has run: the running average fills its window
   with the reset value until then. */
extern VLBOOLEAN AllRgExecutedwMMM;

#endif
