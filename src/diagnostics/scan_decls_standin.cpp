/*
 * Gives gen_scan_uds_decl an empty body, so calling it writes no declarations.
 */
#include "diagnostics/scan_decls_standin.h"

void gen_scan_uds_decl() {}
