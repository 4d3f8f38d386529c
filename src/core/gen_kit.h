// What every block generator shares: field access by slot, the cycle time,
// the enable wrapper, the platform guard and time constants.
#pragma once
#include <string>
#include <string_view>

#include "core/model.h"
#include "core/rategroups.h"

// Extra four-byte words of task stack per rate-group index, for variables
// that generated code declares inside blocks.
extern int rg_stack_words[num_rate_groups];

// The record at a slot (template position counting fields with a direction
// and repeat groups, from 0) and its value text.
inline ust_fld& fld(ust_block* b, int slot) { return b->flds.at(static_cast<size_t>(slot)); }
inline const char* val(ust_block* b, int slot) { return fld(b, slot).value.c_str(); }
// Instance count of a repeat group of per_instance records each.
inline int instances(const ust_fld& group, int per_instance) { return group.nsub() / per_instance; }

// A constant text is tested for TRUE without regard to case.
bool is_true_text(std::string_view text);
// The rate-group index of a block, from its RATEGRP record (slot 0).
int block_rg(ust_block* b);
// The cycle time of the block's group in seconds: period x base tick x 0.001.
double block_dt(ust_block* b);

// The enable wrapper around a block's per-cycle code.
//   linked B_ENABLE: "if (%s == TRUE)  {" before, "}" after;
//   constant TRUE (any case): nothing;
//   any other constant: with dummy outputs the EQEL error (exit 2), else the
//   block is switched off and nothing at all may be written for it.
// enable_open returns false for a switched-off block.
bool enable_open(ust_block* b, const ust_fld& en);
void enable_close(const ust_fld& en);

// "\n\n\n\n", "Error:  <type> block -<name>- not supported in this platform.",
// "\n\n\n\n", exit 2.
[[noreturn]] void platform_refuse(std::string_view type, const ust_block* b);

// A constant time value (milliseconds) as whole seconds and microseconds.
void time_parts(const std::string& value, long& sec, long& usec);
