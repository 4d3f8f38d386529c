/*
 * Joins app_basename and run_timestamp with one blank; app_stamped_ident then substitutes
 * characters in that text.
 */
#include "service/stamped_name.h"

#include "core/coder.h"

std::string app_stamped_name() { return app_basename + " " + run_timestamp; }

std::string app_stamped_ident() {
  std::string s = app_stamped_name();
  for (char& c : s)
    if (c == '.' || c == ' ') c = '_';
  return s;
}
