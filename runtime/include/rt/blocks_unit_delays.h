/* What the generated code of this family uses from the runtime. */
/* The unit delays save into _zblock, _zblockb and _zblocki, which the
   generated program declares itself; the real restore tests _finite. */
