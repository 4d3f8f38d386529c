// Device input and output: READ and READLN become calls of the runtime's
// VURE_devGet_ family, WRITE and WRITELN print calls with a format built here.
#include <cstdio>

#include "core/coder.h"
#include "sequence/spl.h"

namespace {

// Upper bound on the columns, argument text and format text of one VURE_devPrintf call;
// spl_write_item emits the pending call before an item would push any of them past it.
constexpr int max_print = 250;
constexpr long max_width = 9999;

// The working values of one WRITE statement.
struct print_values {
  std::string format;
  std::string args;
  int width = 0;  // running width of the collected fields
};

// Runs read targets or write items up to ")"; stops when a pass consumes nothing.
template <typename F>
void item_list(F&& item) {
  // Each pass expects a comma before its item, because the device number comes first, as in (dev,
  // a, b).
  while (spl_token != TK_RPAREN && spl_token != TK_EOF) {
    const long before = spl_token_serial;
    spl_expect(TK_COMMA);
    item();
    if (spl_token_serial == before) break;
  }
  spl_expect(TK_RPAREN);
}

spl_expr* device_head() {
  spl_next_token();
  spl_expect(TK_LPAREN);
  return spl_device_number();
}

void read_statement(bool line) {
  spl_expr* device = device_head();
  int targets = 0;
  item_list([&] {
    // Calls for successive targets are joined by ",\n" into one C statement, so only the first
    // call has no leading separator.
    if (!simulate_mode && targets > 0) spl_out.put(",\n");
    spl_read_variable(device);
    ++targets;
  });
  // READ needs at least one target; READLN with none is accepted and emits just the closing
  // semicolon.
  if (!line && targets == 0) {
    spl_error("No Variables in READ Statement List");
    return;
  }
  // In simulate mode no calls were written, yet READLN still emits ";\n".
  if (line || !simulate_mode) spl_out.put(";\n");
  ++spl_units;
}

// Doubles every % of a literal and escapes it as C string text.
std::string format_text(const std::string& literal) {
  std::string r;
  for (char c : literal) {
    if (c == '%') r += '%';
    if (c == '\\' || c == '"') r += '\\';
    r += c;
  }
  return r;
}

// A width or precision: an unsigned literal directly after the colon.
long field_size(long dflt) {
  spl_scan_width();
  spl_expr* e = spl_integer_expr();
  // Only a plain integer literal (kind 0) counts; anything else, such as a variable or a negated
  // literal, quietly gives dflt.
  if (e->kind != 0) return dflt;
  if (e->ival > max_width) {
    spl_error("Field width too large");
    return max_width;
  }
  return e->ival;
}

}  // namespace

void spl_read() { read_statement(false); }
void spl_readln() { read_statement(true); }

// The caller has already parsed the device; an identifier is looked up first so that spl_variable
// sees its symbol as current.
void spl_read_variable(spl_expr* device) {
  if (spl_token == TK_IDENT) spl_lookup_symbol();
  spl_expr* v = spl_variable();
  const spl_type* t = v->type;
  if (t->code == TY_ARRAY) {
    spl_error("Must specify Array subscripts");
    return;
  }
  if (t->access == ACC_INPUT) {
    spl_error("Cannot Read/Assign this variable: its value can only be referenced");
    return;
  }
  if (t->code == TY_PROCESSID) {
    spl_error("Cannot Read PROCESSID variable");
    return;
  }
  // The checks above run in simulate mode too, so errors are still reported though no C text is
  // written.
  if (simulate_mode) return;
  const char* get = nullptr;
  switch (t->code) {
    case TY_INTEGER: get = "VURE_devGet_int"; break;
    case TY_REAL: get = "VURE_devGet_real"; break;
    case TY_BOOLEAN: get = "VURE_devGet_bool"; break;
    case TY_DIGITAL: get = "VURE_devGet_dig"; break;
    case TY_TIMER: get = "VURE_devGet_wtimer"; break;
    case TY_CHAR: get = "VURE_devGet_char"; break;
    default: break;
  }
  if (get) {
    spl_indent();
    spl_out.print("%s(", get);
    spl_emit_expr(device);
    spl_out.put(", &");
    spl_emit_expr(v);
    spl_out.put(")");
  } else if (t->code == TY_STRING) {
    spl_indent();
    spl_out.put("VURE_devGet_strn(");
    spl_emit_expr(device);
    spl_out.put(", ");
    spl_emit_expr(v);
    spl_out.print(",%d", t->len);
    spl_out.put(")");
  } else if (t->code == TY_DIGIO || t->code == TY_ANAIO) {
    spl_indent();
    spl_out.put(t->code == TY_DIGIO ? "DIGOUT(" : "ANALOUT(");
    spl_emit_expr(v);
    spl_out.put(t->code == TY_DIGIO ? ", VURE_devGet_dig(" : ", VURE_devGet_real(");
    spl_emit_expr(device);
    spl_out.put(") )");
  }
}

