// Until the UDS generator is built: the declaration of its scan process,
// written by the service end pass, is empty.
#pragma once

void gen_scan_uds_decl();
