/*
 * Helpers that block generators share. They read a block's rate group and cycle time from its
 * slot-0 field, write the enable wrapper into the current code scratch f_code, refuse a block for
 * the platform with exit 2, and split a millisecond constant into seconds and microseconds.
 */
#include "core/gen_kit.h"

#include <cctype>

#include "core/coder.h"
#include "core/files.h"
#include "core/rc.h"
#include "core/sysinfo.h"

// Starts at zero for every rate group.
int rg_stack_words[num_rate_groups] = {};

bool is_true_text(std::string_view text) {
  static const char t[] = "TRUE";
  if (text.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != t[i]) return false;
  return true;
}

int block_rg(ust_block* b) { return rate_group_index(fld(b, 0).value); }

// E.g. a group period of 10 and a base_tick of 1 give 10 x 1 x 0.001 = 0.01 s.
double block_dt(ust_block* b) { return rate_group_table[block_rg(b)].period * base_tick * 0.001; }

bool enable_open(ust_block* b, const ust_fld& en) {
  if (en.src) {
    f_code->print("if (%s == TRUE)  {\n", en.value.c_str());
    return true;
  }
  if (is_true_text(en.value)) return true;
  if (ram_opt_dummies == 1) {
    con("Error on block: %s.  Do not use B_ENABLE constant FALSE with EQEL.\n", b->name.c_str());
    coder_exit(2);
  }
  return false;
}

void enable_close(const ust_fld& en) {
  if (en.src) f_code->print("}\n");
}

void platform_refuse(std::string_view type, const ust_block* b) {
  con("\n\n\n\n");
  con("Error:  %s block -%s- not supported in this platform.", std::string(type).c_str(), b->name.c_str());
  con("\n\n\n\n");
  coder_exit(2);
}

// E.g. 2500 ms gives sec 2 and usec 500000; the value is first cut to whole milliseconds by the
// conversion to long.
void time_parts(const std::string& value, long& sec, long& usec) {
  long m = static_cast<long>(rc_value(value));
  sec = m / 1000;
  usec = (m % 1000) * 1000;
}
