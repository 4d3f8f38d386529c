/*
 * Defines the NT-CPU platform switch, which starts at zero.
 */
#include "core/nt_cpu_standin.h"

unsigned char pf_nt_cpu = 0;
