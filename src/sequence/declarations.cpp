// The upper half of the grammar: the program rule, VAR and TYPE sections
// (with the binding of globals to block fields), routine headings and the C
// frame around each routine body.
#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/model.h"
#include "core/nt_cpu_standin.h"
#include "core/pieces.h"
#include "core/storage.h"
#include "core/value_checks.h"
#include "sequence/sequence.h"
#include "sequence/spl.h"

// The process marked MAIN. process_options sets it on the first MAIN it sees. emit_heading and
// routine_body compare routines with it to write the scheduler entry and the wait for application
// start-up.
spl_symbol* spl_main_process = nullptr;

namespace {

// Variables, parameters and routines with a point in their name are refused. MOE bindings are the
// exception, since their names go to find_output_ref.
bool has_point(const std::string& name) { return name.find('.') != std::string::npos; }

// Whether a MOE variable's type matches the value-type letter of the field.
bool moe_type_matches(const spl_type* t, char letter) {
  switch (t->code) {
    case TY_INTEGER:
    case TY_DEVICENUM: return letter == 'I';
    case TY_REAL:
    case TY_ANAIO: return letter == 'A';
    case TY_BOOLEAN:
    case TY_DIGITAL:
    case TY_DIGIO: return letter == 'B';
    case TY_TIMER: return letter == 'T';
    default: return false;
  }
}

// The C name is the source name unchanged. var_declaration passes debug as true only for globals.
void ordinary_variable(spl_symbol* v, bool debug) {
  v->cname = v->name;
  v->debug = debug;
  spl_out.put(spl_declaration_text(v, ";\n"));
}

// Binds a global MOE variable to a block field named by binding, which is either the variable's
// own name or the name given in MOE(...). If no field is found, the variable is still declared as
// an ordinary C variable and the error is reported.
void bind_moe(spl_symbol* v, const std::string& binding) {
  v->moe = true;
  ust_fld* f = find_output_ref(binding);
  if (!f) {
    v->cname = v->name;
    spl_out.put(spl_declaration_text(v, ";\n"));
    spl_error_named("Cannot locate MOE BlockName", binding);
    return;
  }
  // A '<' in the template direction selects the branch where the program assigns the field. A
  // field without a template has an empty direction and takes the read branch.
  const std::string dir = f->tpl ? f->tpl->dir : std::string();
  if (dir.find('<') != std::string::npos) {
    // The program assigns the input: a tunable or a constant cannot be
    // assigned; VLSPL or EXTERN give it storage, a link its source's.
    if ((f->flags & 2) || (is_constant_value(*f) && !is_vlspl_or_extern(field_text(*f)))) {
      spl_error_named("Invalid MOE Field Name (not VLSPL type)", v->name);
      v->type->access = ACC_OUTPUT;
    } else {
      do_vlspl_dcl(f, true);
      v->type->access = ACC_FREE;
    }
  } else {
    do_vlspl_dcl(f, false);
    v->type->access = ACC_INPUT;
  }
  // From here on, the variable's C name is the field's storage name, so statements that use the
  // variable reach the block field.
  v->cname = f->vlsplnam();
  const char letter = f->tpl ? f->tpl->type_letter() : '\0';
  if (!moe_type_matches(v->type, letter)) spl_error_named("Incompatible MOE-Block output type", v->name);
}

// Parses Name ':' type, then an optional MOE ['(' Name ')'] or DEBUG. EXTERN is accepted before
// and after that option and otherwise has no effect.
void var_declaration(int level) {
  spl_symbol* v = spl_declare_name();
  // A redeclared name is reported, but the declaration still proceeds on the symbol returned.
  if (spl_sym_kind != SK_NONE) spl_error_named("Name already declared", spl_ident);
  spl_set_symbol_kind(level == 1 ? SK_GLOBAL : SK_LOCAL);
  // Both flags are cleared first, so a symbol that is declared again does not keep flags from an
  // earlier declaration.
  v->moe = v->debug = false;
  spl_next_token();
  spl_expect(TK_COLON);
  spl_io_type(v->type);

  bool moe = false, debug = false;
  std::string alternative;
  spl_accept(TK_EXTERN);
  if (spl_accept(TK_MOE)) {
    moe = true;
    // MOE(Name) binds the variable to a differently named block. If the parenthesis holds no
    // identifier, the error is reported and tokens are skipped up to ')', ';' or end of input.
    if (spl_accept(TK_LPAREN)) {
      if (spl_token == TK_IDENT) {
        alternative = spl_ident;
        spl_next_token();
        spl_accept(TK_RPAREN);
      } else {
        spl_error_named("Invalid Alternative MOE Block-Name", spl_token_text);
        while (spl_token != TK_RPAREN && spl_token != TK_SEMI && spl_token != TK_EOF) spl_next_token();
      }
    }
  } else if (spl_accept(TK_DEBUG)) {
    debug = true;
  }
  spl_accept(TK_EXTERN);

  // Locals never bind: a local written with MOE or DEBUG is reported and declared as an ordinary
  // variable. For example, a level-2 declaration with MOE(X) gives the MOE error and a plain
  // local.
  if (level == 2 || !moe) {
    if (level == 2 && moe) spl_error_named("'MOE' declaration invalid for local variable", v->name);
    if (level == 2 && debug) spl_error_named("'DEBUG' declaration invalid for local variable", v->name);
    if (has_point(v->name)) spl_error_named("Invalid VLSPL variable name: '.' not allowed", v->name);
    ordinary_variable(v, level == 1 && debug);
  } else {
    bind_moe(v, alternative.empty() ? v->name : alternative);
  }
  spl_expect(TK_SEMI);
}

// Parses Name '=' type ';'. A missing '=' is reported, but the type is still read.
void type_declaration() {
  spl_symbol* s = spl_declare_name();
  if (spl_sym_kind != SK_NONE) spl_error_named("Name already declared", spl_ident);
  spl_set_symbol_kind(SK_TYPE);
  spl_next_token();
  if (spl_token == TK_RELOP && spl_op == OP_EQ) {
    spl_next_token();
  } else {
    spl_error("Missing =");
  }
  spl_io_type(s->type);
  spl_expect(TK_SEMI);
}

const char* routine_keyword_text(int kind) {
  return kind == SK_PROCESS ? "PROCESS" : kind == SK_PROCEDURE ? "PROCEDURE" : "FUNCTION";
}

// Formal parameters "(" group { ";" group } ")".
void formal_parameters(spl_symbol* routine) {
  do {
    // Each group declares one name. VAR makes it SK_VARPARAM; without VAR it is SK_VALPARAM.
    const bool by_ref = spl_accept(TK_VAR);
    spl_symbol* p = nullptr;
    if (spl_token == TK_IDENT) {
      p = spl_declare_name();
      if (spl_sym_kind != SK_NONE) spl_error("Formal parameter name required");
      if (has_point(p->name)) spl_error_named("Invalid VLSPL variable name: '.' not allowed", p->name);
      spl_set_symbol_kind(by_ref ? SK_VARPARAM : SK_VALPARAM);
      p->cname = p->name;
      spl_next_token();
    } else {
      spl_error("Formal parameter name required");
    }
    spl_expect(TK_COLON);
    // When no name was read, the type still goes into a scratch so the parser stays in step. The
    // continue then jumps to the ';' test, so the next group is still read.
    spl_type scratch;
    spl_type* t = p ? p->type : &scratch;
    spl_io_type(t);
    if (!p) continue;
    // Value parameters of array, ANAIO, DIGIO or string type are reported and changed to VAR
    // parameters.
    if (p->kind == SK_VALPARAM &&
        (t->code == TY_ARRAY || t->code == TY_ANAIO || t->code == TY_DIGIO || t->code == TY_STRING)) {
      spl_error("VALUE parameter requires simple data types");
      p->kind = SK_VARPARAM;
    }
    if (routine->kind == SK_PROCESS && (t->code == TY_ARRAY || t->code == TY_STRING))
      spl_error("PROCESS parameters require simple data types");
  } while (spl_accept(TK_SEMI));
  spl_expect(TK_RPAREN);
}

// Reads '(' integer ')', as used by PRIORITY and REGION.
int32_t paren_int() {
  spl_expect(TK_LPAREN);
  const int32_t v = spl_int_literal();
  spl_expect(TK_RPAREN);
  return v;
}

void process_options(spl_symbol* p) {
  // MAIN, PRIORITY and REGION may come in any order and may repeat. The loop ends at the first
  // other token.
  for (;;) {
    if (spl_token == TK_MAIN) {
      // Repeating MAIN on the same process is accepted. If a different process is marked MAIN, the
      // error is reported and the first process stays main.
      if (!spl_main_process) {
        spl_main_process = p;
      } else if (spl_main_process != p) {
        spl_error("Multiple declaration of MAIN routine");
      }
      // Parameters are parsed before the options, so nparams is already counted here.
      if (p->scope->nparams > 0) spl_error("The VLSPL MAIN Process cannot have Parameters");
      spl_next_token();
    } else if (spl_token == TK_PRIORITY) {
      spl_next_token();
      // The value is read and dropped, so parsing continues after the error.
      paren_int();
      spl_error("PRIORITY specification not allowed");
    } else if (spl_token == TK_REGION) {
      spl_next_token();
      int32_t v = paren_int();
      // Values above 32767 are reported and stored as 32767; for example, REGION(40000) stores
      // 32767. Values under 200 are reported but stored as read.
      if (v > 32767) {
        spl_error("Region Specification too large");
        v = 32767;
      } else if (v < 200) {
        spl_error("Region Specification too small");
      }
      p->scope->region = static_cast<short>(v);
    } else {
      return;
    }
  }
}

// Writes the extern prototypes for a routine at most once, guarded by proto_written. emit_heading
// also sets that flag, so a routine whose heading is already written gets no later prototype. A
// process gets three: its id variable Name_, its Name__ONEXIT hook and its entry.
void emit_routine_decl(spl_symbol* r) {
  if (r->proto_written) return;
  r->proto_written = true;
  const char* name = r->cname.c_str();
  if (r->kind == SK_PROCESS) {
    spl_out.print("extern VLOS_PROCESSID %s%c;\n", name, '_');
    spl_out.print("extern void %s%s(VLOS_PROCESSID);\n", name, "__ONEXIT");
    spl_out.print("extern %s %s(void *pParam);\n\n", "VLOS_PROCESS   ", name);
  } else if (r->kind == SK_PROCEDURE) {
    spl_out.print("extern %s %s();\n\n", "PROCEDURE ", name);
  } else {
    // The result type stands before the name, so that the prototype compiles.
    spl_out.print("extern %s ", "FUNCTION  ");
    spl_out.put(spl_ctype_text(r->type));
    spl_out.print("%s();\n\n", name);
  }
}

// Outside simulate mode, the main process is started indirectly. _VL_MAIN creates and resumes
// vl_sched, the kill code stops vl_sched, and the body of vl_sched activates main. When ft_mode is
// 1, vl_sched then loops calling vlspl_fr.
void emit_scheduler_entry(spl_symbol* main) {
  const char* name = main->cname.c_str();
  f_hdr.print("extern VLOS_PROCESSID vl_sched_;\n");
  spl_out.print("VLOS_PROCESSID vl_sched_;\n");
  spl_out.print("%s%s(void *pParam);\n", "VLOS_PROCESS   ", name);
  spl_out.print("%svl_sched(void *pParam);\n", "VLOS_PROCESS   ");
  spl_out.print("\n");
  spl_out.print("void _VL_MAIN()\n");
  spl_out.print("   {\n");
  spl_out.print("   VLOS_ResumeProcess(vl_sched_=VLOS_CreateProcess((VLOS_PROCESS)vl_sched,REGIONSIZE,");
  spl_out.print("_FREERUN_PRIO, \"vl_sched\", 0));\n");
  spl_out.print("   }\n\n");
  f_kill.print("   if (vl_sched_ != 0)\n");
  f_kill.print("   {\n");
  f_kill.print("      VLOS_KillProcess(vl_sched_);\n");
  f_kill.print("   }\n");
  spl_out.print("%svl_sched(void *pParam)\n", "VLOS_PROCESS   ");
  spl_out.print("{\n");
  spl_indent_more();
  spl_emit_activate(nullptr, main, nullptr, false);
  if (ft_mode == 1) {
    spl_out.print("   LOOP\n");
    spl_out.print("      vlspl_fr();\n");
    spl_out.print("   ENDLOOP\n");
  }
  spl_indent_less();
  spl_out.print("return(0);\n");
  spl_out.print("}\n\n");
}

void emit_heading(spl_symbol* r) {
  r->proto_written = true;
  const char* name = r->cname.c_str();
  spl_indent();
  if (r->kind == SK_PROCESS) {
    spl_out.print("/**************** %s ****************/\n", name);
    spl_out.print("VLOS_PROCESSID %s%c;\n", name, '_');
    // In simulate mode the main process is exported under the entry name _VL_MAIN instead of its
    // own name.
    const bool main = r == spl_main_process;
    if (main && !simulate_mode) emit_scheduler_entry(r);
    if (main && simulate_mode)
      spl_out.print("__declspec( dllexport ) %s_VL_MAIN(void *pParam)\n", "VLOS_PROCESS   ");
    else
      spl_out.print("%s%s(void *pParam)\n", "VLOS_PROCESS   ", name);
    spl_out.print("{\n");
    return;
  }
  // Procedures and functions get an old-style C heading: the parameter names in parentheses, then
  // one declaration per parameter before the brace.
  spl_out.print("/*............... %s ...............*/\n", name);
  if (r->kind == SK_PROCEDURE) {
    spl_out.print("PROCEDURE ");
  } else {
    spl_out.print("FUNCTION  ");
    spl_out.put(spl_ctype_text(r->type));
  }
  spl_out.print("%s(", name);
  bool first = true;
  // Parameters lead the scope's symbol list, so the loop stops at the first symbol that is not a
  // parameter.
  for (spl_symbol* p = r->scope->first; p && spl_is_param(p); p = p->next) {
    spl_out.print(first ? "%s" : ", %s", p->cname.c_str());
    first = false;
  }
  spl_out.print(")\n");
  for (spl_symbol* p = r->scope->first; p && spl_is_param(p); p = p->next) spl_out.put(spl_declaration_text(p, ";\n"));
  spl_out.print("{\n");
}

// A process receives its parameters through one pointer. The written code copies each field of
// struct _NamepParam into a local and frees the block, and the struct declaration goes to the
// header. For example, PROCESS P(A: INTEGER) gives struct _PpParam with field A.
void parameter_block(spl_symbol* r) {
  const char* name = r->cname.c_str();
  spl_out.print("/**--- Extract VLSPL Parameters from PROCESS Parameter List ---**/\n");
  for (spl_symbol* p = r->scope->first; p && spl_is_param(p); p = p->next) {
    spl_out.put(spl_declaration_text(p, " = "));
    spl_out.print("((struct _%spParam *) pParam)->%s;\n", name, p->cname.c_str());
  }
  spl_out.print("\n     /* Now, Release the parameter block */\n");
  spl_indent();
  spl_out.print("VLOS_FreeMem(pParam, sizeof(struct _%spParam));\n", name);
  spl_out.print("/**--------------  End of PROCESS Parameter List --------------**/\n\n");
  f_hdr.print("/* Declare struct for VLSPL Process \"%s\" parameter list */\n", name);
  f_hdr.print("struct _%spParam {\n", name);
  for (spl_symbol* p = r->scope->first; p && spl_is_param(p); p = p->next) f_hdr.put(spl_declaration_text(p, ";\n"));
  f_hdr.print("};\n\n");
}

void routine_body(spl_symbol* r, const std::string& routine_name) {
  // A FORWARD or EXTERN heading writes only the prototype. Its ';' is left for spl_program to
  // expect.
  if (spl_token == TK_FORWARD || spl_token == TK_EXTERN) {
    emit_routine_decl(r);
    spl_current_scope = spl_global_scope;
    spl_next_token();
    return;
  }
  // A second body is reported but still compiled.
  if (r->body_defined)
    spl_error("Routine body has already been defined for '" + routine_name + "'.");
  r->body_defined = true;
  spl_routine_sym = r;
  emit_heading(r);
  spl_indent_more();
  // A function's result is held in the local _Name and returned after the statements.
  if (r->kind == SK_FUNCTION) {
    spl_indent();
    spl_out.put(spl_ctype_text(r->type));
    spl_out.print("_%s;\n", r->cname.c_str());
  }
  spl_declarations(2);
  spl_expect(TK_BEGIN);
  if (r->kind == SK_PROCESS && r->scope->nparams > 0) parameter_block(r);
  // The main routine waits for application start-up before its statements run. On the NT CPU it
  // waits on a named event; otherwise it waits on the app_inited semaphore.
  if (r == spl_main_process) {
    if (pf_nt_cpu)
      spl_out.print("  VLOS_OpenAndWaitEvent(APPINITED_EVENTNAME, VLOS_NOTIMELIMIT);\n");
    else
      spl_out.print("  VLOS_WaitSemaphore(app_inited,VLOS_NOTIMELIMIT);\n");
  }
  spl_statement_list();
  if (r->kind == SK_PROCESS) {
    spl_emit_onexit();
  } else if (r->kind == SK_FUNCTION) {
    spl_indent();
    spl_out.print("return(_%s);\n", r->cname.c_str());
  }
  spl_current_scope = spl_global_scope;
  spl_expect(TK_END);
  spl_indent_less();
  spl_indent();
  spl_out.print("}\n");
  spl_out.print("\n");
  spl_routine_sym = nullptr;
}

}  // namespace

