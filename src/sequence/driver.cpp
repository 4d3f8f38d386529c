// The sequence-block pass, the driver of one block and one source file, the
// error report with its abort rules and the compiler's memory accounting.
#include <cstdio>

#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/model.h"
#include "sequence/sequence.h"
#include "sequence/spl.h"

// Errors reported for the current file; 16 of them abort, and any nonzero count at the file's end
// exits with code 3.
int32_t spl_error_count = 0;
bool spl_wait_on_error = false;
int32_t spl_line_number = 0;
long expr_cnt = 0, malloc_cnt = 0, malloc_size = 0;
std::string spl_file_path;
// Set once nesting has gone too deep; from then on reports are dropped silently.
bool spl_abandoned = false;

namespace {

bool spl_started = false;  // the first block of the run has set up the tables

// Block types of the platforms that run no sequence program.
const char* const refused_platforms[] = {"NET6847D", "MORDALIX", "KQD128HD", "YUL5",
                                          "EVAL5553", "SYS6847E", "ZEPH",     "KESTA_TMR"};

// True when the block tree holds a block of any of the listed types.
bool refused_platform() {
  for (const char* t : refused_platforms) {
    int found = 0;
    if (find_block_of_type(block_tree, t, &found)) return true;
  }
  return false;
}

void compile_spl_block(ust_block* b) {
  // Only the first VLSPL block of a run resets the counters and node pool and calls spl_init;
  // later blocks reuse those tables until spl_reset.
  if (!spl_started) {
    spl_started = true;
    expr_cnt = malloc_cnt = malloc_size = 0;
    spl_pool_reset();
    spl_init();
    spl_compiled = true;
  }
  con("\nVLSPL compiler %s %s %s %.2f %s\n", "-C Code-", "REV 3.00", " **** Extended TabRok", 1.01, "Version ****");
  for (ust_fld& group : b->flds) {
    for (ust_fld& entry : group.sub) {
      // Entries with a template are compiled only when it is named FILE_; entries without a
      // template are compiled as well.
      if (entry.tpl && entry.tpl->name != "FILE_") continue;
      spl_line_number = 0;
      spl_compile_file(entry.value);
    }
  }
}

}  // namespace

void spl_block_pass(const std::string& type, ust_block* b, void*) {
  // Blocks of any other type are ignored; a refused platform ends the run with exit code 2 before
  // anything is compiled.
  if (type != "VLSPL") return;
  if (refused_platform()) {
    con("\n\n\n\n");
    con("Error:  VLSPL block -%s- not supported in this platform.\n", b->name.c_str());
    con("\n\n\n\n");
    coder_exit(2);
  }
  compile_spl_block(b);
}

void spl_compile_file(const std::string& path) {
  // Each error pauses for RETURN while a file is compiled.
  spl_wait_on_error = true;
  spl_listing = false;
  spl_abandoned = false;
  spl_out.capture.clear();
  spl_file_path = path;
  con("VLSPL file %s: ", path.c_str());
  if (!spl_open_source(path)) {
    con("Unable to open file %s.\n", path.c_str());
    coder_exit(2);
  }
  spl_next_token();
  spl_program();
  spl_close_source();
  // When there were errors, the marker line is written to the output so the generated code is
  // flagged as invalid.
  if (spl_error_count != 0) spl_mark_invalid_code();
  con(" %3d ERRORS Detected.\n", static_cast<int>(spl_error_count));
  if (spl_error_count != 0) coder_exit(3);
}

namespace {

void report(const std::string& near, const std::string& message) {
  if (spl_abandoned) return;
  ++spl_error_count;
  // The source line is shown unless a listing already shows it.
  if (!spl_listing) spl_print_line();
  con("***>> ERROR DETECTED NEAR TOKEN '%s' <<***\n", near.c_str());
  con("   %s\n", message.c_str());
  if (spl_wait_on_error) {
    con("   Press <RETURN> to continue");
    // Autorun mode cannot wait for input, so the first error ends the run with code 4.
    if (autorun_mode) coder_exit(4);
    std::string ignored;
    host::read_line(ignored);  // the end of the console input counts as RETURN
  }
  // At 16 errors compilation stops with code 3 after the output is marked invalid.
  if (spl_error_count >= 16) {
    con("\n >>>> TOO MANY ERRORS -- ABORTING COMPILATION\n");
    con("        NO VALID CODE GENERATED\n\n");
    spl_mark_invalid_code();
    spl_close_source();
    coder_exit(3);
  }
}

}  // namespace

void spl_error(const std::string& message) { report(spl_token_text, message); }

void spl_error_named(const std::string& message, const std::string& name) { report(name, message); }

void spl_too_deep() {
  spl_error("Nesting too deep");
  spl_abandoned = true;
}

void spl_mark_invalid_code() { f_vlsp.print("%s", "*** ERROR *** in VLSPL COMPILATION *** INVALID CODE GENERATED"); }

void spl_out_of_memory() {
  con("VLSPL is out of Memory.\n");
  con("/nexpr_cnt = %ld malloc_cnt = %ld malloc_size = %ld  \n", expr_cnt, malloc_cnt, malloc_size);
  coder_exit(255);
}

void spl_reset() {
  spl_out.capture.clear();
  spl_units = 0;
  spl_started = false;
  spl_compiled = false;
  spl_error_count = 0;
  spl_line_number = 0;
  spl_abandoned = false;
  expr_cnt = malloc_cnt = malloc_size = 0;
  // The source is closed before the scanner is reset, and spl_init runs last, after the arenas are
  // cleared, so its tables are built anew.
  spl_close_source();
  spl_scanner_reset();
  spl_pool_reset();
  spl_arena_of<spl_expr>().items.clear();
  spl_arena_of<spl_symbol>().items.clear();
  spl_arena_of<spl_scope>().items.clear();
  spl_arena_of<spl_type>().items.clear();
  spl_init();
}
