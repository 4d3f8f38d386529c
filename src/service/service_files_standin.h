// Until the service description files are built: their writers, called in
// this order at the end of the service tables, write nothing.
#pragma once

void write_uds_files();
void write_a2l_file();
void write_sid_file();
void embed_sid_zip();
