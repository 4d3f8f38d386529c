/*
 * Builds the debug service tables of the generated code during init_service. An in-order walk of
 * the block tree gives one _dbug_var row per block output, addressed input and tunable, and a new
 * _dbug_hdr header whenever the category of the walked names changes; system, application and
 * quick service or quick configure rows follow. Variable rows go to f_serv and continue in f_serv1
 * past the bulk limit. Headers and quick headers collect in a scratch file that is appended to
 * f_serv once the variable table is closed. The counts end as size defines in f_hdr, f_info gets a
 * readable listing, and reset_dbug_tables clears the state before a fresh run.
 */
#include "service/dbug_tables.h"

#include <cctype>
#include <unordered_map>

#include "blocks/curves.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/reader.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "core/util.h"
#include "sequence/sequence.h"
#include "service/handles.h"
#include "service/service.h"
#include "service/sid_hub.h"
#include "service/strings.h"
#include "service/tune_tables.h"

namespace {

// var_count is the index of the next _dbug_var row, and hdr_count counts the headers written.
int var_count = 0;
int hdr_count = 0;
// The first variable row of the header being collected.
int hdr_start = 0;
std::string current_category;
// Bulk rows since the current variable table began, and whether the rows
// go on in tmp_ser1.c; both live for the whole run.
int bulk_rows = 0;
int table_switch = 0;
// Quick headers per table, excluding the dummies; they become _LAST_QSERV_HDR_INDEX and
// _LAST_QCONF_HDR_INDEX.
int quick_serv_hdrs = 0, quick_conf_hdrs = 0;
// Headers are buffered here because the variable table must be complete in f_serv before the
// header tables follow it.
out_file hdr_scratch;
// The variables that hold constant addressed inputs, by field.
std::unordered_map<const ust_fld*, std::string> addressed_constants;

// Bulk rows a variable table holds before it goes on in tmp_ser1.c.
constexpr int bulk_rows_per_table = 30000;

// The bulk, tune and quick row writers emit rows only when this holds; the bulk dummies with flag
// 0 are the exception.
bool debug_tables_wanted() { return flash_opt == 4 || simulate_mode; }
// When flash_opt is 1 or 3, no HMI_dbugPt registrations are made.
bool full_service_definition() { return flash_opt != 1 && flash_opt != 3; }

// Chosen per row, so once the table has switched, every later row, the closing dummy included,
// lands in f_serv1.
out_file& var_file() { return table_switch ? f_serv1 : f_serv; }

// The text of a C string literal without its enclosing quotes.
std::string c_text(const std::string& s) {
  // Strips the quotes c_string_literal adds, keeping its escapes, so the text can sit inside a
  // literal this file prints with its own quotes.
  const std::string lit = c_string_literal(s);
  return lit.substr(1, lit.size() - 2);
}

// A prompt that arrives quoted (quick headers) as a C string literal.
std::string quoted_prompt(const std::string& p) {
  // An already quoted prompt has its inner text escaped and its quotes put back; anything else
  // becomes a literal as a whole.
  if (p.size() < 2 || p.front() != '"' || p.back() != '"') return c_string_literal(p);
  std::string q = "\"";
  q += c_text(p.substr(1, p.size() - 2));
  q += '"';
  return q;
}

// A type or flag column; a zero character (the dummy rows) as its escape.
void char_column(out_file& f, char c) {
  if (c == 0)
    f.print("'\\0',");
  else
    f.print("'%c',", c);
}

// The text before the first dot, or the whole name when it has none.
std::string category_of(const std::string& name) { return name.substr(0, name.find('.')); }

std::string after_last_dot(const std::string& s) {
  const size_t dot = s.rfind('.');
  return dot == std::string::npos ? s : s.substr(dot + 1);
}

std::string after_first_dot(const std::string& s) {
  const size_t dot = s.find('.');
  return dot == std::string::npos ? s : s.substr(dot + 1);
}

// Class 'F' values are printed as given (the QEL rows pass string literals); other classes take
// the value's address, and empty gives NULL.
void write_address(out_file& f, char cls, const std::string& value) {
  if (value.empty())
    f.print("(ADDRESS)NULL,");
  else if (cls == 'F')
    f.print("(ADDRESS)%s,", value.c_str());
  else
    f.print("(ADDRESS)&%s,", value.c_str());
}

// A row of a block output or tunable value; the 30002nd of a table ends the
// table in tmp_serv.c and opens its continuation in tmp_ser1.c.
void write_bulk_row(char type, char cls, char flag, const std::string& value, const std::string& prompt,
                    const std::string& group, const char* separator) {
  // Any non-zero flag, ' ' included, needs the debug tables, so only the dummy rows are written
  // when they are not wanted.
  if (flag != 0 && !debug_tables_wanted()) return;
  const std::string p = c_text(cut_service_prompt(prompt));
  out_file& f = var_file();
  f.print(" {");
  char_column(f, type);
  // The '#' flag of a calibration tunable is written as '*'.
  char_column(f, flag == '#' ? '*' : flag);
  f.print("%d,", 0);
  write_address(f, cls, value);
  ++var_count;
  // Post-increment: the row met with bulk_rows at 30001 closes the table with its prompt and no
  // group text, and _dbug_var0 opens in f_serv1. A second overflow ends the run; simulation never
  // switches.
  if (!simulate_mode && bulk_rows++ > bulk_rows_per_table) {
    bulk_rows = 0;
    if (table_switch == 0) {
      f.print(" \"%s\"}\n", p.c_str());
      f.print("   };\n");
      f_serv1.print("struct s_dbug_var _dbug_var%d[]={\n", 0);
      table_switch = 1;
      return;
    }
    con("\n\n\n\n\n\n");
    con("ERROR:  To many variable in the dbug_var table.\n");
    con("\n\n\n\n\n\n");
    coder_exit(2);
  }
  f.print(" \"%s\", \"%s\"}%s\n", p.c_str(), c_text(group).c_str(), separator);
}

// The address column of a tune row.
std::string tune_address_text(char type, char flag, int index) {
  const char* array = "_an_tune";
  if (type == 'A' && flag == '#') array = "_an_cal";
  if (type == 'I') array = flag == '#' ? "_int_cal" : "_int_tune";
  if (type == 'T') array = "_tmr_tune";
  return "(ADDRESS)&" + std::string(array) + "[" + std::to_string(index) + "],";
}

void write_tune_row(char type, char flag, int index, const std::string& prompt, const std::string& group) {
  if (!debug_tables_wanted()) return;
  const std::string p = c_text(cut_service_prompt(prompt));
  out_file& f = var_file();
  f.print(" {'%c','%c',", type, flag == '#' ? '*' : flag);
  f.print("%d,", 0);
  f.print("%s", tune_address_text(type, flag, index).c_str());
  f.print(" \"%s\", \"%s\"}%s\n", p.c_str(), c_text(group).c_str(), ",");
  ++var_count;
}

void write_quick_var_row(char type, char flag, const std::string& value, const std::string& prompt) {
  if (!debug_tables_wanted()) return;
  // Quick rows keep their flag as given and leave the group text empty.
  const std::string p = quoted_prompt(cut_service_prompt(prompt));
  out_file& f = var_file();
  f.print(" {");
  char_column(f, type);
  char_column(f, flag);
  f.print("0,");
  if (value.empty())
    f.print("(ADDRESS)NULL,");
  else
    f.print("(ADDRESS)&%s,", value.c_str());
  f.print(" %s, \"\"}%s\n", p.c_str(), ",");
  ++var_count;
}

void write_quick_tune_row(char type, char flag, int index, const std::string& prompt) {
  if (!debug_tables_wanted()) return;
  const std::string p = quoted_prompt(cut_service_prompt(prompt));
  out_file& f = var_file();
  f.print(" {'%c','%c',", type, flag);
  f.print("0,");
  // Passing ' ' means the address always comes from a tune array, whatever flag the row shows.
  f.print("%s", tune_address_text(type, ' ', index).c_str());
  f.print(" %s, \"\"}%s\n", p.c_str(), ",");
  ++var_count;
}

void open_category(const std::string& category) {
  // The previous category's header is written only if it gained rows; the new one starts at the
  // next row.
  if (var_count > hdr_start) write_dbug_hdr_entry(hdr_start, current_category, ",");
  current_category = category;
  hdr_start = var_count;
  f_info.print("DEBUG Service Category %s\n", category.c_str());
  f_info.print("%-28s", "     Blockname");
  f_info.print("%15s", "Value");
  f_info.print("%15s", "Low Limit");
  f_info.print("%15s\n", "High Limit");
}

const std::string& text_of(std::vector<ust_fld>& flds, size_t i) {
  static const std::string none;
  return i < flds.size() ? flds[i].value : none;
}

// A tunable: its row by the type of its tune block.
void offer_tunable(ust_block* b, ust_fld* f, ust_block* tune, const std::string& name, const std::string& group) {
  const std::string init = f->init_value().value_or("");
  // 'S' comes from the template's attributes, '#' from an initial value starting with '#',
  // otherwise '*'.
  char flag = '*';
  if (f->tpl && f->tpl->attrs.find('S') != std::string::npos)
    flag = 'S';
  else if (!init.empty() && init[0] == '#')
    flag = '#';
  if (full_service_definition()) HMI_dbugPt(f, 0, "", "");
  const std::string& type = tune->type();
  char tuned = 0;
  int index = -1;
  if (type == "A_TUNE" || type == "I_TUNE") {
    const bool analog = type == "A_TUNE";
    tuned = analog ? 'A' : 'I';
    if (flag == '#') {
      index = analog ? get_an_cal_index(tune->flds, f->value) : get_int_cal_index(tune->flds, f->value);
      // Integer calibrations follow the real ones: with cal_words 10, 5 real calibrations and
      // integer index 2, the listed address is 0xF0000 + 4 * 17 = 0xF0044.
      const int before = analog ? 0 : cal_count[VT_REAL];
      f_infoPP.print("       0x%x              1                 4           %s\n",
                     0xF0000 + 4 * (cal_words + before + index), tune->name.c_str());
    } else {
      index = analog ? get_an_tune_index(tune->flds, f->value) : get_int_tune_index(tune->flds, f->value);
    }
    write_tune_row(tuned, flag, index, name, group);
  } else if (type == "T_TUNE") {
    index = get_tmr_tune_index(tune->flds, f->value);
    write_tune_row('T', flag, index, name, group);
  } else if (type == "B_TUNE") {
    // Boolean calibrations are listed as a byte offset past all real and integer calibration
    // words.
    if (flag == '#')
      f_infoPP.print("       0x%x              1                 1           %s\n",
                     0xF0000 + 4 * (cal_words + cal_count[VT_REAL] + cal_count[VT_INT]) + tune->tune_index(),
                     tune->name.c_str());
    write_bulk_row('B', 'R', flag, f->value, name, group, ",");
    f_info.print("     %-23s", name.c_str());
    f_info.print("%15s\n", init.c_str());
  } else if (type == "S_TUNE") {
    write_bulk_row('C', 'R', flag, f->value, name, group, ",");
    f_info.print("     %-23s", name.c_str());
    f_info.print("%15s\n", init.c_str());
  }
  // Only these types list limits, taken from the tune block's first two fields under the Low Limit
  // and High Limit columns.
  if (type == "A_TUNE" || type == "I_TUNE" || type == "T_TUNE") {
    f_info.print("     %-23s", name.c_str());
    f_info.print("%15s", init.c_str());
    f_info.print("%15s", text_of(tune->flds, 0).c_str());
    f_info.print("%15s\n", text_of(tune->flds, 1).c_str());
  }
  // tuned is set only for A_TUNE and I_TUNE, so only those add the TUNE field of a SAMP_TUNE block
  // to the list.
  if (tuned && f->name == "TUNE" && b->type() == "SAMP_TUNE") add_samp_tune_list(b, 'D', tuned, index);
}

bool is_scratch_storage(const std::string& s) {
  static const char* const names[] = {"tr1",     "tb1",     "ti1",     "tc1",     "tt1",
                                      "tiDummy", "tbDummy", "trDummy", "ttDummy", "tcDummy"};
  for (const char* n : names)
    if (s == n) return true;
  // Outputs held in these scratch names, or in any name containing temp, get no row.
  return s.find("temp") != std::string::npos;
}

bool dir_has(const ust_fld* f, char c) { return f->tpl && f->tpl->dir.find(c) != std::string::npos; }

// The value of an addressed input (the IP_ADDRESS value) as its rows take
// its address: a constant goes into a variable of its block, defined once
// however often the field is offered; an empty one keeps its NULL row.
std::string addressed_value(ust_fld* f) {
  // The first offer of a field creates its variable through addressable and caches the name; value
  // types outside the table fall back to INTEGER.
  if (f->value.empty() || !f->blk) return f->value;
  auto it = addressed_constants.find(f);
  if (it == addressed_constants.end()) {
    const int t = field_valuetype(f);
    const char* type = t >= 0 && t < num_value_types ? value_type_cnames[t] : "INTEGER";
    it = addressed_constants.emplace(f, addressable(f->blk, *f, type)).first;
  }
  return it->second;
}

void offer_field(ust_block* b, ust_fld* f, char cls, const std::string& group) {
  // A repeat group is offered field by field.
  if (f->tpl && f->tpl->kind == 1) {
    for (auto& s : f->sub) offer_field(b, &s, cls, group);
    return;
  }
  // Bit 1 marks a field as offered; outside simulation a second offer adds nothing.
  if ((f->flags & 1) && !simulate_mode) return;
  f->flags |= 1;
  if (!f->tpl) return;
  const char type = f->tpl->type_letter();
  const std::string ref = f->has_refname() ? f->refname() : f->name;
  // Outputs are named by the last part of their reference.
  if (dir_has(f, '>') && !is_scratch_storage(f->value)) {
    const std::string name = after_last_dot(ref);
    if (full_service_definition()) HMI_dbugPt(f, 0, "", "");
    write_bulk_row(type, cls, ' ', f->value, name, group, ",");
    return;
  }
  // Only inputs whose template name equals the block's type get an addressed row, named by the
  // text after the first dot.
  if (dir_has(f, '<') && f->tpl->name == b->type()) {
    write_bulk_row(type, cls, ' ', debug_tables_wanted() ? addressed_value(f) : f->value, after_first_dot(ref), group,
                   ",");
    return;
  }
  // Anything else yields a row only if its reference names a tune block.
  if (!f->has_refname()) return;
  if (ust_block* tune = find_block(block_tree, f->refname())) offer_tunable(b, f, tune, after_last_dot(ref), group);
}

void walk_blocks_for_tables(ust_block* b) {
  if (!b) return;
  walk_blocks_for_tables(b->left);
  // SERV blocks add no fields of their own, but their children are still walked.
  if (b->tpl && b->tpl->category == "SERV") {
    walk_blocks_for_tables(b->child);
  } else {
    const std::string category = category_of(b->name);
    // The category is switched before the children are walked, and each block's own fields follow
    // its children's rows.
    if (category != current_category) open_category(category);
    walk_blocks_for_tables(b->child);
    const char cls = 'R';
    // Blocks outside the rate-group table get an empty group text.
    const std::string group = b->rg >= 0 && b->rg < num_rate_groups ? rate_group_table[b->rg].name : "";
    for (auto& f : b->flds) offer_field(b, &f, cls, group);
  }
  walk_blocks_for_tables(b->right);
}

void write_system_rows() {
  // Each fixed block of rows gets its own header.
  hdr_start = var_count;
  const struct {
    const char* value;
    const char* prompt;
  } sys[] = {{"sys_control_name", "Product Name"}, {"OSReleaseDate", "OSRelease Date"}, {"OSVersionNumber", "OsVersion"}};
  for (const auto& r : sys) write_dbug_var_entry('C', 'W', ' ', 0, r.value, r.prompt, ",", "");
  write_dbug_hdr_entry(hdr_start, "_SYS_VARS", ",");
}

void write_application_rows() {
  hdr_start = var_count;
  const struct {
    const char* value;
    const char* prompt;
  } app[] = {{"uvAppName[0]", "App Name"},      {"_uvMOEDATE[0]", "App Build Date"}, {"_CdrDate[0]", "CDR Date"},
             {"ee_ConfigID[0]", "ConfigID"},    {"ee_ControlID[0]", "ControlID"},    {"ee_Custom1[0]", "Custom1"},
             {"ee_Custom2[0]", "Custom2"},      {"ee_Custom3[0]", "Custom3"},        {"ee_Custom4[0]", "Custom4"}};
  for (const auto& r : app) write_dbug_var_entry('C', 'W', ' ', 0, r.value, r.prompt, ",", "");
  // The QEL rows use class 'F', so their literals go into the address column as they are.
  if (num_qel_files > 0) {
    write_dbug_var_entry('I', 'W', ' ', 0, "num_qel_files", "QEL Program Count", ",", "");
    for (int i = 0; i < num_qel_files; ++i) {
      const size_t k = static_cast<size_t>(i);
      const std::string name = k < qel_file_names.size() ? qel_file_names[k] : "";
      const std::string date = k < qel_file_paths.size() ? qel_file_paths[k] : "";
      write_dbug_var_entry('C', 'F', ' ', 0, c_string_literal(name), "QELfile" + std::to_string(i + 1), ",", "");
      write_dbug_var_entry('C', 'F', ' ', 0, c_string_literal(date), "QELfile" + std::to_string(i + 1) + " Date",
                           ",", "");
    }
  }
  write_dbug_hdr_entry(hdr_start, "_APP_VARS", ",");
}

// A quick variable for the field that feeds a header's VAR_.
void write_quick_variable(ust_fld* f, bool configure, const std::string& prompt) {
  // Marked offered so a later walk outside simulation skips the field.
  f->flags |= 1;
  if (!f->tpl) return;
  const char type = f->tpl->type_letter();
  if (dir_has(f, '>')) {
    write_quick_var_row(type, ' ', f->value, prompt);
    return;
  }
  // A tunable needs bit 2 of the field's flags as well as a reference to a tune block.
  ust_block* tune = (f->flags & 2) && f->has_refname() ? find_block(block_tree, f->refname()) : nullptr;
  if (tune) {
    char flag = f->tpl->attrs.find('S') != std::string::npos ? 'S' : '*';
    // Configure headers refuse special-case tunables and write every tunable as '#'.
    if (configure) {
      if (flag == 'S') {
        con("\n\n\n\n");
        con("ERROR:  Block: %s\n", f->blk ? f->blk->name.c_str() : "");
        con("        Special Case Tunes are not allowed in Quick\n");
        con("        Configure.\n");
        con("\n\n\n\n");
        coder_exit(2);
      }
      flag = '#';
    }
    const std::string& t = tune->type();
    if (t == "A_TUNE")
      write_quick_tune_row('A', flag, get_an_tune_index(tune->flds, f->value), prompt);
    else if (t == "I_TUNE")
      write_quick_tune_row('I', flag, get_int_tune_index(tune->flds, f->value), prompt);
    else if (t == "T_TUNE")
      write_quick_tune_row('T', flag, get_tmr_tune_index(tune->flds, f->value), prompt);
    else if (t == "B_TUNE")
      write_quick_var_row('B', flag, f->value, prompt);
    else if (t == "S_TUNE")
      write_quick_var_row('C', flag, f->value, prompt);
    return;
  }
  if (f->blk && dir_has(f, '<') && f->tpl->name == f->blk->type())
    write_quick_var_row(type, ' ', addressed_value(f), prompt);
}

// The address of a header's enable: its storage when connected, else a
// constant of its text.
std::string enable_address(const ust_fld& enbl) {
  // An unconnected enable becomes a compound literal: the value FALSE gives &(VLBOOLEAN){FALSE},
  // and an empty one TRUE.
  if (enbl.src) return "&" + enbl.value;
  const std::string v = enbl.value.empty() ? "TRUE" : enbl.value;
  return "&(VLBOOLEAN){" + v + "}";
}

void write_quick_header(ust_block* h, bool configure) {
  ust_fld* prompt = find_field(h->flds, "PROMPT");
  ust_fld* enbl = find_field(h->flds, "ENBL");
  ust_fld* rpt = nullptr;
  // The last repeat group of the header is the one used.
  for (auto& f : h->flds)
    if (f.tpl && f.tpl->kind == 1) rpt = &f;
  const std::string header_prompt = prompt ? prompt->value : "";
  const bool registered = full_service_definition() && enbl && input_enabled(enbl);
  if (!registered && !debug_tables_wanted()) return;
  hdr_start = var_count;
  if (rpt) {
    const int per = 2;
    // Entries come in pairs of prompt and VAR; an unconnected VAR skips its pair.
    for (size_t i = 0; i + 1 < rpt->sub.size(); i += per) {
      const std::string& pair_prompt = rpt->sub[i].value;
      ust_fld* var = rpt->sub[i + 1].src;
      if (!var) continue;
      if (debug_tables_wanted()) write_quick_variable(var, configure, pair_prompt);
      if (registered) HMI_dbugPt(var, configure ? 2 : 1, header_prompt, pair_prompt);
    }
  }
  // A header row is written only if the header gained variable rows.
  if (debug_tables_wanted() && var_count > hdr_start) {
    const std::string p = quoted_prompt(cut_service_prompt(header_prompt));
    out_file& s = hdr_scratch;
    // Simulation writes the enable as a number from its text, other targets as an address; without
    // ENBL, &mr_b[0] is used.
    if (simulate_mode)
      s.print(" {%d,%d, %s, %d}%s\n", hdr_start, var_count - 1, p.c_str(), extract_number(enbl ? enbl->value : ""),
              ",");
    else
      s.print(" {%d,%d, %s, %s}%s\n", hdr_start, var_count - 1, p.c_str(),
              enbl ? enable_address(*enbl).c_str() : "&mr_b[0]", ",");
    ++(configure ? quick_conf_hdrs : quick_serv_hdrs);
  }
}

int level_of(ust_block* q, const char* name, int dflt) {
  ust_fld* f = find_field(q->flds, name);
  // A missing or empty level falls back to the default.
  if (!f || f->value.empty()) return dflt;
  return saturated_int(rc_value(f->value));
}

void write_quick_table(bool configure) {
  const char* last = configure ? "_LAST_QCONF_HDR_INDEX" : "_LAST_QSERV_HDR_INDEX";
  out_file& s = hdr_scratch;
  s.print(configure ? "const struct s_quick_hdr _quickconf_hdr[] = {\n" : "const struct s_quick_hdr _quickserv_hdr[] = {\n");
  s.print(" {%d, %s, \"%s\", &mr_b[0]}%s\n", 0, last, "", ", /* Dummy */");
  // The quick block's repeat groups list header block names; only those naming a QSERV_HDR block
  // add rows.
  if (ust_block* q = configure ? quick_conf_block : quick_serv_block) {
    int& rd = configure ? quick_conf_read_level : quick_serv_read_level;
    int& wr = configure ? quick_conf_write_level : quick_serv_write_level;
    rd = level_of(q, "RD_SEC", default_read_security);
    wr = level_of(q, "WR_SEC", default_write_security);
    for (auto& f : q->flds) {
      if (!f.tpl || f.tpl->kind != 1) continue;
      for (auto& name : f.sub) {
        ust_block* h = name.value.empty() ? nullptr : find_block(block_tree, unquote(name.value));
        if (h && h->type() == "QSERV_HDR") write_quick_header(h, configure);
      }
    }
  }
  s.print(" {%d, %s, \"%s\", &mr_b[0]}%s\n", 0, last, "", configure ? ", /* Dummy */" : "  /* Dummy */");
  s.print("};\n");
}

}  // namespace

