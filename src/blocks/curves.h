// The curve blocks' run-wide state: the registry of declared data-table
// tables, the calibration words handed out to them and the rows of the
// persistence list. The service end pass and the driver read these after
// code generation.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "blocks/blocks.h"
#include "core/model.h"

// The roles a file table plays in a curve block.
enum { CURVE_ROLE_X = 0, CURVE_ROLE_Y = 1, CURVE_ROLE_Z = 2 };

struct curve_table_entry {
  std::string key;                 // file text and table name, every '.' as '_'
  bool in_role[3] = {false, false, false};
  int cal_index[3] = {0, 0, 0};    // calibration word index recorded per role
};

constexpr int max_curve_tables = 2000;

// Every file table declared so far, in order of declaration.
extern std::vector<curve_table_entry> curve_tables;
inline int curve_table_count() { return static_cast<int>(curve_tables.size()); }
// Four-byte calibration words taken by curve tables (ZEPH); table i's
// address is 0xF0000 + 4 x its index.
extern int cal_words;

// Forgets the state of a previous run (tests and in-process runs).
void reset_curve_state();

void gen_cal_curve2(ust_block* b);
void gen_cal_curve3(ust_block* b);
void gen_a_curve2(ust_block* b);
void gen_a_curve3(ust_block* b);
void gen_curves_2(ust_block* b);
void gen_curves_3(ust_block* b);

// Copies the revision into REV_OUT at start-up (tmp_init.c): of the first ten
// characters of the text, those that are not double quotes, up to an end of
// line, written as C string text. The text is REV_IN's value, or the raw
// revision line of a data file when from_file holds one; REV_IN keeps it.
void revision_step(ust_fld& rev_in, const ust_fld& rev_out, const std::optional<std::string>& from_file);
