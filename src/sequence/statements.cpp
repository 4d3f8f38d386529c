// Statements of a routine body: blocks, IF, LOOP, assignments, procedure
// calls and the process-control statements.
#include "core/coder.h"
#include "sequence/spl.h"

// Count of C statements the current translation has produced. Each statement function adds its own
// weight, and branch() zeroes it and reads it to decide whether a branch needs braces.
int spl_units = 0;

namespace {

// The current routine's C name, or empty text outside a routine; it goes into the run-time BOUNDS
// message of CRITICAL.
const char* routine_cname() { return spl_routine_sym ? spl_routine_sym->cname.c_str() : ""; }

// True only when there is a current routine whose scope is marked as inside its ONEXIT clause.
bool in_onexit() { return spl_routine_sym && spl_routine_sym->scope && spl_routine_sym->scope->in_onexit; }

// One statement one indentation step deeper.
void deeper_statement() {
  // The extra indentation step is undone after the statement, so the caller's closing lines come
  // out at the outer level.
  spl_indent_more();
  spl_statement();
  spl_indent_less();
}

// A branch of IF or ELSE: one step deeper, between "{" and "}" lines when
// its text is not exactly one C statement.
void branch() {
  // The enclosing statement's count is kept aside here and put back at the end, so the branch's
  // count starts at zero.
  const int outer = spl_units;
  spl_units = 0;
  std::string text;
  // While this pointer is on the capture stack, every spl_out.put lands in text instead of the
  // file, so the branch can be measured before any of it is written.
  spl_out.capture.push_back(&text);
  deeper_statement();
  spl_out.capture.pop_back();
  // A branch of exactly one unit is written bare. An empty statement (0 units), a WAIT or HALT
  // that stops the process (2) or a CRITICAL (3) is put between "{" and "}" lines.
  if (spl_units == 1) {
    spl_out.put(text);
  } else {
    spl_indent();
    spl_out.put("{\n");
    spl_out.put(text);
    spl_indent();
    spl_out.put("}\n");
  }
  spl_units = outer;
}

void begin_statement() {
  spl_next_token();
  spl_indent();
  spl_out.put("{\n");
  const int outer = spl_units;
  spl_indent_more();
  spl_statement_list();
  spl_indent_less();
  // Whatever the list counted, the braces make the block one unit of the enclosing statement.
  spl_units = outer + 1;
  spl_expect(TK_END);
  spl_indent();
  spl_out.put("}\n");
}

// IF ... THEN stmt [ELSE stmt] becomes an "if(...)" line with each branch one level deeper, braced
// when it is not exactly one unit.
void if_statement() {
  spl_next_token();
  spl_expr* cond = spl_boolean_expr();
  spl_indent();
  spl_out.put("if(");
  spl_emit_expr(cond);
  spl_out.put(")\n");
  spl_expect(TK_THEN);
  const int outer = spl_units;
  branch();
  if (spl_accept(TK_ELSE)) {
    spl_indent();
    spl_out.put("else \n");
    branch();
  }
  // The whole IF, with its ELSE, counts as one unit; branch() has already restored the counts
  // around each branch.
  spl_units = outer + 1;
}

void loop_statement() {
  spl_next_token();
  spl_indent();
  spl_out.print("%s\n", "LOOP");
  // The flag is saved and restored rather than cleared, so after an inner LOOP ends the outer one
  // still allows EXITLOOP.
  const bool saved = spl_inside_loop;
  spl_inside_loop = true;
  const int outer = spl_units;
  spl_indent_more();
  spl_statement_list();
  // With spl_loop_delay set, a WAIT_TIMER line ends each loop body, after its last statement.
  if (spl_loop_delay) {
    spl_indent();
    spl_out.put("WAIT_TIMER(TC(0,0,0,10));\n");
  }
  spl_indent_less();
  // LOOP ... ENDLOOP counts as one unit whatever its body holds.
  spl_units = outer + 1;
  spl_expect(TK_ENDLOOP);
  spl_indent();
  spl_out.print("%s\n", "ENDLOOP");
  spl_inside_loop = saved;
}

void exitloop_statement() {
  spl_next_token();
  // Outside any LOOP only the error is reported; the keyword is already consumed and nothing is
  // written.
  if (!spl_inside_loop) {
    spl_error("EXITLOOP only valid inside a LOOP");
    return;
  }
  spl_indent();
  spl_out.print("%s;\n", "EXITLOOP");
  ++spl_units;
}

// The running process stops itself; false when the statement is not allowed here.
bool self_stop_allowed() {
  // The ONEXIT test comes first, so inside an ONEXIT clause that message is given even in a
  // PROCESS.
  if (in_onexit()) {
    spl_error("Cannot HALT inside ONEXIT clause");
    return false;
  }
  if (!spl_routine_sym || spl_routine_sym->kind != SK_PROCESS) {
    spl_error("HALT only valid inside a PROCESS");
    return false;
  }
  return true;
}

void stop_self() {
  // Deactivates the routine's own symbol. It counts two units, so a branch made only of this is
  // always put in braces.
  spl_emit_deactivate(spl_symbol_expr(spl_routine_sym));
  spl_units += 2;
}

void wait_statement() {
  spl_next_token();
  spl_expect(TK_LPAREN);
  spl_expr* e = spl_expression();
  spl_expect(TK_RPAREN);
  // A Boolean node of kind 3 writes no WAIT. With ival 0 it stops the process (if allowed); with
  // any other ival nothing is written and no unit is counted.
  if (e->kind == 3 && e->type->code == TY_BOOLEAN) {
    if (e->ival == 0 && self_stop_allowed()) stop_self();
    return;
  }
  if (e->type->code == TY_BOOLEAN) {
    spl_indent();
    // ft_mode 1 selects the _FT form of the Boolean wait. A TIMER expression waits on the timer;
    // any other type is an error with no output.
    spl_out.put(ft_mode == 1 ? "WAIT_EXPRESSION_FT(" : "WAIT_EXPRESSION(");
  } else if (e->type->code == TY_TIMER) {
    spl_indent();
    spl_out.put("WAIT_TIMER(");
  } else {
    spl_error("Boolean or Timer expression required");
    return;
  }
  spl_emit_expr(e);
  spl_out.put(");\n");
  ++spl_units;
}

void halt_statement() {
  spl_next_token();
  if (self_stop_allowed()) stop_self();
}

void activate_statement() {
  spl_next_token();
  spl_expr* ref = spl_process_ref();
  // A null reference ends the statement with nothing written.
  if (!ref) return;
  spl_expr* var = nullptr;
  spl_symbol* process = nullptr;
  // A kind-7 node naming a PROCESS activates that process. Anything else is a process variable,
  // which must be followed by AS and a PROCESS name.
  if (ref->kind == 7 && ref->sym->kind == SK_PROCESS) {
    process = ref->sym;
  } else {
    var = ref;
    spl_expr* target = nullptr;
    if (spl_accept(TK_AS)) target = spl_process_ref();
    if (!target || target->kind != 7 || target->sym->kind != SK_PROCESS) {
      spl_error("PROCESS name required");
      return;
    }
    process = target->sym;
  }
  // The actual parameters are checked against the named process; var stays null when activating by
  // name.
  spl_expr* params = spl_actual_params(process);
  spl_emit_activate(var, process, params, spl_runtime_checks);
  ++spl_units;
}

void deactivate_statement() {
  spl_next_token();
  spl_expr* ref = spl_process_ref();
  if (!ref) return;
  // Deactivating a process by name counts two units, like HALT; deactivating through a variable
  // counts one.
  const bool process = ref->kind == 7 && ref->sym->kind == SK_PROCESS;
  // Stopping the routine's own process by name inside its ONEXIT clause is refused with the HALT
  // message.
  if (process && ref->sym == spl_routine_sym && in_onexit()) {
    spl_error("Cannot HALT inside ONEXIT clause");
    return;
  }
  spl_emit_deactivate(ref);
  spl_out.put("\n");
  spl_units += process ? 2 : 1;
}

void critical_statement() {
  spl_next_token();
  spl_free_exprs();
  spl_expr* sel = nullptr;
  if (spl_accept(TK_LPAREN)) {
    sel = spl_integer_expr();
    spl_expect(TK_RPAREN);
  } else {
    // Without a parenthesised selector, section 0 is used.
    sel = spl_new_expr(0, spl_t_integer);
    sel->ival = 0;
  }
  if (spl_is_const(sel)) {
    // A constant selector is checked now: a kind-0 node holds the value, otherwise its operand's
    // ival is negated. Only 0 to 9 pass, so a value of 12 is refused.
    const long v = sel->kind == 0 ? sel->ival : -sel->a->ival;
    if (v < 0 || v > 9) spl_error("Out of range CRITICAL Section selector");
  } else if (spl_runtime_checks) {
    spl_indent();
    spl_out.put("BOUNDS(");
    spl_emit_expr(sel);
    spl_out.print(", 0, %1d, \"Invalid Critical Section selection\", \"%s\", %1d),\n", 9, routine_cname(),
                  static_cast<int>(spl_line_number));
  }
  spl_indent();
  spl_out.print("%s(", "CRITICAL");
  spl_emit_expr(sel);
  spl_out.put(");\n");
  // The selector is written again after the body, yet every statement of the body begins with
  // spl_free_exprs. The live nodes are therefore held by spl_take_live across the body and given
  // back afterwards.
  spl_expr* kept = spl_take_live();
  const int outer = spl_units;
  deeper_statement();
  // CRITICAL counts three units whatever the body holds, so as a branch it is always braced.
  spl_units = outer + 3;
  spl_give_live(kept);
  spl_indent();
  spl_out.print("%s(", "ENDCRITICAL");
  spl_emit_expr(sel);
  spl_out.put(");\n");
}

void initpid_statement() {
  spl_next_token();
  spl_expect(TK_LPAREN);
  if (spl_token == TK_IDENT) spl_lookup_symbol();
  spl_expr* v = spl_variable();
  spl_expect(TK_RPAREN);
  if (v->type->code != TY_PROCESSID) {
    spl_error("PROCESSID variable required");
    return;
  }
  spl_indent();
  spl_out.print("%s(", "INITPID");
  spl_emit_expr(v);
  spl_out.put(");\n");
  ++spl_units;
}

void device_control_statement() {
  // The keyword is read before spl_next_token moves past it.
  const char* name = spl_token == TK_ATTACH ? "ATTACH" : "RELEASE";
  spl_next_token();
  spl_expect(TK_LPAREN);
  spl_expr* d = spl_device_number();
  spl_expect(TK_RPAREN);
  spl_indent();
  spl_out.print("%s(", name);
  spl_emit_expr(d);
  spl_out.put(");\n");
  ++spl_units;
}

void procedure_call(spl_symbol* s) {
  spl_expr* call = spl_function_call_node(s);
  spl_indent();
  spl_emit_expr(call);
  spl_out.put(";\n");
  ++spl_units;
}

// Whether a value of the source type may be stored into the target. Equal codes always pass;
// otherwise REAL takes INTEGER, DIGIO takes DIGITAL, ANAIO takes INTEGER or REAL and STRING takes
// CHAR, so INTEGER := REAL is refused.
bool assignable(const spl_type* target, const spl_type* source) {
  const uint32_t t = target->code, s = source->code;
  if (t == s) return true;
  if (t == TY_REAL) return s == TY_INTEGER;
  if (t == TY_DIGIO) return s == TY_DIGITAL;
  if (t == TY_ANAIO) return s == TY_INTEGER || s == TY_REAL;
  if (t == TY_STRING) return s == TY_CHAR;
  return false;
}

void assignment(spl_symbol* s) {
  spl_expr* target = nullptr;
  // Assigning to a function's own name builds a kind-8 node for it, with the error type when the
  // function has no type.
  if (s->kind == SK_FUNCTION) {
    spl_next_token();
    target = spl_new_expr(8, s->type ? s->type : spl_t_error);
    target->sym = s;
  } else {
    target = spl_variable();
  }
  const spl_type* tt = target->type;
  // Both errors are reported, but parsing goes on so the source is still read.
  if (tt->code == TY_ARRAY) spl_error("Array Subscripts required");
  if (tt->access == ACC_INPUT)
    spl_error("Cannot Assign into this variable: its value can only be referenced");
  spl_expect(TK_ASSIGN);
  spl_expr* source = spl_expression();
  spl_indent();
  // Incompatible types end the statement with no assignment written and no unit counted.
  if (!assignable(tt, source->type)) {
    spl_error("Incompatible DESTINATION and SOURCE for assignment");
    return;
  }
  switch (tt->code) {
    case TY_REAL:
      spl_emit_expr(target);
      spl_out.put(" = ");
      // spl_convert is applied so that an INTEGER source reaches a REAL target converted.
      spl_emit_expr(spl_convert(source));
      break;
    case TY_STRING:
      if (source->type->code == TY_CHAR) {
        spl_out.put("CHAR_TO_STRING(");
        spl_emit_expr(target);
        spl_out.put(", ");
        spl_emit_expr(source);
        spl_out.put(")");
      } else if (source->type->len > tt->len) {
        spl_out.put("strncpy(");
        spl_emit_expr(target);
        spl_out.put(", ");
        spl_emit_expr(source);
        spl_out.print(", %1d), ", tt->len);
        spl_emit_expr(target);
        spl_out.print("[%1d] = '\\0'", tt->len);
      } else {
        spl_out.put("strcpy(");
        spl_emit_expr(target);
        spl_out.put(", ");
        spl_emit_expr(source);
        spl_out.put(")");
      }
      break;
    case TY_DIGIO:
      // Digital and analog outputs are written through DIGOUT and ANALOUT; the analog source is
      // converted as a REAL one is.
      spl_out.put("DIGOUT(");
      spl_emit_expr(target);
      spl_out.put(", ");
      spl_emit_expr(source);
      spl_out.put(")");
      break;
    case TY_ANAIO:
      spl_out.put("ANALOUT(");
      spl_emit_expr(target);
      spl_out.put(", ");
      spl_emit_expr(spl_convert(source));
      spl_out.put(")");
      break;
    case TY_PROCESSID:
      // PROCESSID values are copied with VLPID_COPY rather than "=".
      spl_out.print("%s(", "VLPID_COPY");
      spl_emit_expr(target);
      spl_out.put(",");
      spl_emit_expr(source);
      spl_out.put(")");
      break;
    default:
      spl_emit_expr(target);
      spl_out.put(" = ");
      spl_emit_expr(source);
      break;
  }
  spl_out.put(";\n");
  ++spl_units;
}

}  // namespace

