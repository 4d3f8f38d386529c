/*
 * Derives the run identifier by rewriting the app_stamped_name text one character at a time.
 */
#include "service/stamped_names_standin.h"

#include "service/stamped_name.h"

std::string app_stamped_ident() {
  std::string s = app_stamped_name();
  for (char& c : s)
    if (c == '.' || c == ' ') c = '_';
  return s;
}
