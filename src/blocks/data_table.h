// Curve data-table files: plain-text files of named tables of numbers.
//
// Two dialects share the line rules:
//   axis tables  NAME = [ ... ]   numbers, MIN<n>, MAX<n>, a U<units> line
//   row tables   NAME = [ ... ]   one point "x, y" or one matrix row a line,
//                                 and an optional R<revision> line
// Lines are read in pieces of at most 4999 characters; '\n' or '\r' ends a
// line; a line beginning with '%' is a comment.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/outfile.h"

constexpr size_t data_line_max = 4999;   // characters of one line piece
constexpr size_t data_number_max = 70;   // characters of an axis-table number
constexpr size_t data_units_max = 20;    // characters of a units text
constexpr size_t pair_number_max = 39;   // characters of a pair-row x or y
constexpr size_t matrix_number_max = 63; // characters of a matrix number
constexpr size_t revision_max = 10;      // characters of a revision text

// A data-table file open for reading, line piece by line piece.
class data_file {
 public:
  data_file() = default;
  data_file(const data_file&) = delete;
  data_file& operator=(const data_file&) = delete;
  ~data_file() { close(); }

  bool open(const std::string& path);
  void close();
  // The next piece: up to and including its '\n', at most 4999 characters.
  // False at the end of the file.
  bool next_line(std::string& line);

 private:
  std::FILE* fp_ = nullptr;
};

bool is_data_number_char(int c);  // digits . - + E e
bool is_data_separator(int c);    // , blank TAB
bool is_data_eol(int c);          // \n \r
// A comment line ('%' first) or an empty one (an end of line first).
bool is_skipped_data_line(const std::string& line);
// The line begins with name followed directly by a blank or '='; a line
// beginning with '%', an end of line or a digit is never a header.
bool is_data_table_header(const std::string& line, const std::string& name);

// Reads one axis table from the line after its header through its ']'.
// Returns the number of values appended to values, or -1 with bad_line set
// to the lines read (the failing one included; at the end of the file one
// more than were there). units is emptied first; min and max are written
// only when the table gives MIN or MAX; given gets bit 1 for MIN, 2 for MAX.
// number_too_long, when given, is set true when the failure is a number of
// more than 70 characters (no message is printed for it).
int read_data_table(data_file& f, std::vector<double>& values, int& bad_line, std::string& units, double& min,
                    double& max, int& given, bool* number_too_long = nullptr);

// ---------------------------------------------------------------------------
// Row tables. Every error prints its message and ends the run (exit 2).

// What a row table is called in its messages: the table name (without
// quotes), the file text and the block.
struct row_table_names {
  std::string table;
  std::string file;
  std::string block;
};

// Searches the header of a row table from the file's current position and
// returns the header line. curves3 selects the message variant (and the
// header test of a matrix table).
std::string find_row_table(data_file& f, const row_table_names& n, bool curves3);

struct pair_point {
  double x = 0, y = 0;
};
struct pair_table {
  std::vector<pair_point> points;
  bool last_on_bracket_line = false;  // the last point stood on the ']' line
  std::optional<std::string> revision;
};
// Reads the pair rows after the header through ']' (or the end of the file).
pair_table read_pair_rows(data_file& f, const row_table_names& n);

struct matrix_table {
  int rows = 0;
  int row_length = 0;
  std::optional<std::string> revision;
};
// Reads the matrix rows after the header line through ']' (or the end of the
// file), writing each row into out as it is read: three blanks, then each
// value's constant name (rounded to single precision) and a comma, and an
// end of line after the row's last value.
matrix_table read_matrix_rows(data_file& f, const std::string& header, const row_table_names& n, out_file& out);
