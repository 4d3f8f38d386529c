#include "core/reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/util.h"
#include "core/value_checks.h"

int app_baseline = 0;
int app_cur_revision = 0;
int sid_namespace_mode = 0;
std::vector<std::string> qel_file_names, qel_file_paths;
int num_qel_files = 0;
std::vector<std::string> userblock_names, userblock_mappings;
int num_userblock_names = 0, num_userblock_mappings = 0;

void reset_reader_state() {
  app_baseline = app_cur_revision = sid_namespace_mode = 0;
  qel_file_names.clear();
  qel_file_paths.clear();
  num_qel_files = 0;
  userblock_names.clear();
  userblock_mappings.clear();
  num_userblock_names = num_userblock_mappings = 0;
}

namespace {

const char* const expected_template_date = "09/22/16 17:01:18";

// Line source over the application file.
class line_reader {
 public:
  // size: the length of the file in bytes (0 when unknown).
  line_reader(FILE* fp, uintmax_t size) : fp_(fp), size_(size) {}
  ~line_reader() { std::free(buf_); }

  // One raw line without its line end (LF, or CR LF); false at end of file.
  bool raw(std::string& out) {
    // The position is taken from the stream once, after the header's
    // direct reads, and then counted: repeat groups ask for it often.
    if (pos_ < 0) pos_ = std::ftell(fp_);
    ssize_t n = getline(&buf_, &cap_, fp_);
    if (n <= 0) {
      out.clear();
      return false;
    }
    if (pos_ >= 0) pos_ += n;
    if (buf_[n - 1] == '\n') {
      --n;
      if (n > 0 && buf_[n - 1] == '\r') --n;
    }
    out.assign(buf_, static_cast<size_t>(n));
    return true;
  }

  // A line cut to length characters, with the truncation message.
  bool read_line(std::string& out, size_t length) {
    if (!raw(out)) return false;
    if (out.size() > length) {
      out.resize(length);
      con("Truncating a coder input line to the following:\n%s\n", out.c_str());
    }
    return true;
  }

  // read_line with length 199 that skips comment lines ("!" and a number).
  bool next_line(std::string& out) {
    while (read_line(out, 199)) {
      int n;
      char c;
      if (!out.empty() && out[0] == '!' && std::sscanf(out.c_str(), "!%d%c", &n, &c) >= 1) continue;
      return true;
    }
    eof_ = true;
    return false;
  }

  // How many records to reserve for a repeat group whose count line gives
  // count: the count, but never more than the rest of the file can hold
  // (every instance has a line per field that has one, and a line of its
  // own after the first), so that a wrong count costs no memory.
  size_t record_hint(long count, const fld_template* fields) {
    if (count <= 0) return 0;
    size_t per = 0, lines = 1;
    for (const fld_template* t = fields; t; t = t->next) {
      if (t->kind == 1 || !t->dir.empty()) ++per;
      if (t->kind != 1 && t->has_line()) ++lines;
    }
    const long here = pos_ >= 0 ? pos_ : std::ftell(fp_);
    if (here < 0 || size_ < static_cast<uintmax_t>(here)) return 0;
    size_t room = static_cast<size_t>(size_ - static_cast<uintmax_t>(here)) / lines * per + per;
    return std::min(static_cast<size_t>(count), room);
  }

  bool at_eof() const { return eof_; }
  // Direct reads move the stream; the counted position is taken again.
  FILE* fp() {
    pos_ = -1;
    return fp_;
  }

