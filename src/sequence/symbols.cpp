// The symbol table in two levels (the global scope and one scope per
// routine), the type syntax, C declarations and the indentation of the text.
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "core/files.h"
#include "sequence/spl.h"

// The global scope's symbol; it carries only a scope.
spl_symbol* spl_global_scope = nullptr;
// The symbol whose scope takes new declarations: the global one, or the routine opened last by
// spl_open_scope.
spl_symbol* spl_current_scope = nullptr;
// The symbol last found or inserted by spl_declare_name or spl_lookup_symbol; spl_set_symbol_kind
// and spl_open_scope work on it.
spl_symbol* spl_current_symbol = nullptr;
// Leading spaces for emitted lines, moved in steps of 2.
int spl_indent_width = 0;
spl_type *spl_t_integer, *spl_t_real, *spl_t_boolean, *spl_t_digital, *spl_t_timer, *spl_t_char, *spl_t_processid,
    *spl_t_string, *spl_t_error;
bool spl_inside_loop = false;

// Case-insensitive order: the first differing character decides in lower case, and a name that is
// a prefix of the other comes first. So "Pump" and "PUMP" are equivalent, and "abc" sorts before
// "ABCD".
bool spl_name_less::operator()(const std::string& a, const std::string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

namespace {

spl_type* base_type(uint32_t code) {
  spl_type* t = spl_alloc<spl_type>();
  t->code = code;
  return t;
}

// The new symbol gets the error type and is appended to the scope's list as well as its name map,
// so the list keeps declaration order. Callers insert only after a failed search.
spl_symbol* insert(spl_symbol* scope_sym, const std::string& name) {
  spl_scope* sc = scope_sym->scope;
  spl_symbol* s = spl_alloc<spl_symbol>();
  s->name = name;
  s->type = spl_t_error;
  sc->names.emplace(name, s);
  if (!sc->first) {
    sc->first = sc->last = s;
  } else {
    sc->last->next = s;
    sc->last = s;
  }
  return s;
}

// An optional sign before an integer literal, where only OP_SUB negates: "-5" gives -5 and "+5"
// gives 5.
int32_t signed_bound() {
  bool negative = false;
  if (spl_token == TK_ADDOP) {
    negative = spl_op == OP_SUB;
    spl_next_token();
  }
  const int32_t v = spl_int_literal();
  return negative ? -v : v;
}

}  // namespace

// Resets all symbol-table state and makes fresh base types and a fresh global scope.
void spl_init() {
  spl_main_process = nullptr;
  spl_global_scope = spl_alloc<spl_symbol>();
  spl_global_scope->scope = spl_alloc<spl_scope>();
  spl_current_scope = spl_global_scope;
  spl_current_symbol = nullptr;
  spl_t_integer = base_type(TY_INTEGER);
  spl_t_real = base_type(TY_REAL);
  spl_t_boolean = base_type(TY_BOOLEAN);
  spl_t_digital = base_type(TY_DIGITAL);
  spl_t_timer = base_type(TY_TIMER);
  spl_t_char = base_type(TY_CHAR);
  spl_t_processid = base_type(TY_PROCESSID);
  spl_t_string = base_type(TY_STRING);
  spl_t_error = base_type(TY_ERROR);
  spl_indent_width = 0;
  spl_inside_loop = false;
  spl_routine_sym = nullptr;
}

spl_type* spl_new_type() { return spl_alloc<spl_type>(); }

spl_symbol* spl_find(spl_symbol* scope_sym, const std::string& name) {
  // A null symbol, or a symbol without a scope, gives null.
  if (!scope_sym || !scope_sym->scope) return nullptr;
  auto& names = scope_sym->scope->names;
  auto it = names.find(name);
  return it == names.end() ? nullptr : it->second;
}

spl_symbol* spl_declare_name() {
  // Only the current scope is searched, so a local name may shadow a global one. spl_sym_kind
  // reports an existing kind or SK_NONE, which lets the caller spot a redeclaration.
  spl_symbol* s = spl_find(spl_current_scope, spl_ident);
  spl_sym_kind = s ? s->kind : SK_NONE;
  if (!s) s = insert(spl_current_scope, spl_ident);
  spl_current_symbol = s;
  return s;
}

spl_symbol* spl_lookup_symbol() {
  spl_symbol* s = spl_find(spl_current_scope, spl_ident);
  // The routine's scope is searched first, then the global one. An unknown name is inserted in the
  // current scope, with SK_NONE left in spl_sym_kind.
  if (!s && spl_current_scope != spl_global_scope) s = spl_find(spl_global_scope, spl_ident);
  spl_sym_kind = s ? s->kind : SK_NONE;
  if (!s) s = insert(spl_current_scope, spl_ident);
  spl_current_symbol = s;
  return s;
}

void spl_set_symbol_kind(int kind) {
  spl_current_symbol->kind = kind;
  spl_current_symbol->type = spl_new_type();
  // Parameters are counted in the current scope's nparams.
  if (kind == SK_VARPARAM || kind == SK_VALPARAM) ++spl_current_scope->scope->nparams;
}

void spl_open_scope(int kind) {
  // The current symbol becomes a routine with its own scope and a C name copied from its name;
  // declarations go into that scope from now on.
  spl_symbol* s = spl_current_symbol;
  s->kind = kind;
  s->cname = s->name;
  s->scope = spl_alloc<spl_scope>();
  spl_current_scope = s;
}

void spl_io_type(spl_type* t) {
  switch (spl_token) {
    case TK_DIGITALIN: t->code = TY_DIGIO, t->access = ACC_INPUT; break;
    case TK_DIGITALOUT: t->code = TY_DIGIO, t->access = ACC_OUTPUT; break;
    case TK_ANALOGIN: t->code = TY_ANAIO, t->access = ACC_INPUT; break;
    case TK_ANALOGOUT: t->code = TY_ANAIO, t->access = ACC_OUTPUT; break;
    // Any other token is left unconsumed for the array and simple type syntax.
    default: spl_array_type(t); return;
  }
  spl_next_token();
}

void spl_array_type(spl_type* t) {
  spl_type* level = t;
  int64_t elements = 1;
  while (spl_token == TK_ARRAY) {
    spl_next_token();
    spl_expect(TK_LBRACK);
    do {
      int32_t lo = signed_bound();
      // ":" or ".." separates the bounds.
      if (!spl_accept(TK_COLON) && !spl_accept(TK_DOTDOT)) spl_error("Both  [lower .. upper] bounds must be specified");
      int32_t hi = signed_bound();
      if (hi < lo) {
        spl_error("Array Lower bound must be less than Upper bound");
        // A reversed range is reported and shrunk to one element so parsing goes on.
        hi = lo;
      }
      // Widened to 64 bits so hi-lo+1 cannot overflow. The product of all dimensions must stay at
      // most 2147483647, or the dimension is cut to one element.
      const int64_t n = static_cast<int64_t>(hi) - lo + 1;
      if (n > 2147483647 || elements * n > 2147483647) {
        spl_error("Array too large");
        hi = lo;
      } else {
        elements *= n;
      }
      level->code = TY_ARRAY;
      level->lo = lo;
      level->hi = hi;
      level->elem = spl_new_type();
      level = level->elem;
    } while (spl_accept(TK_COMMA));
    spl_expect(TK_RBRACK);
    spl_expect(TK_OF);
  }
  spl_simple_type(level);
}

void spl_simple_type(spl_type* t) {
  switch (spl_token) {
    case TK_BOOLEAN: t->code = TY_BOOLEAN; break;
    case TK_REAL:
    case TK_ANALOG: t->code = TY_REAL; break;
    case TK_INTEGER: t->code = TY_INTEGER; break;
    case TK_DEVICENUM: t->code = TY_DEVICENUM; break;
    case TK_DIGITAL: t->code = TY_DIGITAL; break;
    case TK_TIMER: t->code = TY_TIMER; break;
    case TK_CHAR: t->code = TY_CHAR; break;
    case TK_PROCESSID: t->code = TY_PROCESSID; break;
    case TK_STRING: {
      t->code = TY_STRING;
      // A bare STRING holds 80 characters. STRING[n] or STRING(n) takes n from 1 to 127; a length
      // outside that range is reported and set to 127.
      t->len = 80;
      spl_next_token();
      const int open = spl_token;
      // With no length given, the token after STRING has already been read, so no spl_next_token
      // follows.
      if (open != TK_LBRACK && open != TK_LPAREN) return;
      spl_next_token();
      const bool given = spl_token == TK_INTCONST;
      int32_t n = spl_int_literal();
      if (!given) n = 127;
      if (n < 1 || n > 127) {
        spl_error("Strings are limited to MAXSTRNLEN characters maximum");
        n = 127;
      }
      t->len = static_cast<unsigned char>(n);
      spl_expect(open == TK_LBRACK ? TK_RBRACK : TK_RPAREN);
      return;
    }
    case TK_IDENT: {
      // The lookup would replace spl_current_symbol, so the symbol under declaration is kept and
      // put back.
      spl_symbol* keep = spl_current_symbol;
      spl_symbol* s = spl_lookup_symbol();
      spl_current_symbol = keep;
      if (s->kind == SK_TYPE && s->type) {
        *t = *s->type;
        break;
      }
      spl_error("Type definition required");
      return;
    }
    default: spl_error("Type definition required"); return;
  }
  spl_next_token();
}

std::string spl_ctype_text(const spl_type* t) {
  // An array is typed by its innermost element. STRING and CHAR both map to char, and DEVICENUM
  // maps to INTEGER.
  t = spl_base_elem(t);
  switch (t->code) {
    case TY_INTEGER: return "INTEGER    ";
    case TY_REAL: return "REAL       ";
    case TY_BOOLEAN: return "VLBOOLEAN    ";
    case TY_DIGITAL: return "DIGITAL    ";
    case TY_TIMER: return "struct time_event      ";
    case TY_STRING:
    case TY_CHAR: return "char       ";
    case TY_DIGIO: return t->access == ACC_INPUT ? "DIGITALIN  " : "DIGITALOUT ";
    case TY_ANAIO: return t->access == ACC_INPUT ? "ANALOGIN   " : "ANALOGOUT  ";
    case TY_PROCESSID: return "VL_PROCESS ";
    case TY_DEVICENUM: return "INTEGER    ";
    default: return "ERROR_TYPE ";
  }
}


const spl_type* spl_base_elem(const spl_type* t) {
  while (t && t->code == TY_ARRAY && t->elem) t = t->elem;
  return t;
}

std::string spl_declaration_text(const spl_symbol* s, const char* suffix) {
  std::string d(static_cast<size_t>(spl_indent_width), ' ');
  d += spl_ctype_text(s->type);
  // A VAR parameter is declared as a pointer unless it is an array or a string.
  const bool pointer =
      s->kind == SK_VARPARAM && s->type && s->type->code != TY_ARRAY && s->type->code != TY_STRING;
  d += pointer ? "*" : " ";
  d += s->cname;
  char dim[32];
  // One [n] per array level, with n = hi-lo+1, then [len+1] for a string's terminator. For
  // example, ARRAY [1..3] OF STRING[10] gives name[3][11].
  for (const spl_type* t = s->type; t; t = t->elem) {
    if (t->code == TY_STRING) {
      std::snprintf(dim, sizeof dim, "[%1d]", t->len + 1);
      d += dim;
      break;
    }
    if (t->code != TY_ARRAY) break;
    std::snprintf(dim, sizeof dim, "[%1d]", static_cast<int>(static_cast<int64_t>(t->hi) - t->lo + 1));
    d += dim;
  }
  return d + suffix;
}

void spl_indent() {
  // Nothing is written at width 0.
  if (spl_indent_width > 0) spl_out.put(std::string(static_cast<size_t>(spl_indent_width), ' '));
}

spl_sink spl_out;

void spl_sink::print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char small[256];
  va_list again;
  // The copy is needed because the first vsnprintf uses up ap.
  va_copy(again, ap);
  // vsnprintf returns the full length wanted, and text under 256 characters is written from the
  // stack buffer. A 300-character text needs a second pass into a 301-byte string trimmed to 300.
  const int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  // A formatting error writes nothing.
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    put(std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, again);
  va_end(again);
  big.resize(static_cast<size_t>(n));
  put(big);
}

void spl_sink::put(std::string_view text) {
  // Text goes to the innermost capture string when branch() has pushed one, otherwise to f_vlsp.
  if (!capture.empty())
    capture.back()->append(text);
  else
    f_vlsp.put(text);
}
void spl_indent_more() { spl_indent_width += 2; }
void spl_indent_less() {
  spl_indent_width -= 2;
  // The width never goes below zero.
  if (spl_indent_width < 0) spl_indent_width = 0;
}

bool spl_is_param(const spl_symbol* s) { return s && (s->kind == SK_VARPARAM || s->kind == SK_VALPARAM); }
