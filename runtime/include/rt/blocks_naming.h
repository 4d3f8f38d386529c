/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_NAMING_H
#define RT_BLOCKS_NAMING_H

#include <string.h>

#ifndef REAL_TRUNC
#define REAL_TRUNC(r) ((INTEGER)(r))
#endif
#ifndef MAXINT
#define MAXINT 2147483647
#endif
#ifndef MININT
#define MININT (-2147483647 - 1)
#endif

/* Formatted print into a string. */
int VURE_sprintf(char* buf, const char* format, ...);

#endif
