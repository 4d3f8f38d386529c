// Real constants: every real number of the generated code has a name.
#pragma once
#include <deque>
#include <string>
#include <string_view>

struct rc_node {
  double value;
  std::string name;
};

// The constants in order of creation; the first is 0.0, RC_0_0.
const std::deque<rc_node>& rc_table();
// The constant of that name, or none.
const rc_node* rc_find(std::string_view name);
// Interns a value; returns its name (valid for the whole run).
const std::string& rclookup(double v);
// The value of a constant name or of a number text ('#' prefix skipped).
double rc_value(std::string_view text);
// "RC(<rounded text>, 0x<Q16.16>)".
std::string rc_fixed_text(double x);
// The rounded text of a value: "%1.7f" without trailing zeros past the first decimal.
std::string rc_normal_text(double v);
// Writes every definition to tmp_hdr.h.
void dump_rc_defines();
// Forgets every constant but RC_0_0 (for tests).
void rc_reset();
