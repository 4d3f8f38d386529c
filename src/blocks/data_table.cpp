/*
 * Reads curve data-table files through data_file, which returns line pieces of at most
 * data_line_max characters each. The character tests and the skip and header tests are shared by
 * the axis-table reader and the row-table readers. read_data_table reports failure as -1 with a
 * line count and leaves the message to its caller. find_row_table, read_pair_rows and
 * read_matrix_rows print their own message and end the run through coder_exit(2). find_row_table
 * consumes lines up to and including the header, so the row readers that follow it start on the
 * first table line.
 */
#include "blocks/data_table.h"

#include <cctype>
#include <cstdlib>

#include "core/coder.h"
#include "core/rc.h"
#include "core/util.h"

bool data_file::open(const std::string& path) {
  // Closing first means reopening an already open data_file does not keep the previous handle
  // open.
  close();
  fp_ = std::fopen(path.c_str(), "r");
  return fp_ != nullptr;
}

void data_file::close() {
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
  }
}

bool data_file::next_line(std::string& line) {
  line.clear();
  if (!fp_) return false;
  int c;
  // The size test runs before fgetc, so when a piece fills up no character is lost; the rest of a
  // long line comes back as further pieces. Only '\n' ends a piece and is kept in it, so a '\r'
  // stays inside the piece for the parsers to treat as the end of the line.
  while (line.size() < data_line_max && (c = std::fgetc(fp_)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // False only when nothing could be read; a last line with no '\n' is still returned.
  return !line.empty();
}

bool is_data_number_char(int c) {
  // 'E' and 'e' count as number characters so exponents stay inside one number; whether the
  // collected text is really a number is left to atof.
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'E' || c == 'e';
}
bool is_data_separator(int c) { return c == ',' || c == ' ' || c == '\t'; }
bool is_data_eol(int c) { return c == '\n' || c == '\r'; }

bool is_skipped_data_line(const std::string& line) {
  // The short-circuit keeps line[0] from being read on an empty line.
  return line.empty() || line[0] == '%' || is_data_eol(line[0]);
}

bool is_data_table_header(const std::string& line, const std::string& name) {
  if (is_skipped_data_line(line) || std::isdigit(static_cast<unsigned char>(line[0]))) return false;
  // The length test keeps line[name.size()] in range. For name "T1", "T1 =[" and "T1=[" match, but
  // "T10=[" does not, because the character after the name is '0'.
  if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0) return false;
  char next = line[name.size()];
  return next == ' ' || next == '=';
}

namespace {

// The character at i, or '\0' past the end of a piece that has no end of line.
char char_at(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// Casting to unsigned char first keeps toupper defined for characters with the high bit set.
int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

}  // namespace

// Values accumulate across lines and are appended to the caller's vector, which is not cleared. On
// each line, number characters build up in num; a separator or the end of the line hands num to
// take. A letter either starts a keyword (U, MIN or MAX) or is ']', which ends the table.
int read_data_table(data_file& f, std::vector<double>& values, int& bad_line, std::string& units, double& min,
                    double& max, int& given, bool* number_too_long) {
  units.clear();
  given = 0;
  if (number_too_long) *number_too_long = false;
  // These flags span every line of the table, so a second MIN, MAX or U is detected even when it
  // is on a later line.
  bool min_taken = false, max_taken = false, units_taken = false;
  int count = 0, lines = 0;
  std::string line;
  auto fail = [&] {
    bad_line = lines;
    return -1;
  };
  while (true) {
    // lines is incremented before each read, so a failure at the end of the file reports one line
    // more than the file had.
    ++lines;
    if (!f.next_line(line)) return fail();
    if (is_skipped_data_line(line)) continue;
    std::string num;
    bool min_pending = false, max_pending = false;
    // A pending keyword takes the collected number, else it is a table value.
    auto take = [&] {
      if (min_pending) {
        min = std::atof(num.c_str());
        min_pending = false;
      } else if (max_pending) {
        max = std::atof(num.c_str());
        max_pending = false;
      } else if (!num.empty()) {
        values.push_back(std::atof(num.c_str()));
        ++count;
      }
      num.clear();
    };
    // Running i up to line.size() makes char_at return '\0' once. That character is not an end of
    // line, so a piece with no end of line that has not reached ']' fails at that point.
    for (size_t i = 0; i <= line.size(); ++i) {
      char c = char_at(line, i);
      if (is_data_eol(c)) {
        take();
        break;
      }
      if (is_data_number_char(c)) {
        num.push_back(c);
        // The 71st character fails the table; no message is printed here, so only the
        // number_too_long flag tells the caller why.
        if (num.size() > data_number_max) {
          if (number_too_long) *number_too_long = true;
          return fail();
        }
        continue;
      }
      if (is_data_separator(c)) {
        take();
        continue;
      }
      // A keyword's number must follow it directly, as in MAX10. If a letter, '=' or ']' arrives
      // while the keyword is still waiting, the table fails; for example, MAX=10 fails at the '='.
      if (max_pending) {
        con("\nERROR:  MAX not formatted correctly at the following location:\n");
        return fail();
      }
      if (min_pending) {
        con("\nERROR:  MIN not formatted correctly at the following location:\n");
        return fail();
      }
      // Hands over any number directly before a letter; this also means "1 2 3]" still appends 3
      // before the ']' returns.
      take();
      if (c == 'U' || c == 'u') {
        std::string text;
        for (size_t j = i + 1; j < line.size() && !is_data_eol(line[j]); ++j) {
          text.push_back(line[j]);
          if (text.size() > data_units_max) {
            con("\nERROR: Units String to long at the following location:\n");
            con("       It must be 20 chars or less.\n");
            return fail();
          }
        }
        // Only the first U line sets units, and the rest of that line is not parsed.
        if (!units_taken) units = text;
        units_taken = true;
        break;
      }
      // Example: "MIN-10,MAX10\n" sets min_pending, collects "-10", and the ',' stores min = -10.
      // MAX then waits, "10" is collected, and the end of the line stores max = 10, leaving given
      // at 3. Lowercase keywords are accepted as well.
      if (c == 'M' || c == 'm') {
        char second = char_at(line, i + 1);
        if (upper(second) == 'A') {
          if (upper(char_at(line, i + 2)) != 'X') {
            con("\nERROR:  MAX not formatted correctly at the following location:\n");
            return fail();
          }
          if (max_taken) {
            con("\nERROR:  multiple definitions of MAX.\n");
            return fail();
          }
          max_taken = max_pending = true;
          given |= 2;
        } else if (upper(second) == 'I') {
          if (upper(char_at(line, i + 2)) != 'N') {
            con("\nERROR:  MIN not formatted correctly at the following location:\n");
            return fail();
          }
          if (min_taken) {
            con("\nERROR:  multiple definitions of MIN.\n");
            return fail();
          }
          min_taken = min_pending = true;
          given |= 1;
        } else {
          con("\nERROR:  MIN or MAX not formated correctly at the following location:\n");
          return fail();
        }
        // Skips the keyword's second and third letters; the loop's ++i then moves past the third.
        i += 2;
        continue;
      }
      // count holds only the values appended by this call, across all its lines.
      if (c == ']') return count;
      // Any other character ends the table with a failure, for example '=' or '['.
      return fail();
    }
  }
}

// ---------------------------------------------------------------------------
// Row tables

namespace {

// Being noreturn lets the callers use this function as the last statement on an error path.
[[noreturn]] void row_error(const row_table_names& n, const char* second_line) {
  con("Error:  Data Table \"%s\" in File \"%s\"\n", n.table.c_str(), n.file.c_str());
  con("%s", second_line);
  coder_exit(2);
}

[[noreturn]] void too_long_number(const row_table_names& n, int row, size_t limit) {
  con("Error:  Data Table \"%s\" in File \"%s\" of block %s\n", n.table.c_str(), n.file.c_str(), n.block.c_str());
  con("        A number in row %d is longer than %d characters.\n", row, static_cast<int>(limit));
  coder_exit(2);
}

// A revision line: the text after the R up to the end of the line.
std::string revision_text(const std::string& line, size_t r, const row_table_names& n) {
  // Collects at most revision_max characters after the R; the 11th ends the run. An R with nothing
  // after it gives an empty text.
  std::string text;
  for (size_t j = r + 1; j < line.size() && !is_data_eol(line[j]); ++j) {
    text.push_back(line[j]);
    if (text.size() > revision_max) {
      con("\n\nError:  Data Table \"%s\" in File \"%s\"\n", n.table.c_str(), n.file.c_str());
      con("        Revison String to long.\n");
      con("        It must be 10 chars or less.\n\n\n");
      coder_exit(2);
    }
  }
  return text;
}

}  // namespace

// Lines that start with a digit are rejected only until the first non-digit line has been seen;
// after that they are passed over, for example the rows of other tables. curves3 here only changes
// the indentation of the message.
std::string find_row_table(data_file& f, const row_table_names& n, bool curves3) {
  std::string line;
  bool seen_non_digit = false;
  while (f.next_line(line)) {
    if (is_skipped_data_line(line)) continue;
    if (std::isdigit(static_cast<unsigned char>(line[0]))) {
      if (!seen_non_digit)
        row_error(n, curves3 ? "        First Char in a Data Table must be a non-number.\n"
                             : "       First Char in a Data Table must be a non-number.\n");
      continue;
    }
    seen_non_digit = true;
    if (is_data_table_header(line, n.table)) return line;
  }
  con("Error:  Data Table \"%s\" in File \"%s\" was not found.\n", n.table.c_str(), n.file.c_str());
  coder_exit(2);
}

// Each line is parsed with a small state machine. Number characters go to xs until a separator
// that comes after x moves the state to between; any number characters after that go to ys. A line
// is stored as a point only if it ends in in_y.
pair_table read_pair_rows(data_file& f, const row_table_names& n) {
  pair_table t;
  std::string line;
  // Where a line stands: before x, in x, between x and y, in (or after) y.
  enum { before_x, in_x, between, in_y };
  while (f.next_line(line)) {
    if (is_skipped_data_line(line)) continue;
    int state = before_x;
    std::string xs, ys;
    bool bracket = false, revision = false;
    for (size_t i = 0; i <= line.size(); ++i) {
      char c = char_at(line, i);
      if (is_data_eol(c) || c == '\0') break;
      if (is_data_number_char(c)) {
        std::string& s = (state == before_x || state == in_x) ? xs : ys;
        state = (state == before_x || state == in_x) ? in_x : in_y;
        s.push_back(c);
        // Rows are numbered from 1 in the message, counting the points already stored plus one.
        if (s.size() > pair_number_max) too_long_number(n, static_cast<int>(t.points.size()) + 1, pair_number_max);
        continue;
      }
      if (is_data_separator(c)) {
        if (state == in_x) state = between;
        continue;
      }
      if (c == ']') {
        bracket = true;
        break;
      }
      // R starts a revision only before any number on the line; that line then adds no point.
      if ((c == 'R' || c == 'r') && state == before_x) {
        t.revision = revision_text(line, i, n);
        revision = true;
        break;
      }
      row_error(n, "        Illigal char in row .\n");
    }
    if (revision) continue;
    if (state == in_y) {
      pair_point p{std::atof(xs.c_str()), std::atof(ys.c_str())};
      int number = static_cast<int>(t.points.size()) + 1;
      // X must strictly increase; for example, x 1.0 followed by x 1.0 ends the run.
      if (!t.points.empty() && p.x <= t.points.back().x) {
        con("\n\n\n\n");
        con("ERROR: Curves block -- %s --\n", n.block.c_str());
        con("       The X_ input value must be entered from lowest to highest.\n");
        con("       The value on line %d (%f)\n", number, p.x);
        con("       must be greater than the value on line %d (%f)\n", number - 1, t.points.back().x);
        con("\n\n\n\n");
        coder_exit(2);
      }
      t.points.push_back(p);
      t.last_on_bracket_line = bracket;
    } else if (!(bracket && state == before_x)) {
      con("\n\nERROR:  Data Table \"%s\" in File \"%s\"\n", n.table.c_str(), n.file.c_str());
      con("        Values in Data Line %d.\n", static_cast<int>(t.points.size()) + 1);
      con("        The values are invalid or there is an invalid characer on the line.\n\n");
      coder_exit(2);
    }
    // A ']' that follows a pair on the same line ends the table only after that point has been
    // stored.
    if (bracket) break;
  }
  // The end of the file without a ']' ends the table as a ']' line would.
  if (t.points.size() < 2) row_error(n, "        Curves block must have more than one set of points.\n");
  return t;
}

matrix_table read_matrix_rows(data_file& f, const std::string& header, const row_table_names& n, out_file& out) {
  // After the name only '=', blanks and '[' may follow, and a '[' must.
  bool has_bracket = false, clean = true;
  // The scan starts at the length of the table name, which relies on the header starting with that
  // name, as find_row_table's result does. "TAB = [" passes, while "TAB=[1" fails at the '1'.
  for (size_t i = n.table.size(); i < header.size() && !is_data_eol(header[i]); ++i) {
    char c = header[i];
    if (c == '[')
      has_bracket = true;
    else if (c != '=' && c != ' ')
      clean = false;
  }
  if (!has_bracket || !clean) row_error(n, "        The DataTable Name must be followd with '=[' NewLine.\n");
  matrix_table t;
  std::string line;
  int table_lines = 0;
  bool indent_written = false;
  auto count_line = [&] {
    if (++table_lines % 100 == 0) con("100 lines processed in File \"%s\"\n", n.file.c_str());
  };
  while (f.next_line(line)) {
    // Comment lines are not counted toward the progress message, but other skipped lines are.
    if (!line.empty() && line[0] == '%') continue;
    if (is_skipped_data_line(line)) {
      count_line();
      continue;
    }
    // The three blanks are written once for each output row; after a revision line or a bare ']'
    // line, the flag stays set so they are not written again.
    if (!indent_written) out.print("   ");
    indent_written = true;
    std::string num;
    int values = 0;
    bool bracket = false, revision = false;
    auto take = [&] {
      if (num.empty()) return;
      out.print("%s,", rclookup(static_cast<float>(std::atof(num.c_str()))).c_str());
      ++values;
      num.clear();
    };
    for (size_t i = 0; i <= line.size(); ++i) {
      char c = char_at(line, i);
      if (is_data_eol(c) || c == '\0') {
        take();
        break;
      }
      if (is_data_number_char(c)) {
        num.push_back(c);
        if (num.size() > matrix_number_max) too_long_number(n, t.rows + 1, matrix_number_max);
        continue;
      }
      if (is_data_separator(c)) {
        take();
        continue;
      }
      if (c == ']') {
        take();
        bracket = true;
        break;
      }
      // R counts as a revision only when it is the first thing on the line, before any number.
      if ((c == 'R' || c == 'r') && num.empty() && values == 0) {
        t.revision = revision_text(line, i, n);
        revision = true;
        break;
      }
      con("Error:  Data Table \"%s\" in File \"%s\"\n", n.table.c_str(), n.file.c_str());
      con("        Illegal char in row %d.", t.rows + 1);
      coder_exit(2);
    }
    if (revision) continue;
    // A ']' with no values before it on its line ends the table without adding a row; "1 2 3]" is
    // counted as a row.
    if (bracket && values == 0) break;
    // A line of only blanks counts as a row of zero values, which the row-length checks then
    // reject.
    ++t.rows;
    count_line();
    if (values > 0) {
      out.print("\n");
      indent_written = false;
    }
    // The first row fixes the row length; every later row must have the same count.
    if (t.rows == 1) {
      t.row_length = values;
    } else if (values != t.row_length) {
      con("Error:  Data Table \"%s\" in File \"%s\"\n", n.table.c_str(), n.file.c_str());
      con("      The number of values in row %d is\n", t.rows);
      con("      not the same as in the first row.\n");
      coder_exit(2);
    }
    if (bracket) break;
  }
  // These limits are checked only after all the rows have been written to out.
  if (t.row_length > 500) row_error(n, "        Number of value per line exceed the maximum of 500.\n\n");
  if (t.row_length < 3)
    row_error(n,
              "      There must be at least 3 \"Y\" values in a CURVES_3\n"
              "      block.  Use CURVES_2 if there is only 2 \"Y\" values.\n\n");
  if (t.rows > 500) row_error(n, "        Number of lines(x values) exceed the max of 500.\n\n");
  return t;
}