std::string cut_service_prompt(const std::string& prompt) {
  // Two more characters are kept to allow for quotes: outside simulation a 35-character quoted
  // prompt keeps its first 29, and the last of those becomes '"', leaving 27 inside.
  const size_t keep = (simulate_mode ? 38 : 27) + 2;
  if (prompt.size() <= keep) return prompt;
  con("WARNING! Service prompt string too long.\n");
  con("%s\n", prompt.c_str());
  std::string cut = prompt.substr(0, keep);
  if (prompt.front() == '"') cut.back() = '"';
  con("Reduced to: %s\n", cut.c_str());
  return cut;
}

int get_dbug_var_count() { return var_count; }

void write_dbug_var_entry(char type, char cls, char flag, int level, const std::string& value,
                          const std::string& prompt, const char* separator, const std::string& group) {
  const std::string p = c_text(cut_service_prompt(prompt));
  out_file& f = var_file();
  f.print(" {");
  char_column(f, type);
  char_column(f, flag);
  f.print("%d,", level);
  write_address(f, cls, value);
  f.print(" \"%s\", \"%s\"}%s\n", p.c_str(), c_text(group).c_str(), separator);
  ++var_count;
}

void write_dbug_hdr_entry(int first, const std::string& prompt, const char* separator) {
  const std::string p = c_text(cut_service_prompt(prompt));
  // Header 0 ends at _LAST_DBUG_HDR_INDEX; others span first to the last row written.
  if (first == 0)
    hdr_scratch.print(" {%d, _LAST_DBUG_HDR_INDEX, \"%s\"}%s\n", 0, p.c_str(), separator);
  else
    hdr_scratch.print(" {%d,%d, \"%s\"}%s\n", first, var_count - 1, p.c_str(), separator);
  ++hdr_count;
}

