// Until the XCP and UDS generators are built: the declarations of their
// scan processes, written by the service end pass, are empty.
#pragma once

void gen_scan_xcp_decl();
void gen_scan_uds_decl();
