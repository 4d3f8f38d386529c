#include "core/passes.h"

// Stand-ins until the driver's glue pieces are built.
bool open_glue_group1() { return true; }
bool open_glue_group2() { return true; }
void write_direct_declarations() {}
void glue_after_ioaddressing() {}
void glue_before_codegen() {}
void glue_after_codegen() {}
void glue_after_application_system() {}
void remove_glue_pieces() {}
