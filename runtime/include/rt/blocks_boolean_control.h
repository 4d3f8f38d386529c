/* What the generated code of this family uses from the runtime. */
/* Nothing beyond the real arithmetic macros. */