void spl_write(bool newline) {
  spl_expr* device = device_head();
  // The device text is built without line breaks because it is reused in the open, printf and
  // close calls.
  const std::string d = spl_expr_text(device);
  spl_indent();
  spl_out.print("{VURE_devOpen(%s);\n", d.c_str());
  print_values values;
  int items = 0;
  item_list([&] {
    spl_write_item(values.format, values.args, values.width, device);
    ++items;
  });
  // A WRITELN with no items prints nothing and reports nothing; a WRITE with no items is an error.
  if (items > 0)
    spl_emit_printf(device, values.format, values.args, values.width, newline);
  else if (!newline)
    spl_error("No Variables in WRITE Statement List");
  spl_indent();
  spl_out.print("VURE_devClose(%s);}\n", d.c_str());
  ++spl_units;
}

void spl_write_item(std::string& format, std::string& args, int& width, spl_expr* device) {
  spl_expr* e = spl_expression();
  const std::string text = spl_expr_text(e);
  long w = -1, p = -1;
  if (spl_token == TK_COLON) {
    w = field_size(-1);
    if (spl_token == TK_COLON) {
      p = field_size(-1);
      if (e->type->code != TY_REAL && e->type->code != TY_ANAIO) {
        spl_error("Precision specification only valid for REALS");
        p = -1;
      }
    }
  }
  const spl_type* t = e->type;
  if (t->code == TY_PROCESSID) {
    spl_error("Cannot WRITE PROCESSID variable");
    return;
  }
  std::string fmt, arg = text;
  long counted = 0;
  // A conversion with the field's width (the default when none was given).
  auto sized = [&](long dflt, char conversion) {
    counted = w < 0 ? dflt : w;
    fmt = '%';
    fmt += std::to_string(counted);
    fmt += conversion;
  };
  switch (t->code) {
    case TY_INTEGER: sized(8, 'd'); break;
    case TY_REAL:
    case TY_ANAIO: {
      // REAL defaults to %13.2f; counted adds the precision plus one to the width, e.g. 13 + 2 + 1
      // = 16.
      const long fw = w < 0 ? 13 : w, fp = p < 0 ? 2 : p;
      fmt = '%';
      fmt += std::to_string(fw);
      fmt += '.';
      fmt += std::to_string(fp);
      fmt += 'f';
      counted = fw + fp + 1;
      break;
    }
    case TY_BOOLEAN: sized(5, 'B'); break;
    case TY_DIGITAL:
    case TY_DIGIO: sized(3, 'K'); break;
    case TY_TIMER: sized(16, 't'); break;
    case TY_CHAR:
      counted = w < 0 ? 1 : w;
      fmt = std::string(counted > 1 ? static_cast<size_t>(counted - 1) : 0, ' ') + "%c";
      break;
    case TY_STRING:
      // A string literal without a width goes into the format itself with no argument and counts
      // its length; a string variable uses %s and counts its declared length.
      if (w < 0 && e->kind == 5) {
        fmt = format_text(e->text);
        arg.clear();
        counted = static_cast<long>(e->text.size());
      } else if (w < 0) {
        fmt = "%s";
        counted = t->len;
      } else {
        sized(w, 's');
      }
      break;
    default:
      arg.clear();
      break;
  }
  // If this item would push columns, argument text or format text past max_print, the pending call
  // is emitted first without a newline, e.g. a width of 245 plus an integer's 8 gives 253 and
  // flushes.
  if (width + counted > max_print || arg.size() + args.size() > max_print ||
      format.size() + fmt.size() > max_print)
    spl_emit_printf(device, format, args, width, false);
  format += fmt;
  if (!arg.empty()) args += (args.empty() ? "" : ",") + arg;
  width += static_cast<int>(counted);
}

void spl_emit_printf(spl_expr* device, std::string& format, std::string& args, int& width, bool newline) {
  // Nothing is written when nothing is pending and no newline is wanted; in simulate mode nothing
  // is written at all.
  if (!simulate_mode && !(format.empty() && args.empty() && !newline)) {
    spl_indent();
    spl_out.print("VURE_devPrintf(%s,\n", spl_expr_text(device).c_str());
    spl_indent();
    spl_out.print(newline ? "       \"%s\\n\"" : "       \"%s\"", format.c_str());
    if (!args.empty()) {
      spl_out.put(",\n");
      spl_indent();
      spl_out.print("       %s);\n", args.c_str());
    } else {
      spl_out.put(");\n");
    }
  }
  // The buffers are cleared in every case, so the caller's next call starts empty.
  format.clear();
  args.clear();
  width = 0;
}
