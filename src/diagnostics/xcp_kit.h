// What the XCP generators share: field access by name, the framed refusal,
// printf-style text and the instances of a repeat group.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

namespace xcp_kit {

// The record of a field by name; a missing one is an internal error.
ust_fld& fld(ust_block* b, const char* name);
const char* text(ust_block* b, const char* name);
// The whole number of a constant field (its template default when empty).
int int_of(ust_block* b, const char* name);
const char* true_false(bool v);

// "\n\n\n\n", the text, "\n\n\n\n" and exit code 2.
[[noreturn]] void framed_error(const std::string& text);

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// The extern in tmp_hdr.h and the definition in tmp_ram.c.
void declare(const std::string& decl);

// One instance of a repeat group: its member records by name.
struct instance {
  std::vector<const ust_fld*> members;
  const ust_fld* get(const char* name) const;
  std::string text(const char* name) const;
  int number(const char* name) const;
  // The text with one leading and one trailing quote dropped (an array name).
  std::string array(const char* name) const;
};
// The instances of a group: a new instance starts at each record named first.
std::vector<instance> instances(const std::vector<ust_fld>& sub, const char* first);
// The repeat-group record of a block by the group's name; null when none.
ust_fld* group(ust_block* b, const char* name);

}  // namespace xcp_kit
