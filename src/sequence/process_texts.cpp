// The texts of process control: activation, deactivation and the clean-up
// function that ends every PROCESS.
#include "core/files.h"
#include "core/pieces.h"
#include "sequence/spl.h"

// Holds the routine whose body is being compiled. spl_emit_onexit reads it without a null test, so
// it must point at the process before that call; routine_cname falls back to an empty name when it
// is null.
spl_symbol* spl_routine_sym = nullptr;

namespace {

const char* routine_cname() { return spl_routine_sym ? spl_routine_sym->cname.c_str() : ""; }

// True only for a reference to a PROCESS symbol itself. Any other reference is handled by
// spl_emit_deactivate as a PROCESSID variable with PID and ONEXIT fields.
bool names_process(const spl_expr* ref) { return ref->kind == 7 && ref->sym && ref->sym->kind == SK_PROCESS; }

}  // namespace

// Writes the C that starts a process. For a process PUMP with no var, no parameters and check set,
// the output is `if(INACTIVE(PUMP_))`, then `VLOS_ResumeProcess(PUMP_=
// VLOS_CreateProcess((VLOS_PROCESS)PUMP, REGIONSIZE, _FREERUN_PRIO, "PUMP", 0));`, then the else
// VL_ERROR line.
void spl_emit_activate(spl_expr* var, spl_symbol* process, spl_expr* params, bool check) {
  const char* p = process->cname.c_str();
  const std::string v = var ? spl_expr_text(var) : std::string();
  spl_indent();
  if (check) {
    // With a var, the test is on its PID field; otherwise it is on the process's global id
    // `<cname>_`.
    spl_out.print("if(INACTIVE(%s%s))    /* Activate */\n", var ? v.c_str() : p, var ? ".PID" : "_");
    spl_indent_more();
  } else {
    spl_out.print("   /* Activate */\n");
  }
  spl_indent();
  const bool has_params = process->scope && process->scope->nparams > 0;
  if (has_params) {
    spl_out.print("{\t\t/* Allocate and pass a parameter pList struct */\n");
    spl_indent_more();
    spl_indent();
    spl_out.print("struct _%spParam *P = (struct _%spParam *) VLOS_GetMem(sizeof(struct _%spParam));\n", p, p, p);
    spl_indent();
    spl_expr* el = params;
    // Pairs formal parameters in declaration order with the actual list, where a is the expression
    // and b the next node. The loop stops at whichever ends first, so surplus actuals are not
    // written.
    for (spl_symbol* f = process->scope->first; f && spl_is_param(f) && el; f = f->next, el = el->b) {
      spl_out.print("P->%s = ", f->cname.c_str());
      spl_emit_expr(el->a);
      spl_out.print(";\n");
      spl_indent();
    }
  }
  if (var) {
    // The trailing comma joins this assignment and the ResumeProcess call into one expression
    // statement, so both fall under the INACTIVE test.
    spl_out.print("%s%s= %s%s,\n", v.c_str(), ".ONEXIT", p, "__ONEXIT");
    spl_indent();
    spl_out.print("VLOS_ResumeProcess(%s%s= ", v.c_str(), ".PID");
  } else {
    spl_out.print("VLOS_ResumeProcess(%s%c= ", p, '_');
    f_kill.print("   %s__ONEXIT(%s%c);\n", p, p, '_');
    f_hdr.print("extern VLOS_PROCESSID %s%c;\n", p, '_');
  }
  spl_out.print("VLOS_CreateProcess((VLOS_PROCESS)%s", p);
  f_hdr.print("extern VLOS_PROCESS %s(void *);\n", p);
  // A region of -1, or no scope, selects the REGIONSIZE default; a declared region of 4 prints ",
  // 4".
  if (!process->scope || process->scope->region == -1)
    spl_out.print(", REGIONSIZE");
  else
    spl_out.print(", %1d", static_cast<int>(process->scope->region));
  spl_out.print(", _FREERUN_PRIO");
  spl_out.print(", \"%s\"", p);
  // Closes the brace block opened for the parameters, passing P as the argument; without
  // parameters the argument is 0.
  if (has_params) {
    spl_out.print(", P));\n");
    spl_indent_less();
    spl_indent();
    spl_out.print("}\n");
  } else {
    spl_out.print(", 0));\n");
  }
  if (check) {
    spl_indent_less();
    spl_indent();
    spl_out.print("else VL_ERROR(\"ACTIVATION Error: Process %s is already ACTIVE\", \"%s\", %1d);\n",
                 var ? v.c_str() : p, routine_cname(), static_cast<int>(spl_line_number));
  }
  spl_out.print("\n");
}

// Handles three cases. A process deactivating itself calls its own exit routine with getpid(). A
// named process calls `<cname>__ONEXIT(<cname>_)`, guarded by ACTIVE only under runtime checks. A
// PROCESSID variable calls through its ONEXIT field with its PID, and that call is always guarded.
void spl_emit_deactivate(spl_expr* ref) {
  const bool process = names_process(ref);
  const std::string r = spl_expr_text(ref);
  const char* p = process ? ref->sym->cname.c_str() : "";
  spl_indent();
  if (process && ref->sym == spl_routine_sym) {
    spl_out.print("%s%s(getpid());", p, "__ONEXIT");
    spl_out.print("  /* Deactivate */\n");
  } else {
    if (spl_runtime_checks || !process) {
      spl_out.print("if(ACTIVE(%s", r.c_str());
      if (process)
        spl_out.print("%c)) ", '_');
      else
        spl_out.print("%s)) ", ".PID");
    }
    if (process)
      spl_out.print("%s%s(%s%c);", p, "__ONEXIT", p, '_');
    else
      spl_out.print("(*%s%s)(%s%s);", r.c_str(), ".ONEXIT", r.c_str(), ".PID");
    spl_out.print("  /* Deactivate */\n");
    // This else pairs with the ACTIVE test, which runtime checks always print.
    if (spl_runtime_checks) {
      spl_indent();
      spl_out.print("else VL_WARN(\"DEACTIVATION Error: Inactive Process %s\", \"%s\", %1d);\n", r.c_str(),
                   routine_cname(), static_cast<int>(spl_line_number));
    }
  }
  // Reset even after self-deactivation.
  if (process) {
    spl_indent();
    spl_out.print("%s%c = -1;", p, '_');
  }
}

// Closes the process body, then opens its exit routine `<cname>__ONEXIT(pid)` in old-style
// parameter form. When an ONEXIT clause follows, the body first ends with a self-deactivation, and
// the clause's statement becomes the exit routine's body.
void spl_emit_onexit() {
  spl_symbol* proc = spl_routine_sym;
  const char* p = proc->cname.c_str();
  proc->scope->in_onexit = true;
  if (spl_token == TK_ONEXIT) spl_emit_deactivate(spl_symbol_expr(proc));
  spl_out.print("}\n");
  f_hdr.print("\nextern void %s%s(VLOS_PROCESSID);\n", p, "__ONEXIT");
  spl_out.print("\nvoid %s%s(pid)\n", p, "__ONEXIT");
  spl_out.print("VLOS_PROCESSID pid;\n");
  spl_out.print("{\n");
  // The ONEXIT statement resolves names in the global scope, while spl_routine_sym still names the
  // process.
  spl_current_scope = spl_global_scope;
  if (spl_accept(TK_ONEXIT)) {
    spl_statement();
    spl_accept(TK_SEMI);
  }
  spl_indent();
  // A zero pid skips the kill.
  spl_out.print("if (pid != 0)\n");
  spl_out.print("     VLOS_KillProcess(pid);\n");
}