 private:
  FILE* fp_;
  char* buf_ = nullptr;
  size_t cap_ = 0;
  bool eof_ = false;
  long pos_ = -1;
  uintmax_t size_;
};

struct read_context {
  line_reader* in;
  std::string line;         // the current line
  bool configurable = false;  // a value began with '#'
};

bool starts_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool is_comment_descr(const std::string& d) {
  if (d.size() != 7) return false;
  return starts_ci(d, "comment");
}

// A boolean constant is judged in any letter case, but C knows only TRUE and
// FALSE: "true" and "*False" are kept as "TRUE" and "*FALSE".
void normalize_boolean_constant(std::string& value) {
  const size_t at = value_mark_length(value);
  const std::string_view rest = std::string_view(value).substr(at);
  if (iequals(rest, "TRUE")) value.replace(at, std::string::npos, "TRUE");
  else if (iequals(rest, "FALSE")) value.replace(at, std::string::npos, "FALSE");
}

// C reads an integer with a leading zero as octal ("0123" is 83, "08" does
// not compile): an integer constant spelled with a sign, leading zeros or
// in hexadecimal is kept as the decimal text of the value the coder reads,
// after a tunable mark too.
void normalize_integer_constant(std::string& value) {
  const size_t at = value_mark_length(value);
  if (auto canonical = canonical_integer_text(std::string_view(value).substr(at)))
    value.replace(at, std::string::npos, *canonical);
}

// A negative time is not converted to milliseconds: it reaches C as its
// number, so every spelling of one value is kept as one text ("-05000",
// C's octal, and "-5000.0" as "-5000").
void normalize_negative_time(std::string& value) {
  if (value.size() < 2 || value[0] != '-' || !is_number_text(value)) return;
  const double v = std::strtod(value.c_str(), nullptr);
  if (!std::isfinite(v)) return;
  if (v == std::trunc(v) && std::fabs(v) < 9e15)
    value = std::to_string(static_cast<long long>(v));
  else
    value = rc_normal_text(v);
}

// A number that begins with '+' or '.' is a number like any other: C would
// read "+0123" as octal, and a time field counts seconds.
bool signed_or_point_number(const std::string& value) {
  return !value.empty() && (value[0] == '+' || value[0] == '.') && is_number_text(value);
}

void init_ust_fld(read_context& cx, ust_fld& rec, ust_block* blk, const fld_template* tpl,
                  const std::string& suffix, std::string value, std::vector<ust_fld> group, bool used_default) {
  if (!value.empty() && value[0] == '#') cx.configurable = true;
  rec.tpl = tpl;
  rec.blk = blk;
  rec.name = tpl->name + suffix;
  const std::string& dir = tpl->dir;
  const char letter = tpl->type_letter();
  bool ref = dir.find_first_of("=>") != std::string::npos ||
             (dir.find('<') != std::string::npos && blk->tpl && tpl->name == blk->tpl->name);
  if (!ref && !value.empty()) {
    if (value[0] == '*' || value[0] == '#' || starts_ci(value, "$mp ")) ref = true;
    else if (letter == 'C' && ((value.size() > 1 && (value[1] == '*' || value[1] == '#')) ||
                               (value[0] == '"' && starts_ci(std::string_view(value).substr(1), "$mp "))))
      ref = true;
  }
  if (!ref && dir.find(':') != std::string::npos && (tpl->name == "CAL_DATE" || tpl->name == "REVISION")) ref = true;
  rec.set_refname(ref);

  if (!value.empty()) {
    if (letter == 'T') {
      if (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == ':' || signed_or_point_number(value)) {
        convert_timer(value, false);
      } else if (value[0] == '*') {
        std::string rest = value.substr(1);
        convert_timer(rest, true);
        value = "*" + rest;
      } else if (starts_ci(value, "$mp ")) {
        std::string rest = value.substr(4);
        convert_timer(rest, true);
        value = value.substr(0, 4) + rest;
      } else {
        normalize_negative_time(value);
      }
    } else if (letter == 'A') {
      // A number beyond a double keeps its text, for the value checks to refuse.
      auto finite = [](const char* t) { return std::isfinite(std::atof(t)); };
      if ((std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' || signed_or_point_number(value)) &&
          finite(value.c_str())) {
        value = rclookup(std::atof(value.c_str()));
      } else if ((value[0] == '*' || value[0] == '#') && finite(value.c_str() + 1)) {
        value = value.substr(0, 1) + rclookup(std::atof(value.c_str() + 1));
      } else if (starts_ci(value, "$mp ") && finite(value.c_str() + 4)) {
        value = value.substr(0, 4) + rclookup(std::atof(value.c_str() + 4));
      }
    }
  }
  if (letter != 'C' && letter != 'F' && letter != '%' && letter != '"') normalize_boolean_constant(value);
  if (letter == 'I' || letter == 'B' || letter == 'U' || letter == 'R') normalize_integer_constant(value);
  rec.value = std::move(value);
  rec.used_default = used_default;
  for (int& s : rec.slot) s = -1;
  rec.sub = std::move(group);
  rec.flags = 0;
  rec.nconsumers = 0;
  rec.kind = 0;
}

int leading_number(const std::string& s) { return std::atoi(s.c_str()); }

void read_fields(read_context& cx, const fld_template* first, std::vector<ust_fld>& recs, ust_block* blk,
                 const std::string& suffix, bool top);

// A repeat group's count line that gives 0 entries ("0", blanks around it).
bool count_line_gives_none(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return false;
  const size_t last = line.find_last_not_of(" \t\r");
  for (size_t i = first; i <= last; ++i)
    if (line[i] != '0') return false;
  return true;
}

// Reads one repeat group starting at its count line; returns its records
// and the number of instances read.
std::vector<ust_fld> getrptfldlist(read_context& cx, const fld_template* group, ust_block* blk,
                                   const std::string& outer_suffix, int& instances) {
  std::vector<ust_fld> recs;
  recs.reserve(cx.in->record_hint(std::atol(cx.line.c_str()), group->sub));
  if (recs.capacity() * sizeof(ust_fld) >= (std::size_t{4} << 20))
    host::advise_large_pages(recs.data(), recs.capacity() * sizeof(ust_fld));
  int k = 0;
  while (cx.line != "END_REPEAT") {
    if (!cx.in->next_line(cx.line)) {
      con("\n\nError:  The application file ends inside repeat group %s of block %s.\n\n", group->name.c_str(),
          blk->name.c_str());
      coder_exit(2);
    }
    ++k;
    host::advise_heap_large_pages();
    std::string suffix = outer_suffix.empty() ? std::to_string(k) : outer_suffix + "_" + std::to_string(k);
    read_fields(cx, group->sub, recs, blk, suffix, false);
  }
  cx.in->next_line(cx.line);
  instances = k;
  return recs;
}

void read_fields(read_context& cx, const fld_template* first, std::vector<ust_fld>& recs, ust_block* blk,
                 const std::string& suffix, bool top) {
  for (const fld_template* t = first; t; t = t->next) {
    if (t->kind == 1) {
      // The count line: the records are sized from what is read. A list of
      // no entries is written as the count 0 and one placeholder entry: it
      // is read past and not kept, so the list holds no records.
      const bool count_none = count_line_gives_none(cx.line);
      int instances = 0;
      auto group = getrptfldlist(cx, t, blk, suffix, instances);
      const bool no_entries = count_none && instances == 1;
      if (no_entries) group.clear();
      init_ust_fld(cx, recs.emplace_back(), blk, t, suffix, "", std::move(group), false);
      recs.back().declared_empty = no_entries;
    } else if (t->has_line()) {
      bool used_default = false;
      std::string value = convert_value_text(cx.line, t, &used_default);
      if (top && t->name == "RATEGRP") blk->rg = rate_group_of_text(value);
      init_ust_fld(cx, recs.emplace_back(), blk, t, suffix, value, {}, used_default);
      cx.in->next_line(cx.line);
    } else if (!t->dir.empty()) {
      init_ust_fld(cx, recs.emplace_back(), blk, t, suffix, t->dflt, {}, true);
    }
  }
}

void read_block(read_context& cx, const blk_template* tpl) {
  select_platform(tpl->name);
  cx.in->next_line(cx.line);
  ust_block* blk = insert_ust_block(cx.line);
  blk->tpl = tpl;
  make_block_cnames(blk);
  cx.in->next_line(cx.line);
  int count = leading_number(cx.line);
  int id = 0, n = 0;
  if (std::sscanf(cx.line.c_str(), "%d field count; Block ID = %d", &n, &id) == 2) blk->blockNum = id;
  int expected = template_record_count(tpl);
  if (count != expected) {
    con("\n\nError:  Block %s of type %s: its field count line gives %d fields, the type has %d.\n\n",
        blk->name.c_str(), tpl->name.c_str(), count, expected);
    coder_exit(2);
  }
  host::advise_heap_large_pages();
  std::vector<ust_fld> recs;
  recs.reserve(static_cast<size_t>(count));
  cx.in->next_line(cx.line);
  read_fields(cx, tpl->fields, recs, blk, "", true);
  blk->flds = std::move(recs);
}

void read_qel_files(line_reader& in) {
  f_hdr.print("extern char* const qel_definitions[];\n");
  f_ram_tmp.print("char* const qel_definitions[] =\n");
  f_ram_tmp.print("   {\n");
  std::string line;
  in.read_line(line, 127);  // the line after QEL_FILES is not used
  while (true) {
    if (!in.read_line(line, 127)) {
      con("Error: Qel name list error in save file.\n");
      coder_exit(2);
    }
    if (line == "END") break;
    size_t blank = line.find(' ');
    size_t path_at = blank == std::string::npos ? std::string::npos : line.find_first_not_of(' ', blank);
    if (blank == 0 || path_at == std::string::npos) {
      con("Error: Qel name list error in save file.\n");
      coder_exit(2);
    }
    std::string name = line.substr(0, blank);
    std::string path = line.substr(path_at);
    f_ram_tmp.print("   %s,\n", c_string_literal(name).c_str());
    f_ram_tmp.print("   %s,\n", c_string_literal(path).c_str());
    qel_file_names.push_back(name);
    qel_file_paths.push_back(path);
  }
  f_ram_tmp.print("   };\n");
  f_hdr.print("extern int num_qel_files;\n");
  num_qel_files = static_cast<int>(qel_file_names.size());
  f_ram_tmp.print("int num_qel_files;\n");
}

void read_name_list(line_reader& in, std::vector<std::string>& out, int& count, const char* error) {
  std::string line;
  auto fail = [&] {
    con("%s", error);
    coder_exit(2);
  };
  if (!in.read_line(line, 260)) fail();
  int n = std::atoi(line.c_str());
  for (int i = 0; i < n; ++i) {
    if (!in.read_line(line, 260) || line == "END") fail();
    out.push_back(line);
  }
  if (!in.read_line(line, 260) || line != "END") fail();
  count = static_cast<int>(out.size());
}

void read_userblock_tables(line_reader& in) {
  read_name_list(in, userblock_names, num_userblock_names, "Error: UserBlock name list error in .cdr file.\n");
  std::string line;
  if (!in.read_line(line, 260) || line != "UserBlock Output Table") {
    con("Error: UserBlock Output Table not found in expected location of .cdr file.\n");
    coder_exit(2);
  }
  read_name_list(in, userblock_mappings, num_userblock_mappings,
                 "Error: UserBlockOutput name list error in .cdr file.\n");
}

// Reads and checks the header line and the header-info lines.
void check_ust_header(line_reader& in) {
  FILE* fp = in.fp();
  int c;
  while ((c = std::getc(fp)) != EOF && std::isspace(c)) {
  }
  if (c != EOF) std::ungetc(c, fp);
  int ignored;
  if (c != EOF && (std::isdigit(c) || c == '-' || c == '+')) (void)std::fscanf(fp, "%d", &ignored);
  std::string header;
  in.raw(header);
  if (header.size() > 259) header.resize(259);
  header = ltrim(header);

  std::vector<char> version(header.size() + 1, '\0'), date(header.size() + 1, '\0');
  std::sscanf(header.c_str(), "%%%% QEL %[^%]%%%% %[^\r\n]", version.data(), date.data());
  int major = 0, minor = 0;
  if (std::sscanf(version.data(), "%d.%d", &major, &minor) != 2) major = minor = 0;
  if (major < 3 || (major == 3 && minor < 11)) {
    con("\n\n\nError:  This version of the QEL Coder only supports applications created by QEL %d.%02d or higher "
        "revisions\n",
        3, 11);
    coder_exit(2);
  }
  std::string date_text = date.data();
  if (date_text.size() > 4 && date_text != expected_template_date) {
    con("\n\n");
    con("WARNING:  The template date used to make this file is \"%s\"\n", date_text.c_str());
    con("          The expected source template date string is \"%s\"\n\n", expected_template_date);
    con("          This is likely to cause serious errors and should be corrected!\n\n\n\n");
    if (autorun_mode) coder_exit(4);
    con("Press any key to continue...\n");
    host::wait_key();
  }

  std::string line;
  while (in.raw(line)) {
    if (line.size() > 254) line.resize(254);
    if (line.find("END_HDR_INFO") != std::string::npos) break;
    if (line.find("BASELINE") != std::string::npos)
      std::sscanf(line.c_str(), "BASELINE = %d", &app_baseline);
    else if (line.find("CUR_REVISION") != std::string::npos)
      std::sscanf(line.c_str(), "CUR_REVISION = %d", &app_cur_revision);
    else if (line.find("SID File = From QEL, same namespace") != std::string::npos)
      sid_namespace_mode = 1;
    else if (line.find("SID File = From QEL, different namespace") != std::string::npos)
      sid_namespace_mode = 2;
  }
}

}  // namespace

std::string convert_value_text(const std::string& line, const fld_template* tpl, bool* used_default) {
  std::string text = ltrim(line);
  if (used_default) *used_default = false;
  if (text.empty()) {
    text = tpl->dflt;
    if (used_default) *used_default = true;
  }
  if (tpl->type_letter() != 'C') return text;
  if (is_comment_descr(tpl->descr)) return "";
  if (text.empty()) return "\"\"";
  std::string prefix;
  if (is_tunable_field(tpl) && (text[0] == '*' || text[0] == '#' || text[0] == '$')) {
    prefix = text.substr(0, 1);
    text.erase(0, 1);
  }
  if (!text.empty() && text.front() == '"') {
    text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
  }
  return prefix + c_string_literal(text);
}

void convert_timer(std::string& text, bool tunable) {
  float a = 0, b = 0, c = 0;
  int n = std::sscanf(text.c_str(), "%f%*c%f%*c%f", &a, &b, &c);
  float seconds = 0;
  switch (n) {
    case 1: seconds = a; break;
    case 2: seconds = a * 60.0f + b; break;
    case 3: seconds = a * 3600.0f + b * 60.0f + c; break;
    default: n = 0;
  }
  // No number (inf, nan) or more milliseconds than a long holds: as unreadable.
  if (n == 0 || !std::isfinite(seconds) || std::fabs(seconds / 0.001) >= 9.0e18) {
    con("ERROR:  In convert_timer, invalid time.");
    coder_exit(2);
  }
  long ms = static_cast<long>(seconds / 0.001);
  if (ms != 0) ms += 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10ld", tunable ? ms / 1000 : ms);
  text = buf;
}

int rate_group_of_text(const std::string& text) {
  static const struct {
    const char* text;
    int index;
  } table[] = {{"\"1\"", 9},  {"\"5\"", 8},   {"\"10\"", 7},   {"\"20\"", 6},      {"\"40\"", 5},
               {"\"80\"", 4}, {"\"160\"", 3}, {"\"LL\"", 2}, {"\"VLSPL\"", 1}, {"\"NONE\"", 0}};
  for (const auto& e : table)
    if (text == e.text) return e.index;
  con("Bad Rate Group > %s < encountered!\n", text.c_str());
  coder_exit(255);
}

bool application_file_opens(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> fp(std::fopen(path.c_str(), "r"), std::fclose);
  return fp != nullptr;
}

void application_file_missing(const std::string& path) {
  con("Error in READUST: Unable to open Application file %s\n", path.c_str());
  coder_exit(2);
}

void readust(const std::string& path, ust_block** root, const blk_template* templates, int* error) {
  *error = 0;
  FILE* fp = std::fopen(path.c_str(), "r");
  if (!fp) application_file_missing(path);
  std::unique_ptr<FILE, int (*)(FILE*)> closer(fp, std::fclose);
  std::error_code size_error;
  const uintmax_t size = std::filesystem::file_size(path, size_error);
  line_reader in(fp, size_error ? 0 : size);
  check_ust_header(in);

  read_context cx{&in, "", false};
  bool qel_files_read = false;
  in.next_line(cx.line);
  while (!cx.line.empty()) {
    if (const blk_template* t = find_template(templates, cx.line)) {
      read_block(cx, t);
      continue;
    }
    if (cx.line == "QEL_FILES") {
      read_qel_files(in);
      qel_files_read = true;
    } else if (cx.line == "UserBlock Names") {
      read_userblock_tables(in);
    } else if (cx.line == "MirTos code") {
      in.next_line(cx.line);
    } else {
      con("Error: %s template block name not found.\n", cx.line.c_str());
      *error = 1;
      return;
    }
    in.next_line(cx.line);
  }
  if (cx.configurable) {
    con("Configurable # variables are not allowed in this Platform.\n");
    con("Change your #tunables to *tunables.\n");
    coder_exit(2);
  }
  closer.reset();
  if (!qel_files_read) {
    f_hdr.print("extern int num_qel_files;\n");
    f_ram_tmp.print("int num_qel_files;\n");
    f_hdr.print("extern char* const qel_definitions[];\n");
    f_ram_tmp.print("char* const qel_definitions[] = {\"none\"};\n");
  }
  balance_block_tree(root);
}
