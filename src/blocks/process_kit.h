// Small tests shared by the process-block generators.
#pragma once
#include <string>

#include "core/coder.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/rc.h"

// An unlinked input whose text is TRUE, in any case.
inline bool const_true(const ust_fld& f) { return !f.src && is_true_text(f.value); }
// The real-constant name of a value (added to the application's constants).
inline const char* rcn(double v) { return rclookup(v).c_str(); }
// A real input that is linked, or a constant other than 0.
inline bool linked_or_nonzero(const ust_fld& f) { return f.src || rc_value(f.value) != 0.0; }
// The rate group's period as a multiple of the base tick.
inline int block_period(ust_block* b) { return rate_group_table[block_rg(b)].period; }

// The texts of the LO_LIM and HI_LIM settings of the tune block of a
// tunable field. A field that is not a '*' tunable has no tune block: the
// run ends.
inline void tune_limit_texts(ust_block* b, ust_fld& tune, std::string& lo, std::string& hi) {
  ust_block* tb = tune.has_refname() ? find_block(block_tree, tune.refname()) : nullptr;
  ust_fld* lo_f = tb ? find_field(tb->flds, "LO_LIM") : nullptr;
  ust_fld* hi_f = tb ? find_field(tb->flds, "HI_LIM") : nullptr;
  if (!lo_f || !hi_f) {
    con("Error on block: %s.  Its TUNE field must be a '*' tunable with low and high limits.\n", b->name.c_str());
    coder_exit(2);
  }
  lo = lo_f->value;
  hi = hi_f->value;
}
