/* What the generated code of this family uses from the runtime. */
/* A real truncated toward zero to an integer. */
#ifndef REAL_TRUNC
#define REAL_TRUNC(r) ((INTEGER)(r))
#endif
