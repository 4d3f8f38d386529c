// The biased multi-slope curve set CURVE_2D_S: piecewise-linear curves y(x),
// one per bias value, blended linearly in the bias input. The curves come
// from a curve data-table file (slopes and intercepts computed here and
// written as constants) or from the block's nested repeat groups (computed
// by the runtime at start-up and on tuning).
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "blocks/curves.h"
#include "blocks/data_table.h"
#include "control/control.h"
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "core/util.h"
#include "service/strings.h"

namespace {

// Field slots of the block, counted from 1 as fld and val take them.
enum { S_OUT = 1, S_ENABLE, S_FILE, S_TABLE, S_REV_IN, S_REV_OUT, S_X, S_BIAS, S_RPT };
// Each bias instance in the repeat group takes PER_CURVE subfields: its bias value, then its group
// of points.
enum { C_BIAS, C_POINTS, PER_CURVE };
// Each point takes PER_POINT subfields in this order: X, Y, slope and intercept.
enum { P_X, P_Y, P_M, P_B, PER_POINT };

constexpr size_t max_file_curves = 200;
constexpr size_t max_file_points = 200;
constexpr size_t max_number = 64;

const char* rc(double v) { return rclookup(v).c_str(); }

// ---------------------------------------------------------------------------
// File mode

struct file_point {
  double x, y;
};
struct file_curve {
  double bias;
  std::vector<file_point> points;
};
struct file_table {
  std::vector<file_curve> curves;
  std::optional<std::string> revision;
};

struct table_reader {
  data_file f;
  std::string table, file;

  // Prints the table and file, then the given detail line, and ends the run with exit code 2.
  [[noreturn]] void fail(const char* second) const {
    con("Error:  Data Table \"%s\" in File \"%s\"\n", table.c_str(), file.c_str());
    con("%s", second);
    coder_exit(2);
  }

  // Lines starting with a digit are reported only until the first non-digit line is seen, and they
  // never stop the search. Reaching the end of the file without a matching header ends the run.
  void find_header() {
    std::string line;
    bool seen_non_digit = false;
    while (f.next_line(line)) {
      if (is_skipped_data_line(line)) continue;
      if (std::isdigit(static_cast<unsigned char>(line[0]))) {
        // Reported, and the search goes on.
        if (!seen_non_digit) {
          con("Error:  Data Table \"%s\" in File \"%s\"\n", table.c_str(), file.c_str());
          con("       First Char in a Data Table must be a non-number.\n");
        }
        continue;
      }
      seen_non_digit = true;
      if (is_data_table_header(line, table)) return;
    }
    con("Error:  Data Table \"%s\" in File \"%s\" was not found.\n", table.c_str(), file.c_str());
    coder_exit(2);
  }

  // Called after each character is added, so a number fails on its 65th character.
  void check_length(const std::string& number) const {
    if (number.size() > max_number) fail("       A number is longer than 64 characters.\n");
  }

  // Takes the number after the first '=' from `at`, dropping blanks anywhere in it, so "B = 1 2.5"
  // gives 12.5. An empty number reads as 0.0 through atof.
  double bias_of(const std::string& line, size_t at) const {
    size_t eq = line.find('=', at);
    if (eq == std::string::npos) fail("       Bias Missing.\n");
    std::string number;
    for (size_t i = eq + 1; i < line.size() && !is_data_eol(line[i]); ++i) {
      char c = line[i];
      if (c == ' ' || c == '\t') continue;
      if (!is_data_number_char(c)) fail("       Invalid character in Bias.\n");
      number.push_back(c);
      check_length(number);
    }
    return std::atof(number.c_str());
  }

  // The text runs from the R itself to the end-of-line marker, and all of it counts toward
  // revision_max.
  std::string revision_of(const std::string& line, size_t at) const {
    std::string text;
    for (size_t i = at; i < line.size() && !is_data_eol(line[i]); ++i) text.push_back(line[i]);
    if (text.size() > revision_max) {
      con("\n\nError:  Data Table \"%s\" in File \"%s\"\n", table.c_str(), file.c_str());
      con("        Revison String to long.\n");
      con("        It must be 10 chars or less.\n\n\n");
      coder_exit(2);
    }
    return text;
  }

