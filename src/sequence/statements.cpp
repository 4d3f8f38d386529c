// Statements of a routine body. Only the empty statement is compiled yet.
#include "sequence/spl.h"

void spl_statement() { spl_free_exprs(); }

void spl_statement_list() {
  spl_statement();
  while (spl_accept(TK_SEMI)) spl_statement();
}
