// Expressions: parsed into node trees with their types tested level by
// level, then written out as C text; the node pool and line breaking.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/files.h"
#include "core/rc.h"
#include "sequence/spl.h"

// Current nesting level, raised by spl_nest_in and lowered by spl_nest_out; every spl_nest_in call
// needs a matching spl_nest_out, even when it fails.
int spl_nesting = 0;

namespace {

constexpr int max_nesting = 256;
// Largest tree depth that node1 and node2 will build; deeper trees are abandoned through
// spl_too_deep.
constexpr int max_depth = 1000;
// Buffered expression text longer than this many characters is written out as a line of its own.
constexpr size_t line_break = 60;

// Every node handed out since the last free is chained through link, newest first; live_tail lets
// the whole chain be spliced onto free_list at once.
spl_expr* live_list = nullptr;
spl_expr* live_tail = nullptr;
spl_expr* free_list = nullptr;

bool numeric(const spl_expr* e) { return e->type->code == TY_INTEGER || e->type->code == TY_REAL; }
bool is(const spl_expr* e, uint32_t code) { return e->type->code == code; }

spl_expr* node1(int kind, spl_type* type, spl_expr* a) {
  // On overflow the operand is returned unchanged, so callers still get a usable node.
  if (a->depth + 1 > max_depth) {
    spl_too_deep();
    return a;
  }
  spl_expr* e = spl_new_expr(kind, type);
  e->a = a;
  e->depth = a->depth + 1;
  return e;
}

spl_expr* node2(int kind, spl_type* type, spl_expr* a, spl_expr* b) {
  const int d = (a->depth > b->depth ? a->depth : b->depth) + 1;
  if (d > max_depth) {
    spl_too_deep();
    return a;
  }
  spl_expr* e = spl_new_expr(kind, type);
  e->a = a;
  e->b = b;
  e->depth = d;
  return e;
}

spl_expr* int_literal(long v) {
  spl_expr* e = spl_new_expr(0, spl_t_integer);
  e->ival = v;
  return e;
}

// A placeholder node of kind 3 with the error type, returned where parsing failed.
spl_expr* error_node() { return spl_new_expr(3, spl_t_error); }

// A character literal made a one-character string literal.
void char_to_string(spl_expr* e) {
  // Only literals (kind 6) are changed; a character variable keeps its type.
  if (e->kind != 6) return;
  spl_type* t = spl_new_type();
  t->code = TY_STRING;
  t->len = 1;
  e->kind = 5;
  e->type = t;
}

// Fractions carry down: hours, minutes, seconds and milliseconds.
void time_literal(spl_expr* e, const std::string& number_text, bool bare) {
  for (int& v : e->tc) v = 0;
  if (bare) {
    spl_error("Invalid time constant");
    return;
  }
  size_t i = 0;
  while (i < number_text.size() && (number_text[i] == 'T' || number_text[i] == 't' || number_text[i] == 'C' ||
                                    number_text[i] == 'c' || number_text[i] == ' '))
    ++i;
  std::string text = i < number_text.size() ? number_text.substr(i) : number_text;
  // Appending colons guarantees four fields even when fewer are written, the missing ones reading
  // as 0.
  text += "::::";
  double f[4];
  size_t pos = 0;
  for (double& x : f) {
    size_t colon = text.find(':', pos);
    std::string field = text.substr(pos, colon - pos);
    x = field.empty() ? 0.0 : std::atof(field.c_str());
    pos = colon + 1;
  }
  // For example, "1.5:30" gives f = {1.5, 30, 0, 0}, so h = 1 and m1 = 0.5*60 + 30 = 60, and the
  // constant becomes TC(1, 60, 0, 0) with minutes left unnormalised.
  const double h = std::trunc(f[0]);
  const double m1 = (f[0] - h) * 60 + f[1];
  const double m = std::trunc(m1);
  const double s1 = (m1 - m) * 60 + f[2];
  const double s = std::trunc(s1);
  const double ms = std::trunc((s1 - s) * 1000 + f[3]);
  const double parts[4] = {h, m, s, ms};
  for (double p : parts) {
    // The negated test also rejects NaN; each part must fit an int.
    if (!(p >= -2147483648.0 && p <= 2147483647.0)) {
      spl_error("Invalid time constant");
      return;
    }
  }
  for (int k = 0; k < 4; ++k) e->tc[k] = static_cast<int>(parts[k]);
}

spl_expr* factor();

// The operand of a unary sign, NOT or the like, counted as one nesting level.
spl_expr* nested_factor() {
  // A failed spl_nest_in has still raised the level, so it is lowered before returning.
  if (!spl_nest_in()) {
    spl_nest_out();
    return error_node();
  }
  spl_expr* e = factor();
  spl_nest_out();
  return e;
}

spl_expr* power() {
  spl_expr* x = factor();
  // ** is taken left to right and always yields REAL with both operands converted; on a type error
  // the left operand is kept and parsing goes on.
  while (spl_token == TK_POW) {
    spl_next_token();
    spl_expr* y = factor();
    if (numeric(x) && numeric(y)) {
      x = node2(15, spl_t_real, spl_convert(x), spl_convert(y));
    } else {
      spl_error("** requires integer or real operands");
    }
  }
  return x;
}

spl_expr* term() {
  spl_expr* x = power();
  while (spl_token == TK_MULOP || spl_token == TK_AND) {
    const bool is_and = spl_token == TK_AND;
    // The operator is saved before spl_next_token replaces spl_op.
    const int op = spl_op;
    spl_next_token();
    spl_expr* y = power();
    if (is_and) {
      if (is(x, TY_BOOLEAN) && is(y, TY_BOOLEAN))
        x = node2(17, spl_t_boolean, x, y);
      else
        spl_error("AND requires Boolean operands");
      continue;
    }
    const int kind = op == OP_MUL ? 13 : 14;
    // Two INTEGERs stay INTEGER; a mix with REAL converts the INTEGER side and yields REAL.
    if (is(x, TY_INTEGER) && is(y, TY_INTEGER))
      x = node2(kind, spl_t_integer, x, y);
    else if (numeric(x) && numeric(y))
      x = node2(kind, spl_t_real, spl_convert(x), spl_convert(y));
    else
      spl_error("* and / require integer or real operands");
  }
  return x;
}

spl_expr* signed_term() {
  // Only the first term of a simple expression may carry a sign, and a unary + returns the operand
  // unchanged.
  if (spl_token != TK_ADDOP) return term();
  const int op = spl_op;
  spl_next_token();
  if (!spl_nest_in()) {
    spl_nest_out();
    return error_node();
  }
  spl_expr* x = term();
  spl_nest_out();
  if (!numeric(x)) {
    spl_error("Unary - requires integer or real operand");
    return x;
  }
  // Negation keeps the operand's type, so spl_is_const can recognise a negated integer literal.
  return op == OP_SUB ? node1(16, x->type, x) : x;
}

spl_expr* simple_expression() {
  spl_expr* x = signed_term();
  while (spl_token == TK_ADDOP || spl_token == TK_OR) {
    const bool is_or = spl_token == TK_OR;
    const int op = spl_op;
    spl_next_token();
    spl_expr* y = signed_term();
    if (is_or) {
      if (is(x, TY_BOOLEAN) && is(y, TY_BOOLEAN))
        x = node2(18, spl_t_boolean, x, y);
      else
        spl_error("OR requires Boolean operands");
      continue;
    }
    const int kind = op == OP_ADD ? 11 : 12;
    if (is(x, TY_INTEGER) && is(y, TY_INTEGER))
      x = node2(kind, spl_t_integer, x, y);
    else if (numeric(x) && numeric(y))
      x = node2(kind, spl_t_real, spl_convert(x), spl_convert(y));
    else if (is(x, TY_TIMER) && is(y, TY_TIMER))
      x = node2(kind, spl_t_timer, x, y);
    else
      spl_error("Incompatible operands");
  }
  return x;
}

int relational_kind(int op) {
  switch (op) {
    case OP_EQ: return 20;
    case OP_NE: return 21;
    case OP_GT: return 22;
    case OP_GE: return 23;
    case OP_LT: return 24;
    // OP_LE and any other operator fall to 25.
    default: return 25;
  }
}

spl_expr* relation(spl_expr* x, int op, spl_expr* y) {
  // Mixing a string with a character literal turns the literal into a one-character string, so the
  // two compare as strings.
  if ((is(x, TY_STRING) && is(y, TY_CHAR)) || (is(x, TY_CHAR) && is(y, TY_STRING))) {
    char_to_string(x);
    char_to_string(y);
  }
  const int kind = relational_kind(op);
  if (numeric(x) && numeric(y)) {
    if (is(x, TY_INTEGER) && is(y, TY_INTEGER)) return node2(kind, spl_t_boolean, x, y);
    return node2(kind, spl_t_boolean, spl_convert(x), spl_convert(y));
  }
  const bool same = x->type->code == y->type->code;
  bool ok;
  // = and <> need the same type code; ordering is allowed only for INTEGER, TIMER, CHAR and
  // STRING, since REAL pairs were handled above.
  if (op == OP_EQ || op == OP_NE)
    ok = same;
  else
    ok = same && (is(x, TY_INTEGER) || is(x, TY_TIMER) || is(x, TY_CHAR) || is(x, TY_STRING));
  if (!ok) {
    spl_error("Incompatible operands");
    // On error the left operand is returned, so the result keeps that operand's type rather than
    // BOOLEAN.
    return x;
  }
  return node2(kind, spl_t_boolean, x, y);
}

// A variable's value read in an expression.
spl_expr* variable_value() {
  spl_expr* v = spl_variable();
  const spl_type* t = v->type;
  if (t->code == TY_ARRAY) {
    spl_error("Array subscript required");
    return v;
  }
  // Reading an I/O point wraps it in a node chosen by its access and typed DIGITAL or REAL.
  if (t->code == TY_DIGIO) return node1(t->access == ACC_INPUT ? 33 : 34, spl_t_digital, v);
  if (t->code == TY_ANAIO) return node1(t->access == ACC_INPUT ? 35 : 36, spl_t_real, v);
  // An output-only variable is reported but still returned.
  if (t->access == ACC_OUTPUT) spl_error("Cannot reference this variable: its value can only be assigned");
  return v;
}

spl_expr* paren_expression() {
  spl_expect(TK_LPAREN);
  spl_expr* e = spl_expression();
  spl_expect(TK_RPAREN);
  return e;
}

spl_expr* factor() {
  spl_expr* e = nullptr;
  switch (spl_token) {
    case TK_INTCONST:
      e = int_literal(spl_int_value);
      spl_next_token();
      return e;
    case TK_REALCONST:
      e = spl_new_expr(1, spl_t_real);
      e->text = spl_number_text;
      spl_next_token();
      return e;
    case TK_CHARCONST:
      e = spl_new_expr(6, spl_t_char);
      e->text = spl_string_text;
      spl_next_token();
      return e;
    case TK_STRCONST: {
      spl_type* t = spl_new_type();
      t->code = TY_STRING;
      // The literal's length is clamped to 255.
      t->len = static_cast<unsigned char>(spl_string_text.size() > 255 ? 255 : spl_string_text.size());
      e = spl_new_expr(5, t);
      e->text = spl_string_text;
      spl_next_token();
      return e;
    }
    case TK_SYSCLOCK:
      spl_next_token();
      return spl_new_expr(31, spl_t_timer);
    case TK_ON:
    case TK_OFF:
      e = spl_new_expr(4, spl_t_digital);
      // ival records which keyword was seen: 1 for ON or TRUE, 0 otherwise.
      e->ival = spl_token == TK_ON;
      spl_next_token();
      return e;
    case TK_TRUE:
    case TK_FALSE:
      e = spl_new_expr(3, spl_t_boolean);
      e->ival = spl_token == TK_TRUE;
      spl_next_token();
      return e;
    case TK_TC:
      e = spl_new_expr(2, spl_t_timer);
      time_literal(e, spl_number_text, spl_tc_bare);
      spl_next_token();
      return e;
    case TK_NOT: {
      spl_next_token();
      spl_expr* x = nested_factor();
      if (!is(x, TY_BOOLEAN)) {
        spl_error("Boolean expression required");
        return x;
      }
      return node1(19, spl_t_boolean, x);
    }
    case TK_LPAREN: return paren_expression();
    case TK_ROUND:
    case TK_TRUNC: {
      // The result is INTEGER even when the argument check fails.
      const int kind = spl_token == TK_ROUND ? 28 : 27;
      spl_next_token();
      spl_expr* x = paren_expression();
      if (!is(x, TY_REAL)) spl_error("Real expression required");
      return node1(kind, spl_t_integer, x);
    }
    case TK_CHR: {
      spl_next_token();
      spl_expect(TK_LPAREN);
      spl_expr* x = spl_integer_expr();
      spl_expect(TK_RPAREN);
      return node1(29, spl_t_char, x);
    }
    case TK_ORD: {
      spl_next_token();
      spl_expr* x = paren_expression();
      if (!is(x, TY_CHAR)) spl_error("Character expression required");
      return node1(30, spl_t_integer, x);
    }
    case TK_ACTIVE: {
      spl_next_token();
      spl_expect(TK_LPAREN);
      spl_expr* p = spl_process_ref();
      spl_expect(TK_RPAREN);
      // With no valid reference, a BOOLEAN node of kind 3 is returned; spl_new_expr zeroes it, so
      // it is written as FALSE.
      if (!p) return spl_new_expr(3, spl_t_boolean);
      return node1(32, spl_t_boolean, p);
    }
    case TK_IDENT: {
      // Looking up the name makes it the current symbol that spl_variable reads.
      spl_symbol* s = spl_lookup_symbol();
      if (s->kind == SK_FUNCTION) return spl_function_call_node(s);
      return variable_value();
    }
    default:
      spl_error("Variable name required");
      return error_node();
  }
}

void append_operator(const spl_expr* e, spl_text& out) {
  static const char* const real_ops[] = {"REAL_ADD(", "REAL_SUB(", "REAL_MUL(", "REAL_DIV(", "REAL_PWR("};
  static const char* const real_rel[] = {"REAL_EQU(", "REAL_NEQ(", "REAL_GTR(", "REAL_GEQ(", "REAL_LES(", "REAL_LEQ("};
  static const char* const timer_rel[] = {"TIMER_EQU(", "TIMER_NEQ(", "TIMER_GTR(",
                                          "TIMER_GEQ(", "TIMER_LES(", "TIMER_LEQ("};
  static const char* const c_ops[] = {"+", "-", "*", "/", "**", "", "&&", "||", "", "==", "!=", ">", ">=", "<", "<="};
  const int k = e->kind;
  const uint32_t t = e->a->type->code;
  const char* fn = nullptr;
  // The left operand's type picks the form, and mixed numeric operands were converted so both
  // sides share it; REAL and TIMER operations become calls, e.g. REAL a+b gives REAL_ADD(a,b).
  if (t == TY_REAL && k >= 11 && k <= 15) fn = real_ops[k - 11];
  if (t == TY_REAL && k >= 20 && k <= 25) fn = real_rel[k - 20];
  if (t == TY_TIMER && k == 11) fn = "timer_add(";
  if (t == TY_TIMER && k == 12) fn = "timer_sub(";
  if (t == TY_TIMER && k >= 20 && k <= 25) fn = timer_rel[k - 20];
  if (fn) {
    out.buf += fn;
    gen_ref_expr(e->a, out);
    out.buf += ",";
    gen_ref_expr(e->b, out);
    out.buf += ")";
    return;
  }
  // c_ops is indexed by kind - 11, with blanks at kinds 16 and 19, which are written elsewhere.
  const char* op = c_ops[k - 11];
  // Strings compare through strcmp against 0, e.g. s < t becomes (strcmp(s,t)<0).
  if (t == TY_STRING && k >= 20) {
    out.buf += "(strcmp(";
    gen_ref_expr(e->a, out);
    out.buf += ",";
    gen_ref_expr(e->b, out);
    out.buf += ")";
    out.buf += op;
    out.buf += "0)";
    return;
  }
  out.buf += "(";
  gen_ref_expr(e->a, out);
  out.buf += " ";
  out.buf += op;
  out.buf += " ";
  gen_ref_expr(e->b, out);
  out.buf += ")";
}

void check_break(spl_text& out) {
  // Once the buffer grows past line_break it is written out as a line; lines after the first get
  // the indent width plus four spaces.
  if (out.nobreak || out.buf.size() <= line_break) return;
  if (out.wrote_line) spl_out.put(std::string(static_cast<size_t>(spl_indent_width) + 4, ' '));
  spl_out.put(out.buf);
  spl_out.put("\n");
  out.wrote_line = true;
  out.buf.clear();
}

std::string quoted_string(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

std::string quoted_char(const std::string& s) {
  // Empty text is written as a blank character.
  const char c = s.empty() ? ' ' : s[0];
  if (c == '\'') return "'\\''";
  if (c == '\\') return "'\\\\'";
  return std::string("'") + c + "'";
}

}  // namespace

bool spl_nest_in() {
  // The level is raised even on failure, so callers call spl_nest_out on both paths.
  if (++spl_nesting > max_nesting) {
    spl_too_deep();
    return false;
  }
  return true;
}

void spl_nest_out() { --spl_nesting; }

spl_expr* spl_new_expr(int kind, spl_type* type) {
  // Recycled nodes come from free_list and only new allocations raise expr_cnt; each node is
  // reset, then pushed on the front of the live list.
  spl_expr* e = free_list;
  if (e) {
    free_list = e->link;
  } else {
    ++expr_cnt;
    e = spl_alloc<spl_expr>();
  }
  *e = spl_expr{};
  e->kind = kind;
  e->type = type;
  e->link = live_list;
  if (!live_list) live_tail = e;
  live_list = e;
  return e;
}

void spl_free_exprs() {
  // If any live node is already marked free, a message is printed and both lists are left as they
  // were.
  for (spl_expr* e = live_list; e; e = e->link) {
    if (e->free) {
      std::printf("Attempted to free same expr twice \n");
      return;
    }
  }
  if (!live_list) return;
  for (spl_expr* e = live_list; e; e = e->link) e->free = true;
  // The whole live chain is spliced in front of free_list in one step, using live_tail.
  live_tail->link = free_list;
  free_list = live_list;
  live_list = live_tail = nullptr;
}

spl_expr* spl_take_live() {
  // Detaches the live chain so that a later spl_free_exprs leaves those nodes alone until
  // spl_give_live hands them back.
  spl_expr* l = live_list;
  live_list = live_tail = nullptr;
  return l;
}

void spl_give_live(spl_expr* list) {
  if (!list) return;
  spl_expr* tail = list;
  while (tail->link) tail = tail->link;
  tail->link = live_list;
  if (!live_list) live_tail = tail;
  live_list = list;
}

void spl_pool_reset() {
  // The lists are emptied without touching the nodes on them.
  live_list = live_tail = free_list = nullptr;
  spl_nesting = 0;
}

// INTEGER expressions get a kind 26 node, written as REAL_FLOAT(...); other types pass through.
spl_expr* spl_convert(spl_expr* e) { return is(e, TY_INTEGER) ? node1(26, spl_t_real, e) : e; }

// Constant means an integer literal or a negated one, the forms that spl_variable folds into
// subscripts.
bool spl_is_const(const spl_expr* e) { return e->kind == 0 || (e->kind == 16 && e->a->kind == 0); }

spl_expr* spl_expression() {
  if (!spl_nest_in()) {
    spl_nest_out();
    return error_node();
  }
  spl_expr* x = simple_expression();
  // Relations chain left to right, so a = b = c compares the BOOLEAN result of a = b with c.
  while (spl_token == TK_RELOP) {
    const int op = spl_op;
    spl_next_token();
    spl_expr* y = simple_expression();
    x = relation(x, op, y);
  }
  spl_nest_out();
  return x;
}

spl_expr* spl_boolean_expr() {
  spl_expr* e = spl_expression();
  if (!is(e, TY_BOOLEAN)) spl_error("Boolean expression required");
  return e;
}

spl_expr* spl_integer_expr() {
  spl_expr* e = spl_expression();
  if (!is(e, TY_INTEGER)) spl_error("Integer expression required");
  return e;
}

spl_expr* spl_device_number() {
  spl_expr* e = spl_expression();
  if (!is(e, TY_DEVICENUM)) spl_error("I/O Device Number required");
  return e;
}

spl_expr* spl_symbol_expr(spl_symbol* s) {
  spl_expr* e = spl_new_expr(7, s->type ? s->type : spl_t_error);
  e->sym = s;
  return e;
}

spl_expr* spl_variable() {
  if (spl_token != TK_IDENT) {
    spl_error("Declared Name required");
    return error_node();
  }
  spl_symbol* s = spl_current_symbol;
  // Symbol kinds above SK_VALPARAM are not variables; their token is skipped.
  if (s->kind > SK_VALPARAM) {
    spl_error("Declared Name required");
    spl_next_token();
    return error_node();
  }
  if (s->kind == SK_NONE) {
    spl_error("Undeclared variable");
    // An undeclared name gets the error type.
    s->type = spl_t_error;
  }
  spl_expr* v = spl_symbol_expr(s);
  // Scalar VAR parameters are dereferenced through kind 40, written as *; arrays and strings are
  // used as they are.
  if (s->kind == SK_VARPARAM && v->type->code != TY_ARRAY && v->type->code != TY_STRING) v = node1(40, v->type, v);
  spl_next_token();

  while (spl_token == TK_LBRACK && v->type->code == TY_ARRAY) {
    spl_next_token();
    do {
      spl_type* t = v->type;
      if (t->code != TY_ARRAY) {
        spl_error("Too many subscripts");
        spl_integer_expr();
        // Extra subscripts are parsed and dropped; continue jumps to the loop's comma test.
        continue;
      }
      spl_expr* index = spl_integer_expr();
      if (spl_is_const(index)) {
        // A constant subscript is checked here and folded to a zero-based literal, e.g. bounds
        // 1..10 and X[3] give index 2; an out-of-range one is reported but still folded.
        const long value = index->kind == 0 ? index->ival : -index->a->ival;
        if (value < t->lo || value > t->hi) spl_error("Subscript out of range");
        index = int_literal(value - t->lo);
      } else {
        // A computed subscript gets a BOUNDS check written out at parse time, ahead of the
        // statement using it; then lo is subtracted when it is nonzero.
        if (spl_runtime_checks) {
          spl_indent();
          spl_out.put("BOUNDS(");
          spl_emit_expr(index);
          spl_out.print(", %1d, %1d, \"Subscript out of bounds\", \"%s\", %1d);\n", static_cast<int>(t->lo),
                       static_cast<int>(t->hi), spl_routine_sym ? spl_routine_sym->cname.c_str() : "",
                       static_cast<int>(spl_line_number));
          ++spl_units;
        }
        if (t->lo != 0) index = node2(12, spl_t_integer, index, int_literal(t->lo));
      }
      v = node2(9, t->elem ? t->elem : spl_t_error, v, index);
    } while (spl_accept(TK_COMMA));
    spl_expect(TK_RBRACK);
  }
  // A string takes one 1-based character index in [] or (), written as s[i-1].
  if ((spl_token == TK_LBRACK || spl_token == TK_LPAREN) && v->type->code == TY_STRING) {
    const int close = spl_token == TK_LBRACK ? TK_RBRACK : TK_RPAREN;
    spl_next_token();
    spl_expr* index = spl_integer_expr();
    v = node2(10, spl_t_char, v, index);
    spl_expect(close);
  }
  if (spl_token == TK_LBRACK) {
    spl_error("Illegal [ -- variable is not an array");
    // A stray [ on a non-array skips to ], :=, ; or end of file to resynchronise.
    while (spl_token != TK_RBRACK && spl_token != TK_ASSIGN && spl_token != TK_SEMI && spl_token != TK_EOF)
      spl_next_token();
    spl_accept(TK_RBRACK);
  }
  return v;
}

spl_expr* spl_actual_params(spl_symbol* routine) {
  spl_symbol* formal = routine->scope ? routine->scope->first : nullptr;
  // Formals are the leading parameter symbols of the routine's scope; the walk stops at the first
  // non-parameter.
  if (formal && !spl_is_param(formal)) formal = nullptr;
  spl_expr* head = nullptr;
  spl_expr* tail = nullptr;
  if (spl_accept(TK_LPAREN)) {
    do {
      spl_expr* arg = nullptr;
      if (formal && formal->kind == SK_VALPARAM) {
        arg = spl_expression();
        const uint32_t fc = formal->type->code;
        // Value parameters accept INTEGER for REAL and a character literal for STRING; other types
        // must match exactly.
        if (fc == TY_REAL && is(arg, TY_INTEGER)) arg = spl_convert(arg);
        if (fc == TY_STRING) char_to_string(arg);
        if (arg->type->code != fc) spl_error("Parameter type incompatible with declaration");
      } else {
        if (!formal) spl_error("Too many parameters");
        if (spl_token != TK_IDENT) {
          spl_error("Expressions not allowed for VAR parameter");
          arg = spl_expression();
        } else {
          spl_lookup_symbol();
          arg = spl_variable();
          const spl_type* at = arg->type;
          if (formal) {
            const spl_type* ft = formal->type;
            // VAR arguments need the same type, strings the same length and arrays the same bounds
            // level by level; a mismatch shows as one side still being an array when the walk
            // stops.
            if (at->code != ft->code) {
              spl_error("Parameter type incompatible with declaration");
            } else if (at->code == TY_STRING && at->len != ft->len) {
              spl_error("Incompatible String parameter");
            } else if (at->code == TY_ARRAY) {
              const spl_type* a = at;
              const spl_type* f = ft;
              while (a && f && a->code == TY_ARRAY && f->code == TY_ARRAY) {
                if (a->lo != f->lo || a->hi != f->hi) break;
                a = a->elem;
                f = f->elem;
              }
              if (a && f && (a->code == TY_ARRAY || f->code == TY_ARRAY))
                spl_error("Incompatible Array parameter");
            }
          }
          // Scalars are passed by address, kind 39 writing &.
          if (at->code != TY_ARRAY && at->code != TY_STRING) arg = node1(39, arg->type, arg);
        }
      }
      // Arguments form a chain of kind 38 nodes linked through b, each holding its argument in a.
      spl_expr* el = spl_new_expr(38, arg->type);
      el->a = arg;
      el->depth = arg->depth + 1;
      if (tail)
        tail->b = el;
      else
        head = el;
      tail = el;
      if (formal) {
        formal = formal->next;
        if (formal && !spl_is_param(formal)) formal = nullptr;
      }
    } while (spl_accept(TK_COMMA));
    spl_expect(TK_RPAREN);
  }
  // Formals left over after the list mean too few arguments were given.
  if (formal) spl_error("Too few parameters");
  return head;
}

spl_expr* spl_function_call_node(spl_symbol* routine) {
  spl_next_token();
  spl_expr* list = spl_actual_params(routine);
  spl_expr* e = spl_new_expr(37, routine->type ? routine->type : spl_t_error);
  e->sym = routine;
  e->a = list;
  // The call's depth is one more than its deepest argument node.
  e->depth = 1;
  for (spl_expr* el = list; el; el = el->b)
    if (el->depth + 1 > e->depth) e->depth = el->depth + 1;
  return e;
}

spl_expr* spl_process_ref() {
  if (spl_token != TK_IDENT) {
    spl_error("PROCESS name or PROCESSID variable required");
    return nullptr;
  }
  spl_symbol* s = spl_lookup_symbol();
  // A process name is taken as it is; otherwise a PROCESSID variable is required, and nullptr
  // signals any error.
  if (s->kind == SK_PROCESS) {
    spl_expr* e = spl_symbol_expr(s);
    spl_next_token();
    return e;
  }
  if (s->kind > SK_VALPARAM) {
    spl_error("PROCESS name or PROCESSID variable required");
    spl_next_token();
    return nullptr;
  }
  spl_expr* v = spl_variable();
  if (v->type->code != TY_PROCESSID) {
    spl_error("PROCESS name or PROCESSID variable required");
    return nullptr;
  }
  return v;
}

void gen_ref_expr(spl_expr* e, spl_text& out) {
  char num[64];
  switch (e->kind) {
    case 0:
      std::snprintf(num, sizeof num, "%1ld", e->ival);
      out.buf += num;
      break;
    // A REAL literal is written as the text rclookup returns for its parsed value.
    case 1: out.buf += rclookup(std::atof(e->text.c_str())); break;
    case 2:
      std::snprintf(num, sizeof num, "TC(%1d, %1d, %1d, %1d)", e->tc[0], e->tc[1], e->tc[2], e->tc[3]);
      out.buf += num;
      break;
    case 3: out.buf += e->ival ? "TRUE" : "FALSE"; break;
    case 4: out.buf += e->ival ? "ON" : "OFF"; break;
    case 5: out.buf += quoted_string(e->text); break;
    case 6: out.buf += quoted_char(e->text); break;
    case 7: out.buf += e->sym->cname; return;  // no break test after a name
    case 8: out.buf += "_" + e->sym->cname; break;
    case 9:
      gen_ref_expr(e->a, out);
      out.buf += "[";
      gen_ref_expr(e->b, out);
      out.buf += "]";
      break;
    case 10:
      gen_ref_expr(e->a, out);
      out.buf += "[";
      gen_ref_expr(e->b, out);
      out.buf += "-1]";
      break;
    case 11: case 12: case 13: case 14: case 15: case 17: case 18:
    case 20: case 21: case 22: case 23: case 24: case 25: append_operator(e, out); break;
    case 16:
      out.buf += is(e, TY_REAL) ? "REAL_NEG(" : "-(";
      gen_ref_expr(e->a, out);
      out.buf += ")";
      break;
    case 19:
      out.buf += "! (";
      gen_ref_expr(e->a, out);
      out.buf += ")";
      break;
    case 26: case 27: case 28: case 33: case 34: case 35: case 36: {
      const char* fn = e->kind == 26   ? "REAL_FLOAT("
                       : e->kind == 27 ? "REAL_TRUNC("
                       : e->kind == 28 ? "REAL_ROUND("
                       : e->kind == 33 ? "DIGIN("
                       : e->kind == 34 ? "DIGINOUT("
                       : e->kind == 35 ? "ANALIN("
                                       : "ANALINOUT(";
      out.buf += fn;
      gen_ref_expr(e->a, out);
      out.buf += ")";
      break;
    }
    case 29:
    // CHR and ORD write only their operand.
    case 30: gen_ref_expr(e->a, out); break;
    case 31: out.buf += "SYSCLOCK"; break;
    case 32:
      out.buf += "ACTIVE(";
      gen_ref_expr(e->a, out);
      // A process name is written with a trailing _, a PROCESSID variable with .PID.
      out.buf += e->a->kind == 7 && e->a->sym->kind == SK_PROCESS ? "_" : ".PID";
      out.buf += ")";
      break;
    case 37:
      out.buf += e->sym->cname + "(";
      if (e->a) gen_ref_expr(e->a, out);
      out.buf += ")";
      break;
    case 38:
      // The elements of a list one after another.
      for (spl_expr* el = e; el; el = el->b) {
        gen_ref_expr(el->a, out);
        if (el->b) out.buf += ", ";
        // Breaks are tested after each element, so a long argument list can wrap between
        // arguments.
        check_break(out);
      }
      return;
    case 39:
      out.buf += "&";
      gen_ref_expr(e->a, out);
      break;
    case 40:
      out.buf += "*";
      gen_ref_expr(e->a, out);
      break;
    default: spl_error("Unexpected argument type found in gen_ref_expr statement!"); return;
  }
  check_break(out);
}

void spl_emit_expr(spl_expr* e) {
  spl_text t;
  gen_ref_expr(e, t);
  // If lines were already written, the remaining tail is indented as a continuation.
  if (t.wrote_line) spl_out.put(std::string(static_cast<size_t>(spl_indent_width) + 4, ' '));
  spl_out.put(t.buf);
}

std::string spl_expr_text(spl_expr* e) {
  spl_text t;
  // Text used inside other output, such as the device in spl_write, is kept on one line.
  t.nobreak = true;
  gen_ref_expr(e, t);
  return t.buf;
}