  // A point line: false when the line ends the table (its point not counted).
  bool point_of(const std::string& line, size_t at, file_curve& curve) const {
    // Two numbers separated by blanks. A blank sets gap only after some characters, so leading
    // blanks never move on to y. Tracing "1.0 2.0;": x is "1.0", the blank sets gap, '2' starts y,
    // and the ';' after a digit ends the table, so the point is not stored.
    std::string nums[2];
    int k = 0;         // the number being read: 0 is x, 1 is y
    bool gap = false;  // blanks after a number
    for (size_t i = at;; ++i) {
      char c = i < line.size() ? line[i] : '\n';
      if (is_data_eol(c)) break;
      if (c == ']') return false;
      if (c == ';' && !gap && !nums[k].empty() && std::isdigit(static_cast<unsigned char>(nums[k].back())))
        return false;
      if (c == ' ' || c == '\t') {
        gap = !nums[k].empty();
        continue;
      }
      if (!is_data_number_char(c)) fail("       Invalid character in X_Input.\n");
      if (gap) {
        // A third number on the line fails.
        if (k == 1) fail("       Invalid character in X_Input.\n");
        k = 1;
        gap = false;
      }
      nums[k].push_back(c);
      check_length(nums[k]);
    }
    // A line with only x, such as "1.0", fails here.
    if (nums[1].empty()) fail("       Invalid Inputs.\n");
    // The 200th point is accepted; the 201st fails.
    if (curve.points.size() == max_file_points) fail("       More than 200 points in a curve.\n");
    curve.points.push_back({std::atof(nums[0].c_str()), std::atof(nums[1].c_str())});
    return true;
  }