// Reads declarations and routines until end of input. After a routine that parsed, ';' is
// required; after a skipped one, it is optional.
void spl_program() {
  do {
    spl_declarations(1);
    if (spl_routine())
      spl_expect(TK_SEMI);
    else
      spl_accept(TK_SEMI);
  } while (spl_token != TK_EOF);
  spl_out.print("\n");
}

// Level 1 declares globals and level 2 declares locals. VAR and TYPE sections may alternate and
// repeat, and each one reads declarations while the token is an identifier.
void spl_declarations(int level) {
  bool any = false;
  while (spl_token == TK_VAR || spl_token == TK_TYPE) {
    any = true;
    const bool var = spl_token == TK_VAR;
    spl_next_token();
    while (spl_token == TK_IDENT) {
      if (var)
        var_declaration(level);
      else
        type_declaration();
    }
  }
  if (any) spl_out.print("\n");
}

bool spl_routine() {
  spl_current_scope = spl_global_scope;
  int kind = spl_token == TK_PROCESS     ? SK_PROCESS
             : spl_token == TK_PROCEDURE ? SK_PROCEDURE
             : spl_token == TK_FUNCTION  ? SK_FUNCTION
                                         : SK_NONE;
  // A token that starts no routine is reported. At least one token is then skipped, stopping at a
  // routine keyword, VAR, TYPE or end of input, and false is returned.
  if (kind == SK_NONE) {
    spl_error("ROUTINE Declaration required");
    // Skip to the next routine or declaration section, at least one token.
    do {
      spl_next_token();
    } while (spl_token != TK_PROCESS && spl_token != TK_PROCEDURE && spl_token != TK_FUNCTION &&
             spl_token != TK_VAR && spl_token != TK_TYPE && spl_token != TK_EOF);
    return false;
  }
  const std::string required = std::string(routine_keyword_text(kind)) + " Name required";
  spl_next_token();
  spl_symbol* r = nullptr;
  if (spl_token == TK_IDENT) {
    spl_symbol* s = spl_declare_name();
    // A name already declared with the same kind is reused, which lets a FORWARD heading meet its
    // body later.
    if (spl_sym_kind != SK_NONE && spl_sym_kind != kind) {
      spl_error(required);
      // Compile the routine under a name of its own, outside the table.
      spl_current_symbol = r = spl_alloc<spl_symbol>();
      r->name = spl_ident;
    } else {
      r = s;
    }
  } else {
    spl_error(required);
    spl_current_symbol = r = spl_alloc<spl_symbol>();
    r->name = spl_token_text;
  }
  // The token is still the identifier here, because declaring the name did not advance.
  const bool named = spl_token == TK_IDENT;
  spl_open_scope(kind);
  if (named && has_point(r->name)) spl_error_named("Invalid VLSPL variable name: '.' not allowed", r->name);
  // Cut to 32 characters. It is used only in the duplicate-body message.
  const std::string routine_name = r->name.substr(0, 32);
  if (named) spl_next_token();
  if (spl_accept(TK_LPAREN)) formal_parameters(r);
  if (kind == SK_PROCESS) process_options(r);
  // The result type follows the parameters and options. A STRING result is reported but kept.
  if (kind == SK_FUNCTION) {
    spl_expect(TK_COLON);
    r->type = spl_new_type();
    spl_simple_type(r->type);
    if (r->type->code == TY_STRING) spl_error("FUNCTION must return simple data type value");
  }
  spl_expect(TK_SEMI);
  routine_body(r, routine_name);
  spl_current_scope = spl_global_scope;
  return true;
}
