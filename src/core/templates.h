// The block-type template table: the vocabulary of the application file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct fld_template {
  fld_template* prev = nullptr;
  fld_template* next = nullptr;
  std::string name;   // empty on label lines
  std::string descr;
  int kind = 0;       // 0 plain field, 1 repeat group
  std::string dir;
  std::string attrs;
  std::vector<std::string> type;  // first text's first character is the type letter
  std::string dflt;
  std::string range;
  std::string mark;
  int rpt_min = 0;
  int rpt_max = 0;
  fld_template* sub = nullptr;    // repeat groups: first field of one instance

  char type_letter() const { return type.empty() || type[0].empty() ? '\0' : type[0][0]; }
  bool is_label() const { return kind == 0 && dir.empty(); }
  // A field that has a value line in the application file.
  bool has_line() const { return dir.find('<') != std::string::npos || dir.find(':') != std::string::npos; }
};

struct blk_template {
  std::string name;
  std::string category;
  std::string descr;
  fld_template* fields = nullptr;
  blk_template* next = nullptr;
};

// The revision the coder expects of its template table.
constexpr double system_revision = 1.01;

// Head of the table, in ascending byte order of type name. Built on first use.
extern blk_template* template_table;
// The revision the table carries.
extern double template_revision;

// Builds the table from the embedded template texts (idempotent). A malformed
// text is an internal fault: std::runtime_error naming the file and line.
void load_template_table();
// Parses template texts into a separate list (used by the loader and tests).
std::vector<blk_template*> parse_templates(std::string_view file, std::string_view text, double* revision);

// The first template whose name equals name exactly (case matters), or null.
blk_template* find_template(const blk_template* head, std::string_view name);
bool is_tunable_field(const fld_template* f);
// The number of field records a template produces (repeat groups count one).
int template_record_count(const blk_template* t);
