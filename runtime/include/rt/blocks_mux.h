/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_MUX_H
#define RT_BLOCKS_MUX_H

#include <string.h>

#endif
