/*
 * Writes no link initialisation and reports false, so callers treat the link as absent.
 */
#include "service/service_link_standin.h"

bool gen_service_link_init() { return false; }
