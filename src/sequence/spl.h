// Shared state and records of the sequence-language compiler: the scanner's
// token state, the symbol table and types, the expression nodes, and the
// entry points of each stage.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/outfile.h"

// Token codes: the index of the token's entry in spl_keyword_table.
enum spl_tok : int {
  TK_NONE = 0,
  TK_AND = 1, TK_OR, TK_NOT, TK_VAR, TK_TYPE, TK_BOOLEAN, TK_REAL, TK_ANALOG, TK_INTEGER, TK_DIGITAL,
  TK_TIMER, TK_STRING, TK_CHAR, TK_PROCESSID, TK_ARRAY, TK_OF, TK_TC, TK_ON, TK_OFF, TK_TRUE,
  TK_FALSE, TK_PROCESS, TK_PROCEDURE, TK_FUNCTION, TK_FORWARD, TK_EXTERN, TK_MAIN, TK_PRIORITY, TK_REGION, TK_BEGIN,
  TK_END, TK_IF, TK_THEN, TK_ELSE, TK_LOOP, TK_ENDLOOP, TK_EXITLOOP, TK_WAIT, TK_INITPID, TK_ATTACH,
  TK_RELEASE, TK_CRITICAL, TK_ACTIVATE, TK_AS, TK_DEACTIVATE, TK_ACTIVE, TK_ONEXIT, TK_HALT, TK_READ, TK_READLN,
  TK_WRITE, TK_WRITELN, TK_DIGITALIN, TK_DIGITALOUT, TK_ANALOGIN, TK_ANALOGOUT, TK_ROUND, TK_TRUNC, TK_SYSCLOCK,
  TK_CHR, TK_ORD, TK_MOE, TK_DEVICENUM, TK_DEBUG,  // 64
  TK_COLON = 66, TK_DOTDOT, TK_LPAREN, TK_RPAREN, TK_LBRACK, TK_RBRACK, TK_SEMI, TK_COMMA, TK_ASSIGN, TK_ADDOP,
  TK_MULOP, TK_RELOP, TK_POW, TK_INTCONST, TK_REALCONST, TK_CHARCONST, TK_STRCONST, TK_IDENT, TK_EOF  // 84
};
constexpr int spl_keyword_count = 86;
extern const char spl_keyword_table[spl_keyword_count][11];

// Operator codes of "+ or -", "* or /" and "rel. oper" tokens.
enum { OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4, OP_EQ = 8, OP_NE = 9, OP_GT = 10, OP_GE = 11, OP_LT = 12,
       OP_LE = 13 };

// Type codes, one bit each.
enum : uint32_t {
  TY_ERROR = 0, TY_INTEGER = 1, TY_REAL = 2, TY_BOOLEAN = 4, TY_DIGITAL = 8, TY_TIMER = 16, TY_STRING = 32,
  TY_CHAR = 64, TY_DIGIO = 128, TY_ANAIO = 256, TY_ARRAY = 512, TY_PROCESSID = 1024, TY_DEVICENUM = 2048
};
// Access of a type: free, read only (inputs), assign only (outputs).
enum { ACC_FREE = 0, ACC_INPUT = 1, ACC_OUTPUT = 2 };

struct spl_type {
  uint32_t code = TY_ERROR;
  unsigned char len = 0;     // STRING: declared length; string literal: its length
  unsigned char access = ACC_FREE;
  int32_t lo = 0, hi = 0;    // ARRAY level bounds
  spl_type* elem = nullptr;  // ARRAY level element
};

// Symbol kinds.
enum { SK_NONE = 0, SK_GLOBAL, SK_LOCAL, SK_VARPARAM, SK_VALPARAM, SK_PROCESS, SK_PROCEDURE, SK_FUNCTION, SK_TYPE };

struct spl_scope;
struct spl_symbol {
  std::string name;
  std::string cname;
  bool moe = false, debug = false;
  spl_symbol* next = nullptr;  // declaration order in the scope
  int kind = SK_NONE;
  spl_type* type = nullptr;
  spl_scope* scope = nullptr;
  bool proto_written = false, body_defined = false;
};

