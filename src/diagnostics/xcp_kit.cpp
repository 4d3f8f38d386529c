/*
 * Helpers that the XCP generators call while writing C text. They look up a block's field records
 * by name, and a missing name ends the run with exit code 2. They also turn field text into
 * numbers through rc_value, format printf-style into a std::string, and cut a repeat group's flat
 * record list into instances.
 */
#include "diagnostics/xcp_kit.h"

#include <cstdarg>
#include <cstdio>

#include "core/coder.h"
#include "core/files.h"
#include "core/rc.h"
#include "core/util.h"

namespace xcp_kit {

ust_fld& fld(ust_block* b, const char* name) {
  ust_fld* f = find_block_field(b, name);
  if (!f) {
    con("Internal error: %s has no field %s\n", b->name.c_str(), name);
    coder_exit(2);
  }
  return *f;
}

const char* text(ust_block* b, const char* name) { return fld(b, name).value.c_str(); }

int int_of(ust_block* b, const char* name) {
  ust_fld& f = fld(b, name);
  // An empty value that has a template falls back to the template's default, so a constant left
  // blank still yields a number.
  const std::string& v = f.value.empty() && f.tpl ? f.tpl->dflt : f.value;
  return static_cast<int>(rc_value(v));
}

const char* true_false(bool v) { return v ? "TRUE" : "FALSE"; }

void framed_error(const std::string& text) {
  con("\n\n\n\n");
  con("%s", text.c_str());
  con("\n\n\n\n");
  coder_exit(2);
}

std::string fmt(const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  va_list ap2;
  // vsnprintf uses up a va_list, so a copy is taken first: ap measures the length and ap2 fills
  // the string. size() + 1 leaves room for the terminator that vsnprintf writes.
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, f, ap);
  va_end(ap);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::vsnprintf(s.data(), s.size() + 1, f, ap2);
  va_end(ap2);
  return s;
}

void declare(const std::string& decl) {
  f_hdr.print("extern %s", decl.c_str());
  f_ram.print("%s", decl.c_str());
}

const ust_fld* instance::get(const char* name) const {
  for (const ust_fld* f : members)
    if (f->tpl && f->tpl->name == name) return f;
  return nullptr;
}

std::string instance::text(const char* name) const {
  const ust_fld* f = get(name);
  return f ? f->value : std::string();
}

int instance::number(const char* name) const {
  const ust_fld* f = get(name);
  if (!f) return 0;
  return static_cast<int>(rc_value(f->value.empty() && f->tpl ? f->tpl->dflt : f->value));
}

std::string instance::array(const char* name) const { return unquote(text(name)); }

std::vector<instance> instances(const std::vector<ust_fld>& sub, const char* first) {
  std::vector<instance> v;
  for (const ust_fld& f : sub) {
    if (f.tpl && f.tpl->name == first) v.emplace_back();
    // Records that come before the first record named first belong to no instance and are dropped,
    // because v is still empty when they are seen.
    if (!v.empty()) v.back().members.push_back(&f);
  }
  return v;
}

ust_fld* group(ust_block* b, const char* name) {
  for (ust_fld& f : b->flds)
    if (f.tpl && f.tpl->name == name) return &f;
  return nullptr;
}

}  // namespace xcp_kit
