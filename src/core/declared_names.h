// Bare names in values: a value that is a plain name (not a number, not a
// link) reaches C as written, so it must name something the build can see:
// a constant of the runtime headers the build compiles with, a name the
// generated program declares, or a name the application's own user code
// declares in a header of its folder that the generated program includes
// (a name only a user source file defines is not seen where the value is
// used).
#pragma once
#include <set>
#include <string>
#include <string_view>

#include "core/model.h"

using name_set = std::set<std::string, std::less<>>;

// Adds the names a C text declares at file scope that a value can name:
// object-like macros with a body, enumeration constants and objects (not
// types, not functions, not struct members).
void add_declared_names(std::string_view c_text, name_set& names);

// Adds every name the code of a C text uses (comments and strings left out).
void add_used_names(std::string_view c_text, name_set& names);

// The names the runtime headers of this run's build declare: the headers of
// the system folder in use (the simulation's under SIMULATE); when that
// folder holds no header, the project's own runtime headers.
const name_set& runtime_names();

// Judges a bare name of a field's value: a keyword of the coder, a block's
// name in a field that takes no constant, a real constant or a runtime name
// passes now; any other is looked up once the generated files are written
// (check_declared_names).
void note_bare_name(const ust_block* b, const ust_fld& f, std::string_view name);

// After every output file is written and closed: a noted name that the
// generated code uses but that neither the generated files nor the headers
// of the folder they include declare is refused, naming block, field and
// name (exit 2).
void check_declared_names();

// Forgets the noted names and the names read (a fresh run).
void reset_declared_names();
