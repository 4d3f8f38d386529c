/*
 * Empty bodies for the four service-file writers, so each call writes nothing.
 */
#include "service/service_files_standin.h"

void write_uds_files() {}
void write_a2l_file() {}
void write_sid_file() {}
void embed_sid_zip() {}
