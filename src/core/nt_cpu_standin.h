// The NT-CPU platform switch, until the platform selection sets it: 0 in
// every run (tests set it).
#pragma once

extern unsigned char pf_nt_cpu;