  // B lines open a new curve, and point lines attach to the newest one. Point lines before the
  // first B are ignored. A later R line replaces an earlier revision. A ']' ends the table.
  file_table read() {
    file_table t;
    std::string line;
    while (f.next_line(line)) {
      if (is_skipped_data_line(line)) continue;
      size_t at = line.find_first_not_of(" \t");
      if (at == std::string::npos || is_data_eol(line[at])) continue;
      char c = line[at];
      if (c == 'B' || c == 'b') {
        if (t.curves.size() == max_file_curves) fail("       More than 200 bias curves.\n");
        t.curves.push_back({bias_of(line, at), {}});
      } else if (c == 'R' || c == 'r') {
        t.revision = revision_of(line, at);
      } else if (c == ']') {
        break;
      } else if (!t.curves.empty()) {
        if (!point_of(line, at, t.curves.back())) break;
      }
    }
    // Equal consecutive X values are refused because the segment slope divides by their
    // difference.
    if (t.curves.size() < 2) fail("       Must have at least 2 bias inputs.\n");
    for (const file_curve& cv : t.curves) {
      if (cv.points.size() < 2) fail("       Every bias curve must have at least 2 points.\n");
      for (size_t s = 0; s + 1 < cv.points.size(); ++s)
        if (cv.points[s + 1].x == cv.points[s].x)
          fail("       Two consecutive points of a curve have the same X value.\n");
    }
    return t;
  }
};

// One curve into tr1 or tr2, segment by segment; beyond the last point the
// last segment goes on, below the second point the first.
void file_curve_code(out_file& o, const file_curve& cv, const char* x, const char* target) {
  auto segment = [&](size_t s) {
    const file_point& a = cv.points[s];
    const file_point& b = cv.points[s + 1];
    // Slope and intercept of segment s. For points (0,0) and (2,4), m is 2 and c is 0, so the
    // emitted line is target = 0 + 2 x.
    const double m = (b.y - a.y) / (b.x - a.x);
    const double c = a.y - a.x * m;
    o.print("      %s = REAL_ADD(%s,\n", target, rc(c));
    o.print("            REAL_MUL(%s,%s));\n", rc(m), x);
  };
  // With n points there are n-1 segments, numbered 0 to n-2, and last is the final one.
  const size_t last = cv.points.size() - 2;
  // For points at x = 0, 2 and 4 this gives: x<2 uses segment 0, x<4 uses segment 1, and else uses
  // segment 1 again.
  for (size_t s = 0; s <= last; ++s) {
    o.print(s == 0 ? "   if (REAL_LES(%s,%s)){\n" : "   else if (REAL_LES(%s,%s)){\n", x, rc(cv.points[s + 1].x));
    segment(s);
    o.print("      }\n");
  }
  o.print("   else {\n");
  segment(last);
  o.print("      }\n");
}

std::optional<std::string> file_mode(ust_block* b) {
  table_reader r;
  r.file = strip_enclosing_quotes(fld(b, S_FILE).value);
  r.table = strip_enclosing_quotes(fld(b, S_TABLE).value);
  con("\nreading curves_2 file %s: [%s]\n", r.file.c_str(), r.table.c_str());
  if (!r.f.open(r.file)) {
    con("Error:  Couldn't open file \"%s\" for reading.\n", r.file.c_str());
    coder_exit(2);
  }
  r.find_header();
  const file_table t = r.read();

  out_file& o = *f_code;
  const char* x = val(b, S_X);
  const char* bias = val(b, S_BIAS);
  // f is the number of bias ranges, one fewer than the number of curves.
  const size_t f = t.curves.size() - 1;
  const bool one_range = t.curves.size() == 2;
  // For biases 0, 10 and 20: j=0 gives "if bias<10" and j=1 gives "else". For biases 0, 10, 20 and
  // 30, the middle range gets "else if bias<20".
  for (size_t j = 0; j < f; ++j) {
    const double lo = t.curves[j].bias, hi = t.curves[j + 1].bias;
    if (one_range)
      o.print("// Only one Bias range\n");
    else if (j == 0)
      o.print("if (REAL_LES(%s,%s)){\n", bias, rc(hi));
    else if (j == f - 1)
      o.print("else {\n");
    else
      o.print("else if (REAL_LES(%s,%s)){\n", bias, rc(hi));
    // tr1 holds the upper curve and tr2 the lower. The output is tr2 + (tr1-tr2)(bias-lo)/(hi-lo),
    // with hi-lo folded into a constant. With lo=0, hi=10 and bias=2.5, the output lies a quarter
    // of the way toward the upper curve.
    file_curve_code(o, t.curves[j + 1], x, "tr1");
    file_curve_code(o, t.curves[j], x, "tr2");
    o.print("   %s = REAL_ADD(tr2,\n", val(b, S_OUT));
    o.print("        REAL_MUL(\n");
    o.print("        REAL_SUB(tr1,tr2),\n");
    o.print("        REAL_DIV(\n");
    o.print("        REAL_SUB(%s,%s),%s)));\n", bias, rc(lo), rc(hi - lo));
    if (!one_range) o.print("   }\n");
  }
  // Empty when the table had no R line.
  return t.revision;
}

// ---------------------------------------------------------------------------
// Block mode

// The points of one bias instance (from 1).
struct block_curve {
  // Pointers into the block's S_RPT subfields; they stay valid only while that vector is not
  // resized.
  ust_fld* bias;
  ust_fld* group;
  // What the runtime calls take the addresses of: X_ and Y_ as `addressable`
  // gives them, per point.
  std::vector<std::string> x, y;
  // The number of points, counted by instances over PER_POINT subfields.
  int n() const { return instances(*group, PER_POINT); }
  // Point k counts from 1. at() throws when k is beyond the group.
  ust_fld& f(int k, int rec) const { return group->sub.at(static_cast<size_t>((k - 1) * PER_POINT + rec)); }
  const char* v(int k, int rec) const { return f(k, rec).value.c_str(); }
  // For X and Y this reads the x and y vectors, so block_mode must fill them before any call;
  // other records return the field's own value.
  const char* a(int k, int rec) const {
    if (rec == P_X) return x.at(static_cast<size_t>(k - 1)).c_str();
    if (rec == P_Y) return y.at(static_cast<size_t>(k - 1)).c_str();
    return v(k, rec);
  }
};

std::vector<block_curve> block_curves(ust_block* b) {
  ust_fld& g = fld(b, S_RPT);
  std::vector<block_curve> v;
  for (int h = 0; h < instances(g, PER_CURVE); ++h)
    v.push_back({&g.sub.at(static_cast<size_t>(h * PER_CURVE + C_BIAS)),
                 &g.sub.at(static_cast<size_t>(h * PER_CURVE + C_POINTS)), {}, {}});
  return v;
}

// Uses the slope and intercept fields the runtime fills for points 1 to n-1; segment k applies
// below the X of point k+1. With n=4: x<X2 uses 1, x<X3 uses 2, else 3. With n=2, segment 1 is
// emitted with no condition.
void block_curve_code(out_file& o, const block_curve& cv, const char* x, const char* target) {
  const int n = cv.n();
  auto lines = [&](int k) {
    o.print("      %s = REAL_ADD(%s,\n", target, cv.v(k, P_B));
    o.print("            REAL_MUL(%s,%s));\n", cv.v(k, P_M), x);
  };
  if (n > 2) {
    o.print("   if (REAL_LES(%s,%s))\n", x, cv.v(2, P_X));
    o.print("   {\n");
  }
  lines(1);
  if (n <= 2) return;
  o.print("   }\n");
  for (int k = 2; k <= n - 2; ++k) {
    o.print("   else if (REAL_LES(%s,%s))\n", x, cv.v(k + 1, P_X));
    o.print("   {\n");
    lines(k);
    o.print("   }\n");
  }
  o.print("   else\n");
  o.print("   {\n");
  lines(n - 1);
  o.print("   }\n");
}

// A runtime call computing segment slopes and intercepts from point fields.
void crv_call(out_file& f, const char* head, const char* cont, const std::vector<const char*>& args) {
  f.print("%s(&%s,\n", head, args[0]);
  for (size_t i = 1; i < args.size(); ++i) f.print("%s&%s%s\n", cont, args[i], i + 1 < args.size() ? "," : ",0);");
}

// The call of point k: tune_crv_fxy (first), tune_crv_mxy, tune_crv_lxy (last).
void point_call(out_file& f, const block_curve& cv, int k, bool tune) {
  const int n = cv.n();
  const char* cont = tune ? "                   " : "                ";
  const std::string lead = tune ? "      " : "   ";
  if (k == 1) {
    crv_call(f, (lead + "tune_crv_fxy").c_str(), cont,
             {cv.a(1, P_X), cv.a(1, P_Y), cv.a(1, P_B), cv.a(1, P_M), cv.a(2, P_X), cv.a(2, P_Y)});
  } else if (k < n) {
    crv_call(f, (lead + "tune_crv_mxy").c_str(), cont,
             {cv.a(k - 1, P_X), cv.a(k - 1, P_Y), cv.a(k - 1, P_B), cv.a(k - 1, P_M), cv.a(k, P_X), cv.a(k, P_Y),
              cv.a(k, P_B), cv.a(k, P_M), cv.a(k + 1, P_X), cv.a(k + 1, P_Y)});
  } else {
    crv_call(f, (lead + "tune_crv_lxy").c_str(), cont,
             {cv.a(n - 1, P_X), cv.a(n - 1, P_Y), cv.a(n - 1, P_B), cv.a(n - 1, P_M), cv.a(n, P_X), cv.a(n, P_Y)});
  }
}

void block_mode(ust_block* b) {
  std::vector<block_curve> cvs = block_curves(b);
  // Filled before any code is written, because point_call reads X and Y through a().
  for (block_curve& cv : cvs)
    for (int k = 1; k <= cv.n(); ++k) {
      cv.x.push_back(addressable(b, cv.f(k, P_X), "REAL"));
      cv.y.push_back(addressable(b, cv.f(k, P_Y), "REAL"));
    }
  const int g = static_cast<int>(cvs.size());
  out_file& o = *f_code;
  const char* x = val(b, S_X);
  const char* bias = val(b, S_BIAS);
  // Branches on the bias as file mode does. With exactly two curves there is one bare block, and
  // with fewer no interpolation code is written.
  for (int h = 1; h <= g - 1; ++h) {
    const block_curve& lo = cvs[static_cast<size_t>(h - 1)];
    const block_curve& hi = cvs[static_cast<size_t>(h)];
    if (g > 2) {
      if (h == 1)
        o.print("if (REAL_LES(%s,%s))\n", bias, hi.bias->value.c_str());
      else if (h == g - 1)
        o.print("else\n");
      else
        o.print("else if (REAL_LES(%s,%s))\n", bias, hi.bias->value.c_str());
    }
    o.print("{\n");
    block_curve_code(o, hi, x, "tr1");
    block_curve_code(o, lo, x, "tr2");
    o.print("\n");
    o.print("   %s = REAL_ADD(tr2,\n", val(b, S_OUT));
    o.print("        REAL_MUL(\n");
    o.print("        REAL_SUB(tr1,tr2),\n");
    o.print("        REAL_DIV(\n");
    // Here the bias span is computed at run time from the bias fields, not folded into a constant.
    o.print("        REAL_SUB(%s,%s),\n", bias, lo.bias->value.c_str());
    o.print("        REAL_SUB(%s,%s))));\n", hi.bias->value.c_str(), lo.bias->value.c_str());
    o.print("}\n");
  }
  for (const block_curve& cv : cvs) {
    const int n = cv.n();
    for (int k = 1; k <= n; ++k) {
      // Every point gets a start-up call, each counted in init_blk_call.
      point_call(f_init, cv, k, false);
      ++init_blk_call;
    }
    for (int k = 1; k <= n; ++k) {
      // Service code redoes the point's call when the tuned address is that point's X or Y, only
      // if one of them is tunable.
      if (!is_tunable(cv.f(k, P_X)) && !is_tunable(cv.f(k, P_Y))) continue;
      f_serv.print("   if ((tune_addr == (ADDRESS)&%s) ||\n", cv.a(k, P_X));
      f_serv.print("       (tune_addr == (ADDRESS)&%s))\n", cv.a(k, P_Y));
      point_call(f_serv, cv, k, true);
    }
  }
}

}  // namespace

void gen_curve_2d_s(ust_block* b) {
  const ust_fld& en = fld(b, S_ENABLE);
  // Nothing is written when enable_open refuses the block.
  if (!enable_open(b, en)) return;
  std::optional<std::string> revision;
  // A non-empty FILE field selects file mode; block mode yields no revision.
  if (!fld(b, S_FILE).value.empty())
    revision = file_mode(b);
  else
    block_mode(b);
  revision_step(fld(b, S_REV_IN), fld(b, S_REV_OUT), revision);
  enable_close(en);
}