void spl_statement() {
  // The previous statement's expression nodes are freed before each statement.
  spl_free_exprs();
  // When spl_nest_in refuses, spl_nest_out is still called so the two stay paired, and nothing is
  // parsed.
  if (!spl_nest_in()) {
    spl_nest_out();
    return;
  }
  switch (spl_token) {
    case TK_BEGIN: begin_statement(); break;
    case TK_IF: if_statement(); break;
    case TK_LOOP: loop_statement(); break;
    case TK_EXITLOOP: exitloop_statement(); break;
    case TK_WAIT: wait_statement(); break;
    case TK_INITPID: initpid_statement(); break;
    case TK_ATTACH:
    case TK_RELEASE: device_control_statement(); break;
    case TK_CRITICAL: critical_statement(); break;
    case TK_ACTIVATE: activate_statement(); break;
    case TK_DEACTIVATE: deactivate_statement(); break;
    case TK_HALT: halt_statement(); break;
    case TK_READ: spl_read(); break;
    case TK_READLN: spl_readln(); break;
    case TK_WRITE: spl_write(false); break;
    case TK_WRITELN: spl_write(true); break;
    case TK_IDENT: {
      // A PROCEDURE is called and a PROCESS name alone is skipped. Any other name starts an
      // assignment, including one just inserted because it was unknown.
      spl_symbol* s = spl_lookup_symbol();
      if (s->kind == SK_PROCEDURE)
        procedure_call(s);
      else if (s->kind != SK_PROCESS)
        assignment(s);
      break;
    }
    // Any other token is left for the caller, adding no unit.
    default: break;  // the empty statement
  }
  spl_nest_out();
}

// Statements are separated by ";". The first token that is not ";" ends the list for the caller,
// which then expects END or ENDLOOP.
void spl_statement_list() {
  spl_statement();
  while (spl_accept(TK_SEMI)) spl_statement();
}
