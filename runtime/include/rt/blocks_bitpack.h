/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_BITPACK_H
#define RT_BLOCKS_BITPACK_H

#include <string.h>

#ifndef REAL_TRUNC
#define REAL_TRUNC(r) ((INTEGER)(r))
#endif

#endif