// Names compared with letters as lower case.
struct spl_name_less {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct spl_scope {
  int nparams = 0;
  std::map<std::string, spl_symbol*, spl_name_less> names;  // the scope's search tree
  spl_symbol* first = nullptr;
  spl_symbol* last = nullptr;
  short region = -1;
  bool in_onexit = false;
};

struct spl_expr {
  spl_expr* link = nullptr;
  spl_type* type = nullptr;
  int kind = 0;
  bool free = false;  // on the free list
  int depth = 1;      // height of the tree below and including the node
  long ival = 0;
  std::string text;
  int tc[4] = {0, 0, 0, 0};
  spl_symbol* sym = nullptr;
  spl_expr* a = nullptr;
  spl_expr* b = nullptr;
};

// ---- Driver ---------------------------------------------------------------
extern int32_t spl_error_count;
extern bool spl_wait_on_error;
extern int32_t spl_line_number;
extern long expr_cnt, malloc_cnt, malloc_size;
extern std::string spl_file_path;
// Set when the file cannot be compiled further (nesting too deep): the
// scanner reports end of file and no further error is reported.
extern bool spl_abandoned;
void spl_error(const std::string& message);
void spl_error_named(const std::string& message, const std::string& name);
[[noreturn]] void spl_out_of_memory();
void spl_mark_invalid_code();
// Reports "Nesting too deep" and abandons the file.
void spl_too_deep();
// Counts one allocation of a compiler record.
template <typename T>
T* spl_alloc();
void spl_compile_file(const std::string& path);
// Forgets every table of the compiler (a fresh run).
void spl_reset();

// ---- Scanner ----------------------------------------------------------------
extern int spl_token;
extern std::string spl_token_text;
extern std::string spl_ident;
extern int32_t spl_int_value;
extern std::string spl_number_text;
extern std::string spl_string_text;
extern int spl_op;
extern int spl_sym_kind;
extern bool spl_tc_bare;  // the TC keyword came without a literal
extern long spl_token_serial;  // counts the tokens scanned
extern bool spl_listing, spl_runtime_checks, spl_loop_delay;
bool spl_open_source(const std::string& path);
void spl_close_source();
void spl_next_token();
void spl_expect(int code);
bool spl_accept(int code);
// An integer literal, consumed; "Missing int const" and 0 when there is none.
int32_t spl_int_literal();
void spl_scan_width();
void spl_print_line();
void spl_scanner_reset();

// ---- Symbols ------------------------------------------------------------------
extern spl_symbol* spl_global_scope;
extern spl_symbol* spl_current_scope;
extern spl_symbol* spl_current_symbol;
extern int spl_indent_width;
extern spl_type *spl_t_integer, *spl_t_real, *spl_t_boolean, *spl_t_digital, *spl_t_timer, *spl_t_char,
    *spl_t_processid, *spl_t_string, *spl_t_error;
extern bool spl_inside_loop;
void spl_init();
spl_type* spl_new_type();
spl_symbol* spl_find(spl_symbol* scope_sym, const std::string& name);
spl_symbol* spl_declare_name();
spl_symbol* spl_lookup_symbol();
void spl_set_symbol_kind(int kind);
void spl_open_scope(int kind);
void spl_io_type(spl_type* t);
void spl_array_type(spl_type* t);
void spl_simple_type(spl_type* t);
// The C declaration of a symbol at the current indentation, with the suffix.
std::string spl_declaration_text(const spl_symbol* s, const char* suffix);
std::string spl_ctype_text(const spl_type* t);
void spl_indent();
void spl_indent_more();
void spl_indent_less();
bool spl_is_param(const spl_symbol* s);
// The innermost element type of an array (the type itself otherwise).
const spl_type* spl_base_elem(const spl_type* t);

// ---- Declarations and routines --------------------------------------------------
extern spl_symbol* spl_main_process;
void spl_program();
void spl_declarations(int level);
bool spl_routine();

// ---- Expressions ------------------------------------------------------------------
// The text of an expression tree, broken into lines past 60 characters.
struct spl_text {
  std::string buf;
  bool nobreak = false;
  bool wrote_line = false;
};
spl_expr* spl_expression();
spl_expr* spl_boolean_expr();
spl_expr* spl_integer_expr();
spl_expr* spl_device_number();
spl_expr* spl_variable();
spl_expr* spl_process_ref();
spl_expr* spl_function_call_node(spl_symbol* routine);
spl_expr* spl_symbol_expr(spl_symbol* s);
spl_expr* spl_actual_params(spl_symbol* routine);
spl_expr* spl_new_expr(int kind, spl_type* type);
spl_expr* spl_convert(spl_expr* e);  // INTEGER to REAL
void spl_free_exprs();
// Sets the live nodes aside (they survive the next releases) and gives them back.
spl_expr* spl_take_live();
void spl_give_live(spl_expr* list);
void gen_ref_expr(spl_expr* e, spl_text& out);
void spl_emit_expr(spl_expr* e);
std::string spl_expr_text(spl_expr* e);  // one line, no breaks
bool spl_is_const(const spl_expr* e);
void spl_pool_reset();
// Nesting of parentheses, NOT, signs and statements.
extern int spl_nesting;
bool spl_nest_in();
void spl_nest_out();

// ---- Statements and process control -----------------------------------------------
void spl_statement();
void spl_statement_list();
void spl_emit_activate(spl_expr* var, spl_symbol* process, spl_expr* params, bool check);
void spl_emit_deactivate(spl_expr* ref);
void spl_emit_onexit();
// The routine whose body is being compiled (spl_current_scope may be global in ONEXIT).
extern spl_symbol* spl_routine_sym;

// ---- Output -------------------------------------------------------------------------
// The text of the routines: into tmp_vlsp.c, or into the innermost capture
// while a branch is compiled.
struct spl_sink {
  std::vector<std::string*> capture;
  [[gnu::format(printf, 2, 3)]] void print(const char* fmt, ...);
  void put(std::string_view text);
};
extern spl_sink spl_out;
// C statements written by the statement being compiled, at its own level.
extern int spl_units;

// ---- Device input and output ---------------------------------------------------
void spl_read();
void spl_readln();
void spl_write(bool newline);
void spl_read_variable(spl_expr* device);
void spl_write_item(std::string& format, std::string& args, int& width, spl_expr* device);
void spl_emit_printf(spl_expr* device, std::string& format, std::string& args, int& width, bool newline);

// ---- Allocation -------------------------------------------------------------------
#include <memory>
#include <new>
#include <vector>
struct spl_arena_base {
  virtual ~spl_arena_base() = default;
};
template <typename T>
struct spl_arena : spl_arena_base {
  std::vector<std::unique_ptr<T>> items;
};
template <typename T>
spl_arena<T>& spl_arena_of() {
  static spl_arena<T> a;
  return a;
}
template <typename T>
T* spl_alloc() {
  ++malloc_cnt;
  malloc_size += static_cast<long>(sizeof(T));
  try {
    auto& a = spl_arena_of<T>();
    a.items.push_back(std::make_unique<T>());
    return a.items.back().get();
  } catch (const std::bad_alloc&) {
    spl_out_of_memory();
  }
}