bool open_dbug_hdr_scratch() { return open_tmpfile(hdr_scratch); }
out_file& dbug_hdr_scratch() { return hdr_scratch; }
int ser1_table_count() { return table_switch; }

void init_service() {
  // 1-3.
  var_count = hdr_count = 0;
  reset_samp_tune_list();
  if (!open_dbug_hdr_scratch()) {
    con("Out of files in init_service\n");
    coder_exit(2);
  }
  f_serv.print("struct s_dbug_var _dbug_var[] = {\n");
  // Row 0 is a dummy, and hdr_start starts at 1 so the first header covers the rows after it.
  write_bulk_row(0, 'R', 0, "", "", "", ", /* Dummy first var */");
  hdr_scratch.print("const struct s_dbug_hdr _dbug_hdr[_SIZE_DBUG_HDRS] = {\n");
  write_dbug_hdr_entry(0, "", ", /* Dummy first hdr */");
  hdr_start = 1;
  // 4-6.
  f_info.print("\n");
  f_info.print("%50s", "Debug Service Information\n");
  // Seeded with the root's category: blocks of that category open no new header, and their rows
  // fall under the header written at the next change or after the walk.
  current_category = block_tree ? category_of(block_tree->name) : "";
  walk_blocks_for_tables(block_tree);
  // Closes the last category's header if it gained rows.
  if (var_count > hdr_start) write_dbug_hdr_entry(hdr_start, current_category, ",");
  // 7-10.
  if (spl_compiled) declare_spl_globals();
  if (debug_tables_wanted() && simulate_mode) {
    write_system_rows();
    write_application_rows();
  }
  // 11-14.
  write_dbug_hdr_entry(0, "", "  /* Dummy last  hdr */");
  hdr_scratch.print("};\n \n");
  // The quick headers go into the scratch file after the closed _dbug_hdr table, and their rows
  // raise var_count before the sizes are printed.
  quick_serv_hdrs = quick_conf_hdrs = 0;
  write_quick_table(false);
  write_quick_table(true);
  write_bulk_row(0, 'R', 0, "", "", "", "  /* Dummy last  var */");
  // Closes the variable table in whichever file it ended in, and only then are the headers
  // appended to f_serv.
  var_file().print("};\n \n");
  append_file(f_serv, hdr_scratch);
  close_tmpfile(hdr_scratch);
  // 15.
  write_momentary_hmi_rows();
  f_init.print("   {-1,   -1,   (void *)-1}\n");
  f_init.print("   };\n");
  if (simulate_mode && f_hmi_data_vals_rg.is_open()) {
    f_hmi_data_vals_rg.print("   };//End of HmiDataValsRG\n");
    append_file(f_init, f_hmi_data_vals_rg);
    close_tmpfile(f_hmi_data_vals_rg);
  }
  // 16-17.
  f_hdr.print("extern const int sizeofHMIValueArray;\n");
  f_ram.print("const int sizeofHMIValueArray = %d;\n", hmi_data_val_count);
  f_hdr.print("#define _SIZE_DBUG_VARS       %d\n", var_count);
  f_hdr.print("#define _SIZE_DBUG_HDRS       %d\n", hdr_count);
  // The count excludes the two dummy headers: a first dummy, 3 categories and a last dummy give
  // hdr_count 5 and a last index of 3.
  f_hdr.print("#define _LAST_DBUG_HDR_INDEX  %d\n", hdr_count - 2);
  f_hdr.print("#define _LAST_QSERV_HDR_INDEX %d\n", quick_serv_hdrs);
  f_hdr.print("#define _LAST_QCONF_HDR_INDEX %d\n", quick_conf_hdrs);
  f_hdr.print("#define _SIZE_CONF_BLKS       %d\n", 0);
  f_hdr.print("#define _SIZE_CONF_HDRS       %d\n", 0);
  f_hdr.print("#define _LAST_CONF_HDR_INDEX  %d\n", -1);
  f_hdr.print("#define _SIZE_SERV_BLKS       %d\n", 0);
  f_hdr.print("#define _SIZE_SERV_HDRS       %d\n", 0);
  f_hdr.print("#define _LAST_SERV_HDR_INDEX  %d\n", -1);
  // 18.
  f_hdr.print("extern const INTEGER iSizeConfBlks;\n");
  f_hdr.print("extern const INTEGER iSizeConfHdrs;\n");
  f_init.print("const INTEGER iSizeConfBlks = %d;\n", 0);
  f_init.print("const INTEGER iSizeConfHdrs = %d;\n", 0);
  f_hdr.print("extern const INTEGER iSizeHotBlks;\n");
  f_init.print("const INTEGER iSizeHotBlks = %d;\n", 0);
  f_hdr.print("extern const INTEGER iSizeServBlks;\n");
  f_hdr.print("extern const INTEGER iSizeServHdrs;\n");
  f_init.print("const INTEGER iSizeServBlks = %d;\n", 0);
  f_init.print("const INTEGER iSizeServHdrs = %d;\n", 0);
  // 19-20.
  f_hdr.print("\n");
  f_hdr.print("/****************************************************/\n \n");
  f_hdr.print("extern void init_first_dbug_service(void);\n");
  f_init.print("\n\nvoid init_first_dbug_service(void)\n");
  f_init.print("{\n");
  f_init.print("   _FIRST_DBUG_HDR_INDEX = 1;\n");
  if (quick_serv_flag) f_init.print("   _FIRST_SERV_HDR_INDEX = 1;\n");
  if (quick_conf_flag) f_init.print("   _FIRST_CONF_HDR_INDEX = 1;\n");
  f_init.print("}\n \n");
  // 21.
  write_samp_tune_table();
}

void reset_dbug_tables() {
  var_count = hdr_count = hdr_start = 0;
  bulk_rows = table_switch = 0;
  quick_serv_hdrs = quick_conf_hdrs = 0;
  current_category.clear();
  addressed_constants.clear();
  // A scratch file left open by an interrupted run is closed.
  if (hdr_scratch.is_open()) close_tmpfile(hdr_scratch);
}
