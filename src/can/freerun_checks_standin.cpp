/*
 * Empty bodies for the three network checks, so each call writes nothing.
 */
#include "can/freerun_checks_standin.h"

void gen_copen_ntw_check(const std::string&, ust_block*, void*) {}
void gen_j1939_ntw_check(const std::string&, ust_block*, void*) {}
void gen_custom_ntw_check(const std::string&, ust_block*, void*) {}
