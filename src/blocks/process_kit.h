// Small tests shared by the process-block generators.
#pragma once
#include "core/gen_kit.h"
#include "core/rc.h"

// An unlinked input whose text is TRUE, in any case.
inline bool const_true(const ust_fld& f) { return !f.src && is_true_text(f.value); }
// The real-constant name of a value (added to the application's constants).
inline const char* rcn(double v) { return rclookup(v).c_str(); }
// A real input that is linked, or a constant other than 0.
inline bool linked_or_nonzero(const ust_fld& f) { return f.src || rc_value(f.value) != 0.0; }
// The rate group's period as a multiple of the base tick.
inline int block_period(ust_block* b) { return rate_group_table[block_rg(b)].period; }
