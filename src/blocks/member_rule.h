// Blocks computed by a routine of the controller's runtime keep a parameter
// record named "<C name>_vars". An input member of that record is copied from
// a linked input every cycle in the task function, and set from a constant
// once, in start-up code.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/model.h"

// The file the assignment of a member from this input goes to: the task
// function for a linked input, the start-up file (tmp_rtx.c unless the block
// says otherwise) for a constant.
inline out_file& member_file(const ust_fld& in, out_file& once = f_rtx) { return in.src ? *f_code : once; }

// Writes the assignment of a member from an input: the per-cycle text into
// the task function when the input is linked, else the once text into the
// start-up file. Both texts take the same arguments.
[[gnu::format(printf, 3, 5), gnu::format(printf, 4, 5)]] inline void assign_member(const ust_fld& in, out_file& once,
                                                                                 const char* per_cycle,
                                                                                 const char* once_text, ...) {
  const char* fmt = in.src ? per_cycle : once_text;
  va_list ap;
  va_start(ap, once_text);
  va_list count_ap;
  va_copy(count_ap, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, count_ap);
  va_end(count_ap);
  std::vector<char> text(static_cast<size_t>(n > 0 ? n : 0) + 1);
  std::vsnprintf(text.data(), text.size(), fmt, ap);
  va_end(ap);
  member_file(in, once).put(std::string_view(text.data(), static_cast<size_t>(n > 0 ? n : 0)));
}
