// Export of the DEBUG globals of the sequence program to the debug service
// table: one row per variable (per element of an array), one header per kind.
#include <cstdio>
#include <deque>
#include <new>

#include "core/coder.h"
#include "core/files.h"
#include "sequence/sequence.h"
#include "sequence/spl.h"
#include "service/dbug_tables.h"

namespace {

// The queues of exported variables, by kind.
enum { Q_ARRAY, Q_BOOL, Q_INT, Q_REAL, Q_STRING, Q_TIMER, Q_COUNT };
using spl_global_queue = std::deque<spl_symbol*>;

// A failed allocation ends the run with exit code 255 instead of propagating.
void enqueue(spl_global_queue& q, spl_symbol* s) {
  try {
    q.push_back(s);
  } catch (const std::bad_alloc&) {
    con("Out of memory in enqueue\n");
    coder_exit(255);
  }
}

spl_symbol* spl_dequeue(spl_global_queue& q) {
  if (q.empty()) return nullptr;
  spl_symbol* s = q.front();
  q.pop_front();
  return s;
}

// Maps a type to its queue; any other type gets -1 and is not exported.
int queue_of(const spl_type* t) {
  switch (t->code) {
    case TY_ARRAY: return Q_ARRAY;
    case TY_BOOLEAN: return Q_BOOL;
    case TY_INTEGER: return Q_INT;
    case TY_REAL: return Q_REAL;
    case TY_STRING: return Q_STRING;
    case TY_TIMER: return Q_TIMER;
    default: return -1;
  }
}

void spl_collect_globals(spl_symbol* scope, spl_global_queue* queues) {
  // The scope's names in ascending order, letters compared as lower case.
  for (const auto& [name, s] : scope->scope->names) {
    // Only globals marked for debug and holding a type are taken.
    if (s->kind != SK_GLOBAL || !s->debug || !s->type) continue;
    const int q = queue_of(s->type);
    if (q >= 0) enqueue(queues[q], s);
  }
}

// The type letter and the declaration of an array of this element type; false when it is not exported.
bool array_form(const spl_type* elem, char* letter, std::string* decl, const std::string& name) {
  char buf[256];
  switch (elem->code) {
    case TY_INTEGER: *letter = 'I'; std::snprintf(buf, sizeof buf, "extern INTEGER %s[];\n", name.c_str()); break;
    case TY_REAL: *letter = 'A'; std::snprintf(buf, sizeof buf, "extern REAL %s[];\n", name.c_str()); break;
    case TY_BOOLEAN: *letter = 'B'; std::snprintf(buf, sizeof buf, "extern VLBOOLEAN %s[];\n", name.c_str()); break;
    case TY_TIMER:
      *letter = 'T';
      std::snprintf(buf, sizeof buf, "extern struct time_event %s[];\n", name.c_str());
      break;
    case TY_STRING:
      *letter = 'C';
      // String elements are declared one char longer than their length, leaving room for the
      // terminator.
      std::snprintf(buf, sizeof buf, "extern char %s[][%d];\n", name.c_str(), elem->len + 1);
      break;
    default: return false;
  }
  *decl = buf;
  return true;
}

void export_arrays(spl_global_queue& q) {
  if (q.empty()) return;
  // The table's variable count before any rows are written is the first index that the header
  // entry refers to.
  const int first = get_dbug_var_count();
  bool any = false;
  while (spl_symbol* s = spl_dequeue(q)) {
    const spl_type* t = s->type;
    char letter = 0;
    std::string decl;
    // Arrays without an element type, or whose element type is not exported (arrays of arrays
    // among them), are skipped.
    if (!t->elem || !array_form(t->elem, &letter, &decl, s->name)) continue;
    any = true;
    f_hdr.put(decl);
    for (int64_t i = t->lo; i <= t->hi; ++i) {
      char prompt[64], address[64];
      // The prompt keeps the source subscript while the address is zero-based, e.g. X with bounds
      // 1..3 gives prompts X.[1] to X.[3] and addresses X[0] to X[2].
      std::snprintf(prompt, sizeof prompt, "%s.[%d]", s->name.c_str(), static_cast<int>(i));
      std::snprintf(address, sizeof address, "%s[%d]%s", s->name.c_str(), static_cast<int>(i - t->lo),
                    t->elem->code == TY_STRING ? "[0]" : "");
      write_dbug_var_entry(letter, 'W', ' ', 0, address, prompt, ",", "");
    }
  }
  // No header is written when every array was skipped.
  if (any) write_dbug_hdr_entry(first, "_VLSPL_ARRAY", ",");
}

void export_scalars(spl_global_queue& q, char letter, const char* decl_format, bool string, const char* header) {
  if (q.empty()) return;
  const int first = get_dbug_var_count();
  while (spl_symbol* s = spl_dequeue(q)) {
    f_hdr.print(decl_format, s->name.c_str());
    // Strings are addressed at their first character, as name[0].
    write_dbug_var_entry(letter, 'W', ' ', 0, string ? s->name + "[0]" : s->name, s->name, ",", "");
  }
  write_dbug_hdr_entry(first, header, ",");
}

}  // namespace

void declare_spl_globals() {
  // Without a global scope nothing is exported.
  if (!spl_global_scope) return;
  spl_global_queue queues[Q_COUNT];
  spl_collect_globals(spl_global_scope, queues);
  // Sections follow a fixed order: arrays, then BOOLEAN, INTEGER, REAL, STRING and timer scalars,
  // each queue emptied as it is written.
  export_arrays(queues[Q_ARRAY]);
  export_scalars(queues[Q_BOOL], 'B', "extern VLBOOLEAN %s;\n", false, "_VLSPL_BOOL");
  export_scalars(queues[Q_INT], 'I', "extern INTEGER %s;\n", false, "_VLSPL_INT");
  export_scalars(queues[Q_REAL], 'A', "extern REAL %s;\n", false, "_VLSPL_REAL");
  export_scalars(queues[Q_STRING], 'C', "extern char %s[];\n", true, "_VLSPL_STR");
  export_scalars(queues[Q_TIMER], 'T', "extern struct time_event %s;\n", false, "_VLSPL_TMR");
}
